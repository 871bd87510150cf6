"""The .quiva namespaces on pandas and polars: each is generated from one table of
column functions, so every row of that table is checked on every surface against a
direct call of quiva_columns. (The DuckDB functions are run over a Parquet file in the
engines phase.)"""

import subprocess
import sys

import pytest

import quiva
import quiva_columns
from quiva_columns._namespace import COLUMN_FUNCTIONS

pa = pytest.importorskip("pyarrow")
pd = pytest.importorskip("pandas")
pl = pytest.importorskip("polars")

from column_cases import CODES, NAMES, TEXTS, UFS, arguments, expected  # noqa: E402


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


@pytest.mark.parametrize("column_function", COLUMN_FUNCTIONS, ids=NAMES)
def test_pandas_accessor_equals_the_column_function(pandas_namespace, column_function):
    column, _ = arguments(column_function)
    index = pd.RangeIndex(100, 100 + len(column), name="row")
    dtype = "Int64" if column_function.argument == "code" else "string"
    series = pd.Series(column, index=index, name="value", dtype=dtype)
    method = getattr(series.quiva, column_function.name)
    if column_function.extra:
        uf_series = pd.Series(UFS[: len(column)], index=index, dtype="string")
        got_state = method(quiva.State.SP)
        got_column = method(uf=uf_series)
        assert list(got_state.index) == list(index) and got_state.name == "value"
        assert _nulls_as_none(got_state) == expected(column_function, column, quiva.State.SP)
        assert _nulls_as_none(got_column) == expected(column_function, column, pa.array(UFS[: len(column)]))
    else:
        got = method()
        assert list(got.index) == list(index) and got.name == "value"
        assert _nulls_as_none(got) == expected(column_function, column, None)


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


def _polars_frame(column_function):
    column, _ = arguments(column_function)
    dtype = pl.Int64 if column_function.argument == "code" else pl.String
    return pl.DataFrame(
        {"value": pl.Series(column, dtype=dtype), "uf": pl.Series(UFS[: len(column)], dtype=pl.String)}
    )


def _extra_for_polars(column_function, per_row):
    if not column_function.extra:
        return ()
    return (pl.col("uf"),) if per_row else (quiva.State.SP,)


# Functions with a state are run with one state for all rows and with a column of states.
EXPRESSION_CASES = [(column_function, False) for column_function in COLUMN_FUNCTIONS] + [
    (column_function, True) for column_function in COLUMN_FUNCTIONS if column_function.extra
]


@pytest.mark.parametrize(
    "column_function, per_row",
    EXPRESSION_CASES,
    ids=[column_function.name + ("-state-column" if per_row else "") for column_function, per_row in EXPRESSION_CASES],
)
def test_polars_expression_eager_and_lazy(polars_namespace, column_function, per_row):
    frame = _polars_frame(column_function)
    column, _ = arguments(column_function)
    uf = pa.array(UFS[: len(column)]) if per_row else quiva.State.SP
    want = expected(column_function, column, uf if column_function.extra else None)
    expr = getattr(pl.col("value").quiva, column_function.name)(*_extra_for_polars(column_function, per_row)).alias("out")

    assert frame.select(expr)["out"].to_list() == want
    assert frame.with_columns(expr)["out"].to_list() == want

    lazy = frame.lazy().with_columns(expr)
    # The plan knows the result's type before anything runs.
    declared = polars_namespace.result_dtype(column_function.name)
    assert lazy.collect_schema()["out"] == declared
    result = lazy.collect()
    assert result.schema["out"] == declared
    assert result["out"].to_list() == want


@pytest.mark.parametrize("column_function", COLUMN_FUNCTIONS, ids=NAMES)
def test_polars_series_namespace(polars_namespace, column_function):
    frame = _polars_frame(column_function)
    column, _ = arguments(column_function)
    series = frame["value"]
    extra = (quiva.State.SP,) if column_function.extra else ()
    got = getattr(series.quiva, column_function.name)(*extra)
    assert isinstance(got, pl.Series) and got.name == "value"
    assert got.dtype == polars_namespace.result_dtype(column_function.name)
    assert got.to_list() == expected(column_function, column, quiva.State.SP if column_function.extra else None)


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
