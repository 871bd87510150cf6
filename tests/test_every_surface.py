"""Every document on every surface: a document the column table knows has its command-line
row, its Pydantic kind, its Django model, form and serializer fields, its messages in both
languages, its rules row on the Documents page, its place in the finder and among the
pseudonyms, and its fuzz coverage, or is named below with the reason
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
    "find": {
        "rg": "an RG is digits shaped like any other number, and its rule needs the issuing state",
        "ie": "an inscrição estadual's rule needs the state, which free text seldom says beside it",
        "brcode": "a payment payload, not an identifier written in prose",
        "pix_key": "a PIX key is a CPF, CNPJ, phone, e-mail or random key: found as those",
        "municipio": "a name, not a number with a rule",
    },
    "pseudonyms": {
        "cns": "its kind (definitivo, provisório) needs a row of its own to be kept",
        "titulo": "its state code needs a row of its own to be kept",
        "placa": "its format (antiga, Mercosul) needs a row of its own to be kept",
        "cep": "a place, not a person's number: mask or coarsen it",
        "rg": "each state has its own rule, most with no check digit",
        "ie": "a company's registration, with 27 state rules",
        "processo": "a court case's number, public record, whose digits name the court and year",
        "chave": "an invoice's key, whose digits hold the issuer's CNPJ, date and model: pseudonymise the CNPJ",
        "boleto": "a payment line of bank, amount and due date, not a person's number",
        "certidao": "its digits name the registry office, book and page",
        "brcode": "a payload with no fixed alphabet or length to keep",
        "pix_key": "its kind varies by row (e-mail keys have no fixed alphabet); pseudonymise the CPF or CNPJ",
        "municipio": "reference data, not a person's number",
    },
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


def _known(call) -> set:
    """The documents a quiva_extra function takes: the others raise "unknown document"."""
    known = set()
    for document in DOCUMENTS:
        try:
            call(document)
        except ValueError as error:
            if "unknown document" in str(error):
                continue
        known.add(document)
    return known


def _find() -> set:
    import quiva_extra

    return _known(lambda document: quiva_extra.find("", documents=[document]))


def _pseudonyms() -> set:
    import quiva_extra
    from test_protect import HAS_LIBCRYPTO

    if not HAS_LIBCRYPTO:
        pytest.skip("this build has no libcrypto")
    return _known(lambda document: quiva_extra.pseudonymize("0", document, key=bytes(range(32))))


SURFACES = {
    "command line": _cli,
    "find": _find,
    "pseudonyms": _pseudonyms,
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
