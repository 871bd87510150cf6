"""The ``.quiva`` accessor on pandas Series.

``import quiva_columns.pandas`` registers it; afterwards every column function of
``quiva_columns`` is a method of ``series.quiva`` under the same name, with the same
parameters after the column::

    import quiva_columns.pandas  # noqa: F401  (registers .quiva)
    df[df["cpf"].quiva.cpf_is_valid()]
    df["rg"].quiva.rg_format(uf=quiva.State.SP)
    df["rg"].quiva.rg_is_valid(uf=df["uf"])

Results are pandas Series with the caller's index and name, as ``quiva_columns`` gives.
Importing ``quiva_columns`` alone never imports pandas; only this module does.
"""

from typing import Any, Callable

import pandas as _pd  # type: ignore[import-untyped, unused-ignore]

import quiva_columns as _columns
from quiva_columns._namespace import (COLUMN_FUNCTIONS, WHOLE_TEXT_METHODS, ColumnFunction, as_method,
                                      as_whole_text_method, bind_extra)

__all__ = ["QuivaSeriesAccessor"]


class QuivaSeriesAccessor:
    """The column functions of quiva_columns, applied to one pandas Series."""

    def __init__(self, series: _pd.Series) -> None:
        self._series = series


def _method(column_function: ColumnFunction) -> Callable[..., Any]:
    def method(self: QuivaSeriesAccessor, *args: Any, **kwargs: Any) -> Any:
        extra, options = bind_extra(column_function, args, kwargs)
        return getattr(_columns, column_function.name)(self._series, *extra, **options)

    return as_method(column_function, method, "series")


def _whole_text_method(name: str) -> Callable[..., Any]:
    function = getattr(_columns, name)

    def method(self: QuivaSeriesAccessor, *args: Any, **kwargs: Any) -> Any:
        return function(self._series, *args, **kwargs)

    return as_whole_text_method(function, method, "series")


for _spec in COLUMN_FUNCTIONS:
    setattr(QuivaSeriesAccessor, _spec.name, _method(_spec))
for _name in WHOLE_TEXT_METHODS:
    setattr(QuivaSeriesAccessor, _name, _whole_text_method(_name))

_pd.api.extensions.register_series_accessor("quiva")(QuivaSeriesAccessor)
