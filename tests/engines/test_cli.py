"""The quiva command line on files written here, in-process through click's CliRunner;
what is about the process itself (signals, a terminal, pipes, standard input redirected
from a file, threads at exit, peak memory) runs the real command in a subprocess.
"""

import json
import os
import pty
import re
import select
import signal
import subprocess
import sys
from typing import NamedTuple

import pytest

import quiva

pa = pytest.importorskip("pyarrow")
pq = pytest.importorskip("pyarrow.parquet")
pa_csv = pytest.importorskip("pyarrow.csv")
pytest.importorskip("click")

from quiva_cli.main import cli  # noqa: E402
from support import cli_runner, read_terminal  # noqa: E402

COMMAND = [sys.executable, "-m", "quiva_cli"]
pytestmark = pytest.mark.usefixtures("english")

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


class Ran(NamedTuple):
    """What a run left: its exit status, standard output and standard error (as bytes),
    named as subprocess names them, so that a test reads the same either way."""

    returncode: int
    stdout: bytes
    stderr: bytes


def run(*args, stdin=None):
    """The command, run in this process through click's CliRunner."""
    result = cli_runner().invoke(cli, [str(a) for a in args], input=stdin, catch_exceptions=False)
    return Ran(result.exit_code, result.stdout_bytes, result.stderr_bytes)


def run_process(*args, stdin=None):
    """The real command in a subprocess, for what is about the process itself."""
    return subprocess.run(
        [*COMMAND, *map(str, args)], input=stdin, capture_output=True, timeout=600
    )


def summary(stdout: bytes) -> dict:
    """The counts of the summary table: rows, valid, invalid, (exempt,) null."""
    numbers = [
        re.findall(r"[\d,]+", line)
        for line in stdout.decode().splitlines()
        if line.startswith("│")
    ]
    counts = [int(n.replace(",", "")) for n in numbers[-1]]
    if len(counts) == 6:  # an inscrição estadual's summary counts its exempt rows apart
        rows, valid, invalid, exempt, null, _rate = counts
        return {"rows": rows, "valid": valid, "invalid": invalid, "exempt": exempt, "null": null}
    rows, valid, invalid, null, _rate = counts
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


@pytest.mark.slow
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


@pytest.mark.slow
def test_every_run_exits_cleanly(tmp_path):
    # Arrow reads ahead on background threads; none of them may still be inside the
    # interpreter when it shuts down (that aborted one run in ten).
    sources = [write(tmp_path / "p.csv", ROWS), write(tmp_path / "p.jsonl", ROWS)]
    for attempt in range(24):
        done = run_process("check", "cpf", sources[attempt % 2], "-c", "cpf")
        assert (done.returncode, done.stderr) == (0, b""), attempt


@pytest.mark.parametrize("document, column, value", [("cnpj", "cnpj", "11.222.333/0001-81"), ("cep", "cep", "01310-100")])
def test_check_other_documents(tmp_path, document, column, value):
    source = write(tmp_path / "d.jsonl", [{column: value}, {column: "nope"}, {column: None}])
    done = run("check", document, source, "-c", column)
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
        "cpf": pa.array(["529.982.247-25", "529.982.247-26", None, "529.982.247-25", ""]).dictionary_encode(),
        "rg": pa.array(["246781314", "x", "246781314", None, None]),
        "uf": pa.array(["SP", "SP", "XX", "SP", "SP"]).dictionary_encode(),
    })
    source = tmp_path / "dictionary.parquet"
    pq.write_table(table, source)
    # An empty text is no value, in a dictionary's texts as anywhere.
    cpf = run("check", "cpf", source, "-c", "cpf")
    assert summary(cpf.stdout) == {"rows": 5, "valid": 2, "invalid": 1, "null": 2}
    rg = run("check", "rg", source, "-c", "rg", "--uf-column", "uf")
    assert rg.returncode == 0, rg.stderr
    assert summary(rg.stdout)["rows"] == 5


# An inscrição estadual's ISENTO, as exempt buyers write it, is not a number but not a
# wrong one either: counted apart as exempt, and left out of the invalid rows' file.
IE_ROWS = [
    {"ie": "110.042.490.114", "uf": "SP"},
    {"ie": "ISENTO", "uf": "SP"},
    {"ie": "isento ", "uf": "RJ"},
    {"ie": "I S E N T O", "uf": "MG"},
    {"ie": "Is\u00eanto", "uf": "SP"},
    {"ie": "110.042.490.115", "uf": "SP"},
    {"ie": "ISENTA", "uf": "SP"},
    {"ie": None, "uf": "SP"},
]


@pytest.mark.parametrize("extension", ["csv", "parquet"])
@pytest.mark.parametrize("options", [["--uf", "SP"], ["--uf-column", "uf"], ["--uf", "SP", "--strict"]],
                         ids=["uf", "uf-column", "strict"])
def test_check_ie_counts_isento_apart(tmp_path, extension, options):
    source = write(tmp_path / f"ie.{extension}", IE_ROWS)
    invalid = tmp_path / f"invalid.{extension}"
    done = run("check", "ie", source, "-c", "ie", *options, "--json", "--invalid-out", invalid, "--fail-on-invalid")
    counts = json.loads(done.stdout)
    assert {k: counts[k] for k in ("rows", "valid", "invalid", "exempt", "null")} == {
        "rows": 8, "valid": 1, "invalid": 2, "exempt": 4, "null": 1}
    assert list(counts)[:5] == ["rows", "valid", "invalid", "exempt", "null"]
    assert [row["ie"] for row in read(invalid)] == ["110.042.490.115", "ISENTA"]
    assert done.returncode == 1


def test_check_counts_exempt_for_ie_only(tmp_path):
    source = write(tmp_path / "cpf.csv", [{"cpf": "ISENTO"}])
    done = run("check", "cpf", source, "-c", "cpf", "--json")
    assert "exempt" not in json.loads(done.stdout)
    table = run("check", "ie", write(tmp_path / "ie.csv", [{"ie": "ISENTO"}]), "-c", "ie", "--uf", "SP")
    assert "exempt" in table.stdout.decode()


# The value of the wrong shape ("12345") is what --unformattable decides; the one with
# wrong check digits is what --invalid decides.
FORMAT_CHOICES = [
    ([], "12345", "529.982.247-26"),
    (["--unformattable", "null"], None, "529.982.247-26"),
    (["--invalid", "null"], "12345", None),
    (["--unformattable", "null", "--invalid", "null"], None, None),
]


@pytest.mark.parametrize("out_fmt", FORMATS)
@pytest.mark.parametrize("options, expected_bad, expected_wrong", FORMAT_CHOICES,
                         ids=["keep-keep", "unformattable-null", "invalid-null", "null-null"])
def test_format_writes_a_formatted_copy(tmp_path, out_fmt, options, expected_bad, expected_wrong):
    rows = [
        {"id": "001", "cpf": "52998224725", "city": "São Paulo, SP"},
        {"id": "002", "cpf": "12345", "city": "Rio"},
        {"id": "003", "cpf": None, "city": "Belém"},
        {"id": "004", "cpf": "52998224726", "city": "Natal"},
    ]
    source = write(tmp_path / "in.csv", rows)
    out = tmp_path / f"out.{out_fmt}"
    done = run("format", "cpf", source, "-c", "cpf", "-o", out, *options)
    assert done.returncode == 0, done.stderr
    assert read(out) == [
        {"id": "001", "cpf": "529.982.247-25", "city": "São Paulo, SP"},
        {"id": "002", "cpf": expected_bad, "city": "Rio"},
        {"id": "003", "cpf": None, "city": "Belém"},
        {"id": "004", "cpf": expected_wrong, "city": "Natal"},
    ]
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(["in.csv", out.name])
    # The same summary as check's.
    assert summary(done.stdout) == {"rows": 4, "valid": 1, "invalid": 2, "null": 1}


def test_format_to_standard_output_quotes_only_what_needs_it(tmp_path):
    source = write(tmp_path / "in.parquet", [{"cep": "01310100", "n": "1"}])
    done = run("format", "cep", source, "-c", "cep", "-o", "-")
    assert done.stdout.decode() == "cep,n\n01310-100,1\n"


@pytest.mark.parametrize(
    "document, options, valid",
    [
        ("cpf", [], quiva.cpf_is_valid),
        ("cnpj", ["--cnpj-kind", "alphanumeric"], quiva.cnpj_is_valid),
        ("cep", [], quiva.cep_is_valid),
        ("rg", ["--uf", "SP"], lambda v: quiva.rg_is_valid(v, quiva.State.SP)),
    ],
    ids=["cpf", "cnpj-alphanumeric", "cep", "rg"],
)
def test_generate_to_standard_output(document, options, valid):
    done = run("generate", document, "-n", 50, *options)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.decode().splitlines()
    assert lines[0] == document and len(lines) == 51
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
    (["check", "cpf", "{ragged}", "-c", "cpf"], "line 3: a row of 4 fields where the first row has 2"),
    (["check", "cpf", "{empty}", "-c", "cpf"], "is empty"),
    (["check", "cpf", "{numbers}", "-c", "cpf"], "holds double, not text"),
    (["check", "rg", "{csv}", "-c", "cpf"], "give either --uf UF or --uf-column NAME"),
    (["check", "rg", "{csv}", "-c", "cpf", "--uf", "ZZ"], "unknown state 'ZZ'"),
    (["check", "cpf", "{csv}", "-c", "cpf", "--uf", "SP"], "apply to rg, ie only"),
    (["check", "cpf", "{csv}"], "give the documents' column: --column NAME, or --columns A,B,... for a document split"),
    (["format", "cpf", "{csv}", "-o", "{dir}/out.csv"], "Missing option '--column'"),
    (["check", "cpf", "{csv}", "-c", "cpf", "--invalid-out", "-"], "--invalid-out needs a file"),
    (["format", "cpf", "{csv}", "-c", "cpf", "-o", "{dir}/out.txt"], "cannot tell the format"),
    (["format", "cpf", "{csv}", "-c", "cpf", "-o", "{dir}/no/such/out.csv"], "no such directory"),
    (["generate", "cpf", "-n", "-3"], "-3 is not in the range x>=0"),
    (["generate", "rg", "-n", "3"], "give --uf UF"),
    (["generate", "rg", "-n", "3", "--uf", "ac"], "cannot generate rg for AC: RG generation is not supported for this UF"),
    (["generate", "boleto", "-n", "2"], "boleto cannot be generated"),
    (["generate", "ie", "-n", "2"], "ie needs --uf"),
    (["wobble"], "No such command 'wobble'"),
]


@pytest.fixture
def bad_files(tmp_path):
    (tmp_path / "garbage.parquet").write_bytes(b"PAR1 not really parquet at all")
    (tmp_path / "ragged.csv").write_text("name,cpf\nAna,52998224725\nBia,1,2,3\n")
    (tmp_path / "empty.csv").write_text("")
    # Integers are read as a document's digits; a float is no document.
    pq.write_table(pa.table({"cpf": [52998224725.0]}), tmp_path / "numbers.parquet")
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


def test_help_exits_0():
    done = run("check", "--help")
    assert done.returncode == 0 and b"--invalid-out" in done.stdout


def test_a_closed_pipe_exits_0():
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


@pytest.mark.slow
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
    seen = read_terminal(controller)
    stdout = process.stdout.read()
    assert process.wait(timeout=60) == 0
    os.close(controller)
    text = seen.decode("utf-8", "replace")
    assert "checking cpf" in text and "━" in text
    # Results stay on standard output, apart from the bar.
    assert summary(stdout)["rows"] == 5000


# --- Never lose a file ------------------------------------------------------------------

def _tree(directory):
    """Every name under directory (hidden ones too) with its bytes or link target."""
    seen = {}
    for path in sorted(directory.rglob("*")):
        key = str(path.relative_to(directory))
        if path.is_symlink():
            seen[key] = ("link", os.readlink(path))
        elif path.is_file():
            seen[key] = path.read_bytes()
        else:
            seen[key] = "dir"
    return seen


# Each way of naming the input again as an output: how to make the second name, then the
# command with {src} for the input and {out} for that second name.
SAME_FILE = [
    ("same-spelling", lambda src, d: src, ["check", "cpf", "{src}", "-c", "cpf", "--invalid-out", "{out}"]),
    ("dot-slash", lambda src, d: f"./{src.name}", ["format", "cpf", "{src}", "-c", "cpf", "-o", "{out}"]),
    ("symlink", lambda src, d: _link(d / "alias.csv", src), ["format", "cpf", "{src}", "-c", "cpf", "-o", "{out}"]),
    ("hard-link", lambda src, d: _hard_link(d / "hard.csv", src),
     ["check", "cpf", "{src}", "-c", "cpf", "--invalid-out", "{out}"]),
]


def _link(link, target):
    link.symlink_to(target)
    return link


def _hard_link(link, target):
    os.link(target, link)
    return link


@pytest.mark.parametrize("make, args", [c[1:] for c in SAME_FILE], ids=[c[0] for c in SAME_FILE])
def test_an_output_that_is_an_input_is_refused(tmp_path, monkeypatch, make, args):
    source = write(tmp_path / "people.csv", ROWS)
    out = make(source, tmp_path)
    before = _tree(tmp_path)
    monkeypatch.chdir(tmp_path)  # for the "./" spelling
    done = run(*(a.format(src=source, out=out) for a in args))
    err = done.stderr.decode()
    assert done.returncode == 2, err
    assert "same file as the input" in err and err.count("\n") == 1
    assert _tree(tmp_path) == before


def test_an_output_that_is_standard_input_redirected_from_it_is_refused(tmp_path):
    # `quiva format cpf - ... -o people.csv < people.csv`: the process's own standard
    # input is the file.
    source = write(tmp_path / "people.csv", ROWS)
    before = _tree(tmp_path)
    # Run from the directory of the files, as the shell line would be.
    path = [os.path.abspath(p) for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p]
    with open(source, "rb") as stdin:
        done = subprocess.run([*COMMAND, "format", "cpf", "-", "-c", "cpf", "-o", str(source)],
                              stdin=stdin, capture_output=True, cwd=tmp_path, timeout=600,
                              env={**os.environ, "PYTHONPATH": os.pathsep.join(path)})
    err = done.stderr.decode()
    assert done.returncode == 2, err
    assert "same file as the input" in err and err.count("\n") == 1
    assert _tree(tmp_path) == before


def test_a_symlinked_output_replaces_its_target_and_keeps_the_link(tmp_path):
    source = write(tmp_path / "in.parquet", [{"cpf": "52998224725"}])
    (tmp_path / "real").mkdir()
    target = write(tmp_path / "real" / "out.csv", [{"cpf": "old"}])
    link = _link(tmp_path / "out.csv", target)
    done = run("format", "cpf", source, "-c", "cpf", "-o", link)
    assert done.returncode == 0, done.stderr
    assert link.is_symlink() and os.readlink(link) == str(target)
    assert target.read_text() == "cpf\n529.982.247-25\n"
    assert sorted(p.name for p in (tmp_path / "real").iterdir()) == ["out.csv"]


def test_a_device_output_is_written_into_not_replaced(tmp_path):
    device = tmp_path / "null.csv"
    try:
        os.mknod(device, 0o666 | 0o020000, os.makedev(1, 3))  # a character device: null
    except PermissionError:
        pytest.skip("making a device node needs privileges")
    source = write(tmp_path / "people.csv", ROWS)
    done = run("check", "cpf", source, "-c", "cpf", "--invalid-out", device)
    assert done.returncode == 0, done.stderr
    import stat

    assert stat.S_ISCHR(os.lstat(device).st_mode)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["null.csv", "people.csv"]


def test_a_fifo_output_is_written_into_not_replaced(tmp_path):
    import stat

    fifo = tmp_path / "out.jsonl"
    os.mkfifo(fifo)
    reader = subprocess.Popen(["cat", str(fifo)], stdout=subprocess.PIPE)
    source = write(tmp_path / "in.csv", [{"cpf": "52998224725"}])
    done = run("format", "cpf", source, "-c", "cpf", "-o", fifo)
    try:
        received, _ = reader.communicate(timeout=60)
    except subprocess.TimeoutExpired:  # the FIFO was never opened: its reader still waits
        reader.kill()
        received, _ = reader.communicate()
    assert done.returncode == 0, done.stderr
    assert received == b'{"cpf": "529.982.247-25"}\n'
    assert stat.S_ISFIFO(os.lstat(fifo).st_mode)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["in.csv", "out.jsonl"]


@pytest.mark.parametrize("in_fmt, out_fmt", [("csv", "parquet"), ("csv", "jsonl"), ("parquet", "csv"), ("jsonl", "parquet")])
def test_the_invalid_rows_take_the_format_of_their_own_extension(tmp_path, in_fmt, out_fmt):
    source = write(tmp_path / f"people.{in_fmt}", ROWS)
    invalid = tmp_path / f"invalid.{out_fmt}"
    done = run("check", "cpf", source, "-c", "cpf", "--invalid-out", invalid)
    assert done.returncode == 0, done.stderr
    assert _blank_as_none(read(invalid)) == _blank_as_none([ROWS[2]])


@pytest.mark.parametrize(
    "existing, umask, mode",
    [(0o600, 0o022, 0o600), (0o640, 0o022, 0o640), (0o750, 0o022, 0o750), (0o604, 0o077, 0o604),
     (None, 0o022, 0o644), (None, 0o077, 0o600)],
    ids=["replaced-0600", "replaced-0640", "replaced-0750", "replaced-0604-umask-077", "new-umask-022", "new-umask-077"],
)
def test_output_modes(tmp_path, existing, umask, mode):
    source = write(tmp_path / "people.csv", ROWS)
    out = tmp_path / "out.csv"
    if existing is not None:
        out.write_text("old\n")
        out.chmod(existing)
    previous = os.umask(umask)
    try:
        done = run("format", "cpf", source, "-c", "cpf", "-o", out)
    finally:
        os.umask(previous)
    assert done.returncode == 0, done.stderr
    assert oct(out.stat().st_mode & 0o7777) == oct(mode)


@pytest.mark.parametrize("signum, status", [(signal.SIGTERM, -signal.SIGTERM), (signal.SIGHUP, -signal.SIGHUP),
                                            (signal.SIGINT, 130)], ids=["SIGTERM", "SIGHUP", "SIGINT"])
def test_a_signal_leaves_no_part_file(tmp_path, signum, status):
    # The run reads standard input, which stays open: it waits there with its output
    # begun, however fast the machine.
    def as_a_terminal_would():  # a runner started in the background may ignore these
        for stop in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            signal.signal(stop, signal.SIG_DFL)

    out = tmp_path / "out.parquet"
    process = subprocess.Popen([*COMMAND, "format", "cpf", "-", "-c", "cpf", "-o", str(out)],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               preexec_fn=as_a_terminal_would)
    process.stdin.write(b"cpf\n52998224725\n")
    process.stdin.flush()
    while not list(tmp_path.glob(".out.parquet.*.part")) and process.poll() is None:
        select.select([], [], [], 0.05)
    process.send_signal(signum)
    assert process.wait(timeout=600) == status, process.stderr.read()
    process.stdin.close()
    assert list(tmp_path.iterdir()) == []
    assert b"Traceback" not in process.stderr.read()


STOPPED_IN_A_CALLBACK = """
import importlib, os, signal, time, weakref
main = importlib.import_module("quiva_cli.main")
class Thing: pass
def callback(_):
    os.kill(os.getpid(), signal.SIGTERM)
    for _ in range(100_000): pass  # the handler runs here, where raising is impossible
try:
    with main._stopped_cleanly():
        thing = Thing(); ref = weakref.ref(thing, callback); del thing
        time.sleep(0.5)
        print("went on")
except main._Stopped as stop:
    print("stopped", stop.signum == signal.SIGTERM)
"""


def test_a_stop_that_lands_in_a_callback_is_not_lost():
    # An import can run weakref callbacks; a stop raised in one is dropped by Python, and
    # the run went on with the stop signals ignored, waiting for input no one would send.
    done = subprocess.run([sys.executable, "-c", STOPPED_IN_A_CALLBACK], capture_output=True, text=True,
                          timeout=60, env={**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)})
    assert (done.stdout, done.stderr) == ("stopped True\n", "")


# --- One rule for "no value" ------------------------------------------------------------

NO_VALUE_ROWS = [{"id": str(i), "cpf": cpf} for i, cpf in enumerate(["52998224725", "", None, "1"])]


@pytest.mark.parametrize("fmt", FORMATS)
def test_an_empty_text_is_no_value_in_every_format(tmp_path, fmt):
    # write() quotes an empty text in CSV ("") and leaves a null empty.
    source = write(tmp_path / f"people.{fmt}", NO_VALUE_ROWS)
    done = run("check", "cpf", source, "-c", "cpf")
    assert summary(done.stdout) == {"rows": 4, "valid": 1, "invalid": 1, "null": 2}


@pytest.mark.slow
@pytest.mark.parametrize("out_fmt", FORMATS)
@pytest.mark.parametrize("extra", [[], [{"id": "9", "cpf": "1", "note": "a, b"}]], ids=["nothing-quoted", "one-quoted"])
def test_format_keeps_the_counts_of_check(tmp_path, out_fmt, extra):
    # Without a value that needs quoting, CSV rows could be written bare, "" and all.
    rows = [{**row, "note": "x"} for row in NO_VALUE_ROWS] + extra
    source = write(tmp_path / "in.csv", rows)
    out = tmp_path / f"out.{out_fmt}"
    assert run("format", "cpf", source, "-c", "cpf", "-o", out).returncode == 0
    before = summary(run("check", "cpf", source, "-c", "cpf").stdout)
    assert summary(run("check", "cpf", out, "-c", "cpf").stdout) == before


@pytest.mark.parametrize("out_fmt", ["parquet", "jsonl"])
def test_format_keeps_an_empty_text_apart_from_a_null_where_the_output_can(tmp_path, out_fmt):
    # The other columns are copied as they were read: a quoted "" stays an empty text.
    source = tmp_path / "in.csv"
    source.write_text('cpf,note\n52998224725,""\n52998224725,\n')
    out = tmp_path / f"out.{out_fmt}"
    assert run("format", "cpf", source, "-c", "cpf", "-o", out).returncode == 0
    assert [row["note"] for row in read(out)] == ["", None]


# --- Every mistake in the input: one line, exit 2, nothing written ------------------------

def _corrupt_parquet(path):
    pq.write_table(pa.table({"cpf": ["52998224725"] * 1000}), path, compression="snappy", use_dictionary=False)
    data = bytearray(path.read_bytes())
    for i in range(40, 200):  # inside the first data page: its header no longer reads
        data[i] ^= 0x5A
    path.write_bytes(bytes(data))


def _duplicate_parquet(path):
    pq.write_table(pa.table([pa.array(["52998224725"]), pa.array(["1"])], names=["cpf", "cpf"]), path)


def _bad_utf8_parquet(path):
    text = pa.array([b"52998224725", b"\xff\xfe"], pa.binary()).cast(pa.string(), safe=False)
    pq.write_table(pa.table({"cpf": text}), path)


@pytest.fixture
def small_disk(tmp_path):
    """A directory on a 64 KiB file system: writing a few hundred KiB fills it."""
    mount = tmp_path / "small"
    mount.mkdir()
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(mount)],
                      capture_output=True).returncode != 0:
        pytest.skip("mounting a small file system needs privileges")
    yield mount
    subprocess.run(["umount", str(mount)], check=True)


# name, how the input is made (or None for the people file), the command ({src}, {dir},
# {disk}), what the one line must say.
INPUT_ERRORS = [
    ("corrupt-parquet-check", _corrupt_parquet, "in.parquet",
     ["check", "cpf", "{src}", "-c", "cpf", "--invalid-out", "{dir}/bad.csv"], "cannot read"),
    ("corrupt-parquet-format", _corrupt_parquet, "in.parquet",
     ["format", "cpf", "{src}", "-c", "cpf", "-o", "{dir}/out.csv"], "cannot read"),
    ("duplicate-names-csv", lambda p: p.write_text("cpf,cpf\n52998224725,1\n"), "in.csv",
     ["format", "cpf", "{src}", "-c", "cpf", "-o", "{dir}/out.jsonl"], "more than one column named 'cpf'"),
    ("duplicate-names-parquet", _duplicate_parquet, "in.parquet",
     ["check", "cpf", "{src}", "-c", "cpf"], "more than one column named 'cpf'"),
    ("output-is-a-directory", None, "in.csv",
     ["format", "cpf", "{src}", "-c", "cpf", "-o", "{dir}/folder.csv"], "is a directory"),
    ("disk-full-device", None, "in.csv",
     ["format", "cpf", "{src}", "-c", "cpf", "-o", "{dir}/full.csv"], "No space left on device"),
    ("disk-full", None, "in.csv",
     ["format", "cpf", "{src}", "-c", "cpf", "-o", "{disk}/out.csv"], "No space left on device"),
    ("invalid-utf8-to-jsonl", _bad_utf8_parquet, "in.parquet",
     ["format", "cpf", "{src}", "-c", "cpf", "-o", "{dir}/out.jsonl"], "not valid UTF-8"),
]


@pytest.mark.slow
def test_a_full_disk_never_aborts_the_process(tmp_path):
    # The failure was one run in ten (an abort at exit after the write error), so the
    # same command runs forty times.
    source = tmp_path / "in.csv"
    write(source, [ROWS[i % len(ROWS)] for i in range(20_000)])
    (tmp_path / "full.csv").symlink_to("/dev/full")
    for _ in range(40):
        done = run_process("format", "cpf", source, "-c", "cpf", "-o", tmp_path / "full.csv")
        assert done.returncode == 2, done.stderr.decode()


@pytest.mark.parametrize("make, name, args, says", [c[1:] for c in INPUT_ERRORS], ids=[c[0] for c in INPUT_ERRORS])
def test_input_errors_give_one_line_and_exit_2(tmp_path, request, make, name, args, says):
    source = tmp_path / name
    if make is None:
        write(source, [ROWS[i % len(ROWS)] for i in range(20_000)])
    else:
        make(source)
    (tmp_path / "folder.csv").mkdir()
    (tmp_path / "full.csv").symlink_to("/dev/full")
    disk = request.getfixturevalue("small_disk") if "{disk}" in " ".join(args) else tmp_path
    before = _tree(tmp_path)
    done = run(*(a.format(src=source, dir=tmp_path, disk=disk) for a in args))
    err = done.stderr.decode()
    assert done.returncode == 2, err
    assert says in err
    assert err.count("\n") == 1 and "Traceback" not in err
    assert done.stdout == b""
    assert _tree(tmp_path) == before


def test_csv_with_carriage_returns_only_reads_as_lines(tmp_path):
    lines = ["name,cpf", "Ana,52998224725", "Bia,1", "Caio,"]
    source = tmp_path / "mac.csv"
    source.write_bytes("\r".join(lines).encode() + b"\r")
    expected = {"rows": 3, "valid": 1, "invalid": 1, "null": 1}
    from_file = run("check", "cpf", source, "-c", "cpf")
    assert from_file.returncode == 0, from_file.stderr
    assert summary(from_file.stdout) == expected
    from_stdin = run("check", "cpf", "-", "-c", "cpf", stdin=source.read_bytes())
    assert from_stdin.returncode == 0, from_stdin.stderr
    assert summary(from_stdin.stdout) == expected


@pytest.mark.parametrize("where", ["file", "column"])
def test_markup_in_names_is_printed_as_it_is(tmp_path, where):
    column = "[/red]" if where == "column" else "cpf"
    (tmp_path / "a[").mkdir()
    source = tmp_path / "a[/red].csv" if where == "file" else tmp_path / "people.csv"
    source.write_text(f"{column}\n52998224725\n1\n")
    invalid = tmp_path / "bad.csv"
    done = run("check", "cpf", source, "-c", column, "--invalid-out", invalid)
    assert done.returncode == 0, done.stderr
    assert f"{source} --column {column}" in done.stdout.decode()
    assert summary(done.stdout) == {"rows": 2, "valid": 1, "invalid": 1, "null": 0}
    assert invalid.read_text() == f"{column}\n1\n"


# quiva_extra's documents are the command line's because the column table has their
# rows: each is generated, checked and formatted through the command.
EXTRA_DOCUMENTS = ["pis", "cnh", "titulo", "renavam", "cns", "certidao", "placa", "telefone", "processo", "chave", "ie"]


@pytest.mark.parametrize("document", EXTRA_DOCUMENTS)
def test_extra_documents_generate_check_and_format(tmp_path, document):
    quiva_extra = pytest.importorskip("quiva_extra")
    uf = ["--uf", "SP"] if document == "ie" else []
    generated = tmp_path / "generated.csv"
    done = run("generate", document, "-n", 20, "-o", generated, *uf)
    assert done.returncode == 0, done.stderr
    values = [row[document] for row in read(generated)]
    rows = [{"doc": v} for v in values] + [{"doc": "nope"}, {"doc": None}]
    source = write(tmp_path / "in.jsonl", rows)
    done = run("check", document, source, "-c", "doc", *uf)
    assert done.returncode == 0, done.stderr
    apart = {"exempt": 0} if document == "ie" else {}
    assert summary(done.stdout) == {"rows": 22, "valid": 20, "invalid": 1, **apart, "null": 1}
    out = tmp_path / "out.csv"
    done = run("format", document, source, "-c", "doc", "-o", out, *uf)
    assert done.returncode == 0, done.stderr
    extra = ("SP",) if document == "ie" else ()
    want = [getattr(quiva_extra, f"{document}_format")(v, *extra) for v in values]
    assert [row["doc"] for row in read(out)][:20] == want



@pytest.mark.parametrize("document, args, formatted_check", [
    ("cpf", [], lambda v: quiva.cpf_is_valid_strict(v) is None and "." in v),
    ("cnpj", ["--cnpj-kind", "alphanumeric"], lambda v: quiva.cnpj_is_valid_strict(v) is None and "/" in v),
    ("chave", ["--model", "65"], lambda v: len(v) == 54 and v.count(" ") == 10),
    ("rg", ["--uf", "SP"], lambda v: quiva.rg_is_valid_strict(v, quiva.State.SP) is None and "-" in v),
], ids=["cpf", "cnpj-alfanumerico", "chave", "rg"])
def test_generate_formatted(document, args, formatted_check):
    done = run("generate", document, "-n", "5", "--formatted", *args)
    assert done.returncode == 0, done.stderr
    header, *values = done.stdout.decode().splitlines()
    assert header == document and len(values) == 5
    assert all(formatted_check(value) for value in values), values


def test_generate_chave_of_a_model():
    import quiva_extra

    done = run("generate", "chave", "-n", "20", "--model", "65")
    values = done.stdout.decode().splitlines()[1:]
    assert done.returncode == 0 and len(values) == 20
    assert {quiva_extra.chave_fields(value)["model"] for value in values} == {"NFC-e"}
    refused = run("generate", "cpf", "-n", "1", "--model", "65")
    assert refused.returncode == 2 and b"--model applies to chave only" in refused.stderr
