"""The ``.quiva`` namespace on polars expressions and Series.

``import quiva_columns.polars`` registers it; afterwards every column function of
``quiva_columns`` is a method of ``pl.col(...).quiva`` and of ``series.quiva``, under
the same name and with the same parameters after the column::

    import quiva_columns.polars  # noqa: F401  (registers .quiva)
    df.filter(pl.col("cpf").quiva.cpf_is_valid())
    lf.with_columns(pl.col("rg").quiva.rg_format(uf=pl.col("uf")))

On an expression, ``uf`` is one ``quiva.State`` or another expression (a column of state
abbreviations). Each expression declares its result's data type, so a lazy frame knows
its schema before it runs. Importing ``quiva_columns`` alone never imports polars; only
this module does.
"""

import inspect
from typing import Any, Callable, Dict, Sequence

import polars as _pl

import quiva_columns as _columns
from quiva_columns._namespace import (COLUMN_FUNCTIONS, WHOLE_TEXT_METHODS, ColumnFunction, as_method,
                                      as_whole_text_method, bind_extra)

__all__ = ["QuivaExprNamespace", "QuivaSeriesNamespace", "result_dtype"]

_RESULT_DTYPES = {"bool": _pl.Boolean, "text": _pl.String, "code": _pl.Int32}

# The function over several expressions is elementwise too, but polars 1 has no way to
# say so there; without it polars hands the whole column to one call, with the same rows.
_ELEMENTWISE = ({"is_elementwise": True}
                if "is_elementwise" in inspect.signature(_pl.map_batches).parameters else {})


def result_dtype(name: str) -> Any:
    """The polars data type of the column function ``name``'s result."""
    for column_function in COLUMN_FUNCTIONS:
        if column_function.name == name:
            return _RESULT_DTYPES[column_function.result]
    raise KeyError(name)


def _apply(column_function: ColumnFunction, series: _pl.Series, extra: Sequence[Any],
           options: Dict[str, Any]) -> _pl.Series:
    result = getattr(_columns, column_function.name)(series, *extra, **options)
    dtype = _RESULT_DTYPES[column_function.result]
    # The declared type is a promise to the lazy planner; keep it even if the kernel
    # chose a different integer width.
    return result if result.dtype == dtype else result.cast(dtype)


class QuivaExprNamespace:
    """The column functions of quiva_columns, as polars expressions."""

    def __init__(self, expr: _pl.Expr) -> None:
        self._expr = expr


class QuivaSeriesNamespace:
    """The column functions of quiva_columns, applied to one polars Series."""

    def __init__(self, series: _pl.Series) -> None:
        self._series = series


def _expr_method(column_function: ColumnFunction) -> Callable[..., _pl.Expr]:
    dtype = _RESULT_DTYPES[column_function.result]

    def method(self: QuivaExprNamespace, *args: Any, **kwargs: Any) -> _pl.Expr:
        extra, options = bind_extra(column_function, args, kwargs)
        if not any(isinstance(value, _pl.Expr) for value in extra):
            return self._expr.map_batches(
                lambda series: _apply(column_function, series, extra, options),
                return_dtype=dtype,
                is_elementwise=True,
            )
        # A per-row argument given as an expression: polars hands the batch of every
        # expression to one call, row-aligned.
        exprs = [self._expr, *(v for v in extra if isinstance(v, _pl.Expr))]

        def call(batches: Sequence[_pl.Series]) -> _pl.Series:
            rest = iter(batches[1:])
            values = [next(rest) if isinstance(v, _pl.Expr) else v for v in extra]
            return _apply(column_function, batches[0], values, options)

        return _pl.map_batches(exprs, call, return_dtype=dtype, **_ELEMENTWISE)

    return as_method(column_function, method, "expr")


def _series_method(column_function: ColumnFunction) -> Callable[..., _pl.Series]:
    def method(self: QuivaSeriesNamespace, *args: Any, **kwargs: Any) -> _pl.Series:
        return _apply(column_function, self._series, *bind_extra(column_function, args, kwargs))

    return as_method(column_function, method, "series")


_MATCHES = _pl.List(_pl.Struct([
    _pl.Field("start", _pl.Int64), _pl.Field("end", _pl.Int64), _pl.Field("document", _pl.String),
    _pl.Field("text", _pl.String), _pl.Field("value", _pl.String), _pl.Field("valid", _pl.Boolean),
    _pl.Field("confidence", _pl.Float64), _pl.Field("alternatives", _pl.List(_pl.String))]))
_WHOLE_TEXT_DTYPES = {"matches": _MATCHES, "text": _pl.String}


def _whole_text_methods(name: str) -> "tuple[Callable[..., _pl.Expr], Callable[..., _pl.Series]]":
    function = getattr(_columns, name)
    dtype = _WHOLE_TEXT_DTYPES[WHOLE_TEXT_METHODS[name]]

    def expr_method(self: QuivaExprNamespace, *args: Any, **kwargs: Any) -> _pl.Expr:
        return self._expr.map_batches(lambda series: function(series, *args, **kwargs), return_dtype=dtype,
                                      is_elementwise=True)

    def series_method(self: QuivaSeriesNamespace, *args: Any, **kwargs: Any) -> _pl.Series:
        return function(self._series, *args, **kwargs)  # type: ignore[no-any-return]

    return as_whole_text_method(function, expr_method, "expr"), as_whole_text_method(function, series_method, "series")


for _spec in COLUMN_FUNCTIONS:
    setattr(QuivaExprNamespace, _spec.name, _expr_method(_spec))
    setattr(QuivaSeriesNamespace, _spec.name, _series_method(_spec))
for _name in WHOLE_TEXT_METHODS:
    _on_expr, _on_series = _whole_text_methods(_name)
    setattr(QuivaExprNamespace, _name, _on_expr)
    setattr(QuivaSeriesNamespace, _name, _on_series)

_pl.api.register_expr_namespace("quiva")(QuivaExprNamespace)
_pl.api.register_series_namespace("quiva")(QuivaSeriesNamespace)
