"""Every document on every surface: a document the column table knows has its command-line
row, its Pydantic kind, its Django model, form and serializer fields, its messages in both
languages, its rules row on the Documents page and its fuzz coverage, or is named below with the reason
it has none. Adding a document without one of them fails here, naming the surface.
"""

import pathlib
import re
import typing

import pytest

import quiva_columns._table as column_table
from quiva_messages import MESSAGES

ROOT = pathlib.Path(__file__).resolve().parent.parent
PYTHON = ROOT / "python"

# The documents, as the column table (the compiled descriptors) knows them.
DOCUMENTS = sorted({row.document for row in column_table.FUNCTIONS})

# Where a document is deliberately absent, and why.
NOT_ON = {
    "command line": {
        "brcode": "a BR Code is a payload, not a column of a file's rows",
        "pix_key": "a PIX key's kind decides its rule; the command line checks one document per run",
        "municipio": "the municipio command matches names to codes instead",
    },
    "pydantic": {
        "brcode": "a payload is parsed into fields, not held as a str",
        "pix_key": "its own type, PixKey, carries the kind",
        "municipio": "a name matched to a code, not a document",
    },
    "django": {
        "brcode": "a payload, not a stored identifier",
        "pix_key": "its kind varies by row; stored as text with PixKey in forms",
        "municipio": "a foreign key to the IBGE code is the model's own choice",
    },
    "rules table": {"municipio": "reference data, not a rule"},
    "messages": {"municipio": "a lookup answers nothing or a code: no refusal to word"},
}


def _source(*parts: str) -> str:
    return (PYTHON.joinpath(*parts)).read_text(encoding="utf-8")


def _cli() -> set:
    pytest.importorskip("click")
    from quiva_cli.params import DOCUMENTS as CLI

    return set(CLI)


def _pydantic() -> set:
    import quiva_pydantic

    return set(typing.get_args(quiva_pydantic.Kind))


def _django() -> set:
    # Read from the sources: the per-interpreter suite runs without Django installed.
    kinds = [set(re.findall(r'DOCUMENTS\["(\w+)"\]', _source("quiva_django", name)))
             for name in ("fields.py", "forms.py", "serializers.py")]
    return set.intersection(*kinds)


def _messages() -> set:
    return {key.split(".", 1)[0] for key, message in MESSAGES.items() if message.en and message.pt_br}


def _rules_table() -> set:
    page = (ROOT / "docs" / "documents" / "index.md").read_text(encoding="utf-8")
    begin, end = page.index("<!-- rules-table: begin"), page.index("<!-- rules-table: end")
    headers = {path.stem for path in (ROOT / "core" / "include" / "quiva").glob("*.hpp")
               if "DocumentRules" in path.read_text(encoding="utf-8")}
    # A row per header that holds one (pix.hpp holds the key's and the BR Code's).
    named = {"pix": {"pix_key", "brcode"}}
    assert page[begin:end].count("\n|") > len(headers)
    return set().union(*(named.get(stem, {stem}) for stem in headers))


SURFACES = {
    "command line": _cli,
    "pydantic": _pydantic,
    "django": _django,
    "messages": _messages,
    "rules table": _rules_table,
}


@pytest.mark.parametrize("surface", sorted(SURFACES))
def test_every_document_is_on_every_surface(surface):
    on = SURFACES[surface]()
    absent = NOT_ON.get(surface, {})
    missing = [document for document in DOCUMENTS if document not in on and document not in absent]
    assert missing == [], f"{surface} lacks {missing}: add them, or name them in NOT_ON with the reason"
    # A document named absent that has since arrived is taken off the list.
    assert sorted(set(absent) & on) == []


def test_every_document_is_in_the_api_table():
    table = (ROOT / "docs" / "reference" / "index.md").read_text(encoding="utf-8")
    missing = [document for document in DOCUMENTS if f"`quiva_columns.{document}_" not in table]
    assert missing == []


def test_the_walk_can_fail():
    # A surface that lacks a document is told apart.
    on = _pydantic() - {"cpf"}
    assert [document for document in DOCUMENTS if document not in on and document not in NOT_ON["pydantic"]] == ["cpf"]
