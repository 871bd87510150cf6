"""Where the time of a DuckDB query calling a registered quiva_columns function goes.

On a DuckDB table of 1 M mixed CPFs (2 % nulls), interleaved rounds of:

- the registered function, ``SELECT count_if(cpf_is_valid(cpf)) FROM m``, on one DuckDB
  thread and on two;
- the same scan and aggregate with no function (``count_if(cpf IS NOT NULL)``): DuckDB's
  own share;
- an Arrow function that does nothing (answers nulls): DuckDB handing each vector to
  Python as Arrow and reading the answer back;
- the kernel alone on the same column as one pyarrow array.

Then one query with the time inside the Python function summed, which is quiva's share
(the wrappers and the kernel), and the cheap registration options tried: DuckDB's own
NULL handling, a pyarrow Array answer instead of a ChunkedArray.

Wall-clock times (time.perf_counter_ns): DuckDB runs the query on its own threads.

    python3 bench/columns_duckdb.py [--rows N] [--rounds R] [--module-dir BUILD_DIR]
"""
from __future__ import annotations

import argparse
import pathlib
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import column_bench  # noqa: E402,F401  (the build of --module-dir first on sys.path)

import duckdb  # noqa: E402
import pyarrow as pa  # noqa: E402
import quiva_columns as qc  # noqa: E402
import quiva_columns.duckdb as qd  # noqa: E402
from columns_threads import column  # noqa: E402
from rounds import ratio, run_rounds  # noqa: E402


def connect(array: pa.Array, threads: int):
    con = duckdb.connect()
    con.execute(f"SET threads={threads}")
    con.register("source", pa.table({"cpf": array}))
    con.execute("CREATE TABLE m AS SELECT * FROM source")
    con.unregister("source")
    qd.register(con)
    options = {"type": "arrow", "side_effects": False}
    con.create_function("nothing", lambda c: pa.nulls(len(c), pa.bool_()), ["VARCHAR"], "BOOLEAN",
                        null_handling="special", **options)
    con.create_function("duckdb_nulls", lambda c: qc.cpf_is_valid(c), ["VARCHAR"], "BOOLEAN", **options)
    con.create_function("array_answer", lambda c: qc.cpf_is_valid(c.combine_chunks()), ["VARCHAR"], "BOOLEAN",
                        null_handling="special", **options)
    return con


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--module-dir")
    args = parser.parse_args()
    rows = args.rows
    array = column(rows)
    one, two = connect(array, 1), connect(array, 2)

    def query(con, sql):
        return lambda: con.execute(sql).fetchall()

    contenders = {
        "registered cpf_is_valid": query(one, "SELECT count_if(cpf_is_valid(cpf)) FROM m"),
        "same, 2 DuckDB threads": query(two, "SELECT count_if(cpf_is_valid(cpf)) FROM m"),
        "scan and count, no function": query(one, "SELECT count_if(cpf IS NOT NULL) FROM m"),
        "an Arrow function doing nothing": query(one, "SELECT count_if(nothing(cpf)) FROM m"),
        "DuckDB's NULL handling": query(one, "SELECT count_if(duckdb_nulls(cpf)) FROM m"),
        "a pyarrow Array answer": query(one, "SELECT count_if(array_answer(cpf)) FROM m"),
        "the kernel alone (pyarrow)": lambda: qc.cpf_is_valid(array),
    }
    base = "registered cpf_is_valid"
    answer = contenders[base]()
    for name in ("same, 2 DuckDB threads", "DuckDB's NULL handling", "a pyarrow Array answer"):
        assert contenders[name]() == answer, name
    times = run_rounds(contenders, rounds=args.rounds, min_time=0.2, clock=time.perf_counter_ns)
    print(f"{rows:,} rows; wall clock, {args.rounds} interleaved rounds; share = median of per-round ratios "
          "to the registered function (quartiles)")
    for name in contenders:
        per_row = sorted(times[name])[len(times[name]) // 2] / rows * 1e9
        print(f"  {name:34} {per_row:7.1f} ns/row   share {ratio(times, base, name)}")

    inside = [0]
    original = qc.cpf_is_valid

    def timed(c):
        start = time.perf_counter_ns()
        result = original(c)
        inside[0] += time.perf_counter_ns() - start
        return result

    one.create_function("timed", timed, ["VARCHAR"], "BOOLEAN", type="arrow", null_handling="special",
                        side_effects=False)
    for _ in range(3):
        inside[0] = 0
        start = time.perf_counter_ns()
        one.execute("SELECT count_if(timed(cpf)) FROM m").fetchall()
        total = time.perf_counter_ns() - start
        print(f"  one query: {total / rows:.1f} ns/row, inside the Python function {inside[0] / rows:.1f} ns/row "
              f"({inside[0] / total:.0%})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
