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

The identifiers in free text come as ``quiva_find(text)`` (a list of structs, as
``quiva_columns.find`` gives them) and ``quiva_redact(text, replace := 'label')`` (or
``'mask'``). Given a key, ``register`` adds ``quiva_pseudonymize(value, document)``, its
inverse ``quiva_reidentify(value, document)`` and ``quiva_token(value)``: the key is
bound in Python, so it never appears in a query's text, a log or ``duckdb_functions()``.
"""

from typing import Any, Callable, Iterable, Optional

import duckdb as _duckdb

import quiva_columns as _columns
from quiva_columns._table import COLUMN_FUNCTIONS, ColumnFunction

__all__ = ["register", "FUNCTION_NAMES", "TEXT_FUNCTION_NAMES", "KEYED_FUNCTION_NAMES"]

FUNCTION_NAMES = tuple(column_function.name for column_function in COLUMN_FUNCTIONS)
# Over whole texts, under names of their own: "find" and "redact" are common words.
TEXT_FUNCTION_NAMES = ("quiva_find", "quiva_redact")
# Registered only with a key.
KEYED_FUNCTION_NAMES = ("quiva_pseudonymize", "quiva_reidentify", "quiva_token")

_MATCHES = ('STRUCT("start" BIGINT, "end" BIGINT, "document" VARCHAR, "text" VARCHAR, "value" VARCHAR, '
            '"valid" BOOLEAN, "confidence" DOUBLE, "alternatives" VARCHAR[])[]')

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


def sql_parameters(column_function: ColumnFunction) -> "list[tuple[str, str]]":
    """The SQL name and type of each parameter: the document (``cpf``), ``name`` or
    ``code`` for the municipality functions, then ``uf``."""
    first = column_function.first[:-1]  # cpfs -> cpf, names -> name, codes -> code
    return [(first, _ARGUMENT_TYPES[column_function.argument])] + [
        (name, "VARCHAR") for name in column_function.extra
    ]


def _quoted(text: str) -> str:
    return "'" + text.replace("'", "''") + "'"


def _named(connection: Any, name: str, udf_name: str, column_function: ColumnFunction) -> None:
    """A macro of the function's own name over the vectorised function: DuckDB's Python
    functions list their parameters as col0, col1, while a macro's are named, and a
    macro takes a comment. Releases whose macros take no parameter types get untyped
    ones (the function underneath still checks the types)."""
    parameters = sql_parameters(column_function)
    arguments = ", ".join(parameter for parameter, _ in parameters)
    typed = ", ".join(f"{parameter} {sql_type}" for parameter, sql_type in parameters)
    for declared in (typed, arguments):
        try:
            connection.execute(f"CREATE TEMP MACRO {name}({declared}) AS {udf_name}({arguments})")
            break
        except _duckdb.ParserException:
            continue
    connection.execute(f"COMMENT ON MACRO {name} IS {_quoted(' '.join(column_function.doc.split()))}")


def _one(values: Any, what: str) -> str:
    """The one value a constant argument (a document's name, a replacement) holds."""
    distinct = set(values.to_pylist())
    if len(distinct) != 1 or None in distinct:
        raise ValueError(f"{what} must be one text for the whole call, not {sorted(map(str, distinct))}")
    return str(distinct.pop())


def _text_functions(key: Optional[bytes], tweak: bytes) -> "dict[str, tuple[Callable[..., Any], list[str], str, str, str]]":
    """Each whole-text function: its Python function, parameter types, result type,
    macro parameters and comment."""
    functions: "dict[str, tuple[Callable[..., Any], list[str], str, str, str]]" = {
        "quiva_find": (lambda text: _columns.find(text), ["VARCHAR"], _MATCHES, "text",
                       "The identifiers written in a text, as quiva_columns.find gives them."),
        "quiva_redact": (lambda text, replace: _columns.redact(text, replace=_one(replace, "replace")),
                         ["VARCHAR", "VARCHAR"], "VARCHAR", "text, replace := 'label'",
                         "A text with its valid identifiers replaced by a label ('label') or a mask ('mask')."),
    }
    if key is not None:
        functions.update({
            "quiva_pseudonymize": (
                lambda value, document: _columns.pseudonymize(value, _one(document, "document"), key=key, tweak=tweak),
                ["VARCHAR", "VARCHAR"], "VARCHAR", "value, document",
                "The valid document's pseudonym under the key given to register (FF1, check digits recomputed)."),
            "quiva_reidentify": (
                lambda value, document: _columns.reidentify(value, _one(document, "document"), key=key, tweak=tweak),
                ["VARCHAR", "VARCHAR"], "VARCHAR", "value, document", "quiva_pseudonymize's inverse, under the same key."),
            "quiva_token": (lambda value: _columns.token(value, key=key), ["VARCHAR"], "VARCHAR", "value",
                            "The value's keyed token (HMAC-SHA-256, 16 hexadecimal digits)."),
        })
    return functions


def register(
    connection: "_duckdb.DuckDBPyConnection",
    names: Optional[Iterable[str]] = None,
    *,
    prefix: str = "",
    key: Optional[bytes] = None,
    tweak: bytes = b"",
) -> None:
    """Register the column functions (all, or those in ``names``) on ``connection``.

    ``prefix`` is put before each SQL name, for a connection where a name is taken.
    Each function is a macro with named parameters and the function's description as
    its comment, over a vectorised function ``_quiva_<name>`` (listed by
    ``duckdb_functions()`` as internal). ``quiva_find`` and ``quiva_redact`` come too;
    with ``key`` (16, 24 or 32 bytes) and ``tweak``, so do ``quiva_pseudonymize``,
    ``quiva_reidentify`` and ``quiva_token``.
    """
    text_functions = _text_functions(key, tweak)
    everything = FUNCTION_NAMES + tuple(text_functions)
    wanted = set(everything if names is None else names)
    unknown = wanted.difference(everything)
    if unknown:
        raise ValueError(
            f"unknown column function(s): {', '.join(sorted(unknown))} "
            f"(accepted: {', '.join(everything)}; {', '.join(KEYED_FUNCTION_NAMES)} with a key)"
        )
    if key is not None:
        _columns.token(["0"], key=key)  # a wrong or weak key is refused here, not at the first query
    # DuckDB's own annotations vary between releases (enums or strings for the keyword
    # arguments); the strings are accepted by every release that has Arrow functions.
    target: Any = connection
    for column_function in COLUMN_FUNCTIONS:
        if column_function.name not in wanted:
            continue
        udf_name = f"_quiva_{prefix}{column_function.name}"
        target.create_function(
            udf_name,
            _udf(column_function),
            [sql_type for _, sql_type in sql_parameters(column_function)],
            _SQL_TYPES[column_function.result],
            type="arrow",
            null_handling="special",
            side_effects=False,
        )
        _named(target, prefix + column_function.name, udf_name, column_function)
    for name, (function, parameter_types, result, parameters, comment) in text_functions.items():
        if name not in wanted:
            continue
        udf_name = f"_{prefix}{name}"
        target.create_function(udf_name, function, parameter_types, _duckdb.sqltype(result), type="arrow",
                               null_handling="special", side_effects=False)
        arguments = ", ".join(parameter.split(":=")[0].strip() for parameter in parameters.split(","))
        connection.execute(f"CREATE TEMP MACRO {prefix}{name}({parameters}) AS {udf_name}({arguments})")
        connection.execute(f"COMMENT ON MACRO {prefix}{name} IS {_quoted(comment)}")
