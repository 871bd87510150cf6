"""The .quiva namespaces on pandas and polars, and the DuckDB SQL functions: each is
generated from one table of column functions, so every row of that table is checked on
every surface against a direct call of quiva_columns."""

import subprocess
import sys

import pytest

import quiva
import quiva_columns
from quiva_columns._namespace import COLUMN_FUNCTIONS

pa = pytest.importorskip("pyarrow")
pd = pytest.importorskip("pandas")
pl = pytest.importorskip("polars")

# Valid, formatted, invalid, messy and missing values of every kind of document, so each
# function sees results of every kind (True/False, text/None) in one column.
TEXTS = [
    "529.982.247-25", "52998224725", "111.444.777-35", "529.982.247-26", "11111111111",
    "11.222.333/0001-81", "11222333000181", "12.ABC.345/01DE-35", "11.222.333/0001-82",
    "01310-100", "01310100", "20040020", "99999-999",
    "24.678.131-4", "246781314", "MG-12.345.678", "1234567",
    "São Paulo", "SAO PAULO", "santa barbara d oeste", "Nowhere",
    "", "  ", "abc", None,
]
STATES = ["SP", "sp", "RJ", "MG", None, "XX"]
UFS = [STATES[i % len(STATES)] for i in range(len(TEXTS))]
CODES = [3550308, 3304557, 5300108, 1, 0, None, 3170206, 1100015]

NAMES = [spec.name for spec in COLUMN_FUNCTIONS]


def _arguments(spec):
    """The column and the extra arguments of one function, as plain lists."""
    column = CODES if spec.argument == "code" else TEXTS
    return column, (["uf"] if spec.extra else [])


def _expected(spec, column, uf):
    function = getattr(quiva_columns, spec.name)
    extra = () if uf is None else (uf,)
    return pa.array(function(pa.array(column), *extra)).to_pylist()


def _column_kind(spec, values):
    return [v for v in values]


def test_importing_quiva_columns_imports_no_frame_library():
    code = (
        "import sys, quiva_columns\n"
        "loaded = sorted(m for m in ('pandas', 'polars', 'duckdb') if m in sys.modules)\n"
        "assert not loaded, loaded\n"
    )
    subprocess.run([sys.executable, "-c", code], check=True)


# -- pandas ----------------------------------------------------------------------------


@pytest.fixture(scope="module")
def pandas_namespace():
    import quiva_columns.pandas  # noqa: F401

    return quiva_columns.pandas


@pytest.mark.parametrize("spec", COLUMN_FUNCTIONS, ids=NAMES)
def test_pandas_accessor_equals_the_column_function(pandas_namespace, spec):
    column, _ = _arguments(spec)
    index = pd.RangeIndex(100, 100 + len(column), name="row")
    dtype = "Int64" if spec.argument == "code" else "string"
    series = pd.Series(column, index=index, name="value", dtype=dtype)
    method = getattr(series.quiva, spec.name)
    if spec.extra:
        uf_series = pd.Series(UFS[: len(column)], index=index, dtype="string")
        got_state = method(quiva.State.SP)
        got_column = method(uf=uf_series)
        assert list(got_state.index) == list(index) and got_state.name == "value"
        assert _nulls_as_none(got_state) == _expected(spec, column, quiva.State.SP)
        assert _nulls_as_none(got_column) == _expected(spec, column, pa.array(UFS[: len(column)]))
    else:
        got = method()
        assert list(got.index) == list(index) and got.name == "value"
        assert _nulls_as_none(got) == _expected(spec, column, None)


def _nulls_as_none(series):
    return [None if pd.isna(v) else v for v in series.tolist()]


def test_pandas_accessor_filters_a_frame(pandas_namespace):
    frame = pd.DataFrame({"cpf": ["529.982.247-25", "123", None, "11144477735"], "n": [1, 2, 3, 4]})
    kept = frame[frame["cpf"].quiva.cpf_is_valid().fillna(False).astype(bool)]
    assert kept["n"].tolist() == [1, 4]


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda s: s.quiva.rg_is_valid(), "missing required argument: 'uf'"),
        (lambda s: s.quiva.cpf_is_valid(quiva.State.SP), "takes 0 argument(s) after the column"),
        (lambda s: s.quiva.rg_format(quiva.State.SP, state=1), "unexpected keyword argument 'state'"),
    ],
    ids=["missing-uf", "extra-positional", "unknown-keyword"],
)
def test_pandas_accessor_argument_errors(pandas_namespace, call, message):
    with pytest.raises(TypeError, match=message.replace("(", r"\(").replace(")", r"\)")):
        call(pd.Series(["1"]))


# -- polars ----------------------------------------------------------------------------


@pytest.fixture(scope="module")
def polars_namespace():
    import quiva_columns.polars  # noqa: F401

    return quiva_columns.polars


def _polars_frame(spec):
    column, _ = _arguments(spec)
    dtype = pl.Int64 if spec.argument == "code" else pl.String
    return pl.DataFrame(
        {"value": pl.Series(column, dtype=dtype), "uf": pl.Series(UFS[: len(column)], dtype=pl.String)}
    )


def _extra_for_polars(spec, per_row):
    if not spec.extra:
        return ()
    return (pl.col("uf"),) if per_row else (quiva.State.SP,)


@pytest.mark.parametrize("per_row", [False, True], ids=["one-state", "state-column"])
@pytest.mark.parametrize("spec", COLUMN_FUNCTIONS, ids=NAMES)
def test_polars_expression_eager_and_lazy(polars_namespace, spec, per_row):
    if per_row and not spec.extra:
        pytest.skip("no per-row argument")
    frame = _polars_frame(spec)
    column, _ = _arguments(spec)
    uf = pa.array(UFS[: len(column)]) if per_row else quiva.State.SP
    expected = _expected(spec, column, uf if spec.extra else None)
    expr = getattr(pl.col("value").quiva, spec.name)(*_extra_for_polars(spec, per_row)).alias("out")

    assert frame.select(expr)["out"].to_list() == expected
    assert frame.with_columns(expr)["out"].to_list() == expected

    lazy = frame.lazy().with_columns(expr)
    # The plan knows the result's type before anything runs.
    declared = polars_namespace.result_dtype(spec.name)
    assert lazy.collect_schema()["out"] == declared
    result = lazy.collect()
    assert result.schema["out"] == declared
    assert result["out"].to_list() == expected


@pytest.mark.parametrize("spec", COLUMN_FUNCTIONS, ids=NAMES)
def test_polars_series_namespace(polars_namespace, spec):
    frame = _polars_frame(spec)
    column, _ = _arguments(spec)
    series = frame["value"]
    extra = (quiva.State.SP,) if spec.extra else ()
    got = getattr(series.quiva, spec.name)(*extra)
    assert isinstance(got, pl.Series) and got.name == "value"
    assert got.dtype == polars_namespace.result_dtype(spec.name)
    assert got.to_list() == _expected(spec, column, quiva.State.SP if spec.extra else None)


def test_polars_filter_in_a_lazy_plan(polars_namespace):
    frame = pl.DataFrame({"cnpj": ["11.222.333/0001-81", "bad", None, "12ABC34501DE35"], "n": [1, 2, 3, 4]})
    kept = frame.lazy().filter(pl.col("cnpj").quiva.cnpj_is_valid()).collect()
    assert kept["n"].to_list() == [1, 4]
    grouped = (
        frame.lazy()
        .group_by(pl.col("cnpj").quiva.cnpj_is_valid().alias("valid"))
        .agg(pl.len())
        .sort("valid", nulls_last=True)
        .collect()
    )
    assert grouped.rows() == [(False, 1), (True, 2), (None, 1)]


# -- DuckDB ----------------------------------------------------------------------------


@pytest.fixture(scope="module")
def connection():
    duckdb = pytest.importorskip("duckdb")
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


@pytest.mark.parametrize("spec", COLUMN_FUNCTIONS, ids=NAMES)
def test_duckdb_sql_over_parquet(connection, parquet_file, spec):
    argument = "code" if spec.argument == "code" else "value"
    column = ((CODES * 4)[: len(TEXTS)]) if spec.argument == "code" else TEXTS
    if spec.extra:
        sql = f"SELECT {spec.name}({argument}, uf) AS per_row, {spec.name}({argument}, 'SP') AS one FROM '{parquet_file}'"
        rows = connection.sql(sql).fetchall()
        assert [r[0] for r in rows] == _expected(spec, column, pa.array(UFS))
        assert [r[1] for r in rows] == _expected(spec, column, pa.array(["SP"] * len(column)))
    else:
        rows = connection.sql(f"SELECT {spec.name}({argument}) FROM '{parquet_file}'").fetchall()
        assert [r[0] for r in rows] == _expected(spec, column, None)


def test_duckdb_null_in_null_out(connection):
    row = connection.execute(
        "SELECT cpf_is_valid(NULL), cnpj_format(NULL), rg_is_valid(NULL, 'SP'), "
        "rg_is_valid('246781314', NULL), municipio_name(NULL)"
    ).fetchone()
    assert row == (None, None, None, None, None)


def test_duckdb_register_rejects_an_unknown_name():
    duckdb = pytest.importorskip("duckdb")
    import quiva_columns.duckdb

    with pytest.raises(ValueError, match="unknown column function"):
        quiva_columns.duckdb.register(duckdb.connect(), ["cpf_is_valid", "cpf_explode"])
