"""`quiva check cpf` end to end, against per-call pandas scripts, on a big file.

Every contender is a fresh process that reads the same file (Parquet, then the same rows
as CSV) and counts valid, invalid and null CPFs:

    quiva          quiva check cpf FILE --column cpf   (quiva_columns, a batch at a time)
    pandas+quiva   pandas reads the column, Series.map(quiva.cpf_is_valid)
    pandas+brazilnum   the same script with brazilnum.cpf.validate_cpf
    read only      pyarrow reads the column and does nothing with it: the floor, what
                   any contender pays before looking at a single CPF

Processes run interleaved, in rounds, in an order shuffled each round; each is timed by
its own CPU time (user + system, all its threads, from wait4), so what other processes
take from this machine is not counted, and also by the wall clock. Claims are the
median of per-round ratios (bench/rounds.ratio, with quartiles).

    python bench/cli.py [--rows 10000000] [--rounds 5] [--module-dir BUILD] [--quick]
"""

import argparse
import os
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from processes import measure, setup  # noqa: E402
from rounds import ratio  # noqa: E402

PANDAS_SCRIPT = """
import sys
import pandas as pd
path, validator = sys.argv[1], sys.argv[2]
if validator == "quiva":
    import quiva
    check = quiva.cpf_is_valid
else:
    from brazilnum.cpf import validate_cpf as check
if path.endswith(".parquet"):
    cpfs = pd.read_parquet(path, columns=["cpf"])["cpf"]
else:
    cpfs = pd.read_csv(path, usecols=["cpf"], dtype={"cpf": str}, keep_default_na=False, na_values=[""])["cpf"]
valid = cpfs.map(check, na_action="ignore")
nulls = int(valid.isna().sum())
good = int((valid == True).sum())  # noqa: E712
print(len(valid), good, len(valid) - good - nulls, nulls, flush=True)
"""

READ_ONLY_SCRIPT = """
import sys
path = sys.argv[1]
if path.endswith(".parquet"):
    import pyarrow.parquet as pq
    column = pq.ParquetFile(path).read(columns=["cpf"]).column("cpf")
else:
    import pyarrow as pa, pyarrow.csv as csv
    column = csv.read_csv(path, convert_options=csv.ConvertOptions(
        include_columns=["cpf"], column_types={"cpf": pa.string()})).column("cpf")
print(len(column), flush=True)
"""


def make_files(rows: int, directory: Path, env: dict) -> dict:
    """A Parquet file and the same rows as CSV: mixed CPFs (bare and formatted valid ones,
    wrong check digits, messy spacing, nulls) beside two other columns."""
    parquet = directory / f"cpfs-{rows}.parquet"
    csv = directory / f"cpfs-{rows}.csv"
    if parquet.exists() and csv.exists():
        return {"parquet": parquet, "csv": csv}
    directory.mkdir(parents=True, exist_ok=True)
    script = f"""
import numpy as np, pyarrow as pa, pyarrow.compute as pc, pyarrow.csv as csv, pyarrow.parquet as pq
import quiva_columns
rows = {rows}
rng = np.random.default_rng(20240601)
bare = pa.array(quiva_columns.cpf_generate(rows))
formatted = pa.array(quiva_columns.cpf_format(bare))
wrong = pc.binary_join_element_wise(pc.utf8_slice_codeunits(bare, 0, 10), pa.scalar("0"), "")
messy = pc.binary_join_element_wise(pa.scalar(" "), formatted, pa.scalar(" "), "")
pick = pa.array(rng.choice(4, rows, p=[0.4, 0.3, 0.2, 0.1]).astype(np.int8))
cpf = pc.choose(pick, bare, formatted, wrong, messy)
cpf = pc.if_else(pa.array(rng.random(rows) < 0.05), pa.scalar(None, pa.string()), cpf)
table = pa.table({{"id": pa.array(np.arange(rows)), "cpf": cpf,
                   "city": pa.array(np.array(["São Paulo", "Rio de Janeiro", "Belém", "Curitiba"])[rng.integers(0, 4, rows)])}})
pq.write_table(table, "{parquet}.part", row_group_size=1 << 20)
csv.write_csv(table, "{csv}.part")
"""
    subprocess.run([sys.executable, "-c", script], check=True, env=env)
    os.replace(f"{parquet}.part", parquet)
    os.replace(f"{csv}.part", csv)
    return {"parquet": parquet, "csv": csv}


def main() -> None:
    def brazilnum_option(parser: argparse.ArgumentParser) -> None:
        parser.add_argument("--no-brazilnum", action="store_true", help="leave out the slowest contender")

    with setup(__doc__, rounds=5, scratch="quiva-cli-bench-", more=brazilnum_option) as (args, env):
        run(args, env)


def run(args: argparse.Namespace, env: dict) -> None:
    files = make_files(args.rows, Path(args.data_dir), env)
    py = sys.executable
    print(f"{args.rows:,} rows; {args.rounds} rounds; CPU time of each process (all threads); "
          f"ratios are medians of per-round ratios (quartiles)")
    for fmt, path in files.items():
        commands = {
            "quiva check": [py, "-m", "quiva_cli", "check", "cpf", str(path), "--column", "cpf"],
            "pandas+quiva": [py, "-c", PANDAS_SCRIPT, str(path), "quiva"],
            "read only (floor)": [py, "-c", READ_ONLY_SCRIPT, str(path)],
        }
        if not args.no_brazilnum:
            commands["pandas+brazilnum"] = [py, "-c", PANDAS_SCRIPT, str(path), "brazilnum"]
        cpu, wall, outputs = measure(commands, args.rounds, env)
        counts = outputs["pandas+quiva"].split()
        summary = outputs["quiva check"].decode()
        print(f"\n{fmt} ({path.stat().st_size / 1e6:,.0f} MB); pandas+quiva counted rows, valid, invalid, null = "
              f"{' '.join(c.decode() for c in counts)}")
        print(f"{'contender':<20}{'CPU s (median)':>16}{'rows/s (CPU)':>16}{'wall s':>10}"
              f"{'x quiva check (CPU)':>24}")
        for name in commands:
            median_cpu = sorted(cpu[name])[len(cpu[name]) // 2]
            median_wall = sorted(wall[name])[len(wall[name]) // 2]
            spread = ratio(cpu, "quiva check", name)
            print(f"{name:<20}{median_cpu:>16.2f}{args.rows / median_cpu:>16,.0f}{median_wall:>10.2f}"
                  f"{str(spread):>24}")
        if "quiva check" in commands:
            print("quiva check's own summary:\n" + summary, flush=True)


if __name__ == "__main__":
    main()
