"""The column functions of quiva_columns as DuckDB SQL functions.

::

    import duckdb
    import quiva_columns.duckdb

    con = duckdb.connect()
    quiva_columns.duckdb.register(con)
    con.sql("SELECT cpf_is_valid(cpf), cnpj_format(cnpj) FROM 'companies.parquet'")

Each function is registered as a vectorised scalar function: DuckDB hands it whole Arrow
vectors and gets an Arrow vector back, so the kernels run once per vector, not once per
row. A NULL argument gives a NULL result. In SQL, ``uf`` (the RG functions and
``municipio_code``) is a text argument: a state abbreviation such as ``'SP'`` or a column
of them; an unknown or NULL state gives NULL.
"""

from typing import Any, Callable, Iterable, Optional

import duckdb as _duckdb

import quiva_columns as _columns
from quiva_columns._namespace import COLUMN_FUNCTIONS, ColumnFunction

__all__ = ["register", "FUNCTION_NAMES"]

FUNCTION_NAMES = tuple(column_function.name for column_function in COLUMN_FUNCTIONS)

_SQL_TYPES = {"bool": "BOOLEAN", "text": "VARCHAR", "code": "INTEGER"}
# Municipality codes arrive as BIGINT so any SQL integer column converts implicitly.
_ARGUMENT_TYPES = {"text": "VARCHAR", "code": "BIGINT"}


def _udf(column_function: ColumnFunction) -> Callable[..., Any]:
    function = getattr(_columns, column_function.name)
    # DuckDB reads the number of parameters from the Python signature.
    if column_function.extra:

        def call(column: Any, uf: Any) -> Any:
            return function(column, uf)

    else:

        def call(column: Any) -> Any:  # type: ignore[misc]
            return function(column)

    call.__name__ = column_function.name
    return call


def register(
    connection: "_duckdb.DuckDBPyConnection",
    names: Optional[Iterable[str]] = None,
    *,
    prefix: str = "",
) -> None:
    """Register the column functions (all, or those in ``names``) on ``connection``.

    ``prefix`` is put before each SQL name, for a connection where a name is taken.
    """
    wanted = set(FUNCTION_NAMES if names is None else names)
    unknown = wanted.difference(FUNCTION_NAMES)
    if unknown:
        raise ValueError(
            f"unknown column function(s): {', '.join(sorted(unknown))} "
            f"(accepted: {', '.join(FUNCTION_NAMES)})"
        )
    # DuckDB's own annotations vary between releases (enums or strings for the keyword
    # arguments); the strings are accepted by every release that has Arrow functions.
    target: Any = connection
    for column_function in COLUMN_FUNCTIONS:
        if column_function.name not in wanted:
            continue
        parameters = [_ARGUMENT_TYPES[column_function.argument]] + ["VARCHAR" for _ in column_function.extra]
        target.create_function(
            prefix + column_function.name,
            _udf(column_function),
            parameters,
            _SQL_TYPES[column_function.result],
            type="arrow",
            null_handling="special",
            side_effects=False,
        )
