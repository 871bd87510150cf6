"""What the pandas and polars namespaces share: each method is made from one row of the
table of column functions (quiva_columns._table), with the signature and docstring of
that row, so a row added there appears under ``.quiva`` with no edit here.
"""

import inspect
from typing import Any, Callable, Dict, Tuple

from quiva_columns._table import COLUMN_FUNCTIONS, ColumnFunction

__all__ = ["COLUMN_FUNCTIONS", "ColumnFunction", "WHOLE_TEXT_METHODS", "as_method", "as_whole_text_method",
           "bind_extra"]

# The functions over whole texts (finding, redacting) and the protecting ones, which take
# the column and options of their own rather than a row of the table: under ``.quiva``
# with the same names and parameters after the column. Each name's polars result type.
WHOLE_TEXT_METHODS = {"find": "matches", "redact": "text", "pseudonymize": "text", "reidentify": "text",
                      "token": "text"}


def bind_extra(column_function: ColumnFunction, args: tuple, kwargs: dict) -> Tuple[tuple, Dict[str, Any]]:
    """The extra arguments of one call, in order, from positional or keyword form, and
    then the dict of its keyword-only options (``threads``), defaults filled in."""
    options = {name: kwargs.pop(name, default) for name, default in column_function.options}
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
    return tuple(values), options


def describe(column_function: ColumnFunction, receiver: str) -> str:
    params = "".join(f", {name}" for name in column_function.extra)
    return (
        f"{column_function.doc}\n\n"
        f"quiva_columns.{column_function.name}({receiver}{params}), applied to this column."
    )


def as_method(column_function: ColumnFunction, method: Callable[..., Any], receiver: str) -> Callable[..., Any]:
    """Names ``method`` after ``column_function`` and gives it the signature it really accepts
    (``self``, the extra parameters and the keyword-only options), for help(), editors
    and stubtest."""
    method.__name__ = method.__qualname__ = column_function.name
    method.__doc__ = describe(column_function, receiver)
    parameters = [inspect.Parameter("self", inspect.Parameter.POSITIONAL_OR_KEYWORD)]
    parameters += [inspect.Parameter(name, inspect.Parameter.POSITIONAL_OR_KEYWORD) for name in column_function.extra]
    parameters += [inspect.Parameter(name, inspect.Parameter.KEYWORD_ONLY, default=default)
                   for name, default in column_function.options]
    method.__signature__ = inspect.Signature(parameters)  # type: ignore[attr-defined]
    return method


def as_whole_text_method(function: Callable[..., Any], method: Callable[..., Any], receiver: str) -> Callable[..., Any]:
    """Names ``method`` after the whole-text ``function`` it applies and gives it that
    function's signature with ``self`` for the column."""
    method.__name__ = method.__qualname__ = function.__name__
    method.__doc__ = f"{function.__doc__}\n\nquiva_columns.{function.__name__}({receiver}, ...), applied to this column."
    parameters = list(inspect.signature(function).parameters.values())
    method.__signature__ = inspect.Signature(  # type: ignore[attr-defined]
        [inspect.Parameter("self", inspect.Parameter.POSITIONAL_OR_KEYWORD), *parameters[1:]])
    return method
