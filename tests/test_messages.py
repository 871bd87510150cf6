"""The message table: both languages for every key, quiva's texts in it, and
quiva_pydantic's messages in Brazilian Portuguese."""
import re
from collections import Counter
from typing import Annotated

import pytest

import quiva
import quiva_extra
from quiva_messages import MESSAGES, key_of, lang_of, text, translate


def test_every_key_has_both_languages():
    for key, message in MESSAGES.items():
        assert message.en.strip() and message.pt_br.strip(), key
        assert message.en != message.pt_br, key
        assert key_of(message.en) == key
    assert len({message.pt_br for message in MESSAGES.values()}) == len(MESSAGES)


def numbers_of(text):
    """The digit sequences a text carries (limits, lengths, codes), in any order."""
    return Counter(re.findall(r"[0-9]+", text))


def test_both_languages_carry_the_same_numbers():
    drifted = {key: (message.en, message.pt_br) for key, message in MESSAGES.items()
               if numbers_of(message.en) != numbers_of(message.pt_br)}
    assert drifted == {}


@pytest.mark.parametrize("en, pt_br, same", [
    ("BR Code merchant city must have 1 to 15 characters",
     "A cidade do recebedor do BR Code deve ter de 1 a 25 caracteres", False),
    ("must be 1 to 7 or 9", "deve ser de 1 a 7", False),
    ("Telefone format must be +55 and 10 or 11 digits", "O telefone deve ser +55 e 10 ou 11 dígitos", True),
    ("from 2 to 5, 9 first", "9 primeiro, de 2 a 5", True),
], ids=["changed-limit", "dropped-number", "same", "reordered"])
def test_the_numbers_check_can_fail(en, pt_br, same):
    assert (numbers_of(en) == numbers_of(pt_br)) is same


# Texts each strict check refuses, for as many reasons as a short list reaches.
REFUSED = {
    quiva.cpf_is_valid_strict: ["1", "123.456.789-0a", "12345678-909", "11111111111", "12345678900"],
    quiva.cnpj_is_valid_strict: ["1", "12.ABC.345/01DE-3!", "12ABC345/01DE-35X", "00000000000000", "12ABC34501DE00"],
    quiva.cep_is_valid_strict: ["1", "0131010x", "013101-00"],
    quiva_extra.pis_is_valid_strict: ["1", "1234567890x", "11111111111"],
    quiva_extra.cnh_is_valid_strict: ["1", "1234567890x", "123.456.789-00", "11111111111", "62505255861"],
    quiva_extra.titulo_is_valid_strict: ["1", "12345678901x", "000000002900"],
    quiva_extra.renavam_is_valid_strict: ["1", "1234567890x", "11111111111"],
    quiva_extra.cns_is_valid_strict: ["1", "30000000000000x", "300000000000000"],
    quiva_extra.certidao_is_valid_strict: ["1", "1" * 31 + "x", "1" * 32],
    quiva_extra.placa_is_valid_strict: ["1", "AB12345", "ABC!234"],
    quiva_extra.telefone_is_valid_strict: ["1", "1098765432x", "+55 11 91234-5678", "10987654321", "11123456789",
                                           "0700 123 4567"],
    quiva_extra.processo_is_valid_strict: ["1", "1" * 19 + "x", "1" * 20],
    quiva_extra.chave_is_valid_strict: ["1", "3" * 43 + "!", "3" * 40 + " 3333", "00" + "1" * 42, "35" + "13" + "1" * 40,
                                        "35" + "2001" + "1" * 38, "35200111222333000181" + "99" + "1" * 22,
                                        "35200111222333000181" + "55" + "1" * 22],
    quiva_extra.boleto_is_valid_strict: ["1", "2" * 43 + "x", "23793.38128 6007827137 2 0000000000000",
                                         "8" + "0" * 43, "8" + "1" + "5" + "0" * 41, "0" * 47, "0" * 44],
    quiva_extra.brcode_parse: ["1", "000201" + "6304ABCD", "0002016304" + "0000", "0002020101" + "6304" + "0000"],
}


@pytest.mark.parametrize("check", list(REFUSED), ids=lambda check: check.__name__)
def test_quivas_texts_are_in_the_table(check):
    for raw in REFUSED[check]:
        with pytest.raises(ValueError) as caught:
            check(raw)
        assert key_of(str(caught.value)) is not None, (raw, str(caught.value))
    for state in (quiva.State.SP, quiva.State.RJ):
        for raw in ("1", "24.681.357-1", "24681357!"):
            try:
                quiva.rg_is_valid_strict(raw, state)
            except ValueError as error:
                assert key_of(str(error)) is not None, (raw, str(error))
    for state in quiva.all_states():
        for raw in ("1", "1" * 9, "1" * 13, "12.345.678-9", "1234567x9", "999999999", "ISENTO"):
            try:
                quiva_extra.ie_is_valid_strict(raw, state)
            except ValueError as error:
                assert key_of(str(error)) is not None, (raw, str(error))


@pytest.mark.parametrize("tag, lang", [("pt-BR", "pt-BR"), ("pt_BR.UTF-8", "pt-BR"), ("pt", "pt-BR"),
                                       ("en", "en"), ("en_US.UTF-8", "en"), ("C", "en")])
def test_language_tags(tag, lang):
    assert lang_of(tag) == lang


def test_unknown_language_and_text():
    with pytest.raises(ValueError, match="lang must be"):
        lang_of("fr")
    assert translate("something else", "pt-BR") == "something else"
    assert text("cpf.length", "pt-BR") == "O CPF deve conter exatamente 11 dígitos"


def test_pydantic_messages_in_portuguese():
    pydantic = pytest.importorskip("pydantic")
    import quiva_pydantic
    from quiva_pydantic import CPF, Document, set_default_lang

    class Customer(pydantic.BaseModel):
        cpf: CPF
        cep: Annotated[str, Document("cep", lang="pt-BR")]

    def messages():
        with pytest.raises(pydantic.ValidationError) as caught:
            Customer(cpf="123.456.789-00", cep="0131")
        return [(error["type"], error["msg"]) for error in caught.value.errors()]

    assert messages() == [("cpf_invalid", "CPF check digits are invalid"),
                          ("cep_invalid", "O CEP deve conter exatamente 8 dígitos")]
    set_default_lang("pt-BR")
    try:
        assert messages()[0] == ("cpf_invalid", "Os dígitos verificadores do CPF são inválidos")
    finally:
        set_default_lang("en")
    assert repr(Document("cep", lang="pt_BR")) == "Document('cep', strict=False, output='bare', lang='pt-BR')"
    assert Document("cep", lang="pt-BR") != Document("cep")
    with pytest.raises(ValueError, match="lang must be"):
        Document("cep", lang="fr")
    assert quiva_pydantic.__all__[-1] == "set_default_lang"
