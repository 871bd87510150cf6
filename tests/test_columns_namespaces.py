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


@pytest.mark.parametrize("spec", COLUMN_FUNCTIONS, ids=NAMES)
def test_pandas_accessor_equals_the_column_function(pandas_namespace, spec):
    column, _ = arguments(spec)
    index = pd.RangeIndex(100, 100 + len(column), name="row")
    dtype = "Int64" if spec.argument == "code" else "string"
    series = pd.Series(column, index=index, name="value", dtype=dtype)
    method = getattr(series.quiva, spec.name)
    if spec.extra:
        uf_series = pd.Series(UFS[: len(column)], index=index, dtype="string")
        got_state = method(quiva.State.SP)
        got_column = method(uf=uf_series)
        assert list(got_state.index) == list(index) and got_state.name == "value"
        assert _nulls_as_none(got_state) == expected(spec, column, quiva.State.SP)
        assert _nulls_as_none(got_column) == expected(spec, column, pa.array(UFS[: len(column)]))
    else:
        got = method()
        assert list(got.index) == list(index) and got.name == "value"
        assert _nulls_as_none(got) == expected(spec, column, None)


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
    column, _ = arguments(spec)
    dtype = pl.Int64 if spec.argument == "code" else pl.String
    return pl.DataFrame(
        {"value": pl.Series(column, dtype=dtype), "uf": pl.Series(UFS[: len(column)], dtype=pl.String)}
    )


def _extra_for_polars(spec, per_row):
    if not spec.extra:
        return ()
    return (pl.col("uf"),) if per_row else (quiva.State.SP,)


# Functions with a state are run with one state for all rows and with a column of states.
EXPRESSION_CASES = [(spec, False) for spec in COLUMN_FUNCTIONS] + [
    (spec, True) for spec in COLUMN_FUNCTIONS if spec.extra
]


@pytest.mark.parametrize(
    "spec, per_row",
    EXPRESSION_CASES,
    ids=[spec.name + ("-state-column" if per_row else "") for spec, per_row in EXPRESSION_CASES],
)
def test_polars_expression_eager_and_lazy(polars_namespace, spec, per_row):
    frame = _polars_frame(spec)
    column, _ = arguments(spec)
    uf = pa.array(UFS[: len(column)]) if per_row else quiva.State.SP
    want = expected(spec, column, uf if spec.extra else None)
    expr = getattr(pl.col("value").quiva, spec.name)(*_extra_for_polars(spec, per_row)).alias("out")

    assert frame.select(expr)["out"].to_list() == want
    assert frame.with_columns(expr)["out"].to_list() == want

    lazy = frame.lazy().with_columns(expr)
    # The plan knows the result's type before anything runs.
    declared = polars_namespace.result_dtype(spec.name)
    assert lazy.collect_schema()["out"] == declared
    result = lazy.collect()
    assert result.schema["out"] == declared
    assert result["out"].to_list() == want


@pytest.mark.parametrize("spec", COLUMN_FUNCTIONS, ids=NAMES)
def test_polars_series_namespace(polars_namespace, spec):
    frame = _polars_frame(spec)
    column, _ = arguments(spec)
    series = frame["value"]
    extra = (quiva.State.SP,) if spec.extra else ()
    got = getattr(series.quiva, spec.name)(*extra)
    assert isinstance(got, pl.Series) and got.name == "value"
    assert got.dtype == polars_namespace.result_dtype(spec.name)
    assert got.to_list() == expected(spec, column, quiva.State.SP if spec.extra else None)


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
