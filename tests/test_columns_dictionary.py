"""quiva_columns reads dictionary-encoded text itself (pyarrow dictionaries, polars
Categorical and Enum, pandas categories), and names the Arrow types it refuses in the
words pyarrow and polars print."""
from __future__ import annotations

import pytest

import quiva
import quiva_columns as qc

pa = pytest.importorskip("pyarrow")
pd = pytest.importorskip("pandas")
pl = pytest.importorskip("polars")

DISTINCT = ["111.444.777-35", "11144477735", "111.444.777-36", "", None]
INDICES = [0, 1, None, 2, 0, 3, 4, 1]
ROWS = [None if i is None else DISTINCT[i] for i in INDICES]


def expected(function, rows=ROWS):
    return function([v for v in rows])  # the plain list path's answer


@pytest.mark.parametrize("value_type", [pa.string(), pa.large_string(), pa.string_view()],
                         ids=["string", "large_string", "string_view"])
@pytest.mark.parametrize("index_type", [pa.int8(), pa.uint8(), pa.int16(), pa.int32(), pa.int64(), pa.uint64()],
                         ids=str)
def test_dictionary_array_is_read_through_its_indices(value_type, index_type):
    column = pa.DictionaryArray.from_arrays(pa.array(INDICES, type=index_type), pa.array(DISTINCT, type=value_type))
    for function in (qc.cpf_is_valid, qc.cpf_format, qc.cpf_remove_symbols):
        assert function(column).to_pylist() == expected(function)


def test_sliced_dictionary_array_reads_its_window():
    column = pa.DictionaryArray.from_arrays(pa.array(INDICES, pa.int32()), pa.array(DISTINCT))
    assert qc.cpf_is_valid(column.slice(3, 4)).to_pylist() == expected(qc.cpf_is_valid, ROWS[3:7])


def test_chunks_with_their_own_dictionaries():
    chunked = pa.chunked_array([pa.array(ROWS[:4]), pa.array(ROWS[4:])]).dictionary_encode()
    assert chunked.num_chunks == 2
    result = qc.cpf_format(chunked)
    assert isinstance(result, pa.ChunkedArray) and result.to_pylist() == expected(qc.cpf_format)


def test_dictionary_column_with_a_dictionary_uf_column():
    rgs = pa.array(["123456789", "123456789", "123456789"]).dictionary_encode()
    ufs = pa.array(["SP", None, "sp"]).dictionary_encode()
    assert qc.rg_format(rgs, ufs).to_pylist() == ["12.345.678-9", None, "12.345.678-9"]
    assert qc.municipio_code(pa.array(["Campinas", "campinas"]).dictionary_encode(), quiva.State.SP).to_pylist() \
        == [3509502, 3509502]


@pytest.mark.parametrize("make", [
    lambda: pl.Series("cpf", ROWS).cast(pl.Categorical),
    lambda: pl.Series("cpf", ROWS, dtype=pl.Enum([v for v in DISTINCT if v is not None])),
], ids=["categorical", "enum"])
def test_polars_categorical_and_enum(make):
    result = qc.cpf_is_valid(make())
    assert isinstance(result, pl.Series) and result.name == "cpf"
    assert result.to_list() == expected(qc.cpf_is_valid)


@pytest.mark.parametrize("dtype", ["category", "arrow-dictionary"])
def test_pandas_categories(dtype):
    if dtype == "category":
        series = pd.Series(ROWS, dtype="category")
    else:
        series = pd.Series(pd.arrays.ArrowExtensionArray(pa.array(ROWS).dictionary_encode()))
    assert qc.cpf_is_valid(series).tolist() == [pd.NA if v is None else v for v in expected(qc.cpf_is_valid)]


@pytest.mark.parametrize("index", [1, 5, -1, 2**40], ids=["one-past", "past-the-end", "negative", "huge"])
def test_dictionary_index_out_of_range_is_a_value_error(index):
    indices = pa.array([0, index], pa.int64())
    column = pa.DictionaryArray.from_arrays(indices, pa.array(["111.444.777-35"]), safe=False)
    with pytest.raises(ValueError, match=f"dictionary index {index} of element 1 is out of range "
                                         "for a dictionary of 1 values"):
        qc.cpf_is_valid(column)


def test_out_of_range_index_under_a_null_is_not_read():
    indices = pa.array([0, 99], pa.int32(), mask=pa.array([False, True]).to_numpy(zero_copy_only=False))
    column = pa.DictionaryArray.from_arrays(indices, pa.array(["111.444.777-35"]), safe=False)
    assert qc.cpf_is_valid(column).to_pylist() == [True, None]


@pytest.mark.parametrize("arrow_type", [
    pa.binary(), pa.large_binary(), pa.float64(), pa.bool_(), pa.date32(),
    pa.timestamp("us"), pa.timestamp("ms", tz="America/Sao_Paulo"), pa.decimal128(10, 2),
    pa.list_(pa.string()), pa.struct([("cpf", pa.string()), ("n", pa.int32())]),
], ids=str)
def test_refused_type_is_named_as_pyarrow_names_it(arrow_type):
    with pytest.raises(TypeError, match=r"^expected a column of text \(string, large_string or string_view, or a "
                                        r"dictionary of one of them\), got " + _escaped(str(arrow_type)) + "$"):
        qc.cpf_is_valid(pa.nulls(2, arrow_type))


@pytest.mark.parametrize("column, words", [
    (pa.array(["a"]).dictionary_encode(), "dictionary<values=string, indices=int32>"),
    (pa.array([3550308]).dictionary_encode(), "dictionary<values=int64, indices=int32>"),
    (pa.array(["3550308"], pa.large_string()), "large_string"),
], ids=["dictionary-of-text", "dictionary-of-codes", "large_string"])
def test_codes_refuse_text_and_dictionaries_in_words(column, words):
    with pytest.raises(TypeError, match=r"^expected a column of integers \(int8, int16, int32, int64, uint8, "
                                        r"uint16, uint32 or uint64\), got " + _escaped(words) + "$"):
        qc.municipio_name(column)


def test_integers_where_text_is_needed_are_the_documents_digits():
    # How databases export CPFs: numbers, the zeros gone; 191 is the CPF 000.000.001-91.
    assert qc.cpf_is_valid(pl.Series("cpf", [52998224725, 191, -191, None])).to_list() == [True, True, False, None]
    assert qc.cpf_is_valid(pa.nulls(2, pa.int64())).to_pylist() == [None, None]
    # A dictionary of integers is still no text.
    with pytest.raises(TypeError, match="dictionary<values=int64, indices=int32>$"):
        qc.cpf_is_valid(pa.array([52998224725]).dictionary_encode())


def _escaped(text: str) -> str:
    import re
    return re.escape(text)
