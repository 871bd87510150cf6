"""The CPF column test's kernel alone: quiva_columns.cpf_is_valid on a pyarrow utf8 column
of 1,000,000 rows against a memcpy of the column's data buffer (the floor), in two
columns: a clean one (valid CPFs, half bare and half ###.###.###-##, no nulls) and the
messy mix (2 % nulls, stray spaces, junk, wrong check digits, both layouts).

Contenders run interleaved in shuffled rounds (bench/rounds.py, thread CPU time); the
claim is the median of per-round ratios quiva ÷ memcpy, with its quartiles, beside the
median ns per item. Run it against a build to compare builds (the batched path and the
row-at-a-time one are different builds: a ratio to the same floor is what compares):

    python3 bench/kernels.py [--module-dir BUILD_DIR] [--rounds N]
"""
from __future__ import annotations

import argparse
import pathlib
import random
import statistics
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from column_bench import cpf_digits, memcpy_contender  # noqa: E402  (and --module-dir's build first)

import pyarrow as pa  # noqa: E402
import quiva  # noqa: E402
import quiva_columns as qc  # noqa: E402
from rounds import ratio, run_rounds  # noqa: E402

ROWS = 1_000_000
SEED = 20261217


def clean(rng: random.Random) -> list:
    return [d if i % 2 else quiva.cpf_format(d) for i, d in enumerate(cpf_digits(rng) for _ in range(ROWS))]


def messy(rng: random.Random) -> list:
    rows = []
    for _ in range(ROWS):
        d = cpf_digits(rng)
        r = rng.random()
        if r < 0.02:
            rows.append(None)
        elif r < 0.10:
            rows.append(f" {quiva.cpf_format(d)} ")
        elif r < 0.15:
            rows.append(rng.choice(["", "n/a", "abc" + d[:5], d[:7], d + "9"]))
        elif r < 0.30:
            rows.append(d[:10] + str((int(d[10]) + 1) % 10))
        elif r < 0.65:
            rows.append(quiva.cpf_format(d))
        else:
            rows.append(d)
    return rows


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--module-dir")
    parser.add_argument("--rounds", type=int, default=15)
    args = parser.parse_args()
    rng = random.Random(SEED)
    for name, rows in (("clean", clean(rng)), ("messy, 2 % nulls", messy(rng))):
        array = pa.array(rows, pa.string())
        # Checked against the per-call function first.
        assert qc.cpf_is_valid(array).to_pylist()[:20000] == [
            None if v is None else quiva.cpf_is_valid(v) for v in rows[:20000]]
        copy = memcpy_contender(array)
        times = run_rounds({"quiva_columns": lambda: qc.cpf_is_valid(array), "memcpy": copy},
                           rounds=args.rounds, min_time=0.05)
        per_item = statistics.median(times["quiva_columns"]) * 1e9 / ROWS
        floor = statistics.median(times["memcpy"]) * 1e9 / ROWS
        print(f"{name}: quiva_columns {per_item:.2f} ns/item, memcpy {floor:.2f} ns/item, "
              f"quiva ÷ memcpy {ratio(times, 'memcpy', 'quiva_columns')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
