"""--threads on quiva check and quiva format: every core by default, the same counts
and the same written file whatever the count, and a wrong count refused as click
refuses any option."""

import json
import subprocess
import sys

import pytest

pa = pytest.importorskip("pyarrow")
pq = pytest.importorskip("pyarrow.parquet")

COMMAND = [sys.executable, "-m", "quiva_cli"]
# More rows than one batch of a Parquet file holds, so that each batch is long enough
# to be cut into ranges.
ROWS = 200_003
CPFS = ["52998224725", "111.444.777-35", "529.982.247-26", " 529 982 247 25 ", None, "abc", "", "11111111111"]


def run(*args):
    return subprocess.run([*COMMAND, *map(str, args)], capture_output=True, timeout=600)


@pytest.fixture(scope="module")
def source(tmp_path_factory):
    path = tmp_path_factory.mktemp("threads") / "people.parquet"
    cpfs = [CPFS[(i * 7 + i // 3) % len(CPFS)] for i in range(ROWS)]
    pq.write_table(pa.table({"id": list(range(ROWS)), "cpf": cpfs}), path)
    return path


def counts(done):
    assert done.returncode == 0, done.stderr.decode()
    report = json.loads(done.stdout if done.stdout.strip().startswith(b"{") else done.stderr)
    return {key: report[key] for key in ("rows", "valid", "invalid", "null")}


@pytest.mark.parametrize("threads", [[], ["--threads", "0"], ["--threads", "2"], ["--threads", "5"]],
                         ids=["default", "0", "2", "5"])
def test_check_and_format_as_one_thread(source, tmp_path, threads):
    one = counts(run("check", "cpf", source, "--column", "cpf", "--json", "--threads", "1"))
    assert counts(run("check", "cpf", source, "--column", "cpf", "--json", *threads)) == one
    written = {}
    for label, option in (("one", ["--threads", "1"]), ("many", threads)):
        out = tmp_path / f"{label}.parquet"
        assert counts(run("format", "cpf", source, "--column", "cpf", "-o", out, "--json", *option)) == one
        written[label] = pq.read_table(out)
    assert written["many"].equals(written["one"])


@pytest.mark.parametrize("value", ["-1", "two", "1.5"])
@pytest.mark.parametrize("command", ["check", "format"])
def test_a_wrong_count_is_refused(source, tmp_path, command, value):
    args = [command, "cpf", source, "--column", "cpf", "--threads", value]
    if command == "format":
        args += ["-o", tmp_path / "out.parquet"]
    done = run(*args)
    assert done.returncode == 2
    assert b"--threads" in done.stderr and b"Traceback" not in done.stderr
    assert not (tmp_path / "out.parquet").exists()


def test_the_count_reaches_the_column_functions(source, tmp_path, monkeypatch):
    # In-process: what the command line hands quiva_columns, not what the process does.
    click_testing = pytest.importorskip("click.testing")
    import quiva_columns
    from quiva_cli.main import cli

    seen = []
    for name in ("cpf_is_valid", "cpf_format"):
        function = getattr(quiva_columns, name)

        def recording(*args, _function=function, **kwargs):
            seen.append(kwargs.get("threads"))
            return _function(*args, **kwargs)

        monkeypatch.setattr(quiva_columns, name, recording)
    runner = click_testing.CliRunner()
    assert runner.invoke(cli, ["check", "cpf", str(source), "--column", "cpf", "--threads", "3"]).exit_code == 0
    assert set(seen) == {3}
    seen.clear()
    out = tmp_path / "out.parquet"
    assert runner.invoke(cli, ["format", "cpf", str(source), "--column", "cpf", "-o", str(out)]).exit_code == 0
    assert seen and set(seen) == {0}
