"""The command line in Brazilian Portuguese: its summaries, headings and errors when the
locale says pt_BR (LC_ALL, then LC_MESSAGES, then LANG), English otherwise; each text
from the message table. In-process through click's CliRunner, and once in a real process
on a terminal, where the locale arrives as it does from a shell.
"""

import json
import os
import pty
import re
import subprocess
import sys

import pytest

pa = pytest.importorskip("pyarrow")
pq = pytest.importorskip("pyarrow.parquet")
pytest.importorskip("click")

from quiva_cli.main import cli  # noqa: E402
from quiva_messages import MESSAGES  # noqa: E402
from support import cli_runner, read_terminal  # noqa: E402

PORTUGUESE = {"LANG": "pt_BR.UTF-8"}
VALID = "52998224725"
WRONG = "52998224726"
pytestmark = pytest.mark.usefixtures("english")


def quiva_run(*args, env=None):
    return cli_runner().invoke(cli, [str(a) for a in args], env=env, catch_exceptions=False)


def pattern(key, lang="pt-BR"):
    """The table's text of `key` as a pattern: its words as they are, any text for each
    of its fields."""
    message = MESSAGES[f"cli.{key}"]
    template = message.pt_br if lang == "pt-BR" else message.en
    return ".*".join(re.escape(piece) for piece in re.split(r"\{\w+\}", template))


def test_the_pattern_can_fail():
    # Every fixed word of a template is required: one missing, or another text, fails.
    assert re.fullmatch(pattern("uf_needed", "en"), say_en("uf_needed", document="rg"))
    assert not re.fullmatch(pattern("uf_needed", "en"), say_en("uf_needed", document="rg").replace("--uf", "--xx"))
    assert not re.fullmatch(pattern("bad_byte_hint", "en"), "anything at all")


def say_en(key, **fields):
    return MESSAGES[f"cli.{key}"].en.format(**fields)


# --- Summaries -----------------------------------------------------------------------

def cells(output, border):
    """The cells of the summary table's last line drawn with `border` (┃ the headings, │
    the counts)."""
    line = [line for line in output.splitlines() if line.startswith(border)][-1]
    return [cell.strip() for cell in line.split(border)[1:-1]]


@pytest.mark.parametrize("command, args, words", [
    (["check", "cpf"], ["-c", "cpf"], ["linhas", "válidos", "inválidos", "nulos", "linhas/s"]),
    (["format", "cpf"], ["-c", "cpf", "-o", "{dir}/out.parquet"], ["linhas", "válidos", "inválidos", "nulos", "linhas/s"]),
    (["municipio"], ["-c", "cidade", "--uf", "SP", "-o", "{dir}/out.csv"],
     ["linhas", "encontrados", "não encontrados", "nulos", "linhas/s"]),
    (["check", "ie"], ["-c", "cpf", "--uf", "SP"], ["linhas", "válidos", "inválidos", "isentos", "nulos", "linhas/s"]),
], ids=["check", "format", "municipio", "check-ie"])
def test_summary_headings_in_portuguese(tmp_path, command, args, words):
    source = tmp_path / "in.csv"
    source.write_text(f"cpf,cidade\n{VALID},Campinas\n{WRONG},Lugar Nenhum\n,\n", encoding="utf-8")
    args = [a.format(dir=tmp_path) for a in args]
    done = quiva_run(*command, source, *args, env=PORTUGUESE)
    assert done.exit_code == 0, done.stderr
    assert cells(done.stdout, "┃") == words
    # The counts are as in English (rows per second aside): only the words change.
    english = quiva_run(*command, source, *args)
    assert cells(english.stdout, "│")[:-1] == cells(done.stdout, "│")[:-1]


def test_json_summary_keys_stay_english_for_scripts(tmp_path):
    source = tmp_path / "in.csv"
    source.write_text(f"cpf\n{VALID}\n{WRONG}\n")
    done = quiva_run("check", "cpf", source, "-c", "cpf", "--json", env=PORTUGUESE)
    assert set(json.loads(done.stdout)) == {"rows", "valid", "invalid", "null", "seconds", "input", "output",
                                            "header"}


# --- Errors --------------------------------------------------------------------------

def _write_bad_utf8_parquet(path):
    text = pa.array([b"52998224725", b"\xff\xfe"], pa.binary()).cast(pa.string(), safe=False)
    pq.write_table(pa.table({"cpf": text}), path)


@pytest.fixture
def files(tmp_path):
    """Every input the mistakes below are made on, by name."""
    (tmp_path / "people.csv").write_text(f"cpf,cidade,nome\n{VALID},Campinas,Zoë €\n{WRONG},Santos,Ana\n")
    (tmp_path / "garbage.parquet").write_bytes(b"PAR1 not really parquet at all")
    (tmp_path / "empty.csv").write_text("")
    (tmp_path / "empty.jsonl").write_text("\n")
    (tmp_path / "list.jsonl").write_text("[1]\n")
    (tmp_path / "nothing.jsonl").write_text("{}\n")
    (tmp_path / "twice.csv").write_text(f"cpf,cpf\n{VALID},1\n")
    (tmp_path / "ragged.csv").write_text(f"cpf,nome\n{VALID},Ana\n{VALID}\n")
    (tmp_path / "unclosed.csv").write_text(f"cpf,nome\n{VALID},\"Ana\n{VALID},Bia\n")
    (tmp_path / "latin1.csv").write_bytes(f"cpf;nome\n{VALID};Conceição\n".encode("latin-1"))
    (tmp_path / "latin1-bom.csv").write_bytes(b"\xef\xbb\xbf" + f"cpf;nome\n{VALID};Conceição\n".encode("latin-1"))
    (tmp_path / "folder.csv").mkdir()
    (tmp_path / "no-data").mkdir()
    (tmp_path / "good.key").write_bytes(bytes.fromhex("00112233445566778899aabbccddeeff"))
    (tmp_path / "full.csv").symlink_to("/dev/full")
    pq.write_table(pa.table({"cpf": [52998224725.0]}), tmp_path / "numbers.parquet")
    pq.write_table(pa.table({"cpf": pa.array([b"1"], pa.binary())}), tmp_path / "bytes.parquet")
    pq.write_table(pa.table({"cpf": pa.array([b"1"]).dictionary_encode()}), tmp_path / "category.parquet")
    _write_bad_utf8_parquet(tmp_path / "bad-utf8.parquet")
    return tmp_path


# name, the command ({dir} is the files' directory), the keys of the texts its one line
# is made of: the line's own ("error" or "usage") first.
MISTAKES = [
    ("usage", ["format", "cpf", "{dir}/people.csv", "-o", "{dir}/o.csv"], ["usage"]),
    ("unknown-state", ["check", "rg", "{dir}/people.csv", "-c", "cpf", "--uf", "ZZ"], ["usage", "unknown_state"]),
    ("unknown-found-document", ["scan", "{dir}/people.csv", "--documents", "cpf,rg"],
     ["usage", "unknown_found_document"]),
    ("no-files", ["scan", "{dir}/no-data"], ["error", "no_files"]),
    ("redact-not-text", ["redact", "{dir}/bytes.parquet", "-c", "cpf", "-o", "{dir}/o.parquet"], ["error", "not_text"]),
    ("unknown-model", ["generate", "chave", "-n", "1", "--model", "12"], ["error", "cannot_generate_model"]),
    ("key-needed", ["pseudonymize", "cpf", "{dir}/people.csv", "-c", "cpf", "-o", "{dir}/o.csv"], ["error", "key_needed"]),
    ("key-file-unreadable", ["token", "{dir}/people.csv", "-c", "cpf", "-o", "{dir}/o.csv", "--key-file",
                             "{dir}/no-such.key"], ["error", "key_file_unreadable"]),
    ("key-env-missing", ["token", "{dir}/people.csv", "-c", "cpf", "-o", "{dir}/o.csv", "--key-env",
                         "QUIVA_TEST_NO_SUCH_KEY"], ["error", "key_env_missing"]),
    ("key-not-read", ["token", "{dir}/people.csv", "-c", "cpf", "-o", "{dir}/o.csv", "--key-file", "{dir}/people.csv"],
     ["error", "key_not_read"]),
    ("protect-refused", ["pseudonymize", "cpf", "{dir}/people.csv", "-c", "cpf", "-o", "{dir}/o.csv", "--key-file",
                         "{dir}/good.key"], ["error", "protect_refused"]),
    ("unknown-region", ["generate", "cpf", "-n", "3", "--region", "Norte"], ["usage", "unknown_region"]),
    ("unknown-encoding", ["check", "cpf", "{dir}/people.csv", "-c", "cpf", "--encoding", "nope"],
     ["usage", "unknown_encoding"]),
    ("encoding-not-ascii", ["check", "cpf", "{dir}/people.csv", "-c", "cpf", "--encoding", "utf-16"],
     ["usage", "encoding_not_ascii"]),
    ("not-one-character", ["check", "cpf", "{dir}/people.csv", "-c", "cpf", "--delimiter", "ab"],
     ["usage", "not_one_character"]),
    ("invalid-out-file", ["check", "cpf", "{dir}/people.csv", "-c", "cpf", "--invalid-out", "-"],
     ["error", "invalid_out_file"]),
    ("column-needed", ["check", "cpf", "{dir}/people.csv"], ["error", "column_needed"]),
    ("column-needed-once", ["check", "cpf", "{dir}/people.csv", "-c", "cpf", "--columns", "1,2"],
     ["error", "column_needed"]),
    ("valid-out-file", ["check", "cpf", "{dir}/people.csv", "-c", "cpf", "--valid-out", "-"],
     ["error", "valid_out_file"]),
    ("column-taken", ["check", "cpf", "{dir}/people.csv", "-c", "cpf", "--invalid-out", "{dir}/o.csv",
                      "--reason-column", "cpf"], ["error", "column_taken"]),
    ("reason-needs-invalid-out", ["check", "cpf", "{dir}/people.csv", "-c", "cpf", "--reason-column", "why"],
     ["error", "reason_needs_invalid_out"]),
    ("unmatched-out-file", ["municipio", "{dir}/people.csv", "-c", "cidade", "--uf", "SP", "-o", "{dir}/o.csv",
                            "--unmatched-out", "-"], ["error", "unmatched_out_file"]),
    ("option-only", ["generate", "cnpj", "-n", "3", "--region", "Sp"], ["error", "option_only"]),
    ("option-only-listed", ["generate", "cpf", "-n", "3", "--uf", "SP"], ["error", "option_only", "and"]),
    ("cnpj-kind-only", ["generate", "cep", "-n", "3", "--cnpj-kind", "numeric"], ["error", "option_only"]),
    ("uf-only", ["check", "cpf", "{dir}/people.csv", "-c", "cpf", "--uf", "SP"], ["error", "uf_only"]),
    ("uf-needed", ["check", "rg", "{dir}/people.csv", "-c", "cpf"], ["error", "uf_needed"]),
    ("municipio-uf-needed", ["municipio", "{dir}/people.csv", "-c", "cidade", "-o", "{dir}/o.csv"],
     ["error", "municipio_uf_needed"]),
    ("option-needed", ["generate", "rg", "-n", "3"], ["error", "option_needed"]),
    ("not-generated", ["generate", "boleto", "-n", "3"], ["error", "not_generated"]),
    ("cannot-generate", ["generate", "rg", "-n", "3", "--uf", "AC"], ["error", "cannot_generate"]),
    ("no-such-file", ["check", "cpf", "{dir}/absent.csv", "-c", "cpf"], ["error", "no_such_file"]),
    ("a-directory", ["check", "cpf", "{dir}/folder.csv", "-c", "cpf"], ["error", "a_directory"]),
    ("unreadable", ["check", "cpf", "{dir}/garbage.parquet", "-c", "cpf"], ["error", "unreadable"]),
    ("unknown-format", ["check", "cpf", "{dir}/people.xlsx", "-c", "cpf"], ["error", "unknown_format"]),
    ("duplicate-column", ["check", "cpf", "{dir}/twice.csv", "-c", "cpf"], ["error", "duplicate_column"]),
    ("no-column", ["check", "cpf", "{dir}/people.csv", "-c", "cpfs"], ["error", "no_column"]),
    ("no-columns", ["check", "cpf", "{dir}/nothing.jsonl", "-c", "cpf"], ["error", "no_column", "no_columns"]),
    ("not-text", ["check", "cpf", "{dir}/numbers.parquet", "-c", "cpf"], ["error", "not_text"]),
    ("not-text-bytes", ["check", "cpf", "{dir}/bytes.parquet", "-c", "cpf"], ["error", "not_text", "binary_type"]),
    ("not-text-category", ["check", "cpf", "{dir}/category.parquet", "-c", "cpf"],
     ["error", "not_text", "category_type"]),
    ("empty-csv", ["check", "cpf", "{dir}/empty.csv", "-c", "cpf"], ["error", "empty_csv"]),
    ("ragged-row", ["check", "cpf", "{dir}/ragged.csv", "-c", "cpf"], ["error", "ragged_row"]),
    ("unclosed-quote", ["check", "cpf", "{dir}/unclosed.csv", "-c", "cpf"], ["error", "unclosed_quote"]),
    ("bad-byte", ["check", "cpf", "{dir}/latin1.csv", "-c", "cpf"], ["error", "bad_byte_hint", "bad_byte"]),
    ("bad-byte-bom", ["check", "cpf", "{dir}/latin1-bom.csv", "-c", "cpf"], ["error", "bad_byte_hint", "bad_byte"]),
    ("bad-byte-in-its-encoding", ["check", "cpf", "{dir}/latin1.csv", "-c", "cpf", "--encoding", "ascii"],
     ["error", "bad_byte"]),
    ("empty-jsonl", ["check", "cpf", "{dir}/empty.jsonl", "-c", "cpf"], ["error", "empty_jsonl"]),
    ("jsonl-not-object", ["check", "cpf", "{dir}/list.jsonl", "-c", "cpf"], ["error", "jsonl_not_object"]),
    ("code-column-taken", ["municipio", "{dir}/people.csv", "-c", "cidade", "--uf", "SP", "-o", "{dir}/o.csv",
                           "--code-column", "nome"], ["error", "code_column_taken"]),
    ("invalid-row", ["format", "cpf", "{dir}/people.csv", "-c", "cpf", "-o", "{dir}/o.csv", "--invalid", "error"],
     ["error", "invalid_row"]),
    ("same-as-input", ["check", "cpf", "{dir}/people.csv", "-c", "cpf", "--invalid-out", "{dir}/people.csv"],
     ["error", "same_as_input"]),
    ("same-as-output", ["municipio", "{dir}/people.csv", "-c", "cidade", "--uf", "SP", "-o", "{dir}/o.csv",
                        "--unmatched-out", "{dir}/o.csv"], ["error", "same_as_output"]),
    ("cannot-write", ["format", "cpf", "{dir}/people.csv", "-c", "cpf", "-o", "{dir}/full.csv"],
     ["error", "cannot_write"]),
    ("write-directory", ["format", "cpf", "{dir}/people.csv", "-c", "cpf", "-o", "{dir}/folder.csv"],
     ["error", "write_directory"]),
    ("write-no-directory", ["format", "cpf", "{dir}/people.csv", "-c", "cpf", "-o", "{dir}/no/such/o.csv"],
     ["error", "write_no_directory"]),
    ("write-not-utf8", ["format", "cpf", "{dir}/bad-utf8.parquet", "-c", "cpf", "-o", "{dir}/o.jsonl"],
     ["error", "write_not_utf8"]),
    ("write-no-byte", ["format", "cpf", "{dir}/people.csv", "-c", "cpf", "-o", "{dir}/o.csv",
                       "--out-encoding", "latin-1"], ["error", "write_no_byte"]),
]


@pytest.mark.parametrize("args, keys", [m[1:] for m in MISTAKES], ids=[m[0] for m in MISTAKES])
def test_each_mistake_in_portuguese(files, args, keys):
    args = [a.format(dir=files) for a in args]
    done = quiva_run(*args, env=PORTUGUESE)
    assert done.exit_code == 2, done.stderr
    line = done.stderr
    assert line.count("\n") == 1 and line.endswith("\n")
    assert re.fullmatch(pattern(keys[0]), line[:-1]), line
    for key in keys[1:]:
        assert re.search(pattern(key), line), (key, line)
    # The same mistake in English says it in the table's English words.
    english = quiva_run(*args).stderr
    assert re.fullmatch(pattern(keys[0], "en"), english[:-1]), english
    assert re.search(pattern(keys[-1], "en"), english), english


@pytest.mark.parametrize("text, key", [(f"cpf\n{VALID}\n", "with_header"), (f"{VALID}\n", "without_header")],
                         ids=["header", "no-header"])
def test_the_header_decision_is_told_in_portuguese(tmp_path, text, key):
    source = tmp_path / "in.csv"
    source.write_text(text)
    done = quiva_run("check", "cpf", source, "-c", "cpf" if key == "with_header" else "1", env=PORTUGUESE)
    assert MESSAGES[f"cli.{key}"].pt_br in " ".join(done.stdout.split())


def test_quivas_own_text_is_told_in_portuguese_too():
    # A text of quiva's within the command line's own is translated by the same table.
    done = quiva_run("generate", "rg", "-n", "3", "--uf", "AC", env=PORTUGUESE)
    assert MESSAGES["rg.generation"].pt_br in done.stderr


# The command line's texts no test above can reach in-process: the interruption (Ctrl-C),
# a file the user may not read (root reads every file) and a column of over 2 GiB in one
# block.
UNTESTED_HERE = {"interrupted", "read_denied", "column_too_large"}
SEEN_ELSEWHERE = {"rows", "valid", "invalid", "exempt", "masked", "null", "matched", "unmatched", "rate", "checking",
                  "with_header", "without_header", "missing_extra"}
# The finder's summaries: their headings, tried below.
FINDING_HEADINGS = {"scan_title", "file", "column", "verdict", "examples", "changed", "identifiers",
                    "scan_not_text"}
# A note, not an error: tried below.
NOTES = {"read_as_csv"}


def test_masked_cpfs_are_counted_in_portuguese(tmp_path):
    path = tmp_path / "socios.csv"
    path.write_text("cpf\n***456789**\n")
    done = quiva_run("check", "cpf", path, "-c", "cpf", env=PORTUGUESE)
    assert MESSAGES["cli.masked"].pt_br in done.stdout


def test_the_note_of_a_file_read_as_csv_in_portuguese(tmp_path):
    path = tmp_path / "K3241.K03200Y0.D40511.ESTABELE"
    path.write_text(f"{VALID}\n")
    done = quiva_run("check", "cpf", path, "-c", "1", env=PORTUGUESE)
    assert done.exit_code == 0
    assert re.fullmatch(pattern("read_as_csv"), done.stderr.splitlines()[0]), done.stderr


def test_the_finders_summaries_in_portuguese(files):
    scanned = quiva_run("scan", files / "people.csv", files / "numbers.parquet", env=PORTUGUESE)
    assert scanned.exit_code == 0, scanned.stderr
    flat = " ".join(scanned.stdout.split())
    flat = flat.replace("│", "").replace("  ", " ")
    redacted = quiva_run("redact", files / "people.csv", "-c", "nome", "-o", files / "o.csv", env=PORTUGUESE)
    assert redacted.exit_code == 0, redacted.stderr
    flat += " ".join(redacted.stdout.split())
    for key in FINDING_HEADINGS:  # a narrow table wraps a heading: word by word
        words = MESSAGES[f"cli.{key}"].pt_br.replace("{type}", "double").split()
        assert all(word.strip(":,") in flat for word in words), key


def test_every_text_of_the_command_line_is_tried_in_portuguese():
    tried = {key for _, _, keys in MISTAKES for key in keys} | SEEN_ELSEWHERE | UNTESTED_HERE | FINDING_HEADINGS | NOTES
    keys = {key.split(".", 1)[1] for key in MESSAGES if key.startswith("cli.")}
    # formatting, matching, redacting, scanning and protecting differ from checking in their word
    # only; the terminal test shows the progress text at all.
    assert keys - tried == {"formatting", "matching", "redacting", "scanning", "protecting"}


# --- Which language ------------------------------------------------------------------

@pytest.mark.parametrize("env, portuguese", [
    ({"LANG": "pt_BR.UTF-8"}, True),
    ({"LANG": "pt_BR"}, True),
    ({"LANG": "pt-BR"}, True),
    ({"LANG": "pt_BR.ISO-8859-1"}, True),
    ({"LC_ALL": "pt_BR.UTF-8", "LANG": "en_US.UTF-8"}, True),
    ({"LC_MESSAGES": "pt_BR.UTF-8", "LANG": "C"}, True),
    ({"LC_ALL": "", "LANG": "pt_BR.UTF-8"}, True),
    ({"LC_ALL": "C.UTF-8", "LANG": "pt_BR.UTF-8"}, False),
    ({"LC_MESSAGES": "en_US.UTF-8", "LANG": "pt_BR.UTF-8"}, False),
    ({"LANG": "pt_PT.UTF-8"}, False),
    ({"LANG": "fr_FR.UTF-8"}, False),
    ({"LANG": None}, False),
], ids=["LANG", "LANG-bare", "LANG-hyphen", "LANG-latin1", "LC_ALL-first", "LC_MESSAGES-before-LANG",
        "LC_ALL-empty", "LC_ALL-C", "LC_MESSAGES-english", "portugal", "french", "none"])
def test_the_locale_chooses_the_language(tmp_path, env, portuguese):
    done = quiva_run("check", "cpf", tmp_path / "absent.csv", "-c", "cpf", env=env)
    key = "no_such_file"
    assert re.fullmatch(pattern("error", "pt-BR" if portuguese else "en"), done.stderr[:-1]), done.stderr
    assert re.search(pattern(key, "pt-BR" if portuguese else "en"), done.stderr), done.stderr


# --- In a real process ---------------------------------------------------------------

def test_the_locale_reaches_the_command_on_a_terminal(tmp_path):
    source = tmp_path / "people.parquet"
    pq.write_table(pa.table({"cpf": [VALID, WRONG, None] * 2000}), source)
    controller, terminal = pty.openpty()
    environment = {key: value for key, value in os.environ.items() if key not in ("LC_ALL", "LC_MESSAGES")}
    process = subprocess.Popen(
        [sys.executable, "-m", "quiva_cli", "check", "cpf", str(source), "-c", "cpf"],
        stdout=subprocess.PIPE, stderr=terminal,
        env={**environment, "LANG": "pt_BR.UTF-8", "TERM": "xterm-256color", "COLUMNS": "100"},
    )
    os.close(terminal)
    seen = read_terminal(controller)
    stdout = process.stdout.read().decode()
    assert process.wait(timeout=60) == 0
    os.close(controller)
    assert "verificando cpf" in seen.decode("utf-8", "replace")
    assert cells(stdout, "┃") == ["linhas", "válidos", "inválidos", "nulos", "linhas/s"]
