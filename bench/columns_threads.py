"""quiva_columns on several threads: one call with threads=1 against threads=2 on a
pyarrow column of 10 M CPFs, for validation and formatting.

Beside them, the floor (a memcpy of the column's data buffer) and what a competent user
would write without threads=: the column cut in two slices, each run by a
ThreadPoolExecutor (the kernels release the interpreter lock) and the results joined
with pyarrow.concat_arrays.

Unlike the rest of bench/, these are wall-clock times (time.perf_counter_ns): the
point of a second thread is that its work overlaps the first's, which the calling
thread's CPU time cannot show. Contenders run interleaved, in rounds, in shuffled
order (bench/rounds.py); each claim is the median of per-round ratios with its
quartiles.

    python3 bench/columns_threads.py [--quick] [--rows N] [--module-dir BUILD_DIR]
"""
from __future__ import annotations

import argparse
import os
import pathlib
import random
import sys
import time
from concurrent.futures import ThreadPoolExecutor

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from column_bench import cpf_digits, memcpy_contender  # noqa: E402  (and --module-dir's build first)

import pyarrow as pa  # noqa: E402
import quiva  # noqa: E402
import quiva_columns as qc  # noqa: E402
from rounds import ratio, run_rounds  # noqa: E402

SEED = 20241217
ROWS = 10_000_000
# Distinct rows drawn; the column repeats them up to ROWS (the kernels keep no state
# from row to row, so a repeat costs what a new row costs).
DISTINCT = 1_000_000



def column(rows: int) -> pa.Array:
    """Valid and invalid, bare and formatted CPFs, some messy, 2 % nulls."""
    rng = random.Random(SEED)
    values = []
    for i in range(min(rows, DISTINCT)):
        text = cpf_digits(rng)
        kind = i % 8
        if kind in (1, 5):
            text = text[:-1] + str((int(text[-1]) + 1) % 10)
        if kind in (2, 3, 5):
            text = quiva.cpf_format(text)
        if kind == 6:
            text = f"  {quiva.cpf_format(text)} "
        if kind == 7:
            text = rng.choice(["", "n/a", text[:7], text + "9"])
        values.append(None if rng.random() < 0.02 else text)
    rng.shuffle(values)
    distinct = pa.array(values, pa.string())
    return pa.concat_arrays([distinct] * (rows // len(distinct)) + [distinct[: rows % len(distinct)]])


def halves(function, pool: ThreadPoolExecutor):
    def run(array: pa.Array) -> pa.Array:
        middle = len(array) // 2
        parts = pool.map(function, (array[:middle], array[middle:]))
        return pa.concat_arrays(list(parts))

    return run


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="a few rounds of a short column")
    parser.add_argument("--rows", type=int, default=ROWS)
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--module-dir")
    args = parser.parse_args()
    rows, rounds = (200_000, 3) if args.quick else (args.rows, args.rounds)
    array = column(rows)
    print(f"{rows:,} rows, {array.null_count:,} nulls, {array.buffers()[2].size / rows:.1f} bytes/row; "
          f"wall clock, median of per-round ratios (quartiles), {rounds} rounds, {os.cpu_count()} cores")
    with ThreadPoolExecutor(max_workers=2) as pool:
        for title, function in (("CPF validation", qc.cpf_is_valid), ("CPF format", qc.cpf_format)):
            one = function(array)
            two_slices = halves(function, pool)
            for other in (function(array, threads=2), two_slices(array)):
                assert other.equals(one), title
            contenders = {
                "threads=1": lambda: function(array),
                "threads=2": lambda: function(array, threads=2),
                "two slices on a ThreadPoolExecutor": lambda: two_slices(array),
                "memcpy of the data buffer (floor)": memcpy_contender(array),
            }
            times = run_rounds(contenders, rounds=rounds, min_time=0.2, clock=time.perf_counter_ns)
            print(f"\n{title}")
            for name in contenders:
                per_item = sorted(times[name])[len(times[name]) // 2] / rows * 1e9
                print(f"  {name:38} {per_item:6.2f} ns/item   speed-up over threads=1: "
                      f"{ratio(times, name, 'threads=1')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
