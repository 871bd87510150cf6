"""The quiva command line on the files people in Brazil are handed: semicolons, Latin-1
and Windows-1252, no header, every value quoted, a byte-order mark; types that survive
the trip; municipality names matched to IBGE codes; the JSON summary.

Run in-process with click's CliRunner; what is about the process itself (start-up
imports) runs the real command.
"""

import json
import os
import subprocess
import sys
import unicodedata

import pytest

import quiva

pa = pytest.importorskip("pyarrow")
pq = pytest.importorskip("pyarrow.parquet")
pytest.importorskip("click")

from quiva_cli.main import cli  # noqa: E402
from support import cli_runner  # noqa: E402

pytestmark = pytest.mark.usefixtures("english")

VALID = "52998224725"
WRONG = "52998224726"


def quiva_run(*args, stdin=None):
    return cli_runner().invoke(cli, [str(a) for a in args], input=stdin, catch_exceptions=False)


def counts(result):
    """The summary of a --json run."""
    assert result.exit_code == 0, result.output
    return json.loads(result.stdout)


def only(summary, *names):
    return {name: summary[name] for name in names}


# --- Dialects: each sniffed, each forced -----------------------------------------------

RECEITA = (
    f'"{VALID}";"JOSÉ DA CONCEIÇÃO";"SÃO PAULO"\n'
    f'"{WRONG}";"MARIA APARECIDA";"ITAPECERICA DA SERRA"\n'
    f'"111.444.777-35";"JOÃO GONÇALVES";"MOGI DAS CRUZES"\n'
    f'"";"ANA";"SANTOS"\n'
)
HEADED = f"cpf;nome;cidade\n{VALID};José;São Paulo\n{WRONG};Conceição;Belém\n;Ana;Santos\n"

# name, bytes of the file, the options that force its dialect, the column.
DIALECTS = [
    ("receita-semicolon-latin1-no-header-quoted", RECEITA.encode("latin-1"),
     ["--delimiter", ";", "--no-header", "--quote", '"'], "1"),
    ("cp1252-header", (HEADED.replace("Ana", "Ana ‘Nina’")).encode("cp1252"), ["--delimiter", ";", "--header"], "cpf"),
    ("utf8-bom", b"\xef\xbb\xbf" + HEADED.replace(";", ",").encode("utf-8"), ["--delimiter", ",", "--header"], "cpf"),
    ("tab-separated", HEADED.replace(";", "\t").encode("utf-8"), ["--delimiter", "tab", "--header"], "cpf"),
    ("pipe-no-header", HEADED.split("\n", 1)[1].replace(";", "|").encode("utf-8"),
     ["--delimiter", "|", "--no-header"], "1"),
]
ENCODING = {"receita-semicolon-latin1-no-header-quoted": "latin-1", "cp1252-header": "cp1252"}


@pytest.mark.parametrize("forced", [False, True], ids=["sniffed", "forced"])
@pytest.mark.parametrize("name, data, options, column", DIALECTS, ids=[d[0] for d in DIALECTS])
def test_check_reads_each_dialect(tmp_path, name, data, options, column, forced):
    source = tmp_path / "in.csv"
    source.write_bytes(data)
    encoding = ["--encoding", ENCODING[name]] if name in ENCODING else []
    done = quiva_run("check", "cpf", source, "-c", column, "--json", *encoding, *(options if forced else []))
    expected = {"rows": 4, "valid": 2, "invalid": 1, "null": 1} if "receita" in name else \
        {"rows": 3, "valid": 1, "invalid": 1, "null": 1}
    assert only(counts(done), "rows", "valid", "invalid", "null") == expected


@pytest.mark.parametrize("name, data, options, column", DIALECTS, ids=[d[0] for d in DIALECTS])
def test_format_keeps_the_dialect_and_encoding(tmp_path, name, data, options, column):
    source = tmp_path / "in.csv"
    source.write_bytes(data)
    out = tmp_path / "out.csv"
    encoding = ENCODING.get(name, "utf-8")
    extra = ["--encoding", encoding] if name in ENCODING else []
    done = quiva_run("format", "cpf", source, "-c", column, "-o", out, *extra)
    assert done.exit_code == 0, done.output
    # What changes is the documents' column, formatted; every other byte stays.
    expected = data.decode("utf-8-sig" if name == "utf8-bom" else encoding)
    for bare, formatted in [(VALID, "529.982.247-25"), (WRONG, "529.982.247-26"), ("111.444.777-35", "111.444.777-35")]:
        expected = expected.replace(bare, formatted)
    prefix = b"\xef\xbb\xbf" if name == "utf8-bom" else b""
    assert out.read_bytes() == prefix + expected.encode(encoding if name != "utf8-bom" else "utf-8")


@pytest.mark.parametrize("options", [[], ["--quote", "'"]], ids=["sniffed", "forced"])
def test_another_quote_character_is_read_and_kept(tmp_path, options):
    source = tmp_path / "in.csv"
    source.write_text(f"cpf|nome\n'{VALID}'|'O''Neil|Ana'\n'1'|'Bia'\n")
    out = tmp_path / "out.csv"
    done = quiva_run("format", "cpf", source, "-c", "cpf", "-o", out, "--json", *options)
    assert only(counts(done), "rows", "valid", "invalid") == {"rows": 2, "valid": 1, "invalid": 1}
    # Every field it did not change as it was, the file's own quote character included.
    assert out.read_text() == "cpf|nome\n529.982.247-25|'O''Neil|Ana'\n'1'|'Bia'\n"


def test_csv_from_standard_input_in_another_dialect():
    data = RECEITA.encode("latin-1")
    done = quiva_run("check", "cpf", "-", "-c", "1", "--encoding", "latin-1", "--json", stdin=data)
    assert only(counts(done), "rows", "valid", "invalid", "null") == {"rows": 4, "valid": 2, "invalid": 1, "null": 1}


def test_a_header_is_found_by_the_named_column(tmp_path):
    # Every value of the same shape as its name: the sniffer alone could not tell.
    source = tmp_path / "in.csv"
    source.write_text(f"abc;xyz\n{VALID};529\n")
    done = quiva_run("check", "cpf", source, "-c", "abc", "--json")
    assert only(counts(done), "rows", "valid") == {"rows": 1, "valid": 1}


def test_output_dialect_and_encoding_can_be_changed(tmp_path):
    source = tmp_path / "in.csv"
    source.write_bytes(RECEITA.encode("latin-1"))
    out = tmp_path / "out.csv"
    done = quiva_run("format", "cpf", source, "-c", "1", "-o", out, "--encoding", "latin-1",
                     "--out-delimiter", ",", "--out-encoding", "utf-8")
    assert done.exit_code == 0, done.output
    first = out.read_text(encoding="utf-8").splitlines()[0]
    assert first == '"529.982.247-25","JOSÉ DA CONCEIÇÃO","SÃO PAULO"'


def test_a_value_the_output_encoding_cannot_hold_is_an_error(tmp_path):
    source = tmp_path / "in.csv"
    source.write_text(f"cpf,nome\n{VALID},Zoë €\n", encoding="utf-8")
    out = tmp_path / "out.csv"
    done = quiva_run("format", "cpf", source, "-c", "cpf", "-o", out, "--out-encoding", "latin-1")
    assert done.exit_code == 2
    assert "no byte for '€'" in done.stderr
    assert not out.exists()


# --- An invalid byte: exit 2, naming its line, never a silent pass -------------------------

BAD_BYTES = [
    # A Latin-1 file read as UTF-8, the bad byte in a column check does not read.
    ("latin1-as-utf8", f"cpf;nome\n{VALID};Ana\n{VALID};Conceição\n".encode("latin-1"), [], 3, "0xe7"),
    # 0x81 is no character in Windows-1252.
    ("cp1252-undefined", f"cpf;nome\n{VALID};Ana\n{VALID};Bia\n{VALID};x\x81y\n".encode("latin-1"),
     ["--encoding", "cp1252"], 4, "0x81"),
]


@pytest.mark.parametrize("command", ["check", "format"])
@pytest.mark.parametrize("name, data, options, line, byte", BAD_BYTES, ids=[b[0] for b in BAD_BYTES])
def test_an_invalid_byte_names_its_line(tmp_path, name, data, options, line, byte, command):
    source = tmp_path / "in.csv"
    source.write_bytes(data)
    output = ["-o", tmp_path / "out.csv"] if command == "format" else []
    done = quiva_run(command, "cpf", source, "-c", "cpf", *options, *output)
    assert done.exit_code == 2, done.output
    assert f"line {line}: byte {byte}" in done.stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == ["in.csv"]


def test_an_invalid_byte_far_into_the_file_names_its_line(tmp_path):
    # Past the first block: the line is counted across blocks.
    rows = "".join(f"{i};{VALID}\n" for i in range(200_000))
    source = tmp_path / "in.csv"
    source.write_bytes(("id;cpf\n" + rows).encode() + b"x;\xff\n")
    done = quiva_run("check", "cpf", source, "-c", "cpf")
    assert done.exit_code == 2
    assert "line 200002: byte 0xff" in done.stderr


# --- Types survive ----------------------------------------------------------------------

@pytest.mark.parametrize("text_type", [pa.string(), pa.large_string(), pa.string_view()],
                         ids=["string", "large_string", "string_view"])
def test_parquet_keeps_column_types_and_order(tmp_path, text_type):
    table = pa.table({
        "id": pa.array([1, 2], pa.int64()),
        "cpf": pa.array([VALID, "x"], text_type),
        "score": pa.array([1.5, None], pa.float32()),
        "code": pa.array(["007", "010"], pa.large_string()),
    })
    source = tmp_path / "in.parquet"
    pq.write_table(table, source)
    out = tmp_path / "out.parquet"
    done = quiva_run("format", "cpf", source, "-c", "cpf", "-o", out)
    assert done.exit_code == 0, done.output
    written = pq.read_table(out)
    assert written.schema == table.schema
    assert written.column("cpf").to_pylist() == ["529.982.247-25", "x"]


def test_json_lines_keep_key_order_and_types(tmp_path):
    source = tmp_path / "in.jsonl"
    source.write_text(
        f'{{"id": 1, "cpf": "{VALID}", "ok": true, "score": 2.5}}\n'
        f'{{"id": 2, "cpf": null, "ok": false, "score": 3}}\n'
    )
    out = tmp_path / "out.jsonl"
    done = quiva_run("format", "cpf", source, "-c", "cpf", "-o", out)
    assert done.exit_code == 0, done.output
    lines = out.read_text().splitlines()
    assert lines[0] == '{"id": 1, "cpf": "529.982.247-25", "ok": true, "score": 2.5}'
    assert lines[1] == '{"id": 2, "cpf": null, "ok": false, "score": 3.0}'


def test_a_csv_column_is_text_whatever_it_holds(tmp_path):
    source = tmp_path / "in.csv"
    source.write_text(f"id,cpf,amount\n007,{VALID},\"1,50\"\n010,1,2\n")
    out = tmp_path / "out.parquet"
    assert quiva_run("format", "cpf", source, "-c", "cpf", "-o", out).exit_code == 0
    written = pq.read_table(out)
    assert set(written.schema.types) == {pa.string()}
    assert written.column("id").to_pylist() == ["007", "010"]


def test_a_float_that_is_not_a_number_is_written_null_in_json(tmp_path):
    # pandas writes a missing float as NaN; JSON has no NaN (nor infinity).
    source = tmp_path / "in.parquet"
    pq.write_table(pa.table({"cpf": [VALID, "1", VALID],
                             "score": [float("nan"), float("inf"), 1.0],
                             "point": [{"x": float("nan")}, {"x": 1.0}, None]}), source)
    out = tmp_path / "out.jsonl"
    done = quiva_run("format", "cpf", source, "-c", "cpf", "-o", out)
    assert done.exit_code == 0, done.output
    rows = [json.loads(line) for line in out.read_text().splitlines()]  # strict JSON
    assert [row["score"] for row in rows] == [None, None, 1.0]
    assert [row["point"] for row in rows] == [{"x": None}, {"x": 1.0}, None]


# --- format --invalid error ---------------------------------------------------------------

def test_format_invalid_error_stops_and_writes_nothing(tmp_path):
    source = tmp_path / "in.csv"
    source.write_text(f"cpf\n{VALID}\n12345\n{WRONG}\n")
    out = tmp_path / "out.csv"
    done = quiva_run("format", "cpf", source, "-c", "cpf", "-o", out, "--invalid", "error")
    assert done.exit_code == 2
    assert "row 3" in done.stderr and "'52998224726' is not a valid cpf" in done.stderr
    assert not out.exists()
    # A wrong shape alone is --unformattable's to decide: no error.
    source.write_text(f"cpf\n{VALID}\n12345\n")
    done = quiva_run("format", "cpf", source, "-c", "cpf", "-o", out, "--invalid", "error", "--json")
    assert only(counts(done), "rows", "valid", "invalid") == {"rows": 2, "valid": 1, "invalid": 1}


# --- The JSON summary -------------------------------------------------------------------

def test_json_summary_of_each_command(tmp_path):
    source = tmp_path / "in.csv"
    source.write_text(f"cpf,cidade,uf\n{VALID},SAO PAULO,SP\n{WRONG},NOWHERE,SP\n,,\n")
    out = tmp_path / "out.csv"
    checked = counts(quiva_run("check", "cpf", source, "-c", "cpf", "--json"))
    assert set(checked) == {"rows", "valid", "invalid", "null", "seconds", "input", "output", "header"}
    assert only(checked, "rows", "valid", "invalid", "null", "input", "output") == \
        {"rows": 3, "valid": 1, "invalid": 1, "null": 1, "input": str(source), "output": None}
    formatted = counts(quiva_run("format", "cpf", source, "-c", "cpf", "-o", out, "--json"))
    assert only(formatted, "rows", "valid", "invalid", "null", "output") == \
        {"rows": 3, "valid": 1, "invalid": 1, "null": 1, "output": str(out)}
    matched = counts(quiva_run("municipio", source, "-c", "cidade", "--uf-column", "uf", "-o", out, "--json"))
    assert only(matched, "rows", "matched", "unmatched", "null") == {"rows": 3, "matched": 1, "unmatched": 1, "null": 1}
    assert isinstance(matched["seconds"], float)


def test_json_summary_exit_status_on_invalid(tmp_path):
    source = tmp_path / "in.csv"
    source.write_text(f"cpf\n{WRONG}\n")
    done = quiva_run("check", "cpf", source, "-c", "cpf", "--json", "--fail-on-invalid")
    assert done.exit_code == 1
    assert json.loads(done.stdout)["invalid"] == 1


# --- quiva municipio ----------------------------------------------------------------------

def _shout(name, i):
    """A name as messy exports write it: upper-cased, accents stripped; every third one
    with its hyphens made spaces, every fifth with its apostrophes made spaces."""
    bare = "".join(c for c in unicodedata.normalize("NFD", name) if not unicodedata.combining(c)).upper()
    if i % 3 == 0:
        bare = bare.replace("-", " ")
    if i % 5 == 0:
        bare = bare.replace("'", " ")
    return bare


def test_municipio_matches_every_municipality(tmp_path):
    every = [m for state in quiva.all_states() for m in quiva.municipios_by_state(state)]
    assert len(every) == 5571
    assert any("'" in m.name for m in every) and any("-" in m.name for m in every)
    rows = [(_shout(m.name, i), quiva.state_abbreviation(m.state), m.ibge_code) for i, m in enumerate(every)]
    strangers = [("NOWHERE", "SP"), ("SAO PAULO", "RJ"), ("RIO DE JANEIRO", "XX")]
    lines = ["nome;uf;id"] + [f"{n};{uf};{code}" for n, uf, code in rows]
    lines += [f"{n};{uf};0" for n, uf in strangers] + [";SP;0", "SANTOS;;0"]
    source = tmp_path / "municipios.csv"
    source.write_text("\n".join(lines) + "\n", encoding="latin-1")
    out, unmatched = tmp_path / "out.parquet", tmp_path / "unmatched.csv"
    done = quiva_run("municipio", source, "-c", "nome", "--uf-column", "uf", "-o", out, "--encoding", "latin-1",
                     "--unmatched-out", unmatched, "--code-column", "ibge", "--json")
    assert only(counts(done), "rows", "matched", "unmatched", "null") == \
        {"rows": 5571 + 5, "matched": 5571, "unmatched": 3, "null": 2}
    table = pq.read_table(out)
    assert table.column_names == ["nome", "uf", "id", "ibge"]
    codes = table.column("ibge").to_pylist()
    assert codes[:5571] == [code for _, _, code in rows]
    assert codes[5571:] == [None] * 5
    # The unmatched rows, whole, in the input's dialect: exactly the three strangers.
    assert unmatched.read_text(encoding="latin-1").splitlines() == ["nome;uf;id"] + [f"{n};{uf};0" for n, uf in strangers]


def test_municipio_one_state_for_every_row(tmp_path):
    source = tmp_path / "in.jsonl"
    source.write_text('{"city": "Santa Barbara d Oeste", "n": 1}\n{"city": "Campinas", "n": 2}\n')
    out = tmp_path / "out.jsonl"
    done = quiva_run("municipio", source, "-c", "city", "--uf", "sp", "-o", out)
    assert done.exit_code == 0, done.output
    assert [json.loads(line) for line in out.read_text().splitlines()] == [
        {"city": "Santa Barbara d Oeste", "n": 1, "ibge_code": 3545803},
        {"city": "Campinas", "n": 2, "ibge_code": 3509502},
    ]


@pytest.mark.parametrize("suffix", [".csv", ".parquet"])
def test_municipio_reads_messy_names_and_suggests_for_the_rest(tmp_path, suffix):
    source = tmp_path / "in.csv"
    source.write_text("cidade;uf\nEmbu;SP\nMoji das Cruzes;SP\nSao Paolo;SP\nZzzz;SP\nParati - RJ;RJ\n")
    out = tmp_path / f"out{suffix}"
    done = quiva_run("municipio", source, "-c", "cidade", "--uf-column", "uf", "-o", out, "--suggest", "--json")
    assert only(counts(done), "matched", "unmatched") == {"matched": 3, "unmatched": 2}
    if suffix == ".csv":
        # The input's bytes, two fields added to each row, in its own dialect.
        assert out.read_text().splitlines() == [
            "cidade;uf;ibge_code;suggestions", "Embu;SP;3515004;", "Moji das Cruzes;SP;3530607;",
            "Sao Paolo;SP;;São Paulo/SP | São Carlos/SP | São Pedro/SP", "Zzzz;SP;;", "Parati - RJ;RJ;3303807;"]
    else:
        table = pq.read_table(out)
        assert table.column("suggestions").to_pylist() == [None, None, "São Paulo/SP | São Carlos/SP | São Pedro/SP", None, None]
        assert table.schema.field("ibge_code").type == pa.int32()


MUNICIPIO_MISTAKES = [
    (["-c", "city", "-o", "{out}"], "give either --uf UF or --uf-column NAME"),
    (["-c", "city", "--uf", "SP", "--uf-column", "uf", "-o", "{out}"], "give either --uf UF or --uf-column NAME"),
    (["-c", "city", "--uf", "ZZ", "-o", "{out}"], "unknown state 'ZZ'"),
    (["-c", "city", "--uf", "SP", "-o", "{out}", "--code-column", "uf"], "already has a column 'uf'"),
    (["-c", "city", "--uf", "SP", "-o", "{out}", "--unmatched-out", "{src}"], "same file as the input"),
]


@pytest.mark.parametrize("args, says", MUNICIPIO_MISTAKES, ids=[m[1][:30] for m in MUNICIPIO_MISTAKES])
def test_municipio_mistakes(tmp_path, args, says):
    source = tmp_path / "in.csv"
    source.write_text("city,uf\nCampinas,SP\n")
    out = tmp_path / "out.csv"
    done = quiva_run("municipio", source, *(a.format(out=out, src=source) for a in args))
    assert done.exit_code == 2
    assert says in done.stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == ["in.csv"]


# --- generate -------------------------------------------------------------------------------

def test_generate_cep_for_a_state(tmp_path):
    done = quiva_run("generate", "cep", "-n", 200, "--uf", "sp")
    assert done.exit_code == 0, done.output
    lines = done.stdout.splitlines()
    assert lines[0] == "cep" and len(lines) == 201
    assert all(quiva.Cep.parse(v).state == quiva.State.SP for v in lines[1:])


@pytest.mark.parametrize("region", ["Sp", "dfgomsmtto", "RS"])
def test_generate_cpf_for_a_fiscal_region(region):
    done = quiva_run("generate", "cpf", "-n", 100, "--region", region)
    assert done.exit_code == 0, done.output
    wanted = {name.lower(): value for name, value in vars(quiva.FiscalRegion).items()
              if isinstance(value, quiva.FiscalRegion)}[region.lower()]
    values = done.stdout.splitlines()[1:]
    assert len(values) == 100
    assert all(quiva.Cpf.parse(v).fiscal_region == wanted for v in values)


def test_generate_to_standard_output_writes_only_the_values():
    done = quiva_run("generate", "cnpj", "-n", 3, "--json")
    assert done.exit_code == 0
    assert done.stdout.splitlines()[0] == "cnpj" and len(done.stdout.splitlines()) == 4
    assert done.stderr == ""


def test_generate_to_a_file_reports_it(tmp_path):
    out = tmp_path / "cpfs.parquet"
    done = quiva_run("generate", "cpf", "-n", 10, "-o", out, "--json")
    assert counts(done)["rows"] == 10 and counts(done)["output"] == str(out)
    assert pq.read_table(out).num_rows == 10


GENERATE_MISTAKES = [
    (["generate", "cpf", "-n", "3", "--region", "Norte"], "unknown fiscal region 'Norte'"),
    (["generate", "cnpj", "-n", "3", "--region", "Sp"], "--region applies to cpf only"),
    (["generate", "cpf", "-n", "3", "--uf", "SP"], "--uf applies to cep, rg and ie only"),
    (["generate", "cep", "-n", "3", "--cnpj-kind", "numeric"], "--cnpj-kind applies to cnpj only"),
]


@pytest.mark.parametrize("args, says", GENERATE_MISTAKES, ids=[m[1][:30] for m in GENERATE_MISTAKES])
def test_generate_mistakes(args, says):
    done = quiva_run(*args)
    assert done.exit_code == 2
    assert says in done.stderr


# --- Errors in a pandas or polars user's words ---------------------------------------------

@pytest.mark.parametrize(
    "values, says",
    [
        (pa.array([b"52998224725"], pa.binary()), "holds binary (bytes, not text)"),
        (pa.array([b"1", b"2"]).dictionary_encode(), "holds dictionary<binary> (a category column)"),
        (pa.array([1.5]), "holds double"),
    ],
    ids=["binary", "dictionary", "double"],
)
def test_a_column_that_is_not_text_is_named_in_plain_words(tmp_path, values, says):
    source = tmp_path / "in.parquet"
    pq.write_table(pa.table({"cpf": values}), source)
    done = quiva_run("check", "cpf", source, "-c", "cpf")
    assert done.exit_code == 2
    assert says in done.stderr


# --- Start-up ------------------------------------------------------------------------------

SHOW_MODULES = """
import sys
from quiva_cli import main
code = main(sys.argv[1:])
print(" ".join(sorted(m for m in sys.modules if m.split(".")[0] in ("pyarrow", "rich", "pandas", "numpy"))))
"""


HIDDEN = """
import sys
sys.modules[sys.argv[1]] = None  # as if it were not installed
from quiva_cli import main
raise SystemExit(main(["check", "cpf", "people.csv", "-c", "1"]))
"""


@pytest.mark.parametrize("module", ["click", "pyarrow"])
@pytest.mark.parametrize("lang, says", [
    ("C.UTF-8", 'quiva: error: the command line needs {}, which its extra installs: pip install "quiva[cli]" '
                '(from a clone: pip install ".[cli]")\n'),
    ("pt_BR.UTF-8", 'quiva: erro: a linha de comando precisa de {}, que o seu extra instala: pip install '
                    '"quiva[cli]" (de um clone: pip install ".[cli]")\n'),
], ids=["en", "pt-BR"])
def test_a_missing_extra_is_one_line_naming_it(module, lang, says):
    # After `pip install .` the command's packages are missing: one line, exit 2, no traceback.
    env = {**os.environ, "LANG": lang}
    env.pop("LC_ALL", None)
    env.pop("LC_MESSAGES", None)
    done = subprocess.run([sys.executable, "-c", HIDDEN, module], capture_output=True, text=True, timeout=600, env=env)
    assert (done.returncode, done.stderr) == (2, says.format(module))


@pytest.mark.parametrize("args", [["--help"], ["--version"], ["check", "--help"], ["generate", "--help"]],
                         ids=["help", "version", "check-help", "generate-help"])
def test_help_and_version_import_no_heavy_module(args):
    done = subprocess.run([sys.executable, "-c", SHOW_MODULES, *args], capture_output=True, timeout=600)
    assert done.returncode == 0, done.stderr
    assert done.stdout.decode().splitlines()[-1] == ""


# --- Files named as they are delivered ---------------------------------------------------

RECEITA_ESTABELECIMENTOS = (
    '"11222333";"0001";"81";"1";"EMPRESA Y";"02";"20050101"\n'
    '"12345678";"0001";"95";"1";"EMPRESA X";"08";"19990315"\n'
)


@pytest.mark.parametrize("name", ["K3241.K03200Y0.D40511.ESTABELE", "estabelecimentos.txt", "export.tsv"])
def test_a_file_of_no_known_extension_is_read_as_csv_with_a_note(tmp_path, name):
    path = tmp_path / name
    path.write_bytes(RECEITA_ESTABELECIMENTOS.encode("latin-1"))
    done = quiva_run("check", "cep", path, "-c", "7", "--json")  # any column: the read is what is tested
    summary = counts(done)
    assert summary["rows"] == 2 and summary["header"] is False
    assert f"note: reading '{path}' as CSV" in done.stderr


def test_format_names_what_the_name_does_not(tmp_path):
    path = tmp_path / "dados.bin"
    pq.write_table(pa.table({"cpf": [VALID, WRONG]}), path)
    done = quiva_run("check", "cpf", path, "-c", "cpf", "--format", "parquet", "--json")
    assert only(counts(done), "rows", "valid", "invalid") == {"rows": 2, "valid": 1, "invalid": 1}
    assert "note:" not in done.stderr
    jsonl = tmp_path / "linhas.log"
    jsonl.write_text(json.dumps({"cpf": VALID}) + "\n")
    assert counts(quiva_run("check", "cpf", jsonl, "-c", "cpf", "--format", "jsonl", "--json"))["valid"] == 1


def test_an_output_of_no_known_extension_is_still_refused(tmp_path):
    path = tmp_path / "in.csv"
    path.write_text(f"cpf\n{VALID}\n")
    done = quiva_run("format", "cpf", path, "-c", "cpf", "-o", tmp_path / "out.dat")
    assert done.exit_code == 2 and "cannot tell the format of" in done.stderr


# --- Integer columns ----------------------------------------------------------------------

def test_an_integer_column_is_read_with_its_zeros(tmp_path):
    # How databases export CPFs and CNPJs: numbers, the leading zeros gone. 191 is the CPF
    # 000.000.001-91; a negative or over-long number is invalid, not an error.
    path = tmp_path / "numeros.parquet"
    pq.write_table(pa.table({"cpf": pa.array([191, int(VALID), None, -191, 1234567890123], pa.int64()),
                             "cnpj": pa.array([11222333000181, 191, 0, 1, 2], pa.int64())}), path)
    assert only(counts(quiva_run("check", "cpf", path, "-c", "cpf", "--json")), "rows", "valid", "invalid", "null") == {
        "rows": 5, "valid": 2, "invalid": 2, "null": 1}
    # 191 is also a CNPJ read with its zeros: 00.000.000/0001-91, Banco do Brasil's.
    assert counts(quiva_run("check", "cnpj", path, "-c", "cnpj", "--json"))["valid"] == 2
    out = tmp_path / "out.parquet"
    assert quiva_run("format", "cpf", path, "-c", "cpf", "-o", out).exit_code == 0
    table = pq.read_table(out)
    assert table.schema.field("cpf").type == pa.string() and table.schema.field("cnpj").type == pa.int64()
    assert table.column("cpf").to_pylist() == ["000.000.001-91", "529.982.247-25", None, "-191", "1234567890123"]


# The Receita's open data publishes partners' CPFs masked, the middle six digits kept.
SOCIOS = (
    '"12345678";"2";"JOAO DA SILVA";"***456789**";"49";"20050101"\n'
    '"12345678";"2";"ANA SOUZA";"529.982.247-25";"49";"20100315"\n'
    '"12345678";"1";"EMPRESA HOLDING SA";"";"22";"20100315"\n'
    '"11222333";"2";"BIA LIMA";"***.982.247-**";"49";"20200101"\n'
    '"11222333";"2";"CAIO";"***45678**";"49";"20200101"\n'
)


def test_a_masked_cpf_is_counted_apart_never_invalid(tmp_path):
    path = tmp_path / "K3241.K03200Y0.D40511.SOCIOCSV"
    path.write_bytes(SOCIOS.encode("latin-1"))
    rejected = tmp_path / "invalid.csv"
    done = quiva_run("check", "cpf", path, "-c", "4", "--invalid-out", rejected, "--json")
    assert only(counts(done), "rows", "valid", "invalid", "masked", "null") == {
        "rows": 5, "valid": 1, "invalid": 1, "masked": 2, "null": 1}
    assert rejected.read_bytes() == SOCIOS.splitlines(keepends=True)[4].encode("latin-1")  # ***45678**: 5 digits


# --- check: the valid rows and the reasons of the invalid ones ------------------------------

@pytest.mark.parametrize("suffix", [".csv", ".parquet"])
def test_check_writes_valid_rows_and_why_each_invalid_row_is_invalid(tmp_path, suffix):
    source = tmp_path / "people.csv"
    source.write_text('nome;cpf\nAna;529.982.247-25\n"Bia; filha";529.982.247-26\nCai;123\nDio;\nEva;111.444.777-35\n')
    invalid, valid = tmp_path / f"bad{suffix}", tmp_path / f"good{suffix}"
    done = quiva_run("check", "cpf", source, "-c", "cpf", "--invalid-out", invalid, "--reason-column", "motivo",
                     "--valid-out", valid, "--json")
    assert only(counts(done), "rows", "valid", "invalid", "null") == {"rows": 5, "valid": 2, "invalid": 2, "null": 1}
    if suffix == ".csv":
        # The input's own bytes for every row, the reason added in its dialect.
        assert invalid.read_text().splitlines() == [
            "nome;cpf;motivo", '"Bia; filha";529.982.247-26;CPF check digits are invalid',
            "Cai;123;CPF must contain exactly 11 digits"]
        assert valid.read_text().splitlines() == ["nome;cpf", "Ana;529.982.247-25", "Eva;111.444.777-35"]
    else:
        assert pq.read_table(invalid).to_pylist() == [
            {"nome": "Bia; filha", "cpf": "529.982.247-26", "motivo": "CPF check digits are invalid"},
            {"nome": "Cai", "cpf": "123", "motivo": "CPF must contain exactly 11 digits"}]
        assert pq.read_table(valid).column("nome").to_pylist() == ["Ana", "Eva"]


def test_check_reasons_follow_the_rule_and_the_language(tmp_path, monkeypatch):
    for name in ("LC_ALL", "LC_MESSAGES"):
        monkeypatch.delenv(name, raising=False)
    monkeypatch.setenv("LANG", "pt_BR.UTF-8")
    source = tmp_path / "rg.csv"
    source.write_text("rg,uf\n24.681.357-0,SP\n12.345,MG\n1,MG\n")
    invalid = tmp_path / "bad.csv"
    done = quiva_run("check", "rg", source, "-c", "rg", "--uf-column", "uf", "--invalid-out", invalid,
                     "--reason-column", "why")
    assert done.exit_code == 0, done.output
    assert invalid.read_text().splitlines() == [
        "rg,uf,why", "24.681.357-0,SP,O dígito verificador do RG é inválido",
        "1,MG,O tamanho do RG está fora do intervalo aceito para esta UF"]
    taken = quiva_run("check", "rg", source, "-c", "rg", "--uf-column", "uf", "--invalid-out", invalid,
                      "--reason-column", "uf")
    assert taken.exit_code == 2 and "já tem uma coluna 'uf': dê outro nome à coluna acrescentada" in taken.output


def test_check_joins_a_cnpj_split_over_the_receitas_three_columns(tmp_path):
    # Estabelecimentos: no header, every value quoted, the CNPJ as básico, ordem and DV.
    source = tmp_path / "K3241.K03200Y0.D40511.ESTABELE"
    rows = ['"11222333";"0001";"81";"1";"LOJA"', '"11222333";"0001";"82";"1";"X"', '"12ABC345";"01DE";"35";"2";""',
            '"33000167";"";"";"1";"SEM ORDEM"']
    source.write_text("\n".join(rows) + "\n", encoding="latin-1")
    invalid = tmp_path / "bad.csv"
    done = quiva_run("check", "cnpj", source, "--columns", "1, 2,3", "--encoding", "latin-1", "--invalid-out", invalid,
                     "--json")
    assert only(counts(done), "rows", "valid", "invalid", "null", "header") == \
        {"rows": 4, "valid": 2, "invalid": 1, "null": 1, "header": False}
    assert invalid.read_text(encoding="latin-1").splitlines() == [rows[1]]
