# The private compiled half of quiva_columns; its callers are in quiva_columns/_containers.py.
from typing import Any, List, Optional, Tuple, Union, final

# One (name, document, argument, parameters, result, doc) per column function, in the
# order of their numbers.
FUNCTIONS: Tuple[Tuple[str, str, str, Tuple[str, ...], str, str], ...]
UF_CODES: int
ROWS_PER_THREAD: int
LIST_BLOCK_ROWS: int

@final
class Column:
    """A result column exporting the Arrow PyCapsule interface."""
    def __arrow_c_array__(self, requested_schema: object = None) -> Tuple[object, object]: ...
    def __arrow_c_stream__(self, requested_schema: object = None) -> object: ...
    def __len__(self) -> int: ...
    def to_pylist(self) -> List[Any]: ...
    @property
    def chunk_lengths(self) -> List[int]: ...

# uf: None, a quiva.State, a state abbreviation, a state index, or bytes of one state
# index per row (0xFF: none).
_Uf = Union[None, object, str, int, bytes]

def apply(
    op: int, column: Any, uf: _Uf = None, /, *, prefer_array: bool = False,
    missing: tuple[object, ...] | None = None, numpy: bool = False, threads: int = 1, owned: bool = False,
    objects: bool = False,
) -> Any: ...
def apply_list(op: int, sequence: Any, uf: _Uf = None, /) -> Any: ...
def apply_array(op: int, schema_capsule: object, array_capsule: object, uf: _Uf = None, /) -> Any: ...
def apply_stream(op: int, stream_capsule: object, uf: _Uf = None, /) -> Any: ...
def generate(op: int, n: int, kind: object = None, /) -> Column: ...

_CsvColumn = Tuple[int, bytes, bytes, bytes, bytes, Optional[bytes], int]

def csv_scan(
    data: Union[bytes, bytearray], delimiter: str, quote: str, fields: int, final: bool,
    wanted: Tuple[int, ...], max_records: int, /,
) -> Tuple[int, int, int, bytes, bytes, Tuple[_CsvColumn, ...], int, int, int, int]: ...
