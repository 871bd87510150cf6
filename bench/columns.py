"""quiva_columns' benchmark: whole-column calls against the per-call API in a list
comprehension, pandas' Series.map and a memcpy of the column's data buffer (the floor:
no kernel can read the bytes faster than copying them).

Contenders run interleaved, in rounds, in shuffled order (bench/rounds.py), and every
claim is the median of per-round ratios with its quartiles. The per-call contenders run
on the first SLICE rows of the same column and are divided per item like the others: a
per-call cost does not depend on the column's length, and it keeps a round short.

    python3 bench/columns.py [--quick] [--module-dir BUILD_DIR] [--write]

--write puts the table into bench/README.md between its columns markers.
"""
from __future__ import annotations

import argparse
import ctypes
import os
import pathlib
import random
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
if "--module-dir" in sys.argv[:-1]:
    build = os.path.abspath(sys.argv[sys.argv.index("--module-dir") + 1])
    sys.path[:0] = [build, str(HERE.parent / "python")]

import pandas as pd  # noqa: E402
import pyarrow as pa  # noqa: E402
import quiva  # noqa: E402
import quiva_columns as qc  # noqa: E402
from rounds import ratio, run_rounds  # noqa: E402

SEED = 20241217
ROWS = 1_000_000
SLICE = 100_000
MARK_BEGIN = "<!-- columns:begin -->"
MARK_END = "<!-- columns:end -->"


def cpf_digits(rng: random.Random) -> str:
    """A valid CPF from the seeded generator (check digits by the public rule)."""
    base = [rng.randrange(10) for _ in range(9)]
    for n in (10, 11):
        total = sum(d * w for d, w in zip(base, range(n, 1, -1)))
        base.append((total * 10) % 11 % 10)
    return "".join(map(str, base))


def cnpj_digits(rng: random.Random) -> str:
    base = [rng.randrange(10) for _ in range(12)]
    for weights in ([5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2], [6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2]):
        r = sum(d * w for d, w in zip(base, weights)) % 11
        base.append(0 if r < 2 else 11 - r)
    return "".join(map(str, base))


def mixed(rng: random.Random, valid, fmt, n: int) -> list:
    """Valid and invalid, formatted and bare, and messy rows, in a fixed shuffle."""
    out = []
    for i in range(n):
        text = valid(rng)
        kind = i % 8
        if kind in (1, 5):
            text = text[:-1] + str((int(text[-1]) + 1) % 10)  # wrong check digit
        if kind in (2, 3, 5):
            text = fmt(text)
        if kind == 6:
            text = f"  {fmt(text)} "  # stray spaces
        if kind == 7:
            text = rng.choice(["", "n/a", "000.000.000-00", text[:7], text + "9"])
        out.append(text)
    rng.shuffle(out)
    return out


def memcpy_contender(array: pa.Array):
    data = array.buffers()[2]
    target = ctypes.create_string_buffer(data.size)
    address = data.address
    return lambda: ctypes.memmove(target, address, data.size), data.size


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="a few rounds of small columns")
    parser.add_argument("--module-dir")
    parser.add_argument("--write", action="store_true")
    args = parser.parse_args()
    rows, slice_rows, rounds = (50_000, 5_000, 3) if args.quick else (ROWS, SLICE, 15)
    rng = random.Random(SEED)
    cpfs = mixed(rng, cpf_digits, quiva.cpf_format, rows)
    cnpjs = mixed(rng, cnpj_digits, quiva.cnpj_format, rows)
    everyone = [m for s in quiva.all_states() for m in quiva.municipios_by_state(s)]
    picks = [rng.choice(everyone) for _ in range(rows // 5)]
    names = [m.name.upper() if i % 2 else m.name for i, m in enumerate(picks)]
    ufs = pa.array([quiva.state_abbreviation(m.state) for m in picks])

    table = []  # (case, contender, seconds per item, ratio spread vs columns, note)

    def case(title, contenders, per_item, base="quiva_columns", extra=None):
        times = run_rounds(contenders, rounds=rounds, min_time=0.05)
        for name in contenders:
            med = sorted(times[name])[len(times[name]) // 2] / per_item[name]
            spread = ratio(times, base, name)
            # ratio of per-item times: both divided by their own item counts
            scale = per_item[base] / per_item[name]
            table.append((title, name, med,
                          (spread.median * scale, spread.low * scale, spread.high * scale),
                          (extra or {}).get(name, "")))

    for title, values, column_fn, scalar_fn in (
        ("CPF lenient validation", cpfs, qc.cpf_is_valid, quiva.cpf_is_valid),
        ("CNPJ lenient validation", cnpjs, qc.cnpj_is_valid, quiva.cnpj_is_valid),
        ("CPF format", cpfs, qc.cpf_format, quiva.cpf_format),
    ):
        array = pa.array(values, pa.string())
        head = values[:slice_rows]
        series = pd.Series(head)  # pandas' default string dtype
        copy, size = memcpy_contender(array)
        contenders = {
            "quiva_columns": lambda: column_fn(array),
            "memcpy of the data buffer": copy,
            "per-call list comprehension": lambda: [scalar_fn(x) for x in head],
            f"Series.map ({series.dtype})": lambda: series.map(scalar_fn),
        }
        per_item = {name: rows for name in contenders}
        per_item["per-call list comprehension"] = per_item[f"Series.map ({series.dtype})"] = slice_rows
        extra = {"quiva_columns": f"{size / rows:.1f} bytes/item"}
        case(title, contenders, per_item, extra=extra)

    head = cpfs[:slice_rows]
    case("CPF format, list in, list out", {
        "quiva_columns": lambda: qc.cpf_format(head),
        "per-call list comprehension": lambda: [quiva.cpf_format(x) for x in head],
    }, {"quiva_columns": slice_rows, "per-call list comprehension": slice_rows})

    name_array = pa.array(names)
    copy, _ = memcpy_contender(name_array)
    case("municipio_code (names with their uf column)", {
        "quiva_columns": lambda: qc.municipio_code(name_array, ufs),
        "memcpy of the data buffer": copy,
    }, {"quiva_columns": len(names), "memcpy of the data buffer": len(names)})

    case("CPF generation", {
        "quiva_columns": lambda: qc.cpf_generate(slice_rows),
        "per-call list comprehension": lambda: [quiva.cpf_generate() for _ in range(slice_rows)],
    }, {"quiva_columns": slice_rows, "per-call list comprehension": slice_rows})

    lines = [
        f"{rows:,} rows per column (per-call contenders: the first {slice_rows:,}); "
        f"{rounds} interleaved rounds; × quiva_columns is the median of per-round ratios of "
        f"per-item times (quartiles in brackets).",
        "",
        "| case | contender | ns per item | × quiva_columns | |",
        "| --- | --- | ---: | ---: | --- |",
    ]
    last = None
    for title, name, seconds, (med, low, high), note in table:
        shown = f"**{name}**" if name == "quiva_columns" else name
        lines.append(f"| {title if title != last else ''} | {shown} | {seconds * 1e9:,.2f} | "
                     f"{med:.3g} ({low:.3g}-{high:.3g}) | {note} |")
        last = title
    text = "\n".join(lines)
    print(text)
    if args.write and not args.quick:
        readme = HERE / "README.md"
        content = readme.read_text(encoding="utf-8")
        begin, end = content.index(MARK_BEGIN) + len(MARK_BEGIN), content.index(MARK_END)
        readme.write_text(content[:begin] + "\n" + text + "\n" + content[end:], encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
