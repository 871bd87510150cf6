"""The column functions' numbers, read from _quiva_columns' table of them.

FUNCTIONS holds one (name, document, argument, parameters, result, doc) per function;
a function's number is its row's index. UF_CODES is the number of the private reader
of per-row state abbreviations, which is not a row of the table.
"""
from __future__ import annotations

from _quiva_columns import FUNCTIONS, UF_CODES

NAMES = tuple(row[0] for row in FUNCTIONS)
OP = {name: number for number, name in enumerate(NAMES)}
# The result of each function as the containers' converters name it.
RESULT_KIND = {number: {"bool": "bool", "code": "int", "text": "text"}[row[4]] for number, row in enumerate(FUNCTIONS)}
