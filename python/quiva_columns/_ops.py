"""The operation numbers of _quiva_columns, in the order of its Op enumeration."""
from __future__ import annotations

NAMES = (
    "cpf_is_valid", "cpf_is_valid_strict", "cpf_format", "cpf_remove_symbols",
    "cnpj_is_valid", "cnpj_is_valid_strict", "cnpj_format", "cnpj_remove_symbols",
    "cep_is_valid", "cep_is_valid_strict", "cep_format", "cep_remove_symbols", "cep_state",
    "rg_is_valid", "rg_is_valid_strict", "rg_format", "rg_remove_symbols",
    "municipio_code", "municipio_name", "municipio_state",
    "uf_codes",
)
OP = {name: number for number, name in enumerate(NAMES)}
UF_CODES = OP["uf_codes"]
RESULT_KIND = {
    number: ("bool" if "is_valid" in name else "int" if name == "municipio_code" else "text")
    for number, name in enumerate(NAMES)
}
