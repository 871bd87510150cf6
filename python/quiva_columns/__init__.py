"""quiva_columns: whole columns of Brazilian documents checked, formatted and matched in
one call.

A column is a list or tuple of str or None, a pandas Series, a polars Series, a pyarrow
Array or ChunkedArray, or any object exporting the Arrow PyCapsule interface
(__arrow_c_array__ or __arrow_c_stream__) with Arrow type utf8, large_utf8 or
utf8_view. The result comes back in the container that went in: a list for a list or tuple,
a Series with the same index and name, an Array or a ChunkedArray with the same chunks;
for any other exporter a Column, which itself exports the Arrow PyCapsule interface.
Each element's result is what the quiva function of the same name gives for it; a null
(or None) gives a null.
"""
from __future__ import annotations

from typing import Any, Callable

from _quiva_columns import Column

from quiva_columns import _containers, _ops
from quiva_columns._find import find, profile, redact
from quiva_columns._protect import pseudonymize, reidentify, token
from quiva_columns._table import FUNCTIONS, ColumnFunction


def _function(row: ColumnFunction) -> Callable[..., Any]:
    """The module-level function of one row: a real function of the row's parameters, so
    that help(), inspect.signature and the interpreter's own argument errors speak of
    them, and a function that pickles by its name."""
    parameters = ", ".join((row.first, *row.parameters))
    options = "".join(f", {name}={default!r}" for name, default in row.options)
    passed = "".join(f", {name}={name}" for name, _ in row.options)
    signature = f"{parameters}, *{options}" if options else parameters
    if row.generator or row.parameters:
        body = f"_run(_row, {parameters}{passed})"
    else:  # the common case, straight to the column's reader
        body = f"_column(_op, {parameters}, None{passed})"
    namespace = {"_run": _containers.run, "_row": row, "_column": _containers._column, "_op": _ops.OP[row.name]}
    exec(f"def {row.name}({signature}):\n    return {body}\n", namespace)
    function = namespace[row.name]
    function.__module__ = __name__
    function.__doc__ = row.doc
    return function


for _row in FUNCTIONS:
    globals()[_row.name] = _function(_row)
del _row

# Functions over whole texts, not rows of the table of column functions.
WHOLE_TEXT = ("find", "redact", "profile", "pseudonymize", "reidentify", "token")

__all__ = ["Column", *(row.name for row in FUNCTIONS), *WHOLE_TEXT]
