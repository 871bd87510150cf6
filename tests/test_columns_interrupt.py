"""Ctrl-C while quiva_columns reads an endless Arrow stream: the read stops with
KeyboardInterrupt (releasing what it took, on the same path as a failing stream)."""
from __future__ import annotations

import os
import signal
import subprocess
import sys
import time

import pytest

pytest.importorskip("pyarrow")

# The stream repeats one batch for ever from a C iterator, so no Python code runs while
# it is read: only the reader itself can notice the signal.
CHILD = r"""
import itertools, sys
import pyarrow as pa
import quiva_columns as qc

batch = pa.record_batch([pa.array(["111.444.777-35"] * 1000)], names=["cpf"])
reader = pa.RecordBatchReader.from_batches(batch.schema, itertools.repeat(batch))
print("reading", flush=True)
try:
    qc.cpf_is_valid(reader)
except KeyboardInterrupt:
    print("interrupted", flush=True)
    sys.exit(3)
"""


@pytest.mark.skipif(sys.platform == "win32", reason="SIGINT is a POSIX signal")
def test_ctrl_c_stops_an_endless_stream():
    child = subprocess.Popen([sys.executable, "-c", CHILD], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, env=dict(os.environ))
    try:
        assert child.stdout.readline() == "reading\n"
        time.sleep(0.5)  # into the reading loop; the signal is not about timing
        child.send_signal(signal.SIGINT)
        stdout, stderr = child.communicate(timeout=60)
    finally:
        if child.poll() is None:
            child.kill()
            child.communicate()
    assert child.returncode == 3, stderr
    assert stdout.splitlines()[0] == "interrupted"
