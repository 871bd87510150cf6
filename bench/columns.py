"""quiva_columns' benchmark: whole-column calls beside what a user would otherwise run.

Every case of the table of targets for the column functions is measured here, each
beside its contenders: the per-call API in a list comprehension, pandas' `Series.map`,
a vectorised NumPy implementation of the rule, polars expressions, a DuckDB SQL macro,
and the floor (a `memcpy` of the column's data buffer: no kernel reads the bytes faster
than copying them; for a call's fixed cost, the host library's own cheapest operation
on the same one-row column). Each contender is written as a competent user would, and
its answers are checked against quiva_columns' on the same data before any timing.

Contenders run interleaved, in rounds, in shuffled order (bench/rounds.py). A ratio is
the median of per-round ratios of per-item times, with its quartiles. A target is *met*
when the whole interquartile range of quiva's per-item time meets it, *missed* when the
whole range misses it, and *borderline* otherwise. Cases where polars or DuckDB take
part are timed by the wall clock (they run on every core: two here); the others by the
thread's CPU time. The per-call contenders run on the first SLICE rows of the same
column and are divided per item like the others: a per-call cost does not depend on
the column's length, and it keeps a round short.

    python3 bench/columns.py [--quick] [--module-dir BUILD_DIR] [--write]

--write puts the table into bench/README.md between its columns markers.
"""
from __future__ import annotations

import argparse
import pathlib
import random
import sys
import time
from dataclasses import dataclass, field
from typing import Callable, Dict, List, Optional

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from column_bench import memcpy_contender  # noqa: E402  (and --module-dir's build first on sys.path)

import duckdb  # noqa: E402
import numpy as np  # noqa: E402
import pandas as pd  # noqa: E402
import polars as pl  # noqa: E402
import pyarrow as pa  # noqa: E402
import pyarrow.compute as pc  # noqa: E402
import quiva  # noqa: E402
import quiva_columns as qc  # noqa: E402
import quiva_columns.duckdb  # noqa: E402,F401
from rounds import quartiles, ratio, run_rounds  # noqa: E402

SEED = 20241217
ROWS = 1_000_000
SLICE = 100_000
NULL_SHARE = 0.02
ALPHANUMERIC_SHARE = 0.2
MARK_BEGIN = "<!-- columns:begin -->"
MARK_END = "<!-- columns:end -->"
QUIVA = "quiva_columns"


# --- the data ------------------------------------------------------------------------

def wrong_check_digit(text: str) -> str:
    return text[:-1] + str((int(text[-1]) + 1) % 10)


def clean(rng: random.Random, generate: Callable[[], str], fmt, n: int) -> list:
    """Valid and wrong-check-digit numbers, bare and formatted, in equal parts."""
    out = []
    for i in range(n):
        text = generate()
        if i % 4 >= 2:
            text = wrong_check_digit(text)
        out.append(fmt(text) if i % 2 else text)
    rng.shuffle(out)
    return out


def messy(rng: random.Random, generate: Callable[[], str], fmt, n: int) -> list:
    """What real columns hold: the clean mix plus stray spaces, short numbers and junk."""
    out = []
    for i in range(n):
        text = generate()
        kind = i % 8
        if kind in (1, 5):
            text = wrong_check_digit(text)
        if kind in (2, 3, 5):
            text = fmt(text)
        if kind == 6:
            text = f"  {fmt(text)} "
        if kind == 7:
            text = rng.choice(["", "n/a", "000.000.000-00", text[:7], text + "9", "NULL"])
        out.append(text)
    rng.shuffle(out)
    return out


def with_nulls(rng: random.Random, values: list) -> pa.Array:
    mask = np.array([rng.random() < NULL_SHARE for _ in values])
    return pa.array(values, pa.string(), mask=mask)


# --- the contenders, as a competent user would write them -----------------------------

CPF_FIRST = np.arange(10, 1, -1, dtype=np.int64)   # weights 10..2 over the first 9 digits
CPF_SECOND = np.arange(11, 1, -1, dtype=np.int64)  # weights 11..2 over the first 10


def numpy_cpf_is_valid(array: pa.Array) -> np.ndarray:
    """CPF lenient validation vectorised over the Arrow buffers (ASCII digits kept,
    exactly eleven, not all equal, both check digits), nulls answered False."""
    n = len(array)
    offsets = np.frombuffer(array.buffers()[1], np.int32, n + 1, array.offset * 4)
    chars = np.frombuffer(array.buffers()[2], np.uint8)[offsets[0]:offsets[-1]]
    relative = offsets - offsets[0]
    is_digit = (chars - np.uint8(48)) < 10
    seen = np.concatenate(([0], np.cumsum(is_digit, dtype=np.int32)))
    count = seen[relative[1:]] - seen[relative[:-1]]
    row = np.repeat(np.arange(n), np.diff(relative))
    where = np.flatnonzero(is_digit & (count[row] == 11))
    digits = np.zeros((n, 11), np.int64)
    digits[row[where], seen[where] - seen[relative[row[where]]]] = chars[where] - 48
    first = digits[:, :9] @ CPF_FIRST * 10 % 11 % 10
    second = digits[:, :10] @ CPF_SECOND * 10 % 11 % 10
    ok = (count == 11) & (digits[:, 9] == first) & (digits[:, 10] == second)
    return ok & ~(digits == digits[:, :1]).all(axis=1)


def polars_cpf_is_valid(frame: pl.DataFrame) -> pl.Series:
    digits = pl.col("cpf").str.replace_all("[^0-9]", "")
    d = [pl.col("d").str.slice(i, 1).cast(pl.Int64, strict=False) for i in range(11)]
    first = sum(d[i] * (10 - i) for i in range(9)) * 10 % 11 % 10
    second = sum(d[i] * (11 - i) for i in range(10)) * 10 % 11 % 10
    equal = pl.min_horizontal(d) == pl.max_horizontal(d)
    valid = (pl.col("d").str.len_bytes() == 11) & (d[9] == first) & (d[10] == second) & ~equal
    return frame.lazy().select(digits.alias("d")).select(valid.alias("ok")).collect()["ok"]


def polars_cpf_format(frame: pl.DataFrame) -> pl.Series:
    d = pl.col("cpf").str.replace_all("[^0-9]", "")
    formatted = pl.concat_str([d.str.slice(0, 3), pl.lit("."), d.str.slice(3, 3), pl.lit("."),
                               d.str.slice(6, 3), pl.lit("-"), d.str.slice(9, 2)])
    return frame.select(pl.when(d.str.len_bytes() == 11).then(formatted).alias("f"))["f"]


DUCKDB_MACROS = """
CREATE MACRO cpf_digits_ok(d) AS
    length(d) = 11 AND d <> repeat(d[1], 11)
    AND ((ascii(d[1]) - 48) * 10 + (ascii(d[2]) - 48) * 9 + (ascii(d[3]) - 48) * 8
         + (ascii(d[4]) - 48) * 7 + (ascii(d[5]) - 48) * 6 + (ascii(d[6]) - 48) * 5
         + (ascii(d[7]) - 48) * 4 + (ascii(d[8]) - 48) * 3 + (ascii(d[9]) - 48) * 2)
        * 10 % 11 % 10 = ascii(d[10]) - 48
    AND ((ascii(d[1]) - 48) * 11 + (ascii(d[2]) - 48) * 10 + (ascii(d[3]) - 48) * 9
         + (ascii(d[4]) - 48) * 8 + (ascii(d[5]) - 48) * 7 + (ascii(d[6]) - 48) * 6
         + (ascii(d[7]) - 48) * 5 + (ascii(d[8]) - 48) * 4 + (ascii(d[9]) - 48) * 3
         + (ascii(d[10]) - 48) * 2) * 10 % 11 % 10 = ascii(d[11]) - 48;
CREATE MACRO cpf_ok(s) AS cpf_digits_ok(regexp_replace(s, '[^0-9]', '', 'g'));
"""


def duckdb_connection(array: pa.Array) -> duckdb.DuckDBPyConnection:
    connection = duckdb.connect()
    connection.execute(DUCKDB_MACROS)
    qc.duckdb.register(connection, ["cpf_is_valid"])
    connection.register("t", pa.table({"cpf": array}))
    return connection


def duckdb_count(connection: duckdb.DuckDBPyConnection, predicate: str) -> Callable[[], int]:
    query = f"SELECT count_if({predicate}) FROM t"
    return lambda: connection.execute(query).fetchone()[0]


# --- the table -------------------------------------------------------------------------

@dataclass
class Case:
    """One row of the table of targets: quiva's call, its contenders, and the target."""

    title: str
    contenders: Dict[str, Callable[[], object]]
    items: Dict[str, int]                  # items per call, per contender
    target: Optional[float] = None         # per-item seconds (or a ratio, with `against`)
    against: Optional[str] = None          # the target is quiva's time ÷ this contender's
    unit: str = "ns"
    clock: str = "thread"
    notes: Dict[str, str] = field(default_factory=dict)


def verdict(spread, target: float) -> str:
    if spread.high <= target:
        return "met"
    if spread.low > target:
        return "**missed**"
    return "borderline"


def shown(seconds: float, unit: str) -> str:
    return f"{seconds * 1e9:,.1f} ns" if unit == "ns" else f"{seconds * 1e6:,.2f} µs"


def measure(case: Case, rounds: int) -> List[str]:
    clock = time.perf_counter_ns if case.clock == "wall" else time.thread_time_ns
    times = run_rounds(case.contenders, rounds=rounds, min_time=0.05, clock=clock)
    per_item = {name: [t / case.items[name] for t in times[name]] for name in times}
    mine = quartiles(per_item[QUIVA])
    if case.against is None:
        target = f"≤ {shown(case.target, case.unit)}" if case.target else ""
        result = verdict(mine, case.target) if case.target else ""
    else:
        against = ratio(per_item, case.against, QUIVA)
        target = f"≤ {case.target:g}× {case.against}"
        result = f"{against} → {verdict(against, case.target)}"
    lines = []
    for index, name in enumerate(case.contenders):
        here = quartiles(per_item[name])
        spread = ratio(per_item, QUIVA, name)
        label = f"**{name}**" if name == QUIVA else name
        lines.append(
            f"| {case.title if index == 0 else ''} | {label} | {shown(here.median, case.unit)} "
            f"({shown(here.low, case.unit)}–{shown(here.high, case.unit)}) | {spread} | "
            f"{case.notes.get(name, '')} | {target if name == QUIVA else ''} | "
            f"{result if name == QUIVA else ''} |")
    return lines


def agree(title: str, expected, answers: Dict[str, object]) -> None:
    """Every contender answers as quiva_columns does on the data, before any timing."""
    want = pa.array(expected).to_pylist() if not isinstance(expected, list) else expected
    for name, got in answers.items():
        if isinstance(got, (pl.Series, pd.Series)):
            got = got.to_list()
        elif isinstance(got, (pa.Array, pa.ChunkedArray)):
            got = got.to_pylist()
        else:
            got = list(got)
        got = [None if g is None or g is pd.NA else bool(g) if isinstance(g, (bool, np.bool_)) else g
               for g in got]
        if got != want:
            first = next(i for i, (a, b) in enumerate(zip(got, want)) if a != b)
            raise SystemExit(f"{title}: {name} disagrees with quiva_columns at row {first}: "
                             f"{got[first]!r} against {want[first]!r}")


def cases(rows: int, slice_rows: int) -> List[Case]:
    rng = random.Random(SEED)
    cpf = lambda: quiva.cpf_generate()  # noqa: E731
    kinds = (quiva.CnpjKind.Numeric, quiva.CnpjKind.Alphanumeric)
    cnpj = lambda: quiva.cnpj_generate(kinds[rng.random() < ALPHANUMERIC_SHARE])  # noqa: E731
    cpf_clean = clean(rng, cpf, quiva.cpf_format, rows)
    cpf_messy = messy(rng, cpf, quiva.cpf_format, rows)
    cnpj_clean = clean(rng, cnpj, quiva.cnpj_format, rows)
    cnpj_messy = messy(rng, cnpj, quiva.cnpj_format, rows)

    clean_array = pa.array(cpf_clean, pa.string())
    messy_array = pa.array(cpf_messy, pa.string())
    messy_nulls = with_nulls(rng, cpf_messy)
    head = cpf_clean[:slice_rows]
    head_series = pd.Series(head, dtype=str)
    out: List[Case] = []

    # The kernel on a clean column, beside every vectorised alternative.
    frame = pl.DataFrame({"cpf": clean_array})
    connection = duckdb_connection(clean_array)
    expected = qc.cpf_is_valid(clean_array).to_pylist()
    agree("CPF validation", expected, {
        "NumPy": numpy_cpf_is_valid(clean_array),
        "polars": polars_cpf_is_valid(frame),
        "DuckDB": [r[0] for r in connection.execute("SELECT cpf_ok(cpf) FROM t").fetchall()],
        "list": [quiva.cpf_is_valid(x) for x in cpf_clean],
    })
    assert duckdb_count(connection, "cpf_is_valid(cpf)")() == sum(expected)
    out.append(Case(
        "CPF validation kernel, clean column (bare and formatted, valid and invalid), no nulls",
        {QUIVA: lambda: qc.cpf_is_valid(clean_array),
         "memcpy of the data buffer": memcpy_contender(clean_array),
         "NumPy, vectorised": lambda: numpy_cpf_is_valid(clean_array),
         "polars expressions": lambda: polars_cpf_is_valid(frame),
         "DuckDB SQL macro": duckdb_count(connection, "cpf_ok(cpf)"),
         "per-call list comprehension": lambda: [quiva.cpf_is_valid(x) for x in head],
         f"Series.map ({head_series.dtype})": lambda: head_series.map(quiva.cpf_is_valid)},
        {QUIVA: rows, "memcpy of the data buffer": rows, "NumPy, vectorised": rows,
         "polars expressions": rows, "DuckDB SQL macro": rows,
         "per-call list comprehension": slice_rows, f"Series.map ({head_series.dtype})": slice_rows},
        target=6e-9, clock="wall",
        notes={QUIVA: f"{clean_array.buffers()[2].size / rows:.1f} bytes/item, 1 thread",
               "polars expressions": "2 threads", "DuckDB SQL macro": "2 threads"}))

    agree("CPF validation, messy", qc.cpf_is_valid(messy_nulls).to_pylist(), {
        "list": [None if x is None else quiva.cpf_is_valid(x) for x in messy_nulls.to_pylist()]})
    out.append(Case(
        "CPF validation kernel, messy mix (spaces, junk, 2 % nulls)",
        {QUIVA: lambda: qc.cpf_is_valid(messy_nulls),
         "memcpy of the data buffer": memcpy_contender(messy_nulls)},
        {QUIVA: rows, "memcpy of the data buffer": rows}, target=14e-9))
    out.append(Case(
        "what the nulls cost: the messy mix with 2 % nulls ÷ the same without",
        {QUIVA: lambda: qc.cpf_is_valid(messy_nulls),
         "the same mix, no nulls": lambda: qc.cpf_is_valid(messy_array)},
        {QUIVA: rows, "the same mix, no nulls": rows},
        target=1.10, against="the same mix, no nulls"))

    for title, values, target in (
        ("CNPJ validation kernel (20 % alphanumeric), clean column", cnpj_clean, 10e-9),
        ("CNPJ validation kernel (20 % alphanumeric), messy mix with 2 % nulls", cnpj_messy, 20e-9),
    ):
        array = with_nulls(rng, values) if values is cnpj_messy else pa.array(values, pa.string())
        cnpj_head = values[:slice_rows]
        agree(title, qc.cnpj_is_valid(array).to_pylist(), {
            "list": [None if x is None else quiva.cnpj_is_valid(x) for x in array.to_pylist()]})
        out.append(Case(
            title,
            {QUIVA: lambda array=array: qc.cnpj_is_valid(array),
             "memcpy of the data buffer": memcpy_contender(array),
             "per-call list comprehension": lambda h=cnpj_head: [quiva.cnpj_is_valid(x) for x in h]},
            {QUIVA: rows, "memcpy of the data buffer": rows, "per-call list comprehension": slice_rows},
            target=target))

    agree("CPF format", qc.cpf_format(clean_array).to_pylist(), {
        "polars": polars_cpf_format(frame), "list": [quiva.cpf_format(x) for x in cpf_clean]})
    out.append(Case(
        "CPF format kernel, clean column",
        {QUIVA: lambda: qc.cpf_format(clean_array),
         "memcpy of the data buffer": memcpy_contender(clean_array),
         "polars expressions": lambda: polars_cpf_format(frame),
         "per-call list comprehension": lambda: [quiva.cpf_format(x) for x in head]},
        {QUIVA: rows, "memcpy of the data buffer": rows, "polars expressions": rows,
         "per-call list comprehension": slice_rows},
        target=12e-9, clock="wall", notes={"polars expressions": "2 threads"}))

    objects = pd.Series(cpf_messy, dtype=object)
    objects_head = objects[:slice_rows]
    agree("pandas object", qc.cpf_is_valid(objects).to_list(), {
        "map": objects.map(quiva.cpf_is_valid)})
    out.append(Case(
        "pandas `object` Series (messy mix)",
        {QUIVA: lambda: qc.cpf_is_valid(objects),
         "Series.map": lambda: objects_head.map(quiva.cpf_is_valid),
         "per-call list comprehension": lambda: [quiva.cpf_is_valid(x) for x in objects_head]},
        {QUIVA: rows, "Series.map": slice_rows, "per-call list comprehension": slice_rows},
        target=50e-9))

    for title, function, scalar, target in (
        ("list in, bool out (messy mix)", qc.cpf_is_valid, quiva.cpf_is_valid, 40e-9),
        ("list in, text out (messy mix)", qc.cpf_format, quiva.cpf_format, 90e-9),
    ):
        values = cpf_messy[:slice_rows]
        out.append(Case(
            title,
            {QUIVA: lambda f=function, v=values: f(v),
             "per-call list comprehension": lambda s=scalar, v=values: [s(x) for x in v]},
            {QUIVA: slice_rows, "per-call list comprehension": slice_rows}, target=target))

    one = cpf_clean[:1]
    for title, column, floor_name, floor, target in (
        ("fixed cost of one call: pyarrow", pa.array(one), "pyarrow.compute.utf8_length",
         pc.utf8_length, 3e-6),
        ("fixed cost of one call: polars Series", pl.Series(one), "Series.str.len_bytes",
         lambda s: s.str.len_bytes(), 10e-6),
        ("fixed cost of one call: pandas `object` Series", pd.Series(one, dtype=object),
         "Series.str.len", lambda s: s.str.len(), 10e-6),
        ("fixed cost of one call: pandas `str` Series", pd.Series(one, dtype=str),
         "Series.str.len", lambda s: s.str.len(), 10e-6),
    ):
        out.append(Case(
            title,
            {QUIVA: lambda c=column: qc.cpf_is_valid(c),
             f"floor: {floor_name}": lambda c=column, f=floor: f(c)},
            {QUIVA: 1, f"floor: {floor_name}": 1}, target=target, unit="µs"))

    out.append(Case(
        "DuckDB registered function, clean column (`SELECT count_if(cpf_is_valid(cpf))`)",
        {QUIVA: duckdb_count(connection, "cpf_is_valid(cpf)"),
         "DuckDB SQL macro": duckdb_count(connection, "cpf_ok(cpf)"),
         "floor: count_if(strlen(cpf) = 11)": duckdb_count(connection, "strlen(cpf) = 11"),
         "quiva_columns on the Arrow column": lambda: qc.cpf_is_valid(clean_array)},
        {name: rows for name in (QUIVA, "DuckDB SQL macro", "floor: count_if(strlen(cpf) = 11)",
                                 "quiva_columns on the Arrow column")},
        target=50e-9, clock="wall", notes={"DuckDB SQL macro": "2 threads"}))

    # Cases outside the table of targets, kept for their history.
    names_rng = random.Random(SEED)
    everyone = [m for s in quiva.all_states() for m in quiva.municipios_by_state(s)]
    picks = [names_rng.choice(everyone) for _ in range(rows // 5)]
    name_array = pa.array([m.name.upper() if i % 2 else m.name for i, m in enumerate(picks)])
    ufs = pa.array([quiva.state_abbreviation(m.state) for m in picks])
    out.append(Case(
        "municipio_code (names with their uf column)",
        {QUIVA: lambda: qc.municipio_code(name_array, ufs),
         "memcpy of the data buffer": memcpy_contender(name_array)},
        {QUIVA: len(picks), "memcpy of the data buffer": len(picks)}))
    out.append(Case(
        "CPF generation",
        {QUIVA: lambda: qc.cpf_generate(slice_rows),
         "per-call list comprehension": lambda: [quiva.cpf_generate() for _ in range(slice_rows)]},
        {QUIVA: slice_rows, "per-call list comprehension": slice_rows}))
    return out


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="a few rounds of small columns")
    parser.add_argument("--module-dir")
    parser.add_argument("--write", action="store_true")
    parser.add_argument("--only", default="", help="run the cases whose title holds this")
    args = parser.parse_args()
    rows, slice_rows, rounds = (20_000, 2_000, 3) if args.quick else (ROWS, SLICE, 15)
    lines = [
        f"{rows:,} rows per column (per-call contenders: the first {slice_rows:,}); {rounds} "
        f"interleaved rounds. Per item: the median over rounds (quartiles). × quiva_columns: "
        f"the median of per-round ratios of per-item times (quartiles). A verdict is met or "
        f"missed only when the whole quartile range of quiva_columns' time is.",
        "",
        "| case | contender | per item | × quiva_columns | | target | verdict |",
        "| --- | --- | ---: | ---: | --- | --- | --- |",
    ]
    for case in cases(rows, slice_rows):
        if args.only.lower() in case.title.lower():
            lines += measure(case, rounds)
            print(lines[-len(case.contenders)], flush=True)
    text = "\n".join(lines)
    print(text)
    if args.write and not args.quick and not args.only:
        readme = HERE / "README.md"
        content = readme.read_text(encoding="utf-8")
        begin, end = content.index(MARK_BEGIN) + len(MARK_BEGIN), content.index(MARK_END)
        readme.write_text(content[:begin] + "\n" + text + "\n" + content[end:], encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
