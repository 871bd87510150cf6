"""The quiva command line, run for real in a subprocess on files written here."""

import json
import os
import pty
import re
import select
import subprocess
import sys

import pytest

import quiva

pa = pytest.importorskip("pyarrow")
pq = pytest.importorskip("pyarrow.parquet")
pa_csv = pytest.importorskip("pyarrow.csv")

COMMAND = [sys.executable, "-m", "quiva_cli"]

# name, cpf, note: two valid (bare and formatted), one wrong check digit, one messy but
# valid under the lenient rule only, one null, one text with a comma in another column.
ROWS = [
    {"name": "Ana", "cpf": "52998224725", "note": "007"},
    {"name": "Bia, Souza", "cpf": "111.444.777-35", "note": "x"},
    {"name": "Caio", "cpf": "529.982.247-26", "note": ""},
    {"name": "Davi", "cpf": " 529 982 247 25 ", "note": "y"},
    {"name": "Eva", "cpf": None, "note": "z"},
]
LENIENT = {"rows": 5, "valid": 3, "invalid": 1, "null": 1}


def run(*args, stdin=None, cwd=None):
    return subprocess.run(
        [*COMMAND, *map(str, args)], input=stdin, capture_output=True, cwd=cwd, timeout=600
    )


def summary(stdout: bytes) -> dict:
    """The counts of the summary table: rows, valid, invalid, null."""
    numbers = [
        re.findall(r"[\d,]+", line)
        for line in stdout.decode().splitlines()
        if line.startswith("│")
    ]
    rows, valid, invalid, null, _rate = (int(n.replace(",", "")) for n in numbers[-1])
    return {"rows": rows, "valid": valid, "invalid": invalid, "null": null}


def write(path, rows):
    """Writes rows as CSV (every value as text), Parquet or JSON lines, by extension."""
    table = pa.Table.from_pylist(rows)
    if path.suffix == ".parquet":
        pq.write_table(table, path)
    elif path.suffix == ".csv":
        names = list(rows[0])
        lines = [",".join(names)]
        for row in rows:
            lines.append(",".join(_csv_cell(row[n]) for n in names))
        path.write_text("\n".join(lines) + "\n", encoding="utf-8")
    else:
        path.write_text("".join(json.dumps(r) + "\n" for r in rows), encoding="utf-8")
    return path


def _csv_cell(value):
    if value is None:
        return ""
    if value == "" or any(c in value for c in ',"\n'):
        return '"' + value.replace('"', '""') + '"'
    return value


def read(path):
    """The rows of a CSV (as text), Parquet or JSON lines file."""
    if path.suffix == ".parquet":
        return pq.read_table(path).to_pylist()
    if path.suffix == ".csv":
        import csv

        with open(path, newline="", encoding="utf-8") as f:
            return [{k: (v if v != "" else None) for k, v in row.items()} for row in csv.DictReader(f)]
    return [json.loads(line) for line in path.read_text(encoding="utf-8").splitlines()]


def _blank_as_none(rows):
    return [{k: (None if v == "" else v) for k, v in row.items()} for row in rows]


FORMATS = ["csv", "parquet", "jsonl"]


@pytest.mark.parametrize("fmt", FORMATS)
def test_check_counts_and_writes_the_invalid_rows(tmp_path, fmt):
    source = write(tmp_path / f"people.{fmt}", ROWS)
    invalid = tmp_path / f"invalid.{fmt}"
    done = run("check", "cpf", source, "--column", "cpf", "--invalid-out", invalid)
    assert done.returncode == 0, done.stderr
    assert done.stderr == b""  # not a terminal: no progress bar
    assert summary(done.stdout) == LENIENT
    written = read(invalid)
    if fmt == "csv":
        assert written == _blank_as_none([ROWS[2]])
    else:
        assert written == [ROWS[2]]


@pytest.mark.parametrize(
    "options, code, counts",
    [
        ([], 0, LENIENT),
        (["--strict"], 0, {"rows": 5, "valid": 2, "invalid": 2, "null": 1}),
        (["--fail-on-invalid"], 1, LENIENT),
    ],
    ids=["lenient", "strict", "fail-on-invalid"],
)
def test_check_rules_and_exit_status(tmp_path, options, code, counts):
    source = write(tmp_path / "people.parquet", ROWS)
    done = run("check", "cpf", source, "-c", "cpf", *options)
    assert done.returncode == code, done.stderr
    assert summary(done.stdout) == counts


def test_check_fail_on_invalid_passes_a_clean_file(tmp_path):
    source = write(tmp_path / "clean.csv", [ROWS[0], ROWS[1], ROWS[4]])
    done = run("check", "cpf", source, "-c", "cpf", "--fail-on-invalid")
    assert done.returncode == 0
    assert summary(done.stdout) == {"rows": 3, "valid": 2, "invalid": 0, "null": 1}


def test_check_reads_csv_from_standard_input(tmp_path):
    data = write(tmp_path / "people.csv", ROWS).read_bytes()
    done = run("check", "cpf", "-", "-c", "cpf", stdin=data)
    assert done.returncode == 0, done.stderr
    assert summary(done.stdout) == LENIENT


def test_standard_input_across_many_blocks(tmp_path):
    # More than one read block, with rows cut at block edges: the counts must match the
    # same rows read from a file.
    rows = [ROWS[i % len(ROWS)] for i in range(400_000)]
    source = write(tmp_path / "many.csv", rows)
    from_file = run("check", "cpf", source, "-c", "cpf")
    from_stdin = run("check", "cpf", "-", "-c", "cpf", stdin=source.read_bytes())
    assert summary(from_stdin.stdout) == summary(from_file.stdout) == {
        "rows": 400_000, "valid": 240_000, "invalid": 80_000, "null": 80_000
    }


def test_every_run_exits_cleanly(tmp_path):
    # Arrow reads ahead on background threads; none of them may still be inside the
    # interpreter when it shuts down (that aborted one run in ten).
    sources = [write(tmp_path / "p.csv", ROWS), write(tmp_path / "p.jsonl", ROWS)]
    for attempt in range(24):
        done = run("check", "cpf", sources[attempt % 2], "-c", "cpf")
        assert (done.returncode, done.stderr) == (0, b""), attempt


@pytest.mark.parametrize("kind, column, value", [("cnpj", "cnpj", "11.222.333/0001-81"), ("cep", "cep", "01310-100")])
def test_check_other_kinds(tmp_path, kind, column, value):
    source = write(tmp_path / "d.jsonl", [{column: value}, {column: "nope"}, {column: None}])
    done = run("check", kind, source, "-c", column)
    assert summary(done.stdout) == {"rows": 3, "valid": 1, "invalid": 1, "null": 1}


def test_check_rg_with_one_state_and_with_a_state_column(tmp_path):
    sp = quiva.rg_generate(quiva.State.SP)
    rows = [{"rg": sp, "uf": "SP"}, {"rg": "xx", "uf": "SP"}, {"rg": sp, "uf": None}]
    source = write(tmp_path / "rg.parquet", rows)
    by_state = run("check", "rg", source, "-c", "rg", "--uf", "SP")
    assert summary(by_state.stdout) == {"rows": 3, "valid": 2, "invalid": 1, "null": 0}
    by_column = run("check", "rg", source, "-c", "rg", "--uf-column", "uf")
    # A row without its state has no answer: counted with the nulls.
    assert summary(by_column.stdout) == {"rows": 3, "valid": 1, "invalid": 1, "null": 1}


def test_check_reads_dictionary_encoded_parquet(tmp_path):
    # pandas categories and many writers store repetitive text as a dictionary.
    table = pa.table({
        "cpf": pa.array(["529.982.247-25", "529.982.247-26", None, "529.982.247-25"]).dictionary_encode(),
        "rg": pa.array(["246781314", "x", "246781314", None]),
        "uf": pa.array(["SP", "SP", "XX", "SP"]).dictionary_encode(),
    })
    source = tmp_path / "dictionary.parquet"
    pq.write_table(table, source)
    cpf = run("check", "cpf", source, "-c", "cpf")
    assert summary(cpf.stdout) == {"rows": 4, "valid": 2, "invalid": 1, "null": 1}
    rg = run("check", "rg", source, "-c", "rg", "--uf-column", "uf")
    assert rg.returncode == 0, rg.stderr
    assert summary(rg.stdout)["rows"] == 4


@pytest.mark.parametrize("out_fmt", FORMATS)
@pytest.mark.parametrize("invalid, expected_bad", [("keep", "12345"), ("null", None)], ids=["keep", "null"])
def test_format_writes_a_formatted_copy(tmp_path, out_fmt, invalid, expected_bad):
    rows = [
        {"id": "001", "cpf": "52998224725", "city": "São Paulo, SP"},
        {"id": "002", "cpf": "12345", "city": "Rio"},
        {"id": "003", "cpf": None, "city": "Belém"},
    ]
    source = write(tmp_path / "in.csv", rows)
    out = tmp_path / f"out.{out_fmt}"
    done = run("format", "cpf", source, "-c", "cpf", "-o", out, "--invalid", invalid)
    assert done.returncode == 0, done.stderr
    assert read(out) == [
        {"id": "001", "cpf": "529.982.247-25", "city": "São Paulo, SP"},
        {"id": "002", "cpf": expected_bad, "city": "Rio"},
        {"id": "003", "cpf": None, "city": "Belém"},
    ]
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(["in.csv", out.name])


def test_format_to_standard_output_quotes_only_what_needs_it(tmp_path):
    source = write(tmp_path / "in.parquet", [{"cep": "01310100", "n": "1"}])
    done = run("format", "cep", source, "-c", "cep", "-o", "-")
    assert done.stdout.decode() == "cep,n\n01310-100,1\n"


@pytest.mark.parametrize(
    "kind, options, valid",
    [
        ("cpf", [], quiva.cpf_is_valid),
        ("cnpj", ["--cnpj-kind", "alphanumeric"], quiva.cnpj_is_valid),
        ("cep", [], quiva.cep_is_valid),
        ("rg", ["--uf", "SP"], lambda v: quiva.rg_is_valid(v, quiva.State.SP)),
    ],
    ids=["cpf", "cnpj-alphanumeric", "cep", "rg"],
)
def test_generate_to_standard_output(kind, options, valid):
    done = run("generate", kind, "-n", 50, *options)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.decode().splitlines()
    assert lines[0] == kind and len(lines) == 51
    assert all(valid(v) for v in lines[1:])


@pytest.mark.parametrize("fmt", FORMATS)
def test_generate_to_a_file(tmp_path, fmt):
    out = tmp_path / f"fixture.{fmt}"
    assert run("generate", "cnpj", "-n", 1000, "-o", out).returncode == 0
    values = [row["cnpj"] for row in read(out)]
    assert len(values) == 1000 and all(quiva.cnpj_is_valid(v) for v in values)
    if fmt == "parquet":
        assert pq.read_schema(out).field("cnpj").type == pa.string()


def test_generate_nothing_writes_the_header(tmp_path):
    assert run("generate", "cep", "-n", 0).stdout == b"cep\n"


# Each mistake: the arguments, then what the one line on standard error must say.
MISTAKES = [
    (["check", "cpx", "{csv}", "-c", "cpf"], "'cpx' is not one of 'cpf', 'cnpj', 'cep', 'rg'"),
    (["check", "cpf", "{csv}", "-c", "cpfs"], "no column 'cpfs' in"),
    (["check", "cpf", "{dir}/absent.csv", "-c", "cpf"], "no such file"),
    (["check", "cpf", "{dir}/people.xlsx", "-c", "cpf"], "accepted: .csv, .parquet"),
    (["check", "cpf", "{garbage}", "-c", "cpf"], "as Parquet"),
    (["check", "cpf", "{ragged}", "-c", "cpf"], "as CSV"),
    (["check", "cpf", "{empty}", "-c", "cpf"], "is empty"),
    (["check", "cpf", "{numbers}", "-c", "cpf"], "holds int64, not text"),
    (["check", "rg", "{csv}", "-c", "cpf"], "give either --uf UF or --uf-column NAME"),
    (["check", "rg", "{csv}", "-c", "cpf", "--uf", "ZZ"], "unknown state 'ZZ'"),
    (["check", "cpf", "{csv}", "-c", "cpf", "--uf", "SP"], "apply to rg only"),
    (["check", "cpf", "{csv}"], "Missing option '--column'"),
    (["check", "cpf", "{csv}", "-c", "cpf", "--invalid-out", "-"], "--invalid-out needs a file"),
    (["format", "cpf", "{csv}", "-c", "cpf", "-o", "{dir}/out.txt"], "cannot tell the format"),
    (["format", "cpf", "{csv}", "-c", "cpf", "-o", "{dir}/no/such/out.csv"], "no such directory"),
    (["generate", "cpf", "-n", "-3"], "-3 is not in the range x>=0"),
    (["generate", "rg", "-n", "3"], "give --uf UF"),
    (["generate", "rg", "-n", "3", "--uf", "AC"], "not supported for this UF"),
    (["wobble"], "No such command 'wobble'"),
]


@pytest.fixture
def bad_files(tmp_path):
    (tmp_path / "garbage.parquet").write_bytes(b"PAR1 not really parquet at all")
    (tmp_path / "ragged.csv").write_text("name,cpf\nAna,52998224725\nBia,1,2,3\n")
    (tmp_path / "empty.csv").write_text("")
    pq.write_table(pa.table({"cpf": [52998224725]}), tmp_path / "numbers.parquet")
    return {
        "dir": tmp_path,
        "csv": write(tmp_path / "people.csv", ROWS),
        "garbage": tmp_path / "garbage.parquet",
        "ragged": tmp_path / "ragged.csv",
        "empty": tmp_path / "empty.csv",
        "numbers": tmp_path / "numbers.parquet",
    }


@pytest.mark.parametrize("args, says", MISTAKES, ids=[" ".join(a[:2]) + ":" + s[:24] for a, s in MISTAKES])
def test_mistakes_give_one_line_and_exit_2(bad_files, args, says):
    done = run(*(a.format(**bad_files) for a in args))
    err = done.stderr.decode()
    assert done.returncode == 2, err
    assert says in err
    assert err.count("\n") == 1 and "Traceback" not in err
    assert done.stdout == b""


def test_no_command_is_a_mistake_answered_with_the_help():
    # The same with every click the cli extra allows: before 8.2 click itself printed
    # the help to standard output and exited 0.
    done = run()
    assert (done.returncode, done.stdout) == (2, b"")
    assert b"Usage: quiva" in done.stderr and b"Traceback" not in done.stderr


def test_help_and_a_closed_pipe_exit_0():
    done = run("check", "--help")
    assert done.returncode == 0 and b"--invalid-out" in done.stdout
    # `quiva generate ... | head`: the reader goes away early; that is not a failure.
    process = subprocess.Popen(
        [*COMMAND, "generate", "cpf", "-n", "3000000"], stdout=subprocess.PIPE, stderr=subprocess.PIPE
    )
    assert process.stdout.readline() == b"cpf\n"
    process.stdout.close()
    assert process.wait(timeout=600) == 0
    assert process.stderr.read() == b""


def test_a_failed_run_leaves_no_half_written_file(tmp_path):
    # The malformed row comes after several batches, so writing has started when the
    # reader fails.
    good = "\n".join(f"{i},52998224725" for i in range(400_000))
    source = tmp_path / "late-error.csv"
    source.write_text(f"id,cpf\n{good}\n1,2,3,4\n")
    out = tmp_path / "out.csv"
    out.write_text("the previous, complete result\n")
    invalid = tmp_path / "invalid.csv"
    formatted = run("format", "cpf", source, "-c", "cpf", "-o", out)
    checked = run("check", "cpf", source, "-c", "cpf", "--invalid-out", invalid)
    assert (formatted.returncode, checked.returncode) == (2, 2)
    assert out.read_text() == "the previous, complete result\n"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["late-error.csv", "out.csv"]


# Runs the command in this interpreter's place and reports its own peak resident memory
# (VmHWM belongs to the process image, so, unlike a child's rusage, it does not start
# from the size of the parent that forked it).
PEAK_WRAPPER = """
import atexit, runpy, sys
def report():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM"):
                sys.stderr.write("peak-kib " + line.split()[1] + "\\n")
atexit.register(report)
sys.argv = ["quiva", *sys.argv[1:]]
runpy.run_module("quiva_cli", run_name="__main__")
"""


def _peak_mib(*args):
    done = subprocess.run([sys.executable, "-c", PEAK_WRAPPER, *map(str, args)], capture_output=True, timeout=600)
    assert done.returncode == 0, done.stderr
    return int(done.stderr.decode().split("peak-kib ")[-1]) / 1024


def _big_table(rows):
    import numpy as np

    rng = np.random.default_rng(7)
    cpfs = np.tile(np.array(["529.982.247-25", "11144477735", "529.982.247-26", None], dtype=object), rows // 4)
    filler = pa.array(rng.integers(10**17, 10**18, size=rows).astype(str)).cast(pa.string())
    return pa.table({"cpf": pa.array(cpfs, pa.string()), "a": filler, "b": filler, "c": filler})


@pytest.mark.skipif(not os.path.exists("/proc/self/status"), reason="reads VmHWM from /proc")
@pytest.mark.parametrize("fmt", ["csv", "parquet"])
def test_memory_does_not_grow_with_the_file(tmp_path, fmt):
    # The same rows, 1,000,000 and 3,000,000 of them (about 80 and 240 MB of data): a run
    # that held the file, or its column, would peak some 160 MB higher on the bigger one;
    # a streaming run peaks at the same height (its batches, buffers and libraries).
    peaks = {}
    for rows in (1_000_000, 3_000_000):
        table = _big_table(rows)
        source = tmp_path / f"big-{rows}.{fmt}"
        if fmt == "csv":
            pa_csv.write_csv(table, source)
        else:
            pq.write_table(table, source, row_group_size=128 * 1024)
        del table
        peaks[rows] = _peak_mib("check", "cpf", source, "-c", "cpf", "--invalid-out", tmp_path / f"bad.{fmt}")
        source.unlink()
    grown = peaks[3_000_000] - peaks[1_000_000]
    assert grown < 50, f"peak {peaks[1_000_000]:.0f} MiB for 1 M rows, {peaks[3_000_000]:.0f} MiB for 3 M"


def test_progress_bar_on_a_terminal(tmp_path):
    source = write(tmp_path / "people.parquet", ROWS * 1000)
    controller, terminal = pty.openpty()
    process = subprocess.Popen(
        [*COMMAND, "check", "cpf", str(source), "-c", "cpf"],
        stdout=subprocess.PIPE,
        stderr=terminal,
        env={**os.environ, "TERM": "xterm-256color", "COLUMNS": "100"},
    )
    os.close(terminal)
    seen = b""
    while True:
        ready, _, _ = select.select([controller], [], [], 60)
        if not ready:
            break
        try:
            chunk = os.read(controller, 4096)
        except OSError:  # the terminal closed with the process
            break
        if not chunk:
            break
        seen += chunk
    stdout = process.stdout.read()
    assert process.wait(timeout=60) == 0
    os.close(controller)
    text = seen.decode("utf-8", "replace")
    assert "checking cpf" in text and "━" in text
    # Results stay on standard output, apart from the bar.
    assert summary(stdout)["rows"] == 5000
