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


# --- Identifiers in free text, and the keyed functions ------------------------------------

KEY = bytes(range(32))


def test_duckdb_finds_and_redacts_over_parquet(tmp_path):
    import pyarrow.parquet as pq
    import quiva_columns
    import quiva_columns.duckdb

    notes = ["Inscrito no CPF sob o nº 529.982.247-25, tel. (11) 98765-4321.", None, "nada aqui", "CNPJ 11.222.333/0001-81"]
    pq.write_table(pa.table({"obs": notes}), tmp_path / "notes.parquet", row_group_size=2)
    con = duckdb.connect()
    quiva_columns.duckdb.register(con)
    rows = con.execute(
        "SELECT quiva_redact(obs), quiva_redact(obs, replace := 'mask'), quiva_find(obs) "
        f"FROM '{tmp_path / 'notes.parquet'}'").fetchall()
    assert [row[0] for row in rows] == quiva_columns.redact(notes)
    assert [row[1] for row in rows] == quiva_columns.redact(notes, replace="mask")
    found = [[(match["document"], match["start"], match["end"], match["valid"]) for match in row[2]]
             if row[2] is not None else None for row in rows]
    assert found == [[(match.document, match.start, match.end, match.valid) for match in matches]
                     if matches is not None else None for matches in quiva_columns.find(notes)]


def test_duckdb_redact_takes_one_replacement_per_call():
    import quiva_columns.duckdb

    con = duckdb.connect()
    quiva_columns.duckdb.register(con, ["quiva_redact"])
    with pytest.raises(duckdb.Error, match="replace must be one text"):
        con.execute("SELECT quiva_redact(t, r) FROM (VALUES ('CPF 529.982.247-25', 'label'), "
                    "('CPF 529.982.247-25', 'mask')) AS v(t, r)").fetchall()


def test_duckdb_keyed_functions_round_trip_and_keep_the_key_out_of_sql():
    import quiva_columns
    import quiva_columns.duckdb

    con = duckdb.connect()
    quiva_columns.duckdb.register(con, key=KEY, tweak=b"clientes")
    cpfs = ["529.982.247-25", "11144477735", None]
    con.execute("CREATE TABLE t AS SELECT * FROM (VALUES (1, '529.982.247-25'), (2, '11144477735'), (3, NULL)) AS v(id, cpf)")
    rows = con.execute("SELECT quiva_pseudonymize(cpf, 'cpf') AS p, quiva_reidentify(quiva_pseudonymize(cpf, 'cpf'), 'cpf'), "
                       "quiva_token(cpf) FROM t ORDER BY id").fetchall()
    assert [row[0] for row in rows] == quiva_columns.pseudonymize(cpfs, "cpf", key=KEY, tweak=b"clientes")
    assert [row[1] for row in rows] == cpfs
    assert [row[2] for row in rows] == quiva_columns.token(cpfs, key=KEY)
    listed = con.execute("SELECT string_agg(coalesce(comment, '') || macro_definition, ' ') FROM duckdb_functions() "
                         "WHERE function_name LIKE '%quiva_%'").fetchone()[0]
    assert KEY.hex() not in listed and "\\x00\\x01" not in listed


def test_duckdb_keyed_functions_need_a_key_and_refuse_a_weak_one():
    import quiva_columns.duckdb

    with pytest.raises(ValueError, match="quiva_token"):
        quiva_columns.duckdb.register(duckdb.connect(), ["quiva_token"])
    with pytest.raises(ValueError, match="weak"):
        quiva_columns.duckdb.register(duckdb.connect(), key=b"\x07" * 32)
