"""Reading a column of any supported kind and answering in that kind.

No library is imported here: a pandas, polars or pyarrow input means that library is
already in sys.modules, and it is found there.
"""
from __future__ import annotations

import sys
from typing import Any, Callable, Optional, Union

import _quiva_columns as _ext
import quiva

from quiva_columns import _ops

UfArg = Union[None, int, bytes]


def _loaded(name: str) -> Any:
    return sys.modules.get(name)


def _is_instance(obj: object, module: str, *names: str) -> bool:
    lib = _loaded(module)
    if lib is None:
        return False
    return any(isinstance(obj, getattr(lib, n)) for n in names if hasattr(lib, n))


def _raw(op: int, column: object, uf: UfArg, *, prefer_array: bool = False) -> Any:
    """Run `op` over `column` read as a sequence or through the Arrow PyCapsule
    interface: a list for a list or tuple, bytes for the uf codes, a Column otherwise
    (of one chunk per chunk of a stream)."""
    if isinstance(column, (list, tuple)):
        return _ext.apply_list(op, column, uf)
    array = getattr(column, "__arrow_c_array__", None)
    stream = getattr(column, "__arrow_c_stream__", None)
    if stream is not None and not (prefer_array and array is not None):
        return _ext.apply_stream(op, stream(), uf)
    if array is not None:
        schema_capsule, array_capsule = array()
        return _ext.apply_array(op, schema_capsule, array_capsule, uf)
    raise TypeError(
        f"expected a column (list or tuple, pandas or polars Series, pyarrow Array or "
        f"ChunkedArray, or an object with __arrow_c_array__ or __arrow_c_stream__), "
        f"got {type(column).__qualname__}")


def _uf_argument(uf: object) -> UfArg:
    if isinstance(uf, quiva.State):
        return int(uf)
    if isinstance(uf, (str, bytes)) or uf is None:
        raise TypeError(f"uf must be a quiva.State or a column of state abbreviations, "
                        f"got {type(uf).__qualname__}")
    return _column(_ops.UF_CODES, uf, None)


def _pandas_values(series: Any) -> list:
    """A pandas Series not backed by Arrow, as a list with None for every missing value."""
    values = series.tolist()
    missing = series.isna().to_numpy()
    if series.dtype.kind == "f":  # integer codes with a gap become floats in pandas
        return [None if m else (int(v) if float(v).is_integer() else v) for v, m in zip(values, missing)]
    if missing.any():
        values = [None if m else v for v, m in zip(values, missing)]
    return values


def _arrow_backed(series: Any) -> bool:
    pd = _loaded("pandas")
    dtype = series.dtype
    if isinstance(dtype, pd.ArrowDtype):
        return True
    return isinstance(dtype, pd.StringDtype) and dtype.storage == "pyarrow"


def _to_pandas(series: Any, result: Any, kind: str) -> Any:
    """The result as a Series of the input's index and name."""
    pd = _loaded("pandas")
    if isinstance(result, list):
        dtype: Any
        if kind == "bool":
            dtype = "boolean" if None in result else bool
        elif kind == "int":
            dtype = "Int32"
        else:
            dtype = series.dtype if isinstance(series.dtype, pd.StringDtype) else object
        return pd.Series(result, index=series.index, name=series.name, dtype=dtype)
    pa = _loaded("pyarrow")
    chunked = pa.chunked_array(result)
    if isinstance(series.dtype, pd.ArrowDtype):
        values = pd.ArrowDtype(chunked.type).__from_arrow__(chunked)
    elif kind == "bool":
        values = pd.BooleanDtype().__from_arrow__(chunked)
        if not values.isna().any():
            values = values.to_numpy(dtype=bool)
    elif kind == "int":
        values = pd.Int32Dtype().__from_arrow__(chunked)
    else:
        values = series.dtype.__from_arrow__(chunked)
    return pd.Series(values, index=series.index, name=series.name)


def _column(op: int, column: object, uf: UfArg) -> Any:
    """Run `op` over `column` and answer in the column's kind."""
    pd = _loaded("pandas")
    if pd is not None and isinstance(column, pd.Series):
        if _arrow_backed(column):
            data = column.array.__arrow_array__()
            raw = _raw(op, data, uf)
        else:
            raw = _ext.apply_list(op, _pandas_values(column), uf)
        if op == _ops.UF_CODES:
            return raw
        return _to_pandas(column, raw, _ops.RESULT_KIND[op])
    pl = _loaded("polars")
    if pl is not None and isinstance(column, pl.Series):
        raw = _raw(op, column, uf)
        if op == _ops.UF_CODES:
            return raw
        return pl.Series(raw).alias(column.name)
    pa = _loaded("pyarrow")
    if pa is not None and isinstance(column, pa.ChunkedArray):
        raw = _raw(op, column, uf)
        return raw if op == _ops.UF_CODES else pa.chunked_array(raw)
    if pa is not None and isinstance(column, pa.Array):
        raw = _raw(op, column, uf, prefer_array=True)
        return raw if op == _ops.UF_CODES else pa.array(raw)
    return _raw(op, column, uf)


def apply(op: int, column: object) -> Any:
    return _column(op, column, None)


def _check_aligned(column: object, uf: object) -> None:
    """A pandas uf Series goes with a pandas column row for row only when both have the
    same index: pairing by position would give a row another row's state, and pairing
    by label has more than one meaning in pandas (a label missing, or repeated). So a
    different index is refused, and the caller aligns (uf.reindex(column.index))."""
    pd = _loaded("pandas")
    if pd is None or not isinstance(column, pd.Series) or not isinstance(uf, pd.Series):
        return
    if not column.index.equals(uf.index):
        raise ValueError("the uf Series' index differs from the column's; align them first, "
                         "e.g. uf.reindex(column.index)")


def apply_with_uf(op: int, column: object, uf: object) -> Any:
    _check_aligned(column, uf)
    return _column(op, column, _uf_argument(uf))


def generate(op: int, n: int, kind: Optional[quiva.CnpjKind] = None) -> Any:
    if not isinstance(n, int) or isinstance(n, bool):
        raise TypeError(f"n must be an int, got {type(n).__qualname__}")
    return _ext.generate(op, n, kind)
