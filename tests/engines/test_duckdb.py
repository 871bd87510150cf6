"""The column functions as DuckDB SQL functions, over a Parquet file: every row of the
table of column functions, against a direct call of quiva_columns."""

import pytest

pa = pytest.importorskip("pyarrow")
duckdb = pytest.importorskip("duckdb")

from column_cases import CODES, NAMES, TEXTS, UFS, expected  # noqa: E402
from quiva_columns._namespace import COLUMN_FUNCTIONS  # noqa: E402


@pytest.fixture(scope="module")
def connection():
    import quiva_columns.duckdb

    con = duckdb.connect()
    quiva_columns.duckdb.register(con)
    yield con
    con.close()


@pytest.fixture(scope="module")
def parquet_file(tmp_path_factory):
    import pyarrow.parquet as pq

    path = tmp_path_factory.mktemp("duckdb") / "companies.parquet"
    table = pa.table(
        {
            "value": pa.array(TEXTS),
            "uf": pa.array(UFS),
            "code": pa.array((CODES * 4)[: len(TEXTS)], pa.int32()),
        }
    )
    # Small row groups: DuckDB then hands the function several vectors.
    pq.write_table(table, path, row_group_size=7)
    return path


@pytest.mark.parametrize("column_function", COLUMN_FUNCTIONS, ids=NAMES)
def test_duckdb_sql_over_parquet(connection, parquet_file, column_function):
    argument = "code" if column_function.argument == "code" else "value"
    column = ((CODES * 4)[: len(TEXTS)]) if column_function.argument == "code" else TEXTS
    if column_function.extra:
        sql = f"SELECT {column_function.name}({argument}, uf) AS per_row, {column_function.name}({argument}, 'SP') AS one FROM '{parquet_file}'"
        rows = connection.sql(sql).fetchall()
        assert [r[0] for r in rows] == expected(column_function, column, pa.array(UFS))
        assert [r[1] for r in rows] == expected(column_function, column, pa.array(["SP"] * len(column)))
    else:
        rows = connection.sql(f"SELECT {column_function.name}({argument}) FROM '{parquet_file}'").fetchall()
        assert [r[0] for r in rows] == expected(column_function, column, None)


def test_duckdb_null_in_null_out(connection):
    row = connection.execute(
        "SELECT cpf_is_valid(NULL), cnpj_format(NULL), rg_is_valid(NULL, 'SP'), "
        "rg_is_valid('246781314', NULL), municipio_name(NULL)"
    ).fetchone()
    assert row == (None, None, None, None, None)


def test_duckdb_register_rejects_an_unknown_name():
    import quiva_columns.duckdb

    with pytest.raises(ValueError, match="unknown column function"):
        quiva_columns.duckdb.register(duckdb.connect(), ["cpf_is_valid", "cpf_explode"])


@pytest.mark.parametrize("prefix", ["", "br_"], ids=["plain", "prefixed"])
def test_duckdb_functions_lists_parameter_names_and_descriptions(prefix):
    import quiva_columns.duckdb

    con = duckdb.connect()
    quiva_columns.duckdb.register(con, ["cpf_is_valid", "rg_format", "municipio_name"], prefix=prefix)
    rows = con.sql(
        "SELECT function_name, parameters, comment FROM duckdb_functions() "
        "WHERE NOT internal ORDER BY function_name"
    ).fetchall()
    docs = {column_function.name: " ".join(column_function.doc.split()) for column_function in COLUMN_FUNCTIONS}
    assert rows == [
        (f"{prefix}cpf_is_valid", ["cpf"], docs["cpf_is_valid"]),
        (f"{prefix}municipio_name", ["code"], docs["municipio_name"]),
        (f"{prefix}rg_format", ["rg", "uf"], docs["rg_format"]),
    ]
    assert con.execute(f"SELECT {prefix}rg_format('123456789', 'sp')").fetchall() == [("12.345.678-9",)]
