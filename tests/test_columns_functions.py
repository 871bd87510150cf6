"""quiva_columns: the table of column functions _quiva_columns exports, and running a
function by its row number."""
from __future__ import annotations

import inspect

import pytest

import _quiva_columns as ext
import quiva
import quiva_columns as qc
from quiva_columns import WHOLE_TEXT as FINDING

ARGUMENTS = {"text", "code", "count"}
RESULTS = {"bool", "text", "code"}


def test_each_row_is_name_document_argument_parameters_result_doc():
    assert isinstance(ext.FUNCTIONS, tuple) and ext.FUNCTIONS
    for row in ext.FUNCTIONS:
        assert isinstance(row, tuple) and len(row) == 6
        name, document, argument, parameters, result, doc = row
        assert name.startswith(document + "_")
        assert argument in ARGUMENTS and result in RESULTS
        assert isinstance(parameters, tuple) and all(isinstance(p, str) for p in parameters)
        assert isinstance(doc, str) and doc


def test_rows_are_the_wrappers_in_order_with_their_docstrings():
    names = [row[0] for row in ext.FUNCTIONS]
    assert names == [n for n in qc.__all__ if n != "Column" and n not in FINDING]
    for name, *_, doc in ext.FUNCTIONS:
        # compared as help() shows them: CPython 3.13 strips a docstring's indentation
        assert inspect.cleandoc(getattr(qc, name).__doc__) == inspect.cleandoc(doc), name


@pytest.mark.parametrize("name, argument, parameters, result", [
    ("cpf_is_valid", "text", (), "bool"),
    ("cnpj_format", "text", (), "text"),
    ("cep_state", "text", (), "text"),
    ("rg_is_valid_strict", "text", ("uf",), "bool"),
    ("municipio_code", "text", ("uf",), "code"),
    ("municipio_name", "code", (), "text"),
    ("cpf_generate", "count", (), "text"),
    ("cnpj_generate", "count", ("kind",), "text"),
], ids=lambda v: v if isinstance(v, str) and "_" in v else None)
def test_row_describes_its_function(name, argument, parameters, result):
    row = next(r for r in ext.FUNCTIONS if r[0] == name)
    assert row[2:5] == (argument, parameters, result)


def op(name: str) -> int:
    return [row[0] for row in ext.FUNCTIONS].index(name)


@pytest.mark.parametrize("name, parameters, length", [
    ("cpf_generate", (), 11), ("cnpj_generate", (quiva.CnpjKind.Numeric,), 14), ("cep_generate", (), 8),
], ids=["cpf", "cnpj", "cep"])
def test_generator_runs_by_its_row_number(name, parameters, length):
    values = ext.generate(op(name), 5, *parameters).to_pylist()
    assert len(values) == 5 and all(len(v) == length for v in values)


def test_generator_row_takes_the_cnpj_kind():
    values = ext.generate(op("cnpj_generate"), 20, quiva.CnpjKind.Alphanumeric).to_pylist()
    assert all(quiva.cnpj_is_valid(v) for v in values)


def test_a_column_function_is_not_a_generator_nor_a_generator_a_column_function():
    with pytest.raises(ValueError, match="cpf_is_valid is not a generator"):
        ext.generate(op("cpf_is_valid"), 1)
    with pytest.raises(ValueError, match="cpf_generate reads no column"):
        ext.apply_list(op("cpf_generate"), ["1"], None)


@pytest.mark.parametrize("number", [-1, len(ext.FUNCTIONS) + 1], ids=["negative", "past-the-reader"])
def test_unknown_row_number(number):
    with pytest.raises(ValueError, match="unknown operation"):
        ext.apply_list(number, ["1"], None)


def test_state_reader_is_the_number_after_the_table():
    assert ext.UF_CODES == len(ext.FUNCTIONS)
    sp = int(quiva.State.SP)
    assert ext.apply_list(ext.UF_CODES, ["SP", "sp", None, "XX"], None) == bytes([sp, sp, 0xFF, 0xFF])


# Every check of a function's arguments is made by the extension, with one text.

UF_TYPE = "uf must be a quiva.State or a column of state abbreviations, got "


@pytest.mark.parametrize("uf", [quiva.State.SP, "SP", "sp", "sP", int(quiva.State.SP)],
                         ids=["state", "upper", "lower", "mixed", "index"])
def test_uf_for_every_row(uf):
    assert ext.apply_list(op("rg_format"), ["123456789", None], uf) == ["12.345.678-9", None]


@pytest.mark.parametrize("uf, error, text", [
    (None, TypeError, UF_TYPE + "NoneType"),
    (1.5, TypeError, UF_TYPE + "float"),
    (True, TypeError, UF_TYPE + "bool"),
    (quiva.CnpjKind.Numeric, TypeError, UF_TYPE + "CnpjKind"),
    ("XX", ValueError, "uf must be a state abbreviation such as 'SP', got 'XX'"),
    ("São Paulo", ValueError, "uf must be a state abbreviation such as 'SP', got 'São Paulo'"),
    ("", ValueError, "uf must be a state abbreviation such as 'SP', got ''"),
], ids=["none", "float", "bool", "other-enumeration", "unknown", "name", "empty"])
def test_bad_uf(uf, error, text):
    with pytest.raises(error) as info:
        ext.apply_list(op("rg_is_valid"), ["1"], uf)
    assert str(info.value) == text


def test_uf_where_the_function_takes_none():
    with pytest.raises(TypeError, match="^cpf_is_valid takes no uf$"):
        ext.apply_list(op("cpf_is_valid"), ["1"], quiva.State.SP)


@pytest.mark.parametrize("n, error, text", [
    (True, TypeError, "n must be an int, got bool"),
    (2.0, TypeError, "n must be an int, got float"),
    ("3", TypeError, "n must be an int, got str"),
    (-1, ValueError, "n must not be negative"),
], ids=["bool", "float", "str", "negative"])
def test_bad_count(n, error, text):
    with pytest.raises(error) as info:
        ext.generate(op("cpf_generate"), n)
    assert str(info.value) == text


@pytest.mark.parametrize("name, parameters, error, text", [
    ("cnpj_generate", (), TypeError, "kind must be a quiva.CnpjKind, got NoneType"),
    ("cnpj_generate", (0,), TypeError, "kind must be a quiva.CnpjKind, got int"),
    ("cnpj_generate", (quiva.State.SP,), TypeError, "kind must be a quiva.CnpjKind, got State"),
    ("cpf_generate", (quiva.CnpjKind.Numeric,), TypeError, "cpf_generate takes no kind"),
], ids=["missing", "int", "other-enumeration", "not-taken"])
def test_bad_kind(name, parameters, error, text):
    with pytest.raises(error) as info:
        ext.generate(op(name), 1, *parameters)
    assert str(info.value) == text


@pytest.mark.parametrize("column", [42, "111.444.777-35", object(), {"a": 1}], ids=["int", "str", "object", "dict"])
def test_apply_refuses_what_is_not_a_column(column):
    with pytest.raises(TypeError) as info:
        ext.apply(op("cpf_is_valid"), column)
    assert str(info.value) == (
        "expected a column (list or tuple, pandas or polars Series, pyarrow Array or ChunkedArray, or an object "
        f"with __arrow_c_array__ or __arrow_c_stream__), got {type(column).__qualname__}")


def test_apply_reads_each_kind_of_column():
    pa = pytest.importorskip("pyarrow")
    values = ["111.444.777-35", None, "1"]
    assert ext.apply(op("cpf_is_valid"), values) == [True, None, False]
    assert ext.apply(op("cpf_is_valid"), tuple(values)) == [True, None, False]
    chunked = pa.chunked_array([values[:1], values[1:]])
    assert ext.apply(op("cpf_is_valid"), chunked).chunk_lengths == [1, 2]
    array = pa.array(values)
    assert ext.apply(op("cpf_is_valid"), array, prefer_array=True).to_pylist() == [True, None, False]
    assert ext.apply(op("rg_is_valid"), ["1"], "SP") == [False]
