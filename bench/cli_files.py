"""`quiva check cpf` on a Receita-style file, against the pandas script a user would write.

The file is what Brazilian government and ERP exports look like: semicolon-separated,
Latin-1, no header, every value quoted, names with accents beside the CPFs (the same mix
of CPFs as bench/cli.py: bare and formatted valid ones, wrong check digits, messy
spacing, nulls). Every contender is a fresh process that counts valid, invalid and null
CPFs of the first column:

    quiva (sniffed)       quiva check cpf FILE --encoding latin-1 --column 1
    quiva (forced)        the same with --delimiter ';' --no-header: what sniffing costs
    pandas+quiva          read_csv(sep=";", encoding="latin-1", header=None, dtype=str)
                          + Series.map(quiva.cpf_is_valid): the script the issue names
    pandas[pyarrow]+quiva the same read with engine="pyarrow", the fastest pandas read
    read only (floor)     pyarrow.csv reads the file (transcoding Latin-1) and does
                          nothing with it

Processes run interleaved in rounds, in shuffled order, timed by their own CPU time
(bench/cli.py's measure); ratios are medians of per-round ratios with quartiles.

    python bench/cli_files.py [--rows 10000000] [--rounds 3] [--module-dir BUILD] [--quick]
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
import quiva
path, engine = sys.argv[1], sys.argv[2]
frame = pd.read_csv(path, sep=";", encoding="latin-1", header=None, dtype=str, engine=engine)
cpfs = frame[0]
valid = cpfs.map(quiva.cpf_is_valid, na_action="ignore")
nulls = int(valid.isna().sum())
good = int((valid == True).sum())  # noqa: E712
print(len(valid), good, len(valid) - good - nulls, nulls, flush=True)
"""

READ_ONLY_SCRIPT = """
import sys
import pyarrow as pa, pyarrow.csv as csv
table = csv.read_csv(sys.argv[1], read_options=csv.ReadOptions(encoding="latin-1", autogenerate_column_names=True),
                     parse_options=csv.ParseOptions(delimiter=";"),
                     convert_options=csv.ConvertOptions(column_types={"f0": pa.string()}, include_columns=["f0"]))
print(table.num_rows, flush=True)
"""

MAKE_SCRIPT = """
import sys
import numpy as np, pyarrow as pa, pyarrow.compute as pc, pyarrow.csv as csv
import quiva_columns
rows, out = int(sys.argv[1]), sys.argv[2]
rng = np.random.default_rng(20240601)
bare = pa.array(quiva_columns.cpf_generate(rows))
formatted = pa.array(quiva_columns.cpf_format(bare))
wrong = pc.binary_join_element_wise(pc.utf8_slice_codeunits(bare, 0, 10), pa.scalar("0"), "")
messy = pc.binary_join_element_wise(pa.scalar(" "), formatted, pa.scalar(" "), "")
pick = pa.array(rng.choice(4, rows, p=[0.4, 0.3, 0.2, 0.1]).astype(np.int8))
cpf = pc.choose(pick, bare, formatted, wrong, messy)
cpf = pc.if_else(pa.array(rng.random(rows) < 0.05), pa.scalar(None, pa.string()), cpf)
names = np.array(["JOSÉ DA CONCEIÇÃO", "MARIA APARECIDA", "JOÃO GONÇALVES", "ANA"])
cities = np.array(["SÃO PAULO", "BELÉM", "GOIÂNIA", "CURITIBA"])
table = pa.table({"cpf": cpf, "nome": pa.array(names[rng.integers(0, 4, rows)]),
                  "cidade": pa.array(cities[rng.integers(0, 4, rows)])})
utf8 = out + ".utf8"
csv.write_csv(table, utf8, csv.WriteOptions(include_header=False, delimiter=";", quoting_style="all_valid"))
with open(utf8, "rb") as source, open(out, "wb") as target:
    carry = b""
    while True:
        block = source.read(1 << 24)
        data = carry + block
        cut = data.rfind(b"\\n") + 1 if block else len(data)
        target.write(data[:cut].decode("utf-8").encode("latin-1"))
        carry = data[cut:]
        if not block:
            break
import os
os.unlink(utf8)
"""


def make_file(rows: int, directory: Path, env: dict) -> Path:
    path = directory / f"receita-{rows}.csv"
    if not path.exists():
        directory.mkdir(parents=True, exist_ok=True)
        subprocess.run([sys.executable, "-c", MAKE_SCRIPT, str(rows), f"{path}.part"], check=True, env=env)
        os.replace(f"{path}.part", path)
    return path


def main() -> None:
    with setup(__doc__, rounds=3, scratch="quiva-cli-files-bench-") as (args, env):
        run(args, env)


def run(args: argparse.Namespace, env: dict) -> None:
    path = make_file(args.rows, Path(args.data_dir), env)
    py = sys.executable
    quiva = [py, "-m", "quiva_cli", "check", "cpf", str(path), "--encoding", "latin-1", "--column", "1", "--json"]
    commands = {
        "quiva (sniffed)": quiva,
        "quiva (forced)": quiva + ["--delimiter", ";", "--no-header"],
        "pandas+quiva": [py, "-c", PANDAS_SCRIPT, str(path), "c"],
        "pandas[pyarrow]+quiva": [py, "-c", PANDAS_SCRIPT, str(path), "pyarrow"],
        "read only (floor)": [py, "-c", READ_ONLY_SCRIPT, str(path)],
    }
    cpu, wall, outputs = measure(commands, args.rounds, env)
    import json

    ours = json.loads(outputs["quiva (sniffed)"])
    theirs = [int(n) for n in outputs["pandas+quiva"].split()]
    same = [ours["rows"], ours["valid"], ours["invalid"], ours["null"]] == theirs
    print(f"{args.rows:,} rows, {path.stat().st_size / 1e6:,.0f} MB (';', Latin-1, no header, quoted); "
          f"{args.rounds} rounds; CPU time of each process (all threads); x quiva is the median of "
          f"per-round ratios (quartiles); counts agree: {same} ({theirs})")
    print(f"| contender | CPU s | rows/s (CPU) | wall s | x quiva (sniffed) |\n| --- | ---: | ---: | ---: | ---: |")
    for name in commands:
        median_cpu = sorted(cpu[name])[len(cpu[name]) // 2]
        median_wall = sorted(wall[name])[len(wall[name]) // 2]
        print(f"| {name} | {median_cpu:.2f} | {args.rows / median_cpu / 1e6:.2f} M | {median_wall:.2f} | "
              f"{ratio(cpu, 'quiva (sniffed)', name)} |")
    if not same:
        raise SystemExit("the contenders' counts differ")


if __name__ == "__main__":
    main()
