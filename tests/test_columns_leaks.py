"""quiva_columns over many calls, on every way a call can end (results in each kind,
Column exports, malformed arrays, wrong types, failing streams, bad list elements):
resident memory does not grow, and the shared State objects keep their counts."""
from __future__ import annotations

import errno
import gc
import os
import sys

import pytest

import quiva
import quiva_columns as qc
from arrow_structs import ArrayExporter, FailingStream, Releases, array, forget, int32s, schema

pa = pytest.importorskip("pyarrow")

TEXTS = ["111.444.777-35", None, "x", "11144477735"] * 250
TWO = b"111.444.777-3511144477735"


def one_round():
    qc.cpf_format(TEXTS)
    qc.cpf_is_valid(pa.array(TEXTS, pa.string_view()))
    qc.cnpj_format(pa.chunked_array([TEXTS, [], TEXTS]))
    column = qc.cep_state(ArrayExporterFrom(pa.array(TEXTS)))
    pa.array(column)
    pa.chunked_array(column)
    column.to_pylist()
    qc.rg_is_valid(TEXTS, quiva.State.SP)
    qc.municipio_code(["São Paulo"] * 10, ["SP"] * 10)
    qc.municipio_name([3550308, None, -1] * 10)
    qc.cpf_generate(100).to_pylist()
    errors = [
        lambda: qc.cpf_is_valid(["x", 1.5]),
        lambda: qc.cpf_is_valid(["x", "\ud800"]),
        lambda: qc.cpf_is_valid(ArrayExporter(schema(b"i"), array(Releases(), 2, [None, int32s(0, 14, 25), TWO]))),
        lambda: qc.cpf_is_valid(ArrayExporter(schema(b"u"), array(Releases(), 2, [None, int32s(0, 14, 3), TWO]))),
        lambda: qc.cpf_is_valid(FailingStream(schema(b"u"), [array(Releases(), 2, [None, int32s(0, 14, 25), TWO])],
                                              code=errno.EIO)),
        lambda: qc.rg_is_valid(["1", "2"], ["SP"]),
    ]
    for error in errors:
        with pytest.raises((TypeError, ValueError, OSError, UnicodeEncodeError)):
            error()
    forget()


class ArrayExporterFrom:
    def __init__(self, source):
        self.source = source

    def __arrow_c_array__(self, requested_schema=None):
        return self.source.__arrow_c_array__(requested_schema)


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


@pytest.mark.skipif(not os.path.exists("/proc/self/statm"), reason="resident memory is read from /proc")
def test_resident_memory_does_not_grow():
    for _ in range(100):
        one_round()
    gc.collect()
    start = resident_bytes()
    counts = [sys.getrefcount(s) for s in quiva.all_states()]
    for _ in range(200):
        one_round()
    gc.collect()
    grown = resident_bytes() - start
    assert [sys.getrefcount(s) for s in quiva.all_states()] == counts
    assert grown < 2 * 1024 * 1024, f"resident memory grew by {grown} bytes"
