"""Hand-built Arrow C Data and Stream Interface structs (ctypes), for feeding
quiva_columns malformed arrays and failing streams, and counting how often each struct
is released."""
from __future__ import annotations

import ctypes
import errno
from ctypes import POINTER, c_char_p, c_int, c_int32, c_int64, c_void_p

_keep: list = []  # buffers and callbacks that must outlive the capsules made from them


class ArrowSchema(ctypes.Structure):
    pass


class ArrowArray(ctypes.Structure):
    pass


class ArrowArrayStream(ctypes.Structure):
    pass


SchemaRelease = ctypes.CFUNCTYPE(None, POINTER(ArrowSchema))
ArrayRelease = ctypes.CFUNCTYPE(None, POINTER(ArrowArray))
GetSchema = ctypes.CFUNCTYPE(c_int, POINTER(ArrowArrayStream), POINTER(ArrowSchema))
GetNext = ctypes.CFUNCTYPE(c_int, POINTER(ArrowArrayStream), POINTER(ArrowArray))
GetLastError = ctypes.CFUNCTYPE(c_void_p, POINTER(ArrowArrayStream))
StreamRelease = ctypes.CFUNCTYPE(None, POINTER(ArrowArrayStream))

ArrowSchema._fields_ = [
    ("format", c_char_p), ("name", c_char_p), ("metadata", c_char_p), ("flags", c_int64),
    ("n_children", c_int64), ("children", POINTER(POINTER(ArrowSchema))),
    ("dictionary", POINTER(ArrowSchema)), ("release", SchemaRelease), ("private_data", c_void_p),
]
ArrowArray._fields_ = [
    ("length", c_int64), ("null_count", c_int64), ("offset", c_int64), ("n_buffers", c_int64),
    ("n_children", c_int64), ("buffers", POINTER(c_void_p)), ("children", POINTER(POINTER(ArrowArray))),
    ("dictionary", POINTER(ArrowArray)), ("release", ArrayRelease), ("private_data", c_void_p),
]
ArrowArrayStream._fields_ = [
    ("get_schema", GetSchema), ("get_next", GetNext), ("get_last_error", GetLastError),
    ("release", StreamRelease), ("private_data", c_void_p),
]

_capsule_new = ctypes.pythonapi.PyCapsule_New
_capsule_new.restype = ctypes.py_object
_capsule_new.argtypes = [c_void_p, c_void_p, c_void_p]
_NAMES = {name: ctypes.create_string_buffer(name) for name in
          (b"arrow_schema", b"arrow_array", b"arrow_array_stream")}


def forget() -> None:
    """Drop what _keep holds; only once no capsule made here can still be read."""
    _keep.clear()


def capsule(struct, name: bytes):
    _keep.append(struct)
    return _capsule_new(ctypes.addressof(struct), ctypes.addressof(_NAMES[name]), None)


class Releases:
    """Counts the release calls of the structs it made."""

    def __init__(self):
        self.count = 0

    def _clear(self, pointer, struct_type):
        self.count += 1
        ctypes.memset(ctypes.addressof(pointer.contents) + struct_type.release.offset, 0, ctypes.sizeof(c_void_p))


def schema(fmt: bytes, dictionary: ArrowSchema | None = None, children=()) -> ArrowSchema:
    def release(pointer):
        ctypes.memset(ctypes.addressof(pointer.contents) + ArrowSchema.release.offset, 0, ctypes.sizeof(c_void_p))
    callback = SchemaRelease(release)
    _keep.append(callback)
    s = ArrowSchema(format=fmt, name=b"", flags=2, release=callback)
    if dictionary is not None:
        _keep.append(dictionary)
        s.dictionary = ctypes.pointer(dictionary)
    if children:
        pointers = (POINTER(ArrowSchema) * len(children))(*[ctypes.pointer(c) for c in children])
        _keep.extend([pointers, *children])
        s.n_children = len(children)
        s.children = pointers
    return s


def buffer(data) -> int:
    """The address of a buffer holding `data` (bytes), kept alive; 0 for None."""
    if data is None:
        return 0
    raw = ctypes.create_string_buffer(bytes(data), max(len(data), 1))
    _keep.append(raw)
    return ctypes.addressof(raw)


def int32s(*values) -> bytes:
    return bytes((c_int32 * len(values))(*values))


def int64s(*values) -> bytes:
    return bytes((c_int64 * len(values))(*values))


def view(text: bytes, buffer_index: int = 0, offset: int = 0, size: int | None = None) -> bytes:
    """One 16-byte utf8_view element: inline up to 12 bytes, else prefix, buffer, offset."""
    n = len(text) if size is None else size
    if 0 <= n <= 12 and size is None:
        return int32s(n) + text.ljust(12, b"\0")
    return int32s(n) + text[:4].ljust(4, b"\0") + int32s(buffer_index, offset)


def array(releases: Releases, length: int, buffers, *, null_count: int = 0, offset: int = 0,
          n_buffers: int | None = None, n_children: int = 0, no_buffer_list: bool = False,
          children=()) -> ArrowArray:
    """An array of the given buffers; `children` (arrays) are its children, released
    with it as a producer would."""
    kept = list(children)

    def release(pointer):
        for child in kept:
            if child.release:
                child.release(ctypes.pointer(child))
        releases._clear(pointer, ArrowArray)

    callback = ArrayRelease(release)
    addresses = (c_void_p * max(len(buffers), 1))(*[buffer(b) for b in buffers])
    _keep.extend([callback, addresses, *kept])
    a = ArrowArray(length=length, null_count=null_count, offset=offset,
                   n_buffers=len(buffers) if n_buffers is None else n_buffers,
                   n_children=n_children or len(kept), release=callback)
    if kept:
        pointers = (POINTER(ArrowArray) * len(kept))(*[ctypes.pointer(c) for c in kept])
        _keep.append(pointers)
        a.children = pointers
    if not no_buffer_list:
        a.buffers = ctypes.cast(addresses, POINTER(c_void_p))
    return a


class ArrayExporter:
    """An object exporting one hand-built array through __arrow_c_array__."""

    def __init__(self, schema_struct: ArrowSchema, array_struct: ArrowArray):
        self.schema_struct = schema_struct
        self.array_struct = array_struct

    def __arrow_c_array__(self, requested_schema=None):
        return capsule(self.schema_struct, b"arrow_schema"), capsule(self.array_struct, b"arrow_array")


class FailingStream:
    """A stream of the given arrays that then fails with `code` and `message`
    (or ends, when code is 0); get_schema fails instead when schema_code is set."""

    def __init__(self, schema_struct, arrays, code=errno.EIO, message=b"the disk is on fire", schema_code=0):
        self.schema_struct = schema_struct
        self.arrays = list(arrays)
        self.code = code
        self.schema_code = schema_code
        self.message = ctypes.create_string_buffer(message)
        self.stream_releases = 0
        self.next_calls = 0
        self.on_next = None  # called at each get_next, before it answers

    def __arrow_c_stream__(self, requested_schema=None):
        def get_schema(stream, out):
            if self.schema_code:
                return self.schema_code
            ctypes.memmove(out, ctypes.addressof(self.schema_struct), ctypes.sizeof(ArrowSchema))
            return 0

        def get_next(stream, out):
            self.next_calls += 1
            if self.on_next is not None:
                self.on_next()
            if self.arrays:
                struct = self.arrays.pop(0)
                _keep.append(struct)
                ctypes.memmove(out, ctypes.addressof(struct), ctypes.sizeof(ArrowArray))
                return 0
            if self.code:
                return self.code
            ctypes.memset(out, 0, ctypes.sizeof(ArrowArray))
            return 0

        def get_last_error(stream):
            return ctypes.addressof(self.message)

        def release(stream):
            self.stream_releases += 1
            ctypes.memset(ctypes.addressof(stream.contents) + ArrowArrayStream.release.offset, 0,
                          ctypes.sizeof(c_void_p))

        callbacks = (GetSchema(get_schema), GetNext(get_next), GetLastError(get_last_error), StreamRelease(release))
        _keep.extend(callbacks)
        struct = ArrowArrayStream(*callbacks)
        return capsule(struct, b"arrow_array_stream")
