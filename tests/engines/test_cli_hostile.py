"""The command line on files built to hurt it, and on unlucky ones: the reader takes time
linear in the file whatever its first line holds, counts every row (a header-less first
row included), reads a field or a row of any size and quoted line breaks at any size, and
a CSV output keeps every byte of every field it was not asked to change.

Each file is built here. What could hang runs the real command in a subprocess, bounded
by the harness's timeout, never by a timed assertion.
"""

import csv
import io
import json
import os
import subprocess
import sys

import pytest

pa = pytest.importorskip("pyarrow")
pytest.importorskip("click")
from hypothesis import HealthCheck, given, settings  # noqa: E402
from hypothesis import strategies as st  # noqa: E402

from quiva_cli.main import cli  # noqa: E402
from support import cli_runner  # noqa: E402

pytestmark = pytest.mark.usefixtures("english")

VALID = "52998224725"
FORMATTED = "529.982.247-25"
# Far more than the reader ever needs: a run that has not ended by then has hung.
HANG = 120


def quiva_run(*args, stdin=None):
    return cli_runner().invoke(cli, [str(a) for a in args], input=stdin, catch_exceptions=False)


def summary(result, code=0):
    assert result.exit_code == code, result.output
    return json.loads(result.stdout)


def quiva_process(*args):
    """The real command, in a process of its own, given HANG seconds."""
    return subprocess.run([sys.executable, "-m", "quiva_cli", *map(str, args)], capture_output=True, text=True,
                          timeout=HANG, env={**os.environ, "LANG": "C.UTF-8"})


# --- Sniffing in bounded time ------------------------------------------------------------

@pytest.mark.parametrize("options", [[], ["--delimiter", ",", "--no-header"]], ids=["sniffed", "given"])
def test_a_long_first_line_of_quoted_fields_is_read_in_linear_time(tmp_path, options):
    # One header-less line of ~1.3 MB holding ',"a' again and again: csv.Sniffer's quote
    # guess is quadratic in the length of the lines it is given.
    line = VALID + ',"a"' * 330_000
    path = tmp_path / "long.csv"
    path.write_text(line + "\n" + line.replace(VALID, "52998224726") + "\n")
    done = quiva_process("check", "cpf", path, "--column", "1", "--json", *options)
    assert done.returncode == 0, done.stderr
    assert {k: v for k, v in json.loads(done.stdout).items() if k in ("rows", "valid", "invalid")} == \
        {"rows": 2, "valid": 1, "invalid": 1}


# --- A first row is a header only when it cannot be data ----------------------------------

@pytest.mark.parametrize("first", ["123.456.789-00", "12345678900", FORMATTED], ids=["invalid-formatted",
                                                                                  "invalid-bare", "valid"])
def test_a_header_less_first_row_shaped_like_the_document_is_checked(tmp_path, first):
    path = tmp_path / "no-header.csv"
    path.write_text(f"{first}\n{VALID}\n{FORMATTED}\n")
    found = quiva_run("check", "cpf", path, "--column", "1", "--json", "--fail-on-invalid")
    valid = first == FORMATTED
    assert found.exit_code == (0 if valid else 1), found.output
    counted = json.loads(found.stdout)
    assert counted["rows"] == 3 and counted["invalid"] == (0 if valid else 1)
    assert counted["header"] is False


def test_a_value_like_the_document_elsewhere_in_the_first_row_makes_it_data(tmp_path):
    path = tmp_path / "no-header.csv"
    path.write_text(f"Ana,{VALID}\nBia,{FORMATTED}\n")
    counted = summary(quiva_run("check", "cpf", path, "--column", "2", "--json"))
    assert (counted["rows"], counted["header"]) == (2, False)


@pytest.mark.parametrize("first", ['"11222333";"0001";"";"";"LOJA"', '"11222333";"2";"2";"JOSE";"***456789**"'],
                         ids=["empty-values", "repeated-values"])
def test_a_first_row_that_cannot_name_the_columns_is_data(tmp_path, first):
    # A header-less file in the Receita's layout: a row with empty or repeated values is
    # no header, even where the sniffer guesses one (as it does for a file of one row).
    path = tmp_path / "K3241.K03200Y0.D40511.ESTABELE"
    path.write_text(first + "\n", encoding="latin-1")
    scanned = quiva_process("scan", path, "--json")
    assert scanned.returncode == 0, scanned.stderr
    counted = summary(quiva_run("check", "cpf", path, "--column", "5", "--json"))
    assert (counted["rows"], counted["header"]) == (1, False)


@pytest.mark.parametrize("options, header, rows", [
    ([], True, 2),
    (["--no-header"], False, 3),
], ids=["sniffed", "no-header-wins"])
def test_a_real_header_is_still_found_and_the_option_wins(tmp_path, options, header, rows):
    path = tmp_path / "headed.csv"
    path.write_text(f"nome,cpf\nAna,{VALID}\nBia,{FORMATTED}\n")
    counted = summary(quiva_run("check", "cpf", path, "--column", "2", "--json", *options))
    assert (counted["rows"], counted["header"]) == (rows, header)


def test_the_summary_table_says_whether_a_header_was_assumed(tmp_path):
    path = tmp_path / "headed.csv"
    path.write_text(f"cpf\n{VALID}\n")
    assert "first row was read as a header" in quiva_run("check", "cpf", path, "--column", "cpf").output
    path.write_text(f"{VALID}\n")
    assert "no header: the first row was read as data" in quiva_run("check", "cpf", path, "--column", "1").output


# --- Fields, rows and quoted line breaks of any size --------------------------------------

def test_a_field_over_the_csv_modules_limit_is_read(tmp_path):
    path = tmp_path / "wide.csv"
    path.write_text(f"cpf,obs\n{VALID},{'x' * 200_000}\n{FORMATTED},\"{'y' * 150_000}\"\n")
    counted = summary(quiva_run("check", "cpf", path, "--column", "cpf", "--json"))
    assert (counted["rows"], counted["valid"]) == (2, 2)


def test_quoted_line_breaks_are_read_at_any_size(tmp_path):
    # ~2.5 MB: the reader's blocks end inside quotes again and again.
    note = '"linha um\nlinha dois, com vírgula\r\nlinha três"'
    rows = [f"{VALID if i % 3 else '52998224726'},{note}" for i in range(45_000)]
    path = tmp_path / "breaks.csv"
    path.write_text("cpf,obs\n" + "\n".join(rows) + "\n", encoding="utf-8")
    assert path.stat().st_size > 2_400_000
    counted = summary(quiva_run("check", "cpf", path, "--column", "cpf", "--json"))
    assert (counted["rows"], counted["invalid"]) == (45_000, 15_000)
    out = tmp_path / "out.csv"
    summary(quiva_run("format", "cpf", path, "--column", "cpf", "--output", out, "--json"))
    assert out.read_bytes() == path.read_bytes().replace(VALID.encode(), FORMATTED.encode()).replace(
        b"52998224726", b"529.982.247-26")


def test_a_row_of_several_megabytes_is_read(tmp_path):
    path = tmp_path / "long-row.csv"
    path.write_text(f"cpf,obs\n{VALID},{'z' * (6 << 20)}\n{VALID},curto\n")
    counted = summary(quiva_run("check", "cpf", path, "--column", "cpf", "--json"))
    assert (counted["rows"], counted["valid"]) == (2, 2)


@pytest.mark.parametrize("text, says", [
    (f"cpf,obs\n{VALID},a\n{VALID}\n", "line 3: a row of 1 fields where the first row has 2"),
    (f"cpf,obs\n{VALID},\"a\nb\"\n{VALID},a,b\n", "line 4: a row of 3 fields where the first row has 2"),
    (f"cpf,obs\n{VALID},\"never closed\n{VALID},a\n", "line 2: the quote \" opened here is never closed"),
], ids=["short-row", "long-row-after-a-quoted-break", "unclosed-quote"])
def test_a_malformed_file_is_one_line_naming_the_line(tmp_path, text, says):
    path = tmp_path / "bad.csv"
    path.write_text(text)
    found = quiva_run("check", "cpf", path, "--column", "cpf")
    assert found.exit_code == 2
    assert says in found.output
    assert "Traceback" not in found.output


# --- Every byte it was not asked to change ------------------------------------------------

QUOTED_BATCH = (
    'id;nome;cpf;conta\r\n'
    '007;"Silva, Bia";52998224725;"0012"\r\n'
    '008; Ana ;111.444.777-35;\r\n'
    '\r\n'
    '"009";"Diz ""oi""";"52998224725";00\r\n'
)


def test_format_changes_only_the_target_column(tmp_path):
    path = tmp_path / "in.csv"
    path.write_bytes(QUOTED_BATCH.encode("utf-8"))
    out = tmp_path / "out.csv"
    summary(quiva_run("format", "cpf", path, "--column", "cpf", "--output", out, "--json"))
    assert out.read_bytes().decode() == (
        'id;nome;cpf;conta\r\n'
        '007;"Silva, Bia";529.982.247-25;"0012"\r\n'
        '008; Ana ;111.444.777-35;\r\n'
        '\r\n'
        '"009";"Diz ""oi""";529.982.247-25;00\r\n'
    )


def test_check_writes_invalid_rows_as_they_were(tmp_path):
    text = 'id,nome,cpf\r\n007,"Silva, Bia",52998224726\r\n008,Ana,52998224725\r\n"009","x",123\r\n'
    path = tmp_path / "in.csv"
    path.write_text(text, newline="")
    bad = tmp_path / "bad.csv"
    summary(quiva_run("check", "cpf", path, "--column", "cpf", "--invalid-out", bad, "--json"))
    assert bad.read_bytes() == b'id,nome,cpf\r\n007,"Silva, Bia",52998224726\r\n"009","x",123\r\n'


def test_municipio_appends_a_column_and_keeps_the_rest(tmp_path):
    text = 'nome;"cidade"\n"0012";"São Paulo"\nx;Nowhere\n'
    path = tmp_path / "in.csv"
    path.write_text(text)
    out = tmp_path / "out.csv"
    summary(quiva_run("municipio", path, "--column", "cidade", "--uf", "SP", "--output", out, "--json"))
    assert out.read_text() == 'nome;"cidade";ibge_code\n"0012";"São Paulo";3550308\nx;Nowhere;\n'


@settings(max_examples=60, deadline=None, suppress_health_check=[HealthCheck.function_scoped_fixture])
@given(rows=st.lists(st.lists(st.text(alphabet=st.sampled_from('ab,;"\n\r 0'), max_size=6), min_size=3, max_size=3),
                     min_size=1, max_size=8),
       quoting=st.sampled_from([csv.QUOTE_MINIMAL, csv.QUOTE_ALL]), delimiter=st.sampled_from([",", ";"]))
def test_format_leaves_every_other_field_byte_identical(tmp_path, rows, quoting, delimiter):
    # A column of CPFs among whatever Python's csv module writes and reads back; the
    # other values of the column cannot be formatted, so they are kept as written too.
    table = [["id", "cpf", "obs"]] + [[r[0], VALID if i % 2 else r[1], r[2]] for i, r in enumerate(rows)]
    written = io.StringIO()
    csv.writer(written, delimiter=delimiter, quoting=quoting, lineterminator="\r\n").writerows(table)
    data = written.getvalue()
    if list(csv.reader(io.StringIO(data, newline=""), delimiter=delimiter)) != table:
        return  # not a file the csv module round-trips
    path = tmp_path / "in.csv"
    path.write_text(data, newline="")
    out = tmp_path / "out.csv"
    found = quiva_run("format", "cpf", path, "--column", "cpf", "--output", out, "--delimiter", delimiter,
                      "--header", "--json")
    assert found.exit_code == 0, found.output
    assert out.read_bytes() == _only_cpfs_formatted(data).encode()


def _only_cpfs_formatted(data):
    """The input with its CPFs formatted and not one other byte changed."""
    return data.replace(VALID, FORMATTED)


def test_the_expected_copy_tells_a_requoted_field_apart():
    before = 'id,cpf\r\n007,52998224725\r\n'
    assert _only_cpfs_formatted(before) == 'id,cpf\r\n007,529.982.247-25\r\n'
    assert _only_cpfs_formatted(before) != '"id","cpf"\r\n"007","529.982.247-25"\r\n'
