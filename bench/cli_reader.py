"""The command line's CSV reader on a file built to be hard: long rows, quoted values with
line breaks and delimiters, a few rows of megabytes. Time and peak memory of each process,
against the readers a competent user would reach for.

The file (``--mb`` megabytes, 1,000 by default) has a header ``id,cpf,nome,obs``; ``obs``
is quoted and holds line breaks, commas and doubled quotes, 200 B to 4 KB long, and one row
in 20,000 carries an ``obs`` of 2 MB. Every contender is a fresh process that counts the
rows and the valid CPFs (the readers alone count the rows):

    quiva check          quiva check cpf FILE --column cpf --json
    quiva format         quiva format cpf FILE --column cpf -o OUT.csv (the CSV written back
                         from the input's bytes, every other field untouched)
    csv module + quiva   Python's csv.reader (field size limit lifted) and quiva.cpf_is_valid
                         on each row: the script a user writes by hand
    pyarrow.csv (floor)  pyarrow.csv.read_csv of the cpf column, newlines_in_values=True and
                         a block of 64 MiB (its default 1 MiB refuses the long rows)
    DuckDB               SELECT count(cpf) FROM read_csv(FILE, all_varchar=true, ...): its
                         reader, threads and all

Each round runs every contender once, in a shuffled order; each process is timed by its
own CPU time (user + system, all threads) and the wall clock, and its peak resident memory
is read from wait4. Ratios are medians of per-round ratios, with quartiles.

    python bench/cli_reader.py [--mb 1000] [--rounds 3] [--module-dir BUILD] [--quick]
"""

import argparse
import json
import os
import subprocess
import sys
from pathlib import Path
from typing import Dict

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from processes import measure, setup  # noqa: E402
from rounds import ratio  # noqa: E402

CSV_SCRIPT = """
import csv, sys
import quiva
csv.field_size_limit(sys.maxsize)
rows = valid = 0
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    reader = csv.reader(f)
    column = next(reader).index("cpf")
    for row in reader:
        rows += 1
        valid += quiva.cpf_is_valid(row[column])
print(rows, valid, flush=True)
"""

PYARROW_SCRIPT = """
import sys
import pyarrow as pa, pyarrow.csv as csv
table = csv.read_csv(sys.argv[1], read_options=csv.ReadOptions(block_size=64 << 20),
                     parse_options=csv.ParseOptions(newlines_in_values=True),
                     convert_options=csv.ConvertOptions(column_types={"cpf": pa.string()}, include_columns=["cpf"]))
print(table.num_rows, flush=True)
"""

DUCKDB_SCRIPT = """
import sys
import duckdb
path = sys.argv[1].replace("'", "''")
(rows,), = duckdb.sql(f"SELECT count(cpf) FROM read_csv('{path}', all_varchar=true, header=true, quote='\\"', "
                      f"escape='\\"', max_line_size=16777216)").fetchall()
print(rows, flush=True)
"""


def make_file(mb: int, directory: Path, env: dict) -> Path:
    path = directory / f"hostile-{mb}mb.csv"
    if path.exists():
        return path
    directory.mkdir(parents=True, exist_ok=True)
    script = """
import random, sys
import quiva
target, out = int(sys.argv[1]) << 20, sys.argv[2]
rng = random.Random(20261218)
words = ["linha", "Rua Treze de Maio, 1.500", 'apto "B"', "São João", "obs:", "CPF", "ok"]
size = 0
with open(out, "w", encoding="utf-8", newline="") as f:
    f.write("id,cpf,nome,obs\\r\\n")
    i = 0
    while size < target:
        cpf = quiva.cpf_generate() if i % 10 else "12345678900"
        if i % 3 == 0:
            cpf = quiva.cpf_format(cpf)
        n = 2 << 20 if i % 20000 == 19999 else rng.randrange(200, 4000)
        text = []
        length = 0
        while length < n:
            w = rng.choice(words) + ("\\n" if rng.random() < 0.05 else " ")
            text.append(w)
            length += len(w)
        obs = "".join(text).replace('"', '""')
        row = f'{i},{cpf},Fulano {i},"{obs}"\\r\\n'
        f.write(row)
        size += len(row)
        i += 1
"""
    subprocess.run([sys.executable, "-c", script, str(mb), f"{path}.part"], check=True, env=env)
    os.replace(f"{path}.part", path)
    return path


def median(values: list) -> float:
    return sorted(values)[len(values) // 2]


def main() -> None:
    def more(parser: argparse.ArgumentParser) -> None:
        parser.add_argument("--mb", type=int, default=1000, help="the file's size in MB")

    with setup(__doc__, rounds=3, scratch="quiva-cli-reader-bench-", more=more) as (args, env):
        if args.quick:
            args.mb = 8
        run(args, env)


def run(args: argparse.Namespace, env: dict) -> None:
    path = make_file(args.mb, Path(args.data_dir), env)
    out = Path(args.data_dir) / "formatted.csv"
    py = sys.executable
    commands = {
        "quiva check": [py, "-m", "quiva_cli", "check", "cpf", str(path), "--column", "cpf", "--json"],
        "quiva format": [py, "-m", "quiva_cli", "format", "cpf", str(path), "--column", "cpf", "-o", str(out),
                         "--json"],
        "csv module + quiva": [py, "-c", CSV_SCRIPT, str(path)],
        "pyarrow.csv (floor)": [py, "-c", PYARROW_SCRIPT, str(path)],
    }
    try:
        import duckdb  # noqa: F401

        commands["DuckDB"] = [py, "-c", DUCKDB_SCRIPT, str(path)]
    except ImportError:
        print("DuckDB is not installed here: left out")
    rss: Dict[str, list] = {}
    cpu, wall, outputs = measure(commands, args.rounds, env, rss=rss)
    ours = json.loads(outputs["quiva check"])
    by_hand = [int(n) for n in outputs["csv module + quiva"].split()]
    readers = {name: int(outputs[name]) for name in ("pyarrow.csv (floor)", "DuckDB") if name in outputs}
    same = [ours["rows"], ours["valid"]] == by_hand and all(n == ours["rows"] for n in readers.values())
    print(f"{path.stat().st_size / 1e6:,.0f} MB, {ours['rows']:,} rows (quoted line breaks, rows up to 2 MB); "
          f"{args.rounds} rounds; rows and valid CPFs agree: {same} ({by_hand}, readers {readers})")
    print("| contender | CPU s | wall s | MB/s (wall) | peak RSS MiB | CPU x quiva check | wall x quiva check |")
    print("| --- | ---: | ---: | ---: | ---: | ---: | ---: |")
    size = path.stat().st_size / 1e6
    for name in commands:
        print(f"| {name} | {median(cpu[name]):.2f} | {median(wall[name]):.2f} | {size / median(wall[name]):,.0f} | "
              f"{median(rss[name]):,.0f} | {ratio(cpu, 'quiva check', name)} | {ratio(wall, 'quiva check', name)} |")
    if not same:
        raise SystemExit("the contenders' counts differ")


if __name__ == "__main__":
    main()
