"""quiva scan and quiva redact on real files: every column profiled with a verdict and
masked examples only, a directory walked, --fail-on-find for pipelines; a text column
redacted with every other byte of the CSV kept, Parquet's types kept."""

import json

import pytest

pa = pytest.importorskip("pyarrow")
pq = pytest.importorskip("pyarrow.parquet")
pytest.importorskip("click")

from quiva_cli.main import cli  # noqa: E402
from support import cli_runner  # noqa: E402

pytestmark = pytest.mark.usefixtures("english")

# Quoted fields, a CRLF line end and a value that needs its quotes: redact must keep them.
CSV = (b'id;nr_cpf;obs;valor\r\n'
       b'1;52998224725;"cliente CPF 111.444.777-35; tel (11) 98765-4321";"10,5"\r\n'
       b'2;11144477735;nada;"3"\r\n'
       b'3;;"sem dados";4\r\n')


def quiva_run(*args):
    return cli_runner().invoke(cli, [str(a) for a in args], catch_exceptions=False)


@pytest.fixture
def csv_file(tmp_path):
    path = tmp_path / "clientes.csv"
    path.write_bytes(CSV)
    return path


def test_scan_profiles_every_column(csv_file):
    result = quiva_run("scan", csv_file, "--json")
    assert result.exit_code == 0, result.output
    summary = json.loads(result.stdout)
    verdicts = {c["column"]: c["verdict"] for c in summary["columns"]}
    assert verdicts == {
        "id": "no identifiers found",
        "nr_cpf": "is a cpf column: 100.0% of its non-null rows valid",
        "obs": "contains identifiers: cpf in 33.3%, telefone in 33.3% of its non-null rows",
        "valor": "no identifiers found",
    }
    assert summary["found"] is True
    for value in ("52998224725", "11144477735", "111.444.777-35", "98765-4321"):
        assert value not in result.stdout


def test_scan_table_and_fail_on_find(csv_file, tmp_path):
    result = quiva_run("scan", csv_file, "--fail-on-find")
    assert result.exit_code == 1
    assert "is a cpf column" in result.stdout and "***982247**" in result.stdout
    clean = tmp_path / "limpo.csv"
    clean.write_text("a,b\nola,mundo\n")
    assert quiva_run("scan", clean, "--fail-on-find").exit_code == 0


def test_scan_walks_a_directory(csv_file, tmp_path):
    pq.write_table(pa.table({"telefone": ["(21) 2345-6789", None], "n": [1, 2]}), tmp_path / "b.parquet")
    (tmp_path / "notas.txt").write_text("CPF 529.982.247-25")  # not a data file: left out
    result = quiva_run("scan", tmp_path, "--json")
    assert result.exit_code == 0, result.output
    files = [(c["file"].rsplit("/", 1)[1], c["column"]) for c in json.loads(result.stdout)["columns"]]
    assert files == [("b.parquet", "telefone"), ("b.parquet", "n"), ("clientes.csv", "id"),
                     ("clientes.csv", "nr_cpf"), ("clientes.csv", "obs"), ("clientes.csv", "valor")]


@pytest.mark.parametrize("args, error", [
    (["--documents", "cpf,rg"], "unknown document 'rg'"),
    (["--documents", ","], "unknown document"),
], ids=["unknown", "empty"])
def test_scan_refuses(csv_file, args, error):
    result = quiva_run("scan", csv_file, *args)
    assert result.exit_code == 2 and error in result.stderr


def test_scan_an_empty_directory(tmp_path):
    result = quiva_run("scan", tmp_path)
    assert result.exit_code == 2 and "no .csv, .parquet or .jsonl file" in result.stderr


@pytest.mark.parametrize("replace, expected", [
    ("label", b'1;52998224725;"cliente CPF [CPF]; tel [TELEFONE]";"10,5"\r\n'),
    ("mask", b'1;52998224725;"cliente CPF ***.444.777-**; tel (**) *****-****";"10,5"\r\n'),
])
def test_redact_keeps_every_other_byte(csv_file, tmp_path, replace, expected):
    out = tmp_path / "out.csv"
    result = quiva_run("redact", csv_file, "--column", "obs", "-o", out, "--replace", replace, "--json")
    assert result.exit_code == 0, result.output
    assert {k: v for k, v in json.loads(result.stdout).items() if k in ("rows", "changed", "identifiers", "null")} == {
        "rows": 3, "changed": 1, "identifiers": 2, "null": 0}
    lines = out.read_bytes().split(b"\r\n")
    original = CSV.split(b"\r\n")
    assert lines[1] + b"\r\n" == expected
    assert [lines[0], *lines[2:]] == [original[0], *original[2:]]


def test_redact_only_the_documents_asked(csv_file, tmp_path):
    out = tmp_path / "out.csv"
    assert quiva_run("redact", csv_file, "-c", "obs", "-o", out, "--documents", "telefone").exit_code == 0
    assert b'"cliente CPF 111.444.777-35; tel [TELEFONE]"' in out.read_bytes()


def test_redact_parquet_keeps_types(tmp_path):
    source = tmp_path / "in.parquet"
    pq.write_table(pa.table({"obs": pa.array(["tel (11) 98765-4321", None], pa.large_string()),
                             "n": pa.array([1, 2], pa.int16())}), source)
    out = tmp_path / "out.parquet"
    assert quiva_run("redact", source, "-c", "obs", "-o", out).exit_code == 0
    table = pq.read_table(out)
    assert table.schema == pq.read_table(source).schema
    assert table.column("obs").to_pylist() == ["tel [TELEFONE]", None]


def test_redact_refuses_to_overwrite_its_input(csv_file):
    result = quiva_run("redact", csv_file, "-c", "obs", "-o", csv_file)
    assert result.exit_code == 2
    assert csv_file.read_bytes() == CSV
