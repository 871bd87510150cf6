"""The generated C++ tables are current, and the municipality generator refuses bad input.

These test the generators in tools/, which do not depend on the extension: tools/run-tests
runs them once, with one interpreter, not under every interpreter of the Python suite."""
from __future__ import annotations

import re
import subprocess
import sys
import unicodedata
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
GEN_MUNICIPIOS = ROOT / "tools" / "gen_municipios.py"
GEN_LOWERCASE = ROOT / "tools" / "gen_lowercase.py"
LOWERCASE_DATA = ROOT / "core" / "src" / "municipio" / "lowercase_data.cpp"


def run(script: Path, *args: str) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, str(script), *args], cwd=ROOT,
                          capture_output=True, text=True, encoding="utf-8")


def test_municipios_data_is_current():
    result = run(GEN_MUNICIPIOS, "--check")
    assert result.returncode == 0, result.stderr


def test_lowercase_data_is_current():
    recorded = re.search(r'UNICODE_VERSION = "([^"]*)"',
                         LOWERCASE_DATA.read_text(encoding="utf-8")).group(1)
    if recorded != unicodedata.unidata_version:
        pytest.skip(f"table is from Unicode {recorded}, "
                    f"this Python has {unicodedata.unidata_version}")
    result = run(GEN_LOWERCASE, "--check")
    assert result.returncode == 0, result.stderr


def test_check_notices_a_stale_file(tmp_path):
    stale = tmp_path / "municipios_data.cpp"
    assert run(GEN_MUNICIPIOS, "--output", str(stale)).returncode == 0
    stale.write_text(stale.read_text(encoding="utf-8").replace("3550308", "3550309"),
                     encoding="utf-8")
    result = run(GEN_MUNICIPIOS, "--check", "--output", str(stale))
    assert result.returncode != 0
    assert "out of date" in result.stderr


HEADER = "ibge_code\tname\tuf\n"

# (id, the lines after the header, the bad line's number, a fragment of the message)
BAD_INPUTS = [
    ("two columns", ["1200013\tAcrelândia\tAC", "1200054\tAssis Brasil"], 3,
     "expected 3 tab-separated columns, found 2"),
    ("four columns", ["1200013\tAcrelândia\tAC\t"], 2,
     "expected 3 tab-separated columns, found 4"),
    ("code of another state", ["1200013\tAcrelândia\tAC", "1200054\tAssis Brasil\tAM"], 3,
     "does not start with 13"),
    ("short code", ["120001\tAcrelândia\tAC"], 2, "not 7 ASCII digits"),
    ("unknown state", ["1200013\tAcrelândia\tXX"], 2, "unknown state 'XX'"),
    ("names out of order", ["1200054\tAssis Brasil\tAC", "1200013\tAcrelândia\tAC"], 3,
     "out of order"),
    ("accented capital before Z", ["1200013\tÁgua Branca\tAC", "1200054\tXapuri\tAC"], 3,
     "out of order"),
    ("states out of order", ["2700201\tAnadia\tAL", "1200013\tAcrelândia\tAC"], 3,
     "out of order"),
    ("duplicate code", ["1200013\tAcrelândia\tAC", "1200013\tAssis Brasil\tAC"], 3,
     "duplicate code 1200013 (first on line 2)"),
    ("duplicate name", ["1200013\tAcrelândia\tAC", "1200054\tAcrelândia\tAC"], 3,
     "duplicate name 'Acrelândia' in AC"),
    ("decomposed accent", ["1200013\tAcrela\u0302ndia\tAC"], 2, "U+0302"),
    ("typographic apostrophe", ["1100015\tAlta Floresta D\u2019Oeste\tRO"], 2, "U+2019"),
    ("no-break space", ["1200054\tAssis\u00a0Brasil\tAC"], 2, "U+00A0"),
    ("empty name", ["1200013\t\tAC"], 2, "the name is empty"),
    ("empty line", ["1200013\tAcrelândia\tAC", ""], 3, "expected 3 tab-separated columns"),
    ("CR LF", ["1200013\tAcrelândia\tAC\r"], 2, "CR LF"),
]


@pytest.mark.parametrize("lines, line, fragment",
                         [case[1:] for case in BAD_INPUTS], ids=[case[0] for case in BAD_INPUTS])
def test_municipios_generator_rejects_bad_lines(tmp_path, lines, line, fragment):
    source = tmp_path / "municipios.tsv"
    source.write_bytes((HEADER + "\n".join(lines) + "\n").encode("utf-8"))
    output = tmp_path / "out.cpp"
    result = run(GEN_MUNICIPIOS, "--input", str(source), "--output", str(output))
    assert result.returncode != 0
    assert f"line {line}: " in result.stderr
    assert fragment in result.stderr
    assert not output.exists()


@pytest.mark.parametrize("data, line, fragment", [
    (b"ibge_code\tnome\tuf\n", 1, "the header must be"),
    (b"\xef\xbb\xbf" + HEADER.encode(), 1, "byte order mark"),
    (HEADER.encode() + b"1200013\tAcrel\xe2ndia\tAC\n", 2, "invalid UTF-8"),
], ids=["header", "byte order mark", "invalid UTF-8"])
def test_municipios_generator_rejects_bad_files(tmp_path, data, line, fragment):
    source = tmp_path / "municipios.tsv"
    source.write_bytes(data)
    output = tmp_path / "out.cpp"
    result = run(GEN_MUNICIPIOS, "--input", str(source), "--output", str(output))
    assert result.returncode != 0
    assert f"line {line}: " in result.stderr
    assert fragment in result.stderr
    assert not output.exists()


def test_municipios_generator_requires_every_capital(tmp_path):
    # Well-formed lines, but the capitals of most states are missing.
    source = tmp_path / "municipios.tsv"
    source.write_text(HEADER + "1200013\tAcrelândia\tAC\n1200401\tRio Branco\tAC\n",
                      encoding="utf-8")
    output = tmp_path / "out.cpp"
    result = run(GEN_MUNICIPIOS, "--input", str(source), "--output", str(output))
    assert result.returncode != 0
    assert "the capital of AL, 2704302, is not in the file" in result.stderr
    assert not output.exists()


GEN_RULES_TABLE = ROOT / "tools" / "gen_rules_table.py"


def test_rules_table_is_current():
    result = run(GEN_RULES_TABLE, "--check")
    assert result.returncode == 0, result.stderr


def test_rules_table_check_notices_a_stale_row(tmp_path):
    headers = tmp_path / "quiva"
    headers.mkdir()
    for header in (ROOT / "core" / "include" / "quiva").glob("*.hpp"):
        (headers / header.name).write_text(header.read_text(encoding="utf-8"), encoding="utf-8")
    renavam = headers / "renavam.hpp"
    text = renavam.read_text(encoding="utf-8")
    assert '.body = "SENATRAN (formerly DENATRAN)"' in text
    renavam.write_text(text.replace('.body = "SENATRAN (formerly DENATRAN)"', '.body = "DETRAN"'),
                       encoding="utf-8")
    result = run(GEN_RULES_TABLE, "--check", "--headers", str(headers))
    assert result.returncode == 1
    assert "not current" in result.stderr


@pytest.mark.parametrize("old, new, fragment", [
    ('.silent = "all-equal digits refused (none is issued)",\n', "", "fields"),
    ('.constraints = "none published"', '.constraints = ""', "constraints is empty"),
    ('.constraints = "none published"', '.constraints = "a | b"', "'|'"),
    ('.constraints = "none published"', '.constraints = NONE', "plain string literals"),
    ("inline constexpr DocumentRules RULES{", "inline constexpr DocumentRules OTHER_RULES{",
     "rows not in ORDER"),
], ids=["field missing", "empty field", "pipe", "not a literal", "unlisted row"])
def test_rules_table_refuses_bad_rows(tmp_path, old, new, fragment):
    headers = tmp_path / "quiva"
    headers.mkdir()
    for header in (ROOT / "core" / "include" / "quiva").glob("*.hpp"):
        text = header.read_text(encoding="utf-8")
        if header.name == "renavam.hpp":
            assert old in text
            text = text.replace(old, new)
        (headers / header.name).write_text(text, encoding="utf-8")
    page = tmp_path / "index.md"
    original = (ROOT / "docs" / "documents" / "index.md").read_text(encoding="utf-8")
    page.write_text(original, encoding="utf-8")
    result = run(GEN_RULES_TABLE, "--page", str(page), "--headers", str(headers))
    assert result.returncode == 2
    assert fragment in result.stderr
    assert page.read_text(encoding="utf-8") == original
