"""quiva_extra.find and redact: what the module adds to the core's finder — the Match
named tuple, offsets as a str indexes them, the documents= and replace= arguments and
their errors, a caller's replacement function — and each document found in its written
forms, drawn from its own generator."""
import pickle

import pytest
from hypothesis import given
from hypothesis import strategies as st

import quiva
import quiva_extra as qx

TEXT = ("O contribuinte inscrito no CPF sob o nº 529.982.247-25, tel. (11) 98765-4321, "
        "placa ABC1D23, CNPJ/MF 11.222.333/0001-81.")


def test_match_is_a_named_tuple():
    first = qx.find(TEXT)[0]
    assert isinstance(first, qx.Match) and isinstance(first, tuple)
    assert first == (40, 54, "cpf", "529.982.247-25", "52998224725", True, first.confidence, ())
    assert 0 < first.confidence <= 1
    assert first.n_fields == 8
    assert repr(first).startswith("quiva_extra.Match(start=40, end=54, document='cpf'")
    assert pickle.loads(pickle.dumps(first)) == first
    with pytest.raises(AttributeError):
        first.valid = False


def test_offsets_index_the_str():
    # Accents, an emoji (one code point, four UTF-8 bytes) and a line break before it.
    text = "Ação 😀\nCPF: 529.982.247-25 ou tel. +55 11 98765-4321"
    found = qx.find(text)
    assert [text[m.start:m.end] for m in found] == [m.text for m in found] == [
        "529.982.247-25", "+55 11 98765-4321"]


def test_every_document_and_its_order():
    assert [(m.document, m.valid) for m in qx.find(TEXT)] == [
        ("cpf", True), ("telefone", True), ("placa", True), ("cnpj", True)]


def test_ambiguity_is_reported():
    # Valid as a CPF, a PIS and a RENAVAM; nothing near it says which.
    (match,) = qx.find("o número 83541379456")
    assert (match.document, match.alternatives) == ("cpf", ("pis", "renavam"))
    assert match.confidence <= 0.5
    (settled,) = qx.find("NIS 83541379456")
    assert (settled.document, settled.alternatives) == ("pis", ())
    assert settled.confidence > match.confidence


@pytest.mark.parametrize("documents, expected", [
    (None, ["cpf", "telefone", "placa", "cnpj"]),
    ("placa", ["placa"]),
    (["cpf", "cnpj"], ["cpf", "cnpj"]),
    (("telefone",), ["telefone"]),
    ({"cnpj"}, ["cnpj"]),
    ([], []),
], ids=["all", "one-str", "list", "tuple", "set", "none-asked"])
def test_documents_selects(documents, expected):
    assert [m.document for m in qx.find(TEXT, documents=documents)] == expected


@pytest.mark.parametrize("call, error, text", [
    (lambda: qx.find(TEXT, documents=["cpf", "rg"]), ValueError, "unknown document: the finder looks for cpf, cnpj"),
    (lambda: qx.find(TEXT, documents=["CPF"]), ValueError, "unknown document"),
    (lambda: qx.find(TEXT, documents=[1]), TypeError, "'int' object is not an instance of 'str'"),
    (lambda: qx.find(TEXT, documents=3), TypeError, "'int' object is not an instance of 'str or an iterable of str'"),
    (lambda: qx.find(b"529.982.247-25"), TypeError, "'bytes' object is not an instance of 'str'"),
    (lambda: qx.find(TEXT, ["cpf"]), TypeError, "find() takes 1 positional arguments but 2 were given"),
    (lambda: qx.redact(TEXT, replace="stars"), ValueError, 'replace must be "label", "mask" or a function'),
    (lambda: qx.redact(TEXT, replace=3), TypeError, "'int' object is not an instance of 'str or callable'"),
    (lambda: qx.redact(TEXT, replace=lambda m: 3), TypeError, "replace must return a str, not 'int'"),
    (lambda: qx.find("\ud800 529.982.247-25"), UnicodeEncodeError, ""),
], ids=["unknown", "upper-case", "not-str-item", "not-iterable", "bytes", "positional", "replace-name",
        "replace-type", "replace-returns", "surrogate"])
def test_argument_errors(call, error, text):
    with pytest.raises(error) as raised:
        call()
    assert str(raised.value).startswith(text)


def test_redact_modes():
    assert qx.redact(TEXT) == ("O contribuinte inscrito no CPF sob o nº [CPF], tel. [TELEFONE], "
                               "placa [PLACA], CNPJ/MF [CNPJ].")
    assert qx.redact(TEXT, replace="mask", documents=["cpf", "telefone"]) == (
        "O contribuinte inscrito no CPF sob o nº ***.982.247-**, tel. (**) *****-****, "
        "placa ABC1D23, CNPJ/MF 11.222.333/0001-81.")
    seen = []

    def keep_last_two(match):
        seen.append(match)
        return "#" * (len(match.text) - 2) + match.text[-2:]

    assert qx.redact("CPF 529.982.247-25 e CPF 529.982.247-26", replace=keep_last_two) == (
        "CPF ############25 e CPF 529.982.247-26")
    assert [m.text for m in seen] == ["529.982.247-25"]  # only valid matches by default
    assert qx.redact("CPF 529.982.247-25 e CPF 529.982.247-26", invalid=True) == "CPF [CPF] e CPF [CPF]"


def test_a_replacement_that_raises_passes_through():
    def broken(match):
        raise KeyError(match.document)

    with pytest.raises(KeyError, match="cpf"):
        qx.redact(TEXT, replace=broken)


# Each document, drawn from its generator, written in its formatted and bare forms after
# the word people write before it: found as that document, valid, at its place.
WRITTEN = {
    "cpf": ("CPF", quiva.cpf_generate, quiva.cpf_format),
    "cnpj": ("CNPJ", lambda: quiva.cnpj_generate(quiva.CnpjKind.Numeric), quiva.cnpj_format),
    "cnpj-alfanumerico": ("CNPJ", lambda: quiva.cnpj_generate(quiva.CnpjKind.Alphanumeric), quiva.cnpj_format),
    "pis": ("PIS/PASEP", qx.pis_generate, qx.pis_format),
    "cns": ("cartão SUS", qx.cns_generate, qx.cns_format),
    "titulo": ("título de eleitor", qx.titulo_generate, qx.titulo_format),
    "renavam": ("RENAVAM", qx.renavam_generate, qx.renavam_format),
    "cnh": ("CNH", qx.cnh_generate, qx.cnh_format),
    "telefone": ("telefone", qx.telefone_generate, qx.telefone_format),
    "placa": ("placa", qx.placa_generate, qx.placa_format),
    "processo": ("processo nº", qx.processo_generate, qx.processo_format),
    "cep": ("CEP", quiva.cep_generate, quiva.cep_format),
    "chave": ("chave de acesso", qx.chave_generate, qx.chave_format),
    "certidao": ("certidão, matrícula", qx.certidao_generate, qx.certidao_format),
}


@pytest.mark.parametrize("document", WRITTEN)
@pytest.mark.parametrize("form", ["bare", "formatted"])
def test_each_document_is_found_in_its_forms(document, form):
    word, generate, format_ = WRITTEN[document]
    for _ in range(20):
        value = generate()
        written = format_(value) if form == "formatted" else value
        text = f"Segue o {word} {written}, conforme combinado."
        found = [(m.document, m.valid, m.text, text[m.start:m.end]) for m in qx.find(text)]
        assert found == [(document.split("-")[0], True, written, written)], text


def test_boleto_linha_digitavel():
    linha = "00190.50095 40144.816069 06809.350314 3 37370000000100"
    (match,) = qx.find(f"pague o boleto {linha} até sexta")
    assert (match.document, match.text, match.valid) == ("boleto", linha, qx.boleto_is_valid(linha))


@given(st.text(alphabet=st.sampled_from("0123456789 .-/()+ABCDXYZcpfCPF\nçã"), max_size=80))
def test_redaction_replaces_the_valid_matches_and_no_label_is_read(text):
    found = qx.find(text)
    for match in found:
        assert text[match.start:match.end] == match.text
    redacted = qx.redact(text, replace=lambda m: "\x00" * 5)
    assert redacted.count("\x00") == 5 * len([m for m in found if m.valid])
    # A label frees nothing it covers: no match of the redacted text reaches into one.
    labelled = qx.redact(text)
    for match in qx.find(labelled):
        assert "[" not in match.text and "]" not in match.text
