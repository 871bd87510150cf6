"""The published constraints beyond the check digits, on every surface at once: for each
row, quiva_extra's verdict and canonical form, the column functions', the command
line's count and Pydantic's value or reason agree, each taking them from the core (the
Django fields are walked over the same rows in tests/django/test_fields.py)."""
import re

import pytest

import quiva_extra as qx
from quiva_messages import MESSAGES

pa = pytest.importorskip("pyarrow")

# (document, text, the canonical form the lenient reading gives, or the key of the reason
# it refuses the text for)
ROWS = [
    ("processo", "58967-77.2016.8.19.0000", "00589677720168190000"),   # the sequence's zeros hidden
    ("processo", "0000001-21.2010.4.06.0100", "00000012120104060100"),  # TRF6
    ("processo", "0000001-31.2010.0.00.0000", "processo.segment"),
    ("processo", "0000001-46.2010.2.75.6444", "processo.court_cnj"),
    ("processo", "0000001-96.2010.8.99.0100", "processo.court_state"),
    ("processo", "0000001-42.2010.9.01.0100", "processo.court_state_military"),
    ("processo", "0000001-54.2010.2.00.0100", "processo.origin"),
    ("processo", "58967-78.2016.8.19.0000", "processo.check_digits"),   # zeros hidden, DD wrong
    ("titulo", "4356870906", "004356870906"),                          # the zeros the TSE drops
    ("titulo", "4356870907", "titulo.check_digits"),
    ("certidao", "0" * 32, "certidao.repeated"),
    ("certidao", "10453900552013100012021000012340", "certidao.acervo"),
    ("certidao", "10453901002013100012021000012376", "certidao.servico"),
    ("certidao", "10453901552013000012021000012387", "certidao.tipo_livro"),
    ("certidao", "10453999552013900012021000012318", "10453999552013900012021000012318"),
]
IDS = [f"{document}-{text}" for document, text, _ in ROWS]


def expected(outcome):
    """(valid, canonical, English reason) of a row's outcome."""
    if outcome in MESSAGES:
        return False, None, MESSAGES[outcome].en
    return True, outcome, None


def test_a_reason_text_can_fail():
    # The helper reads a key as a reason and anything else as a canonical form.
    assert expected("processo.origin")[2] != "Processo check digits are invalid"
    assert expected("00589677720168190000") == (True, "00589677720168190000", None)


@pytest.mark.parametrize("document, text, outcome", ROWS, ids=IDS)
def test_quiva_extra(document, text, outcome):
    valid, canonical, _ = expected(outcome)
    assert getattr(qx, f"{document}_is_valid")(text) is valid
    if valid:
        formatted = getattr(qx, f"{document}_format")(text)
        assert getattr(qx, f"{document}_remove_symbols")(formatted) == canonical


@pytest.mark.parametrize("document, text, outcome", ROWS, ids=IDS)
def test_columns(document, text, outcome):
    import quiva_columns as qc

    valid, _, _ = expected(outcome)
    column = pa.array([text, None])
    assert getattr(qc, f"{document}_is_valid")(column).to_pylist() == [valid, None]
    assert getattr(qc, f"{document}_format")(column).to_pylist() == [getattr(qx, f"{document}_format")(text), None]


@pytest.mark.parametrize("document, text, outcome", ROWS, ids=IDS)
def test_pydantic(document, text, outcome):
    pytest.importorskip("pydantic")
    from typing import Annotated

    from pydantic import TypeAdapter, ValidationError

    from quiva_pydantic import Document

    valid, canonical, reason = expected(outcome)
    field = TypeAdapter(Annotated[str, Document(document)])
    if valid:
        assert field.validate_python(text) == canonical
        return
    with pytest.raises(ValidationError) as info:
        field.validate_python(text)
    (error,) = info.value.errors()
    assert (error["type"], error["msg"]) == (f"{document}_invalid", reason)


@pytest.mark.parametrize("document, text, outcome", ROWS, ids=IDS)
def test_command_line(tmp_path, document, text, outcome):
    pytest.importorskip("click")
    pytest.importorskip("rich")  # the command line's own, with click and pyarrow
    from quiva_cli.main import cli
    from support import cli_runner

    valid, _, _ = expected(outcome)
    source = tmp_path / "in.csv"
    source.write_text(f"value\n\"{text}\"\n", encoding="utf-8")
    result = cli_runner().invoke(cli, ["check", document, str(source), "-c", "value"], catch_exceptions=False)
    assert result.exit_code == 0, result.output
    counts = [re.findall(r"[\d,]+", line) for line in result.stdout.splitlines() if line.startswith("│")][-1]
    rows, valid_count, invalid_count, null = (int(n.replace(",", "")) for n in counts[:4])
    assert (rows, valid_count, invalid_count, null) == (1, int(valid), int(not valid), 0)
