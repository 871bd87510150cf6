"""Columns shared by the tests of the namespaces and SQL functions: every kind of value
each column function meets, and what a direct call of quiva_columns gives for it."""

import pyarrow as pa

import quiva_columns
from quiva_columns._namespace import COLUMN_FUNCTIONS

# Valid, formatted, invalid, messy and missing values of every kind of document, so each
# function sees results of every kind (True/False, text/None) in one column.
TEXTS = [
    "529.982.247-25", "52998224725", "111.444.777-35", "529.982.247-26", "11111111111",
    "11.222.333/0001-81", "11222333000181", "12.ABC.345/01DE-35", "11.222.333/0001-82",
    "01310-100", "01310100", "20040020", "99999-999",
    "24.678.131-4", "246781314", "MG-12.345.678", "1234567",
    "São Paulo", "SAO PAULO", "santa barbara d oeste", "Nowhere",
    "", "  ", "abc", None,
]
STATES = ["SP", "sp", "RJ", "MG", None, "XX"]
UFS = [STATES[i % len(STATES)] for i in range(len(TEXTS))]
CODES = [3550308, 3304557, 5300108, 1, 0, None, 3170206, 1100015]

NAMES = [column_function.name for column_function in COLUMN_FUNCTIONS]


def arguments(column_function):
    """The column and the extra arguments of one function, as plain lists."""
    column = CODES if column_function.argument == "code" else TEXTS
    return column, (["uf"] if column_function.extra else [])


def expected(column_function, column, uf):
    function = getattr(quiva_columns, column_function.name)
    extra = () if uf is None else (uf,)
    return pa.array(function(pa.array(column), *extra)).to_pylist()


