"""quiva_pydantic's PixKey: a PIX key in a real Pydantic model, held as the DICT holds it,
with its kind."""
import json
import re
from typing import Annotated, Optional

import pytest
from pydantic import BaseModel, TypeAdapter, ValidationError

import quiva_extra
from quiva_pydantic import PixKey, PixKeyConstraints, set_default_lang

KEY = TypeAdapter(PixKey)
EXACT = TypeAdapter(Annotated[PixKey, PixKeyConstraints(strict=True)])

INVALID = "PIX key is not a CPF, a CNPJ, an e-mail, a telephone (+55) or a random key"


def error_of(call):
    with pytest.raises(ValidationError) as info:
        call()
    (error,) = info.value.errors()
    return error


# What was typed, the key held and its kind; or None where the field refuses it.
TYPED = [
    ("12345678909", "12345678909", "cpf"),
    ("123.456.789-09", "12345678909", "cpf"),
    ("12.ABC.345/01DE-35", "12ABC34501DE35", "cnpj"),
    ("Fulano@Example.com", "fulano@example.com", "email"),
    ("+55 (11) 98765-4321", "+5511987654321", "telefone"),
    ("(11) 98765-4321", "+5511987654321", "telefone"),
    ("123E4567-E89B-12D3-A456-426614174000", "123e4567-e89b-12d3-a456-426614174000", "aleatoria"),
    ("123.456.789-00", None, None),
    ("a" * 80 + "@example.com", None, None),
    ("+55 11 18765-4321", None, None),
    ("", None, None),
    ("chave \udcff", None, None),
]


@pytest.mark.parametrize("typed, held, kind", TYPED, ids=[repr(row[0])[:24] for row in TYPED])
def test_any_written_form_is_held_as_the_dict_holds_it(typed, held, kind):
    if held is None:
        assert error_of(lambda: KEY.validate_python(typed)) == {
            "type": "pix_key_invalid", "loc": (), "msg": INVALID,
            "input": typed}
        with pytest.raises(ValueError, match=re.escape(INVALID)):
            PixKey(typed)
        return
    key = KEY.validate_python(typed)
    assert (type(key), key, key.kind) == (PixKey, held, kind)
    assert (quiva_extra.pix_key_kind(key), PixKey(typed), repr(key)) == (kind, held, f"PixKey({held!r})")


@pytest.mark.parametrize("typed, taken", [
    ("12345678909", True), ("123.456.789-09", False),
    ("fulano@example.com", True), ("Fulano@Example.com", False),
    ("+5511987654321", True), ("(11) 98765-4321", False),
], ids=["cpf-bare", "cpf-formatted", "email", "email-capitals", "telefone-e164", "telefone-national"])
def test_strict_takes_the_dicts_form_only(typed, taken):
    if taken:
        assert EXACT.validate_python(typed) == typed
    else:
        assert error_of(lambda: EXACT.validate_python(typed))["type"] == "pix_key_invalid"


class Payment(BaseModel):
    key: PixKey
    payer: Optional[Annotated[PixKey, PixKeyConstraints(kinds=["cpf", "cnpj"])]] = None


def test_kinds_restrict_the_field_and_the_error_names_the_kind():
    assert Payment(key="fulano@example.com", payer="123.456.789-09").payer == "12345678909"
    error = error_of(lambda: Payment(key="fulano@example.com", payer="Fulano@example.com"))
    assert (error["type"], error["loc"], error["msg"], error["ctx"]) == (
        "pix_key_kind", ("payer",), "PIX key is not of a kind accepted here",
        {"kind": "email", "accepted": ["cpf", "cnpj"]})


def test_model_round_trip_in_python_and_json():
    payment = Payment(key="(11) 98765-4321")
    assert payment.model_dump_json() == '{"key":"+5511987654321","payer":null}'
    again = Payment.model_validate_json(payment.model_dump_json())
    assert again == payment and again.key.kind == "telefone"
    assert isinstance(Payment.model_validate(payment.model_dump()).key, PixKey)


@pytest.mark.parametrize("value", [12345678909, None, b"\xff"], ids=["int", "none", "bad-bytes"])
def test_a_value_that_is_not_text_gets_pydantics_own_error(value):
    assert error_of(lambda: KEY.validate_python(value))["type"] in ("string_type", "string_unicode")


@pytest.mark.parametrize("via", ["field", "default"])
def test_messages_in_portuguese(via):
    adapter = (TypeAdapter(Annotated[PixKey, PixKeyConstraints(kinds=["aleatoria"], lang="pt-BR")])
               if via == "field" else TypeAdapter(Annotated[PixKey, PixKeyConstraints(kinds=["aleatoria"])]))
    if via == "default":
        set_default_lang("pt-BR")
    try:
        assert error_of(lambda: adapter.validate_python("x"))["msg"] == (
            "A chave PIX não é um CPF, um CNPJ, um e-mail, um telefone (+55) nem uma chave aleatória")
        assert error_of(lambda: adapter.validate_python("12345678909"))["msg"] == (
            "A chave PIX não é de um tipo aceito aqui")
    finally:
        set_default_lang("en")


@pytest.mark.parametrize("constraints", [PixKeyConstraints(), PixKeyConstraints(kinds=["telefone", "cpf"]),
                                         PixKeyConstraints(strict=True)], ids=["all", "two-kinds", "strict"])
def test_json_schema_describes_each_kind_with_an_example_the_field_takes(constraints):
    adapter = TypeAdapter(Annotated[PixKey, constraints])
    for mode in ("validation", "serialization"):
        schema = adapter.json_schema(mode=mode)
        assert (schema["type"], schema["format"]) == ("string", "pix-key")
        examples = schema["examples"]
        assert [quiva_extra.pix_key_kind(example) for example in examples] == list(constraints.kinds)
        for kind, example in zip(constraints.kinds, examples):
            assert f"{kind}, " in schema["description"]
            assert adapter.validate_python(example) == example
            if "pattern" in schema:
                assert re.fullmatch(schema["pattern"], example)
        # The written forms the lenient field takes are no pattern's business.
        assert ("pattern" in schema) == (constraints.strict or mode == "serialization")
    json.dumps(adapter.json_schema())


@pytest.mark.parametrize("kwargs, exception, text", [
    ({"kinds": ["pix"]}, ValueError, "kinds must be some of"),
    ({"kinds": []}, ValueError, "kinds must be some of"),
    ({"strict": 1}, TypeError, "strict must be a bool, not int"),
    ({"lang": "fr"}, ValueError, "lang must be"),
], ids=["unknown-kind", "no-kind", "strict-not-bool", "lang"])
def test_constraint_arguments(kwargs, exception, text):
    with pytest.raises(exception, match=text):
        PixKeyConstraints(**kwargs)


def test_constraints_repr_equality_and_what_they_mark():
    assert repr(PixKeyConstraints(kinds=["cnpj", "cpf"], lang="pt_BR")) == (
        "PixKeyConstraints(kinds=['cpf', 'cnpj'], strict=False, lang='pt-BR')")
    assert PixKeyConstraints(kinds=["cnpj", "cpf"]) == PixKeyConstraints(kinds=["cpf", "cnpj"])
    assert hash(PixKeyConstraints()) == hash(PixKeyConstraints(kinds=list(PixKeyConstraints().kinds)))
    assert TypeAdapter(Annotated[str, PixKeyConstraints()]).validate_python("123.456.789-09") == "12345678909"
    with pytest.raises(TypeError, match="marks PixKey and str fields only"):
        TypeAdapter(Annotated[int, PixKeyConstraints()])
