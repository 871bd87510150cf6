"""The one table of column functions, as _quiva_columns describes them.

Every surface of the companions is built from these rows: the module-level functions
of quiva_columns, the ``.quiva`` namespaces of pandas and polars, the DuckDB functions,
the command line's documents, the type stubs and the README's table. A document added
to the companions is rows added beside the kernels, not an edit here.

A row is ``(name, document, argument, parameters, result, doc)``: ``argument`` is what
the first argument holds ("text", "code" for IBGE municipality codes, or "count" for
the generators), ``parameters`` the names after it, ``result`` what each row gives
("bool", "text" or "code").
"""
from __future__ import annotations

from typing import Dict, NamedTuple, Tuple

import _quiva_columns


class ColumnFunction(NamedTuple):
    name: str
    # The document the function reads or draws: "cpf", "cnpj", "cep", "rg", "municipio",
    # and quiva_extra's ("pis", "telefone", "boleto", "pix_key", ...).
    document: str
    # "text" (document numbers, names), "code" (IBGE municipality codes) or "count".
    argument: str
    # Parameters after the first: "uf" is one state for every row or a column of state
    # abbreviations; "kind" the CNPJ kind of the generated numbers; "model" the code of
    # the generated access keys' model (55 NF-e, ...).
    parameters: Tuple[str, ...]
    # "bool", "text" or "code".
    result: str
    doc: str

    @property
    def extra(self) -> Tuple[str, ...]:
        """The parameters after the column (the name the namespaces' tests know)."""
        return self.parameters

    @property
    def generator(self) -> bool:
        return self.argument == "count"

    @property
    def options(self) -> Tuple[Tuple[str, object], ...]:
        """The keyword-only parameters after the others, with their defaults: those of
        every function over a column (OPTIONS); a generator takes none."""
        return () if self.generator else OPTIONS

    @property
    def first(self) -> str:
        """The name of the first parameter: the column, or the count of a generator."""
        if self.generator:
            return "n"
        if self.argument == "code":
            return "codes"
        return "names" if self.document == "municipio" else f"{self.document}s"


# The keyword-only parameters of every function over a column, with their defaults,
# the same on every surface (module functions, namespaces, stubs). ``threads``: at most
# how many threads run the kernels over one column, 0 for one per core; a column too
# short to be worth a second thread runs on one. The extension checks the value.
OPTIONS: Tuple[Tuple[str, object], ...] = (("threads", 1),)

FUNCTIONS: Tuple[ColumnFunction, ...] = tuple(
    ColumnFunction(name, document, argument, tuple(parameters), result, doc)
    for name, document, argument, parameters, result, doc in _quiva_columns.FUNCTIONS
)
BY_NAME: Dict[str, ColumnFunction] = {row.name: row for row in FUNCTIONS}
# The functions over a column, which the namespaces and SQL carry; the generators draw
# a new column and have no column to be a method of.
COLUMN_FUNCTIONS: Tuple[ColumnFunction, ...] = tuple(row for row in FUNCTIONS if not row.generator)
DOCUMENTS: Tuple[str, ...] = tuple(dict.fromkeys(row.document for row in FUNCTIONS))
