"""quiva_columns: every container goes in, and the result comes back in that container."""
from __future__ import annotations

import pytest

import quiva
import quiva_columns as qc

pa = pytest.importorskip("pyarrow")
pd = pytest.importorskip("pandas")
pl = pytest.importorskip("polars")

VALUES = ["111.444.777-35", None, "11144477735", "111.444.777-36", "", "  111 444 777 35 "]
VALID = [quiva.cpf_is_valid(v) if v is not None else None for v in VALUES]
FORMATTED = [quiva.cpf_format(v) if v is not None else None for v in VALUES]


def test_list_and_tuple_give_lists():
    assert qc.cpf_is_valid(VALUES) == VALID
    assert qc.cpf_format(tuple(VALUES)) == FORMATTED
    assert qc.cpf_is_valid([]) == []


@pytest.mark.parametrize("arrow_type", [pa.string(), pa.large_string(), pa.string_view()],
                         ids=["utf8", "large_utf8", "utf8_view"])
def test_pyarrow_array_gives_array(arrow_type):
    array = pa.array(VALUES, type=arrow_type)
    result = qc.cpf_is_valid(array)
    assert isinstance(result, pa.Array) and result.type == pa.bool_()
    assert result.to_pylist() == VALID
    assert qc.cpf_format(array).to_pylist() == FORMATTED


@pytest.mark.parametrize("arrow_type", [pa.string(), pa.large_string(), pa.string_view()],
                         ids=["utf8", "large_utf8", "utf8_view"])
def test_sliced_arrays(arrow_type):
    # Long values so that utf8_view keeps them out of line, in its data buffers.
    long_values = [f"{v} padding past twelve bytes" if v else v for v in VALUES]
    array = pa.array(long_values * 3, type=arrow_type).slice(5, 9)
    expected = [quiva.cpf_is_valid(v) if v is not None else None for v in (long_values * 3)[5:14]]
    assert qc.cpf_is_valid(array).to_pylist() == expected


def test_chunked_array_keeps_chunk_boundaries_and_empty_chunks():
    chunked = pa.chunked_array([VALUES[:2], [], VALUES[2:], []], type=pa.string())
    result = qc.cpf_format(chunked)
    assert isinstance(result, pa.ChunkedArray)
    assert [len(c) for c in result.chunks] == [2, 0, 4, 0]
    assert result.to_pylist() == FORMATTED
    empty = qc.cpf_is_valid(pa.chunked_array([], type=pa.string()))
    assert isinstance(empty, pa.ChunkedArray) and len(empty) == 0


@pytest.mark.parametrize("dtype", ["object", "str", "string[python]", "string[pyarrow]", "arrow"])
def test_pandas_series_keeps_index_and_name(dtype):
    if dtype == "arrow":
        dtype = pd.ArrowDtype(pa.string())
    series = pd.Series(VALUES, index=[10, 20, 30, 40, 50, 60], name="cpf", dtype=dtype)
    valid = qc.cpf_is_valid(series)
    assert isinstance(valid, pd.Series)
    assert list(valid.index) == [10, 20, 30, 40, 50, 60] and valid.name == "cpf"
    assert [None if pd.isna(v) else bool(v) for v in valid] == VALID
    formatted = qc.cpf_format(series)
    assert [None if pd.isna(v) else v for v in formatted] == FORMATTED


def test_pandas_mask_filters_a_frame():
    frame = pd.DataFrame({"cpf": ["111.444.777-35", "000", "11144477735"], "n": [1, 2, 3]})
    assert list(frame[qc.cpf_is_valid(frame.cpf)].n) == [1, 3]
    arrow_frame = frame.astype({"cpf": pd.ArrowDtype(pa.string())})
    assert list(arrow_frame[qc.cpf_is_valid(arrow_frame.cpf)].n) == [1, 3]


def test_pandas_missing_values_are_null():
    series = pd.Series(["111.444.777-35", float("nan"), None, pd.NA], dtype=object)
    formatted = qc.cpf_format(series)
    assert [None if pd.isna(v) else v for v in formatted] == ["111.444.777-35", None, None, None]


@pytest.mark.parametrize("dtype", [pl.String, pl.Categorical], ids=["string", "categorical"])
def test_polars_series_keeps_name(dtype):
    # polars exports categoricals dictionary-encoded, read row by row through the indices
    series = pl.Series("cpf", VALUES, dtype=pl.String).cast(dtype)
    result = qc.cpf_is_valid(series)
    assert isinstance(result, pl.Series) and result.name == "cpf"
    assert result.to_list() == VALID
    assert qc.cpf_format(series).to_list() == FORMATTED


def test_polars_chunked_series():
    series = pl.concat([pl.Series("cpf", VALUES[:3]), pl.Series("cpf", VALUES[3:])], rechunk=False)
    assert series.n_chunks() == 2
    assert qc.cpf_is_valid(series).to_list() == VALID


class ArrayOnly:
    """An exporter of only __arrow_c_array__, as small libraries write them."""

    def __init__(self, array):
        self.array = array

    def __arrow_c_array__(self, requested_schema=None):
        return self.array.__arrow_c_array__(requested_schema)


class StreamOnly:
    def __init__(self, chunked):
        self.chunked = chunked

    def __arrow_c_stream__(self, requested_schema=None):
        return self.chunked.__arrow_c_stream__(requested_schema)


def test_other_exporters_get_a_column():
    result = qc.cpf_is_valid(ArrayOnly(pa.array(VALUES)))
    assert isinstance(result, qc.Column)
    assert len(result) == len(VALUES) and result.to_pylist() == VALID
    assert pa.array(result).to_pylist() == VALID
    streamed = qc.cpf_format(StreamOnly(pa.chunked_array([VALUES[:1], [], VALUES[1:]])))
    assert isinstance(streamed, qc.Column) and streamed.to_pylist() == FORMATTED
    # the Column reads as one array and as a stream, as often as asked
    assert pa.chunked_array(streamed).to_pylist() == FORMATTED
    assert pa.array(streamed).to_pylist() == FORMATTED
    assert pl.Series(streamed).to_list() == FORMATTED


def test_nanoarrow_and_duckdb():
    na = pytest.importorskip("nanoarrow")
    duckdb = pytest.importorskip("duckdb")
    assert qc.cpf_is_valid(na.c_array(VALUES, na.string())).to_pylist() == VALID
    relation = duckdb.sql("select * from (values ('111.444.777-35'), (null), ('123')) t(cpf)")
    # a one-column query result reads as that column
    result = qc.cpf_format(relation)
    assert isinstance(result, qc.Column)
    assert result.to_pylist() == ["111.444.777-35", None, None]
    checked = pa.table({"ok": qc.cpf_is_valid(pa.array(VALUES))})
    assert duckdb.sql("select count(*) from checked where ok").fetchall()[0][0] == VALID.count(True)


@pytest.mark.parametrize("uf", [quiva.State.SP, ["SP", "sp", None, "XX"]], ids=["state", "column"])
def test_uf_as_state_or_column(uf):
    names = ["SAO PAULO", "campinas", "Santos", "Guarulhos"]
    codes = qc.municipio_code(names, uf)
    if isinstance(uf, list):
        assert codes == [3550308, 3509502, None, None]
    else:
        assert codes == [3550308, 3509502, 3548500, 3518800]
    arrow_uf = pa.chunked_array([["SP"], ["SP", "SP", "SP"]])
    assert qc.municipio_code(pa.array(names), arrow_uf).to_pylist() == [3550308, 3509502, 3548500, 3518800]


@pytest.mark.parametrize("make", [
    lambda: pd.Series([3550308, None]),  # float64 with NaN, as pandas stores a gap
    lambda: pd.Series([3550308, None], dtype="Int64"),
    lambda: pd.Series([3550308, None], dtype=pd.ArrowDtype(pa.int32())),
    lambda: pl.Series("code", [3550308, None]),
    lambda: pa.chunked_array([[3550308], [None]], pa.uint32()),
    lambda: [3550308, None],
], ids=["pandas-float", "pandas-Int64", "pandas-arrow-int32", "polars", "pyarrow-uint32", "list"])
def test_integer_code_columns(make):
    result = qc.municipio_name(make())
    values = result if isinstance(result, list) else list(result.to_pylist() if hasattr(result, "to_pylist")
                                                          else result.to_list() if hasattr(result, "to_list")
                                                          else result.tolist())
    assert [None if pd.isna(v) else v for v in values] == ["São Paulo", None]


def test_pandas_float_code_that_is_not_whole():
    with pytest.raises(TypeError, match="element 0 is of type 'float', expected int or None"):
        qc.municipio_name(pd.Series([3550308.5]))


@pytest.mark.parametrize("make", [
    lambda: qc.Column(),
    lambda: qc.Column.__new__(qc.Column),
    lambda: type(qc.cpf_generate(1))(),
], ids=["call", "new", "type-of-result"])
def test_column_is_made_only_by_quiva_columns(make):
    with pytest.raises(TypeError, match="cannot create 'quiva_columns.Column' instances"):
        make()


def test_stream_result_keeps_one_chunk_per_input_chunk():
    # Each input chunk gives its own result chunk, so a stream of many small chunks
    # costs what its rows cost: nothing already built is copied again.
    pieces = [VALUES[i:i + 1] for i in range(len(VALUES))] + [[]]
    column = qc.cpf_format(StreamOnly(pa.chunked_array(pieces, type=pa.string())))
    assert column.chunk_lengths == [1] * len(VALUES) + [0]
    assert column.to_pylist() == FORMATTED
    assert pa.array(column).to_pylist() == FORMATTED
    many = pl.concat([pl.Series("cpf", [v], dtype=pl.String) for v in VALUES * 100], rechunk=False)
    assert many.n_chunks() == 600
    assert qc.cpf_is_valid(StreamOnly(many)).chunk_lengths == [1] * 600
    assert qc.cpf_is_valid(many).to_list() == VALID * 100  # polars joins the chunks as it imports
    reader = pa.RecordBatchReader.from_batches(
        pa.schema([("cpf", pa.string())]), [pa.record_batch([pa.array([v], pa.string())], names=["cpf"]) for v in VALUES])
    assert qc.cpf_format(reader).chunk_lengths == [1] * len(VALUES)


class LyingList(list):
    """A list whose Python-level reading differs from its storage."""

    def __iter__(self):
        return iter(["11144477735"] * 3)

    def __getitem__(self, index):
        return "11144477735"

    def __len__(self):
        return 3


LIST_READERS = [
    ("bool", qc.cpf_is_valid, quiva.cpf_is_valid),
    ("format", qc.cpf_format, quiva.cpf_format),
    ("remove-symbols", qc.cpf_remove_symbols, quiva.cpf_remove_symbols),
    ("with-uf", lambda c: qc.rg_format(c, quiva.State.SP), lambda v: quiva.rg_format(v, quiva.State.SP)),
]


@pytest.mark.parametrize("function, scalar", [r[1:] for r in LIST_READERS], ids=[r[0] for r in LIST_READERS])
def test_list_subclass_is_read_through_its_storage_by_every_function(function, scalar):
    stored = ["x", "111.444.777-35"]
    assert function(LyingList(stored)) == [scalar(v) for v in stored]


def test_integer_list_subclass_is_read_through_its_storage():
    class Codes(list):
        def __iter__(self):
            return iter([3304557])

    assert qc.municipio_name(Codes([3550308, None])) == ["São Paulo", None]


def test_sliced_one_column_table_reads_its_window():
    table = pa.StructArray.from_arrays([pa.array(["1", "52998224725"])], ["cpf"])
    assert qc.cpf_is_valid(table.slice(1)).to_pylist() == [True]
    assert qc.cpf_is_valid(table.slice(0, 1)).to_pylist() == [False]


@pytest.mark.parametrize("index, error", [(26, None), (27, ValueError), (255, ValueError), (-1, ValueError)],
                         ids=["last-state", "one-past", "no-state-marker", "negative"])
def test_state_index_at_the_extensions_boundary(index, error):
    import _quiva_columns
    from quiva_columns._ops import OP
    if error is None:
        assert _quiva_columns.apply_list(OP["rg_is_valid"], ["1"], index) == [False]
        return
    with pytest.raises(error, match="state index out of range"):
        _quiva_columns.apply_list(OP["rg_is_valid"], ["1"], index)


def test_uf_row_past_the_last_state_has_no_uf():
    import _quiva_columns
    from quiva_columns._ops import OP
    rows = bytes([int(quiva.State.SP), 27, 0xFF])
    assert _quiva_columns.apply_list(OP["rg_format"], ["123456789"] * 3, rows) == ["12.345.678-9", None, None]


@pytest.mark.parametrize("dtype", ["object", "str", "string[python]", "string[pyarrow]", "arrow"])
def test_pandas_municipio_code_is_nullable_int32(dtype):
    if dtype == "arrow":
        dtype = pd.ArrowDtype(pa.string())
    names = pd.Series(["SAO PAULO", "nowhere"], index=[7, 8], name="city", dtype=dtype)
    codes = qc.municipio_code(names, quiva.State.SP)
    expected = pd.ArrowDtype(pa.int32()) if isinstance(names.dtype, pd.ArrowDtype) else pd.Int32Dtype()
    assert codes.dtype == expected
    assert list(codes.index) == [7, 8] and codes.name == "city"
    assert codes.iloc[0] == 3550308 and pd.isna(codes.iloc[1])


def test_pandas_uf_series_with_the_columns_index():
    names = pd.Series(["SAO PAULO", "Rio de Janeiro"], index=["a", "b"])
    ufs = pd.Series(["SP", "RJ"], index=["a", "b"])
    assert qc.municipio_code(names, ufs).tolist() == [3550308, 3304557]
    assert qc.municipio_code(names, ["SP", "RJ"]).tolist() == [3550308, 3304557]  # a list pairs by position


@pytest.mark.parametrize("uf_index", [["b", "a"], ["a", "c"], [0, 1]], ids=["reordered", "other-label", "positions"])
def test_pandas_uf_series_with_another_index_is_refused(uf_index):
    # Pairing by position would give each row another row's state; pairing by label is
    # left to the caller, who knows which of pandas' alignments is meant.
    names = pd.Series(["SAO PAULO", "Rio de Janeiro"], index=["a", "b"])
    ufs = pd.Series(["SP", "RJ"], index=uf_index)
    with pytest.raises(ValueError, match="the uf Series' index differs from the column's"):
        qc.municipio_code(names, ufs)
    with pytest.raises(ValueError, match="the uf Series' index differs from the column's"):
        qc.rg_is_valid(names, ufs)
