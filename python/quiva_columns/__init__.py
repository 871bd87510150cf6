"""quiva_columns: whole columns of Brazilian documents checked, formatted and matched in
one call.

A column is a list or tuple of str or None, a pandas Series, a polars Series, a pyarrow
Array or ChunkedArray, or any object exporting the Arrow PyCapsule interface
(__arrow_c_array__ or __arrow_c_stream__) with Arrow type utf8, large_utf8 or
utf8_view. The result comes back in the kind that went in: a list for a list or tuple,
a Series with the same index and name, an Array or a ChunkedArray with the same chunks;
for any other exporter a Column, which itself exports the Arrow PyCapsule interface.
Each element's result is what the quiva function of the same name gives for it; a null
(or None) gives a null.
"""
from __future__ import annotations

from typing import Any

import quiva
from _quiva_columns import Column

from quiva_columns import _kinds
from quiva_columns._ops import OP as _OP

__all__ = [
    "Column",
    "cpf_is_valid",
    "cpf_is_valid_strict",
    "cpf_format",
    "cpf_remove_symbols",
    "cnpj_is_valid",
    "cnpj_is_valid_strict",
    "cnpj_format",
    "cnpj_remove_symbols",
    "cep_is_valid",
    "cep_is_valid_strict",
    "cep_format",
    "cep_remove_symbols",
    "cep_state",
    "rg_is_valid",
    "rg_is_valid_strict",
    "rg_format",
    "rg_remove_symbols",
    "municipio_code",
    "municipio_name",
    "municipio_state",
    "cpf_generate",
    "cnpj_generate",
    "cep_generate",
]


def cpf_is_valid(cpfs: Any) -> Any:
    """Whether each CPF is valid, read leniently (symbols ignored), as quiva.cpf_is_valid."""
    return _kinds.apply(_OP["cpf_is_valid"], cpfs)


def cpf_is_valid_strict(cpfs: Any) -> Any:
    """Whether each CPF is valid in one of its exact written forms: True where quiva.cpf_is_valid_strict returns None."""
    return _kinds.apply(_OP["cpf_is_valid_strict"], cpfs)


def cpf_format(cpfs: Any) -> Any:
    """Each CPF in its formatted form, as quiva.cpf_format; null where that gives None."""
    return _kinds.apply(_OP["cpf_format"], cpfs)


def cpf_remove_symbols(cpfs: Any) -> Any:
    """Each CPF with everything but its characters removed, as quiva.cpf_remove_symbols."""
    return _kinds.apply(_OP["cpf_remove_symbols"], cpfs)


def cnpj_is_valid(cnpjs: Any) -> Any:
    """Whether each CNPJ is valid, read leniently (symbols ignored), as quiva.cnpj_is_valid."""
    return _kinds.apply(_OP["cnpj_is_valid"], cnpjs)


def cnpj_is_valid_strict(cnpjs: Any) -> Any:
    """Whether each CNPJ is valid in one of its exact written forms: True where quiva.cnpj_is_valid_strict returns None."""
    return _kinds.apply(_OP["cnpj_is_valid_strict"], cnpjs)


def cnpj_format(cnpjs: Any) -> Any:
    """Each CNPJ in its formatted form, as quiva.cnpj_format; null where that gives None."""
    return _kinds.apply(_OP["cnpj_format"], cnpjs)


def cnpj_remove_symbols(cnpjs: Any) -> Any:
    """Each CNPJ with everything but its characters removed, as quiva.cnpj_remove_symbols."""
    return _kinds.apply(_OP["cnpj_remove_symbols"], cnpjs)


def cep_is_valid(ceps: Any) -> Any:
    """Whether each CEP is valid, read leniently (symbols ignored), as quiva.cep_is_valid."""
    return _kinds.apply(_OP["cep_is_valid"], ceps)


def cep_is_valid_strict(ceps: Any) -> Any:
    """Whether each CEP is valid in one of its exact written forms: True where quiva.cep_is_valid_strict returns None."""
    return _kinds.apply(_OP["cep_is_valid_strict"], ceps)


def cep_format(ceps: Any) -> Any:
    """Each CEP in its formatted form, as quiva.cep_format; null where that gives None."""
    return _kinds.apply(_OP["cep_format"], ceps)


def cep_remove_symbols(ceps: Any) -> Any:
    """Each CEP with everything but its characters removed, as quiva.cep_remove_symbols."""
    return _kinds.apply(_OP["cep_remove_symbols"], ceps)


def cep_state(ceps: Any) -> Any:
    """The state abbreviation of each CEP, read leniently: the state of
    quiva.Cep.parse(quiva.cep_format(cep)); null where that has none."""
    return _kinds.apply(_OP["cep_state"], ceps)


def rg_is_valid(rgs: Any, uf: Any) -> Any:
    """Whether each RG is valid, read leniently (symbols ignored), as quiva.rg_is_valid(rg, uf). `uf` is one quiva.State for every row, or a column of state
    abbreviations read as quiva.state_from_abbreviation reads them (a null or unknown
    one gives a null)."""
    return _kinds.apply_with_uf(_OP["rg_is_valid"], rgs, uf)


def rg_is_valid_strict(rgs: Any, uf: Any) -> Any:
    """Whether each RG is valid in one of its exact written forms: True where quiva.rg_is_valid_strict(rg, uf) returns None. `uf` is one quiva.State for every row, or a column of state
    abbreviations read as quiva.state_from_abbreviation reads them (a null or unknown
    one gives a null)."""
    return _kinds.apply_with_uf(_OP["rg_is_valid_strict"], rgs, uf)


def rg_format(rgs: Any, uf: Any) -> Any:
    """Each RG in its formatted form, as quiva.rg_format(rg, uf); null where that gives None. `uf` is one quiva.State for every row, or a column of state
    abbreviations read as quiva.state_from_abbreviation reads them (a null or unknown
    one gives a null)."""
    return _kinds.apply_with_uf(_OP["rg_format"], rgs, uf)


def rg_remove_symbols(rgs: Any, uf: Any) -> Any:
    """Each RG with everything but its characters removed, as quiva.rg_remove_symbols(rg, uf). `uf` is one quiva.State for every row, or a column of state
    abbreviations read as quiva.state_from_abbreviation reads them (a null or unknown
    one gives a null)."""
    return _kinds.apply_with_uf(_OP["rg_remove_symbols"], rgs, uf)


def municipio_code(names: Any, uf: Any) -> Any:
    """The IBGE code of each municipality name within its state (`uf`: one quiva.State,
    or a column of state abbreviations); null when no name matches.

    Names match when their keys are equal: each character canonically decomposed with
    its accents and other combining marks dropped and given its simple lowercase form;
    every run of whitespace, hyphens and dashes, periods and apostrophe-like marks
    (' \u2019 \u2018 \u00b4 `) made one space, trimmed at both ends. So
    "SANTA BARBARA D OESTE" and "Santa-B\u00e1rbara  d\u00b4Oeste" both find Santa
    B\u00e1rbara d'Oeste/SP. Exact match of the keys: nothing is guessed."""
    return _kinds.apply_with_uf(_OP["municipio_code"], names, uf)


def municipio_name(codes: Any) -> Any:
    """The name of the municipality of each IBGE code (a column of integers); null where
    there is no such municipality."""
    return _kinds.apply(_OP["municipio_name"], codes)


def municipio_state(codes: Any) -> Any:
    """The state abbreviation of the municipality of each IBGE code; null where there is
    no such municipality."""
    return _kinds.apply(_OP["municipio_state"], codes)


def cpf_generate(n: int) -> Column:
    """A Column of n random valid CPFs (11 digits), drawn like quiva.cpf_generate."""
    return _kinds.generate(_OP["cpf_generate"], n)


def cnpj_generate(n: int, kind: quiva.CnpjKind) -> Column:
    """A Column of n random valid CNPJs of the given kind, drawn like quiva.cnpj_generate."""
    if not isinstance(kind, quiva.CnpjKind):
        raise TypeError(f"kind must be a quiva.CnpjKind, got {type(kind).__qualname__}")
    return _kinds.generate(_OP["cnpj_generate"], n, kind)


def cep_generate(n: int) -> Column:
    """A Column of n random valid CEPs (8 digits), drawn like quiva.cep_generate."""
    return _kinds.generate(_OP["cep_generate"], n)
