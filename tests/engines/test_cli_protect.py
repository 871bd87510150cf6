"""quiva pseudonymize, reidentify and token on real files: the key from a file or the
environment only, every other byte of a CSV kept, the round trip exact, an invalid value
an error naming its line (never the value) or a null, and no output ever holding a value
as it was."""

import json

import pytest

pa = pytest.importorskip("pyarrow")
pq = pytest.importorskip("pyarrow.parquet")
pytest.importorskip("click")

import quiva_extra  # noqa: E402
from quiva_cli.main import cli  # noqa: E402
from support import cli_runner  # noqa: E402
from test_protect import HAS_LIBCRYPTO  # noqa: E402

pytestmark = [pytest.mark.usefixtures("english"),
              pytest.mark.skipif(not HAS_LIBCRYPTO, reason="this build has no libcrypto")]

KEY = bytes.fromhex("00112233445566778899aabbccddeeff")
CSV = b'nome;cpf\r\nAna;529.982.247-25\r\n"Bia; Souza";\r\nCaio;11144477735\r\n'


def quiva_run(*args, env=None):
    return cli_runner().invoke(cli, [str(a) for a in args], env=env, catch_exceptions=False)


@pytest.fixture
def files(tmp_path):
    (tmp_path / "in.csv").write_bytes(CSV)
    (tmp_path / "raw.key").write_bytes(KEY)
    (tmp_path / "hex.key").write_text(KEY.hex() + "\n")
    return tmp_path


@pytest.mark.parametrize("key_args", [["--key-file", "{dir}/raw.key"], ["--key-file", "{dir}/hex.key"],
                                      ["--key-env", "QUIVA_TEST_KEY"]], ids=["raw-file", "hex-file", "env"])
def test_pseudonyms_round_trip_keeping_every_other_byte(files, key_args):
    key_args = [a.format(dir=files) for a in key_args]
    env = {"QUIVA_TEST_KEY": KEY.hex()}
    done = quiva_run("pseudonymize", "cpf", files / "in.csv", "-c", "cpf", "-o", files / "p.csv", *key_args,
                     "--tweak", "clientes", "--json", env=env)
    assert done.exit_code == 0, done.output
    summary = json.loads(done.stdout)
    assert {k: summary[k] for k in ("rows", "changed", "invalid", "null")} == {"rows": 3, "changed": 2, "invalid": 0,
                                                                               "null": 1}
    written = (files / "p.csv").read_bytes()
    first = quiva_extra.pseudonymize("529.982.247-25", "cpf", key=KEY, tweak=b"clientes")
    third = quiva_extra.pseudonymize("11144477735", "cpf", key=KEY, tweak=b"clientes")
    assert written == f'nome;cpf\r\nAna;{first}\r\n"Bia; Souza";\r\nCaio;{third}\r\n'.encode()
    back = quiva_run("reidentify", "cpf", files / "p.csv", "-c", "cpf", "-o", files / "back.csv", *key_args,
                     "--tweak", "clientes", env=env)
    assert back.exit_code == 0, back.output
    assert (files / "back.csv").read_bytes() == CSV


def test_tokens(files):
    done = quiva_run("token", files / "in.csv", "-c", "nome", "-o", files / "t.csv", "--key-file", files / "raw.key",
                     "--length", "12")
    assert done.exit_code == 0, done.output
    lines = (files / "t.csv").read_bytes().split(b"\r\n")
    assert lines[1] == f"{quiva_extra.token('Ana', key=KEY, length=12)};529.982.247-25".encode()


def test_an_invalid_value_is_never_written_as_it_was(files):
    (files / "bad.parquet").write_bytes(b"")
    pq.write_table(pa.table({"cpf": ["529.982.247-25", "529.982.247-26", None]}), files / "bad.parquet")
    refused = quiva_run("pseudonymize", "cpf", files / "bad.parquet", "-c", "cpf", "-o", files / "o.parquet",
                        "--key-file", files / "raw.key")
    assert refused.exit_code == 2
    assert "row 2 of" in refused.stderr and "529.982.247-26" not in refused.stderr
    assert not (files / "o.parquet").exists()
    nulled = quiva_run("pseudonymize", "cpf", files / "bad.parquet", "-c", "cpf", "-o", files / "o.parquet",
                       "--key-file", files / "raw.key", "--invalid", "null")
    assert nulled.exit_code == 0, nulled.output
    values = pq.read_table(files / "o.parquet").column("cpf").to_pylist()
    assert values[1:] == [None, None] and values[0] != "529.982.247-25"


def test_the_key_is_never_an_argument_nor_shown(files):
    (files / "short.key").write_bytes(b"0123456789")
    done = quiva_run("token", files / "in.csv", "-c", "nome", "-o", files / "t.csv", "--key-file", files / "short.key")
    assert done.exit_code == 2 and "0123456789" not in done.stderr
    assert quiva_run("token", files / "in.csv", "-c", "nome", "-o", files / "t.csv", "--key", KEY.hex()).exit_code == 2
