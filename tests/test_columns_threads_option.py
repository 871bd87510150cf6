"""threads= on the column functions: a long column cut into row ranges run on several
threads gives, in every container, what one thread gives, byte for byte: the bits of
a range ending inside a byte, the text offsets of the ranges after the first, the
nulls and their count, each chunk of a chunked column, the uf of each row."""
from __future__ import annotations

import inspect
import random

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import _quiva_columns
import quiva_columns as qc

pa = pytest.importorskip("pyarrow")

ROWS = _quiva_columns.ROWS_PER_THREAD

# Bare, formatted, valid, invalid, messy and missing values, and text that is not ASCII.
POOL = [
    "529.982.247-25", "52998224725", "111.444.777-35", "11144477735", "529.982.247-26",
    "11111111111", "  529.982.247-25 ", "529982247", "", "abc", "São Paulo", "SAO PAULO",
    "santa barbara d oeste", "24.678.131-4", "246781314", None,
]
STATES = ["SP", "RJ", "MG", None, "XX", "sp"]


def texts(rows: int, seed: int = 7) -> list:
    rng = random.Random(seed)
    column = [rng.choice(POOL) for _ in range(rows)]
    # A run of nulls across a range boundary, where a range's bitmap meets the next's.
    for i in range(2 * ROWS - 70, min(rows, 2 * ROWS + 9)):
        column[i] = None
    return column


def states(rows: int) -> list:
    rng = random.Random(11)
    return [rng.choice(STATES) for _ in range(rows)]


# A bool, a text and an integer result, and a function reading a uf column.
FUNCTIONS = [
    pytest.param(qc.cpf_is_valid, False, id="cpf_is_valid"),
    pytest.param(qc.cpf_format, False, id="cpf_format"),
    pytest.param(qc.rg_format, True, id="rg_format-uf_column"),
    pytest.param(qc.municipio_code, True, id="municipio_code-uf_column"),
]

# Around the fewest rows that are cut (two ranges), and around 64-row boundaries.
SIZES = [0, 1, 63, 64, 65, 2 * ROWS - 1, 2 * ROWS, 2 * ROWS + 1, 2 * ROWS + 63, 2 * ROWS + 64,
         3 * ROWS + 5, 4 * ROWS + 130]


def buffers(result) -> list:
    """Every buffer of a pyarrow result, as bytes, with its length and null count."""
    chunks = result.chunks if isinstance(result, pa.ChunkedArray) else [result]
    return [(len(chunk), chunk.null_count, [b and b.to_pybytes() for b in chunk.buffers()]) for chunk in chunks]


@pytest.mark.parametrize("rows", SIZES)
@pytest.mark.parametrize("function, uf_column", FUNCTIONS)
def test_ranges_give_the_bytes_of_one_thread(function, uf_column, rows):
    column = pa.array(texts(rows))
    extra = (pa.array(states(rows)),) if uf_column else ()
    one = buffers(function(column, *extra))
    for threads in (2, 3, 0):
        assert buffers(function(column, *extra, threads=threads)) == one, threads


@pytest.mark.parametrize("function, uf_column", FUNCTIONS)
def test_a_sliced_column_and_its_chunks(function, uf_column):
    # A slice starts inside a byte of the input's bitmap; the chunks are cut apart.
    rows = 5 * ROWS + 17
    column = pa.array(texts(rows + 3))[3:]
    chunked = pa.chunked_array([column[: 2 * ROWS + 1], column[2 * ROWS + 1: 2 * ROWS + 11], column[2 * ROWS + 11:]])
    extra = (pa.array(states(rows)),) if uf_column else ()
    for source in (column, chunked):
        one = function(source, *extra)
        for threads in (2, 0):
            got = function(source, *extra, threads=threads)
            assert type(got) is type(one) and buffers(got) == buffers(one)


@pytest.mark.parametrize("kind", [pa.large_string(), pa.string_view(), "dictionary"], ids=str)
def test_other_text_layouts(kind):
    # Built, not cast: the oldest pyarrow supported casts no text to string_view.
    column = pa.array(texts(3 * ROWS + 5)).dictionary_encode() if kind == "dictionary" \
        else pa.array(texts(3 * ROWS + 5), type=kind)
    for function in (qc.cpf_is_valid, qc.cpf_format):
        assert buffers(function(column, threads=2)) == buffers(function(column))


def test_integer_codes():
    rng = random.Random(3)
    codes = pa.array([rng.choice([3550308, 3304557, 5300108, 1, 0, None, -5]) for _ in range(3 * ROWS + 5)])
    assert buffers(qc.municipio_name(codes, threads=2)) == buffers(qc.municipio_name(codes))


def _pandas(dtype):
    def make(values):
        pd = pytest.importorskip("pandas")
        if dtype == "arrow":
            return pd.Series(values, dtype=pd.ArrowDtype(pa.string()), name="cpf")
        return pd.Series(values, dtype=dtype, name="cpf", index=range(10, 10 + len(values)))

    return make


def _polars(values):
    pl = pytest.importorskip("polars")
    return pl.Series("cpf", values, dtype=pl.String)


CONTAINERS = [
    pytest.param(lambda values: values, id="list"),
    pytest.param(pa.array, id="pyarrow-array"),
    pytest.param(lambda values: pa.chunked_array([values[:ROWS + 3], values[ROWS + 3:]]), id="pyarrow-chunked"),
    pytest.param(_pandas(object), id="pandas-object"),
    pytest.param(_pandas("string"), id="pandas-string"),
    pytest.param(_pandas("arrow"), id="pandas-arrow"),
    pytest.param(_polars, id="polars"),
]


def same(left, right) -> bool:
    if isinstance(left, list):
        return left == right
    if hasattr(left, "dtype") and hasattr(left, "equals") and not isinstance(left, (pa.Array, pa.ChunkedArray)):
        return left.dtype == right.dtype and left.equals(right) and (
            not hasattr(left, "index") or left.index.equals(right.index)) and left.name == right.name
    return type(left) is type(right) and buffers(left) == buffers(right)


@pytest.mark.parametrize("function, uf_column", FUNCTIONS)
@pytest.mark.parametrize("container", CONTAINERS)
def test_every_container(container, function, uf_column):
    rows = 2 * ROWS + 64 * 3 + 5
    column = container(texts(rows))
    extra = (container(states(rows)),) if uf_column else ()
    if isinstance(column, pa.ChunkedArray) and uf_column:
        extra = (pa.array(states(rows)),)
    one = function(column, *extra)
    for threads in (2, 0):
        assert same(function(column, *extra, threads=threads), one), threads


def test_namespaces_take_threads():
    pd = pytest.importorskip("pandas")
    pl = pytest.importorskip("polars")
    import quiva_columns.pandas  # noqa: F401
    import quiva_columns.polars  # noqa: F401

    values = texts(3 * ROWS)
    series = pd.Series(values)
    assert series.quiva.cpf_format(threads=2).equals(series.quiva.cpf_format())
    assert series.quiva.rg_format(uf="SP", threads=0).equals(series.quiva.rg_format("SP"))
    frame = pl.DataFrame({"cpf": values, "uf": states(len(values))})
    one = frame.select(pl.col("cpf").quiva.rg_is_valid(uf=pl.col("uf")))
    assert frame.select(pl.col("cpf").quiva.rg_is_valid(uf=pl.col("uf"), threads=2)).equals(one)
    assert frame["cpf"].quiva.cpf_is_valid(threads=2).equals(frame["cpf"].quiva.cpf_is_valid())


def test_threads_is_keyword_only_with_default_one():
    parameter = inspect.signature(qc.rg_format).parameters["threads"]
    assert parameter.kind is inspect.Parameter.KEYWORD_ONLY and parameter.default == 1
    assert "threads" not in inspect.signature(qc.cpf_generate).parameters
    with pytest.raises(TypeError):
        qc.rg_format(["1"], "SP", 2)


@pytest.mark.parametrize("threads, error, text", [
    pytest.param(-1, ValueError, "threads must not be negative", id="negative"),
    pytest.param(-2**70, ValueError, "threads must not be negative", id="negative-past-int64"),
    pytest.param("2", TypeError, "threads must be an int, got str", id="str"),
    pytest.param(2.0, TypeError, "threads must be an int, got float", id="float"),
    pytest.param(True, TypeError, "threads must be an int, got bool", id="bool"),
    pytest.param(None, TypeError, "threads must be an int, got NoneType", id="none"),
])
@pytest.mark.parametrize("container", CONTAINERS[:2] + CONTAINERS[3:4])
def test_threads_refused(container, threads, error, text):
    with pytest.raises(error, match=f"^{text}$"):
        qc.cpf_is_valid(container(["52998224725", None]), threads=threads)


def test_many_threads_on_a_short_column():
    column = pa.array(texts(2 * ROWS + 1))
    assert buffers(qc.cpf_format(column, threads=2**80)) == buffers(qc.cpf_format(column))


def _offsets_broken_at(rows: int, at: int, value: int, null_at: int | None = None):
    """A column of one CPF per row whose offset number `at` is `value`."""
    offsets = [11 * i for i in range(rows + 1)]
    offsets[at] = value
    validity = None
    if null_at is not None:
        bits = bytearray(b"\xff" * ((rows + 7) // 8))
        bits[null_at // 8] &= ~(1 << (null_at % 8)) & 0xFF
        validity = pa.py_buffer(bytes(bits))
    return pa.Array.from_buffers(pa.string(), rows, [
        validity, pa.py_buffer(pa.array(offsets, pa.int32()).buffers()[1]), pa.py_buffer(b"52998224725" * rows)],
        null_count=-1 if validity is None else 1)


def outcome(function, *args, **kwargs):
    try:
        return buffers(function(*args, **kwargs))
    except ValueError as error:
        return str(error)


@pytest.mark.parametrize("at, value, null_at, raises", [
    pytest.param(2 * ROWS + 5, 3, None, True, id="inside-a-range"),
    pytest.param(ROWS * 3 // 2 // 64 * 64, 0, None, True, id="at-a-range-boundary"),
    pytest.param(ROWS * 3 // 2 // 64 * 64, 11 * 4 * ROWS, None, True, id="boundary-past-the-last"),
    # The null's own offsets are not read, and the next row's start, though below its
    # range's first offset, is within the column's: one thread reads the column, so
    # the ranges must too.
    pytest.param(2 * ROWS + 5, 3, 2 * ROWS + 4, False, id="at-a-null"),
])
def test_malformed_offsets_as_one_thread_meets_them(at, value, null_at, raises):
    column = _offsets_broken_at(3 * ROWS, at, value, null_at)
    one = outcome(qc.cpf_is_valid, column)
    assert isinstance(one, str) == raises
    for threads in (2, 3):
        assert outcome(qc.cpf_is_valid, column, threads=threads) == one


@settings(max_examples=25, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(pool=st.lists(st.one_of(st.none(), st.text(max_size=16), st.from_regex(r"\A[0-9]{3}\.?[0-9]{3}\.?[0-9]{3}-?[0-9]{2}\Z")),
                     min_size=1, max_size=12),
       rows=st.integers(2 * ROWS - 70, 3 * ROWS + 70), threads=st.integers(0, 5), start=st.integers(0, 9))
def test_generated_columns(pool, rows, threads, start):
    column = pa.array([pool[(i * 7 + i // 5) % len(pool)] for i in range(rows + start)], pa.string())[start:]
    for function in (qc.cpf_is_valid, qc.cpf_format):
        assert buffers(function(column, threads=threads)) == buffers(function(column))

