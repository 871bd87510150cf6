"""The one table of column functions that the pandas and polars namespaces and the
DuckDB registration are built from.

Each row names a function of ``quiva_columns``, the parameters it takes after the
column, and the kind of value it gives per row. The data-frame namespaces and the SQL
functions are generated from this table, so a column function added to
``quiva_columns`` needs one row here to appear under ``.quiva`` and in DuckDB.
"""

import inspect
from typing import Any, Callable, NamedTuple, Tuple


class ColumnFunction(NamedTuple):
    name: str
    # Parameters after the column: "uf" is one quiva.State for every row or a column
    # of state abbreviations.
    extra: Tuple[str, ...]
    # "text" (document numbers, names) or "code" (IBGE municipality codes).
    argument: str
    # "bool", "text" or "code".
    result: str
    # The document the function reads: "cpf", "cnpj", "cep", "rg" or "municipio".
    document: str


def _document(doc: str, extra: Tuple[str, ...] = ()) -> Tuple[ColumnFunction, ...]:
    return (
        ColumnFunction(f"{doc}_is_valid", extra, "text", "bool", doc),
        ColumnFunction(f"{doc}_is_valid_strict", extra, "text", "bool", doc),
        ColumnFunction(f"{doc}_format", extra, "text", "text", doc),
        ColumnFunction(f"{doc}_remove_symbols", extra, "text", "text", doc),
    )


COLUMN_FUNCTIONS: Tuple[ColumnFunction, ...] = (
    *_document("cpf"),
    *_document("cnpj"),
    *_document("cep"),
    ColumnFunction("cep_state", (), "text", "text", "cep"),
    *_document("rg", ("uf",)),
    ColumnFunction("municipio_name", (), "code", "text", "municipio"),
    ColumnFunction("municipio_state", (), "code", "text", "municipio"),
    ColumnFunction("municipio_code", ("uf",), "text", "code", "municipio"),
)


def bind_extra(column_function: ColumnFunction, args: tuple, kwargs: dict) -> tuple:
    """The extra arguments of one call, in order, from positional or keyword form."""
    if len(args) > len(column_function.extra):
        raise TypeError(
            f"{column_function.name}() takes {len(column_function.extra)} argument(s) after the column "
            f"({', '.join(column_function.extra) or 'none'}), {len(args)} given"
        )
    values = list(args)
    for name in column_function.extra[len(args):]:
        if name not in kwargs:
            raise TypeError(f"{column_function.name}() missing required argument: '{name}'")
        values.append(kwargs.pop(name))
    if kwargs:
        raise TypeError(f"{column_function.name}() got an unexpected keyword argument '{next(iter(kwargs))}'")
    return tuple(values)


def describe(column_function: ColumnFunction, receiver: str) -> str:
    params = "".join(f", {name}" for name in column_function.extra)
    return (
        f"{column_function.name}({params.lstrip(', ')})\n\n"
        f"quiva_columns.{column_function.name}({receiver}{params}), applied to this column."
    )


def as_method(column_function: ColumnFunction, method: Callable[..., Any], receiver: str) -> Callable[..., Any]:
    """Names ``method`` after ``column_function`` and gives it the signature it really accepts
    (``self`` and the extra parameters), for help(), editors and stubtest."""
    method.__name__ = method.__qualname__ = column_function.name
    method.__doc__ = describe(column_function, receiver)
    parameters = [inspect.Parameter("self", inspect.Parameter.POSITIONAL_OR_KEYWORD)]
    parameters += [inspect.Parameter(name, inspect.Parameter.POSITIONAL_OR_KEYWORD) for name in column_function.extra]
    method.__signature__ = inspect.Signature(parameters)  # type: ignore[attr-defined]
    return method
