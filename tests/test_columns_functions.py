"""quiva_columns: the table of column functions _quiva_columns exports, and running a
function by its row number."""
from __future__ import annotations

import pytest

import _quiva_columns as ext
import quiva
import quiva_columns as qc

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
    assert names == [n for n in qc.__all__ if n != "Column"]
    for name, *_, doc in ext.FUNCTIONS:
        assert getattr(qc, name).__doc__ == doc, name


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


@pytest.mark.parametrize("name, length", [("cpf_generate", 11), ("cnpj_generate", 14), ("cep_generate", 8)])
def test_generator_runs_by_its_row_number(name, length):
    values = ext.generate(op(name), 5).to_pylist()
    assert len(values) == 5 and all(len(v) == length for v in values)


def test_generator_row_takes_the_cnpj_kind():
    values = ext.generate(op("cnpj_generate"), 20, int(quiva.CnpjKind.Alphanumeric)).to_pylist()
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
