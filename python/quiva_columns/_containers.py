"""Reading a column in any container it comes in, and answering in that container.

No library is imported here: a pandas, polars or pyarrow input means that library is
already in sys.modules, and it is found there.
"""
from __future__ import annotations

import sys
from typing import Any, Optional, Union

import _quiva_columns as _ext
import quiva

from quiva_columns import _ops
from quiva_columns._table import BY_NAME, FUNCTIONS, ColumnFunction

UfArg = Union[None, quiva.State, str, bytes]


def _loaded(name: str) -> Any:
    return sys.modules.get(name)


def _uf_argument(uf: object) -> UfArg:
    """One state (checked by the extension), or a column of abbreviations read here, in
    its container, into one state index per row."""
    if uf is None or isinstance(uf, (quiva.State, str)):
        return uf
    return _column(_ops.UF_CODES, uf, None)


def _pandas_text(op: int, series: Any, uf: UfArg, result: str, threads: int = 1) -> Any:
    """A pandas column of Python objects (``object``, or the ``str``/``string`` dtype held
    in Python strings) read by the extension straight from its strings, pandas' missing
    values (None, NaN, pd.NA, pd.NaT) as nulls; the result built from NumPy buffers in
    pandas' nullable dtypes, with no list of Python bools or ints in between. The
    strings are read on the calling thread; only the kernels share the ``threads``."""
    pd = _loaded("pandas")
    values = series.to_numpy(dtype=object, na_value=None) if isinstance(series.dtype, pd.StringDtype) \
        else series.to_numpy()
    if result == "text":  # a text answered as it came is the item itself: a list of them
        raw = _ext.apply(op, values.tolist(), uf, missing=(pd.NA, pd.NaT), threads=threads, owned=True)
    else:  # the array's own object pointers
        raw = _ext.apply(op, values, uf, missing=(pd.NA, pd.NaT), numpy=True, threads=threads, objects=True)
    if op == _ops.UF_CODES:
        return raw
    dtype = _pandas_dtype(series, result)
    if result == "text":
        return pd.Series(pd.array(raw, dtype=dtype), index=series.index, name=series.name)
    np = _loaded("numpy")
    data, mask = raw
    values = np.frombuffer(data, dtype=np.bool_ if result == "bool" else np.int32)
    array = _nullable(pd, values, np.frombuffer(mask, dtype=np.bool_), result)
    return pd.Series(array, index=series.index, name=series.name, copy=False)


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


def _pandas_dtype(series: Any, result: str) -> Any:
    """The one dtype of a result, chosen by the input's dtype family and never by the data:
    an ArrowDtype column answers in ArrowDtype (a text result keeps the input's string
    type); every other column, pandas' own string dtype included, answers in pandas'
    nullable dtypes, as its ``.str`` methods do (a text result keeps a string input's
    dtype)."""
    pd = _loaded("pandas")
    dtype = series.dtype
    if isinstance(dtype, pd.ArrowDtype):
        pa = _loaded("pyarrow")
        if result == "bool":
            return pd.ArrowDtype(pa.bool_())
        if result == "code":
            return pd.ArrowDtype(pa.int32())
        arrow_type = dtype.pyarrow_dtype
        text_types = (pa.types.is_string, pa.types.is_large_string, getattr(pa.types, "is_string_view", None))
        if any(test is not None and test(arrow_type) for test in text_types):
            return dtype
        return pd.ArrowDtype(pa.string())
    if result == "bool":
        return pd.BooleanDtype()
    if result == "code":
        return pd.Int32Dtype()
    return dtype if isinstance(dtype, pd.StringDtype) else pd.StringDtype()


def _to_pandas(series: Any, result: Any, result_type: str) -> Any:
    """The result as a Series of the input's index and name."""
    pd = _loaded("pandas")
    dtype = _pandas_dtype(series, result_type)
    if isinstance(result, list):
        values = pd.array(result, dtype=dtype)
    else:
        pa = _loaded("pyarrow")
        chunked = pa.chunked_array(result)
        if isinstance(dtype, pd.ArrowDtype) and chunked.type != dtype.pyarrow_dtype:
            chunked = chunked.cast(dtype.pyarrow_dtype)
        if result_type != "text" and not isinstance(dtype, pd.ArrowDtype):
            values = _masked(pd, chunked, result_type)
        else:
            values = dtype.__from_arrow__(chunked)
    return pd.Series(values, index=series.index, name=series.name, copy=False)


def _masked(pd: Any, chunked: Any, result_type: str) -> Any:
    """A bool or int32 Arrow result as pandas' BooleanArray or IntegerArray, made from
    NumPy views of its values and validity: the dtype's own ``__from_arrow__`` does the
    same work in several Python-level passes per chunk, which is most of a short call."""
    array = chunked.combine_chunks() if chunked.num_chunks != 1 else chunked.chunk(0)
    # A null's value is any under its mask; filled, the values come out as plain NumPy.
    filled = array.fill_null(False if result_type == "bool" else 0) if array.null_count else array
    data = filled.to_numpy(zero_copy_only=False)
    return _nullable(pd, data, array.is_null().to_numpy(zero_copy_only=False), result_type)


def _nullable(pd: Any, values: Any, mask: Any, result_type: str) -> Any:
    """NumPy values and mask as pandas' BooleanArray or IntegerArray, without a copy."""
    cls = pd.arrays.BooleanArray if result_type == "bool" else pd.arrays.IntegerArray
    return cls(values, mask, copy=False)


def _polars_source(pl: Any, series: Any) -> Any:
    """What to read a polars Series through. A Categorical or Enum is read through its
    pyarrow export where pyarrow is installed: polars 1.6's stream of one declares
    dictionary-encoded text and then hands over the bare indices."""
    if isinstance(series.dtype, (pl.Categorical, pl.Enum)):
        try:
            return series.to_arrow()
        except ImportError:
            pass
    return series


def _pandas_column(op: int, column: Any, uf: UfArg, threads: int) -> Any:
    pd = _loaded("pandas")
    if _arrow_backed(column):
        data = column.array.__arrow_array__()
        raw = _ext.apply(op, data, uf, threads=threads)
    elif column.dtype == object or isinstance(column.dtype, pd.StringDtype):
        return _pandas_text(op, column, uf, "bytes" if op == _ops.UF_CODES else _RESULT_TYPES[op], threads)
    else:
        raw = _ext.apply(op, _pandas_values(column), uf, threads=threads)
    if op == _ops.UF_CODES:
        return raw
    return _to_pandas(column, raw, _RESULT_TYPES[op])


def _polars_column(op: int, column: Any, uf: UfArg, threads: int) -> Any:
    raw = _ext.apply(op, _polars_source(_loaded("polars"), column), uf, threads=threads)
    if op == _ops.UF_CODES:
        return raw
    return _loaded("polars").Series(raw).alias(column.name)


def _chunked_column(op: int, column: Any, uf: UfArg, threads: int) -> Any:
    raw = _ext.apply(op, column, uf, threads=threads)
    return raw if op == _ops.UF_CODES else _loaded("pyarrow").chunked_array(raw)


def _arrow_array_column(op: int, column: Any, uf: UfArg, threads: int) -> Any:
    raw = _ext.apply(op, column, uf, prefer_array=True, threads=threads)
    return raw if op == _ops.UF_CODES else _loaded("pyarrow").array(raw)


def _other_column(op: int, column: Any, uf: UfArg, threads: int) -> Any:
    return _ext.apply(op, column, uf, threads=threads)


def _reader_of(cls: type) -> Any:
    """How a column of type ``cls`` is read and answered, by the container it is."""
    pd = _loaded("pandas")
    if pd is not None and issubclass(cls, pd.Series):
        return _pandas_column
    pl = _loaded("polars")
    if pl is not None and issubclass(cls, pl.Series):
        return _polars_column
    pa = _loaded("pyarrow")
    if pa is not None and issubclass(cls, pa.ChunkedArray):
        return _chunked_column
    if pa is not None and issubclass(cls, pa.Array):
        return _arrow_array_column
    return _other_column


# Each column type's reader, found once: a short column's call is mostly this dispatch.
# A type that is not a known container is not kept, since its library may be imported
# later and make it one (a pandas Series subclass defined before pandas loads cannot be).
_READERS: dict = {}


_DIGITS: dict = {}


def digits_length(document: str) -> Optional[int]:
    """How many digits every value of a document has, read off its own column generator
    (32 draws): None where lengths vary (a telephone, a boleto), letters may stand, or
    drawing needs a state."""
    if document in _DIGITS:
        return _DIGITS[document]
    length = None
    row = BY_NAME.get(f"{document}_generate")
    if row is not None and "uf" not in row.parameters:
        kind = quiva.CnpjKind.Numeric if "kind" in row.parameters else 55 if "model" in row.parameters else None
        drawn = [str(v) for v in _ext.generate(_ops.OP[row.name], 32, kind).to_pylist()]
        if all(v.isdigit() for v in drawn) and len({len(v) for v in drawn}) == 1:
            length = len(drawn[0])
    _DIGITS[document] = length
    return length


# The document each function over document text reads: an integer column given to one of
# them is that document's numbers.
_TEXT_DOCUMENT = {_ops.OP[row.name]: row.document for row in FUNCTIONS if row.argument == "text"}


def _integers_as_text(column: Any, document: str) -> Any:
    """An integer column (how databases export CPFs and CNPJs) as the document's text, in
    its own container, the leading zeros the numbers lost written back to the document's
    length: 191 is the CPF 00000000191. A negative or over-long number stays what it is,
    and is invalid. Any other column is returned as it is."""
    width = digits_length(document) or 0
    pa, pd, pl = _loaded("pyarrow"), _loaded("pandas"), _loaded("polars")
    if pa is not None and isinstance(column, (pa.Array, pa.ChunkedArray)):
        if not pa.types.is_integer(column.type):
            return column
        import importlib

        pc = importlib.import_module("pyarrow.compute")  # pyarrow is loaded: its kernels
        text = pc.cast(column, pa.string())
        return pc.utf8_lpad(text, width=width, padding="0") if width else text
    if pd is not None and isinstance(column, pd.Series):
        if column.dtype.kind not in "iu" and not (
                isinstance(column.dtype, pd.ArrowDtype) and pa is not None and pa.types.is_integer(column.dtype.pyarrow_dtype)):
            return column
        text = column.astype("string")
        return text.str.zfill(width) if width else text
    if pl is not None and isinstance(column, pl.Series):
        if not column.dtype.is_integer():
            return column
        text = column.cast(pl.String)
        return text.str.zfill(width) if width else text
    if isinstance(column, (list, tuple)) and any(isinstance(v, int) and not isinstance(v, bool) for v in column):
        return [str(v).zfill(width) if isinstance(v, int) and not isinstance(v, bool) else v for v in column]
    return column


def _column(op: int, column: object, uf: UfArg, threads: int = 1) -> Any:
    """Run `op` over `column` on up to `threads` threads (checked by the extension) and
    answer in the column's container."""
    document = _TEXT_DOCUMENT.get(op)
    if document is not None:
        column = _integers_as_text(column, document)
    cls = type(column)
    reader = _READERS.get(cls)
    if reader is None:
        reader = _reader_of(cls)
        if reader is not _other_column:
            _READERS[cls] = reader
    return reader(op, column, uf, threads)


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


_RESULT_TYPES = {_ops.OP[row.name]: row.result for row in FUNCTIONS}


def run(row: ColumnFunction, first: object, *values: object, threads: int = 1) -> Any:
    """Run the column function of ``row`` over ``first`` (a column, or a generator's
    count) and the values of its parameters, and answer in the container that came in."""
    if row.generator:
        return _ext.generate(_ops.OP[row.name], first, *values)  # type: ignore[arg-type]  # the extension checks n
    if not row.parameters:
        return _column(_ops.OP[row.name], first, None, threads)
    (uf,) = values
    _check_aligned(first, uf)
    return _column(_ops.OP[row.name], first, _uf_argument(uf), threads)
