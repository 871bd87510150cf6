"""What the column benchmarks share. Imported first (after bench/ is on sys.path), it
puts the build named by `--module-dir BUILD_DIR` and the package sources before any
installed quiva, so the imports that follow load that build; then the data they share.
"""
from __future__ import annotations

import ctypes
import os
import pathlib
import random
import sys
from typing import Any, Callable

HERE = pathlib.Path(__file__).resolve().parent
if "--module-dir" in sys.argv[:-1]:
    build = os.path.abspath(sys.argv[sys.argv.index("--module-dir") + 1])
    sys.path[:0] = [build, str(HERE.parent / "python")]


def cpf_digits(rng: random.Random) -> str:
    """A valid CPF from the seeded generator (check digits by the public rule)."""
    base = [rng.randrange(10) for _ in range(9)]
    for n in (10, 11):
        total = sum(d * w for d, w in zip(base, range(n, 1, -1)))
        base.append((total * 10) % 11 % 10)
    return "".join(map(str, base))


def memcpy_contender(array: Any) -> Callable[[], object]:
    """The floor of a text column: a copy of its data buffer (no kernel reads the bytes
    faster than copying them)."""
    data = array.buffers()[2]
    target = ctypes.create_string_buffer(data.size)
    address = data.address
    return lambda: ctypes.memmove(target, address, data.size)
