"""The CPF and CNPJ column tests' kernels alone, and the CPF format's: quiva_columns.cpf_is_valid,
cnpj_is_valid and cpf_format on a pyarrow utf8 column of 1,000,000 rows against a memcpy of the column's
data buffer (the floor), each in two columns: a clean one (valid numbers, half bare and
half formatted, no nulls; 20 % of the CNPJs alphanumeric) and the messy mix (2 % nulls,
stray spaces, junk, wrong check digits, both layouts; lowercase letters among the CNPJs).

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
from typing import Callable

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from column_bench import cpf_digits, memcpy_contender  # noqa: E402  (and --module-dir's build first)

import pyarrow as pa  # noqa: E402
import quiva  # noqa: E402
import quiva_columns as qc  # noqa: E402
from rounds import ratio, run_rounds  # noqa: E402

ROWS = 1_000_000
SEED = 20261217


def clean(rng: random.Random, draw: Callable[[random.Random], str], fmt: Callable[[str], str]) -> list:
    """Bare and formatted numbers, alternating."""
    return [d if i % 2 else fmt(d) for i, d in enumerate(draw(rng) for _ in range(ROWS))]


def messy(rng: random.Random, draw: Callable[[random.Random], str], fmt: Callable[[str], str], short: int,
          lowercase: float = 0.0) -> list:
    """What real columns hold: 2 % nulls, spaced and junk rows (a number cut to `short`
    characters among them), wrong check digits, and a share of formatted rows in
    lowercase (`lowercase`: up to that draw, from 0.30)."""
    rows = []
    for _ in range(ROWS):
        d = draw(rng)
        r = rng.random()
        if r < 0.02:
            rows.append(None)
        elif r < 0.10:
            rows.append(f" {fmt(d)} ")
        elif r < 0.15:
            rows.append(rng.choice(["", "n/a", "abc" + d[:5], d[:short], d + "9"]))
        elif r < 0.30:
            rows.append(d[:-1] + str((int(d[-1]) + 1) % 10))
        elif r < lowercase:
            rows.append(fmt(d).lower())
        elif r < 0.65:
            rows.append(fmt(d))
        else:
            rows.append(d)
    return rows


ALPHANUMERIC_SHARE = 0.2
CNPJ_CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def cnpj_chars(rng: random.Random) -> str:
    """A valid CNPJ from the seeded generator, alphanumeric one time in five."""
    alphabet = CNPJ_CHARS if rng.random() < ALPHANUMERIC_SHARE else CNPJ_CHARS[:10]
    base = "".join(rng.choice(alphabet) for _ in range(12))
    return base + "".join(map(str, quiva.cnpj_compute_check_digits(base)))


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--module-dir")
    parser.add_argument("--rounds", type=int, default=15)
    args = parser.parse_args()
    rng = random.Random(SEED)
    cpf_clean, cpf_messy = clean(rng, cpf_digits, quiva.cpf_format), messy(rng, cpf_digits, quiva.cpf_format, 7)
    columns = (("CPF clean", cpf_clean, "cpf_is_valid"), ("CPF messy, 2 % nulls", cpf_messy, "cpf_is_valid"),
               ("CNPJ clean", clean(rng, cnpj_chars, quiva.cnpj_format), "cnpj_is_valid"),
               ("CNPJ messy, 2 % nulls", messy(rng, cnpj_chars, quiva.cnpj_format, 9, lowercase=0.35),
                "cnpj_is_valid"),
               ("CPF format, clean", cpf_clean, "cpf_format"), ("CPF format, messy", cpf_messy, "cpf_format"))
    for name, rows, function in columns:
        array = pa.array(rows, pa.string())
        kernel = getattr(qc, function)
        per_call = getattr(quiva, function)
        # Checked against the per-call function first.
        assert kernel(array).to_pylist()[:20000] == [None if v is None else per_call(v) for v in rows[:20000]]
        copy = memcpy_contender(array)
        times = run_rounds({"quiva_columns": lambda: kernel(array), "memcpy": copy},
                           rounds=args.rounds, min_time=0.05)
        per_item = statistics.median(times["quiva_columns"]) * 1e9 / ROWS
        floor = statistics.median(times["memcpy"]) * 1e9 / ROWS
        print(f"{name}: quiva_columns {per_item:.2f} ns/item, memcpy {floor:.2f} ns/item, "
              f"quiva ÷ memcpy {ratio(times, 'memcpy', 'quiva_columns')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
