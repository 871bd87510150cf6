"""quiva_columns from several threads: each thread's results are its own, and a kernel
lets other threads run while it works (the interpreter lock is released)."""
from __future__ import annotations

import sys
import threading
from concurrent.futures import ThreadPoolExecutor

import pytest

import quiva
import quiva_columns as qc

pa = pytest.importorskip("pyarrow")


def test_threads_check_different_columns_at_once():
    columns = [[quiva.cpf_generate() if (i + t) % 3 else "junk" for i in range(20000)] for t in range(4)]
    expected = [[quiva.cpf_format(v) for v in column] for column in columns]
    arrays = [pa.array(column) for column in columns]
    with ThreadPoolExecutor(max_workers=4) as pool:
        for _ in range(3):
            results = list(pool.map(lambda a: qc.cpf_format(a).to_pylist(), arrays))
            assert results == expected


def test_other_threads_run_while_a_kernel_works():
    # A switch interval longer than the call: a thread holding the lock keeps it for
    # the whole call, so the counting thread advances during the call only if the
    # kernel releases the lock. A list input goes through no other library's code.
    names = ["Santa Bárbara d'Oeste"] * 200_000
    counted = [0]
    started = threading.Event()
    stop = threading.Event()

    def count():
        started.set()
        while not stop.is_set():
            counted[0] += 1

    interval = sys.getswitchinterval()
    counter = threading.Thread(target=count)
    counter.start()
    started.wait()
    sys.setswitchinterval(0.5)
    try:
        before = counted[0]
        result = qc.municipio_code(names, quiva.State.SP)
        during = counted[0] - before
    finally:
        sys.setswitchinterval(interval)
        stop.set()
        counter.join()
    assert result[0] == 3545803
    assert during > 0
