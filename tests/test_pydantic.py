"""quiva_pydantic's field types in real Pydantic models and TypeAdapters."""
import json
import random
import re
import subprocess
import sys
from typing import Annotated, Callable, Dict, List, NamedTuple, Optional

import pytest
from pydantic import BaseModel, ConfigDict, Field, TypeAdapter, ValidationError

import quiva
from quiva import State
from quiva_pydantic import CEP, CNPJ, CPF, Document

SP, MG = State.SP, State.MG


def adapter(kind, **options):
    return TypeAdapter(Annotated[str, Document(kind, **options)])


def error_of(call):
    """The single error of a ValidationError raised by `call`, as (type, msg)."""
    with pytest.raises(ValidationError) as info:
        call()
    (error,) = info.value.errors()
    return error["type"], error["msg"]


# kind, options, input, the value the field holds; or an error text for the input
LENIENT = [
    ("cpf", {}, "123.456.789-09", "12345678909"),
    ("cpf", {}, "12345678909", "12345678909"),
    ("cpf", {}, "CPF: 123.456.789-09", "12345678909"),
    ("cpf", {}, " 123 456 789 09 ", "12345678909"),
    ("cpf", {}, "12345678900", "CPF check digits are invalid"),
    ("cpf", {}, "111.111.111-11", "CPF with all equal digits is invalid"),
    ("cpf", {}, "", "CPF must contain exactly 11 digits"),
    ("cpf", {}, "123.456.789-0", "CPF must contain exactly 11 digits"),
    # 14 digits are as many as the formatted form has characters: still a count error
    ("cpf", {}, "12345678909123", "CPF must contain exactly 11 digits"),
    ("cnpj", {}, "12.abc.345/01de-35", "12ABC34501DE35"),
    ("cnpj", {}, "11.222.333/0001-81", "11222333000181"),
    ("cnpj", {}, "12ABC34501DE3A", "CNPJ contains invalid characters"),
    ("cnpj", {}, "12.ABC.345/01DE-36", "CNPJ check digits are invalid"),
    ("cnpj", {}, "00.000.000/0000-00", "CNPJ with all equal characters is invalid"),
    ("cnpj", {}, "12ABC34501DE3599", "CNPJ must contain exactly 14 characters"),
    ("cnpj", {}, "12ABC34501DE3599AB", "CNPJ must contain exactly 14 characters"),
    ("cep", {}, "01310-100", "01310100"),
    ("cep", {}, "CEP 01310 100", "01310100"),
    ("cep", {}, "01310-10", "CEP must contain exactly 8 digits"),
    ("cep", {}, "013101000", "CEP must contain exactly 8 digits"),
    ("rg", {"uf": SP}, "24.681.357-x", "24681357X"),
    ("rg", {"uf": SP}, "RG 24681357 X", "24681357X"),
    ("rg", {"uf": SP}, "24.681.357-0", "RG check digit is invalid"),
    ("rg", {"uf": SP}, "2468135X7", "RG contains invalid characters"),
    ("rg", {"uf": SP}, "24681357000", "RG length is outside the accepted range for this UF"),
    ("rg", {"uf": SP}, "246813570000", "RG length is outside the accepted range for this UF"),
    ("rg", {"uf": MG}, "MG-12.345", "12345"),
    ("rg", {"uf": MG}, "12.345.678.901.234", "12345678901234"),
    ("rg", {"uf": MG}, "1234", "RG length is outside the accepted range for this UF"),
    ("rg", {"uf": MG}, "123456789012345", "RG length is outside the accepted range for this UF"),
]

STRICT = [
    ("cpf", "123.456.789-09", "12345678909"),
    ("cpf", "12345678909", "12345678909"),
    ("cpf", "CPF: 123.456.789-09", "CPF must contain exactly 11 digits"),
    ("cpf", " 12345678909", "CPF must contain exactly 11 digits"),
    ("cpf", "123.456.789.09", "CPF format must be ###.###.###-## or 11 digits"),
    ("cpf", "1234567890a", "CPF contains invalid characters"),
    ("cnpj", "12.ABC.345/01DE-35", "12ABC34501DE35"),
    ("cnpj", "12.abc.345/01de-35", "CNPJ contains invalid characters"),
    ("cnpj", "12ABC345/01DE-35", "CNPJ must contain exactly 14 characters"),
    ("cep", "01310100", "01310100"),
    ("cep", "01310 100", "CEP format must be #####-### or 8 digits"),
    ("rg", "24.681.357-x", "24681357X"),
    ("rg", "24681357x", "RG contains invalid characters"),
    ("rg", "24.681.357/X", "RG format does not match the canonical mask for this UF"),
]

ERROR_TYPES = {"cpf": "cpf_invalid", "cnpj": "cnpj_invalid", "cep": "cep_invalid", "rg": "rg_invalid"}


def is_error_text(expected):
    return " " in expected


@pytest.mark.parametrize("kind, options, raw, expected", LENIENT,
                         ids=[f"{k}-{o.get('uf', '')}-{r!r}" for k, o, r, _ in LENIENT])
def test_lenient(kind, options, raw, expected):
    field = adapter(kind, **options)
    if is_error_text(expected):
        assert error_of(lambda: field.validate_python(raw)) == (ERROR_TYPES[kind], expected)
    else:
        assert field.validate_python(raw) == expected


@pytest.mark.parametrize("kind, raw, expected", STRICT, ids=[f"{k}-{r!r}" for k, r, _ in STRICT])
def test_strict(kind, raw, expected):
    field = adapter(kind, strict=True, **({"uf": SP} if kind == "rg" else {}))
    if is_error_text(expected):
        assert error_of(lambda: field.validate_python(raw)) == (ERROR_TYPES[kind], expected)
    else:
        assert field.validate_python(raw) == expected


# kind, options, input in any accepted form, then the bare, formatted and masked values
OUTPUTS = [
    ("cpf", {}, "CPF 12345678909", ("12345678909", "123.456.789-09", "123.***.***-09")),
    ("cnpj", {}, "12abc34501de35", ("12ABC34501DE35", "12.ABC.345/01DE-35", "12.ABC.345/****-**")),
    ("cep", {}, "01310 100", ("01310100", "01310-100", "01310-***")),
    ("rg", {"uf": SP}, "24681357x", ("24681357X", "24.681.357-X", "24.***.***-*")),
    ("rg", {"uf": MG}, "12.345.678", ("12345678", "12345678", "12******")),
]


@pytest.mark.parametrize("kind, options, raw, values", OUTPUTS,
                         ids=[f"{k}-{o.get('uf', '')}" for k, o, _, _ in OUTPUTS])
def test_outputs_and_round_trips(kind, options, raw, values):
    for output, expected in zip(["bare", "formatted", "masked"], values):
        for strict in (False, True):
            field = Annotated[str, Document(kind, strict=strict, output=output, **options)]

            class Model(BaseModel):
                value: field
                other: Optional[field] = None

            given = raw if not strict else values[1] if output != "bare" else values[0]
            model = Model(value=given)
            assert model.value == expected, (output, strict)
            # Dumped and validated again, from Python objects and from JSON: the same.
            assert Model.model_validate(model.model_dump()) == model
            assert Model.model_validate_json(model.model_dump_json()) == model
            assert json.loads(model.model_dump_json()) == {"value": expected, "other": None}


def test_masked_text_is_accepted_only_by_masked_fields():
    masked = "123.***.***-09"
    assert adapter("cpf", output="masked").validate_python(masked) == masked
    assert adapter("cpf", output="masked", strict=True).validate_python(masked) == masked
    # Anywhere else a masked text is what it is: a document with digits missing.
    assert error_of(lambda: adapter("cpf").validate_python(masked)) == (
        "cpf_invalid", "CPF must contain exactly 11 digits")
    assert error_of(lambda: adapter("cpf", output="formatted", strict=True).validate_python(masked)) == (
        "cpf_invalid", "CPF contains invalid characters")
    # A masked field still refuses what is neither a document nor the masked shape.
    for near in ["123.***.***-0", "123.***.***-09 ", "12a.***.***-09", "123.***.***-09\n"]:
        assert error_of(lambda: adapter("cpf", output="masked").validate_python(near))[0] == "cpf_invalid"


class Rules(NamedTuple):
    generate: Callable[[], str]
    is_valid: Callable[[str], bool]
    is_valid_strict: Callable[[str], None]
    remove_symbols: Callable[[str], str]
    parse: Callable[[str], object]
    options: dict


MG_DRAWS = random.Random(31)  # RG bodies of 5 to 14 digits: quiva generates SP's only
DOCUMENTS = {
    "cpf": Rules(quiva.cpf_generate, quiva.cpf_is_valid, quiva.cpf_is_valid_strict, quiva.cpf_remove_symbols,
                 quiva.Cpf.parse, {}),
    "cnpj": Rules(lambda: quiva.cnpj_generate(quiva.CnpjKind.Alphanumeric), quiva.cnpj_is_valid,
                  quiva.cnpj_is_valid_strict, quiva.cnpj_remove_symbols, quiva.Cnpj.parse, {}),
    "cep": Rules(quiva.cep_generate, quiva.cep_is_valid, quiva.cep_is_valid_strict, quiva.cep_remove_symbols,
                 quiva.Cep.parse, {}),
    "rg-SP": Rules(lambda: quiva.rg_generate(SP), lambda s: quiva.rg_is_valid(s, SP),
                   lambda s: quiva.rg_is_valid_strict(s, SP), lambda s: quiva.rg_remove_symbols(s, SP),
                   lambda s: quiva.Rg.parse(s, SP), {"uf": SP}),
    "rg-MG": Rules(lambda: str(MG_DRAWS.randrange(10**4, 10**14)), lambda s: quiva.rg_is_valid(s, MG),
                   lambda s: quiva.rg_is_valid_strict(s, MG), lambda s: quiva.rg_remove_symbols(s, MG),
                   lambda s: quiva.Rg.parse(s, MG), {"uf": MG}),
}
VALUE_METHODS = {"bare": "as_str", "formatted": "formatted", "masked": "masked"}
NOISE = "0123456789xX.-/ aZ*"


def near_documents(generate, rng, count):
    """Valid documents in every form, and the same with random edits: mostly invalid,
    some still valid, many of them the formatted or masked shape with a fault."""
    for _ in range(count):
        text = generate()
        yield text
        edited = list(text)
        for _ in range(rng.randrange(1, 4)):
            where = rng.randrange(len(edited) + 1)
            action = rng.randrange(3)
            if action == 0:
                edited.insert(where, rng.choice(NOISE))
            elif action == 1 and where < len(edited):
                edited[where] = rng.choice(NOISE)
            elif where < len(edited):
                del edited[where]
        yield "".join(edited)


@pytest.mark.parametrize("name", list(DOCUMENTS))
def test_fields_agree_with_the_module_and_the_schema(name):
    """A lenient field accepts exactly what *_is_valid accepts, a strict one exactly
    what *_is_valid_strict accepts, with its text; every accepted input matches the
    JSON Schema's pattern, and every value held is the value object's own text and
    matches the output pattern."""
    generate, is_valid, is_valid_strict, remove_symbols, parse, options = DOCUMENTS[name]
    kind = name.split("-")[0]
    rng = random.Random(18)
    fields = {(strict, output): adapter(kind, strict=strict, output=output, **options)
              for strict in (False, True) for output in ("bare", "formatted", "masked")}
    accepts = {key: re.compile(field.json_schema()["pattern"]) for key, field in fields.items()}
    holds = {key: re.compile(field.json_schema(mode="serialization")["pattern"]) for key, field in fields.items()}
    bases = [generate() for _ in range(20)]
    forms = [form for base in bases
             for form in (base, fields[(False, "formatted")].validate_python(base),
                          fields[(False, "masked")].validate_python(base))]
    forms += [form.lower() for form in forms]
    inputs = forms + [text for form in forms for text in near_documents(lambda: form, rng, 5)]
    accepted = 0
    for raw in inputs:
        try:
            is_valid_strict(raw)
            strict_error = None
        except ValueError as error:
            strict_error = str(error)
        for (strict, output), field in fields.items():
            expected_ok = strict_error is None if strict else is_valid(raw)
            try:
                value = field.validate_python(raw)
            except ValidationError as error:
                (detail,) = error.errors()
                assert detail["type"] == ERROR_TYPES[kind]
                is_masked_shape = output == "masked" and holds[(strict, output)].fullmatch(raw)
                assert not expected_ok and not is_masked_shape, (raw, strict, output)
                if strict:
                    assert detail["msg"] == strict_error, raw
                continue
            accepted += 1
            if expected_ok:
                held = parse(raw if strict else remove_symbols(raw))
                assert value == getattr(held, VALUE_METHODS[output])(), (raw, strict, output)
            else:
                assert output == "masked" and value == raw, (raw, strict, output)
            assert accepts[(strict, output)].fullmatch(raw), (raw, strict, output)
            assert holds[(strict, output)].fullmatch(value), (value, strict, output)
    assert accepted > len(inputs)  # the edits kept enough valid texts to mean something


# Inputs that are no document at all: each a validation error, in every field.
BAD_INPUTS = [
    (123, "string_type"),
    (12345678909.0, "string_type"),
    (None, "string_type"),
    (["123.456.789-09"], "string_type"),
    ({"cpf": "123.456.789-09"}, "string_type"),
    ("", "invalid"),
    ("1" * 2**20, "invalid"),
    ("x" * 2**20, "invalid"),
    ("." * 2**20, "invalid"),
    ("\ud800", "characters"),
    ("123.456.789-09\udfff", "characters"),
    ("\ud83d" + "12.ABC.345/01DE-35", "characters"),
]
BAD_IDS = ["int", "float", "none", "list", "dict", "empty", "1MB-digits", "1MB-letters", "1MB-dots",
           "lone-surrogate", "trailing-surrogate", "leading-surrogate"]
FIELDS = [("cpf", {}), ("cnpj", {}), ("cep", {}), ("rg", {"uf": SP}), ("rg", {"uf": MG})]
FIELD_IDS = ["cpf", "cnpj", "cep", "rg-SP", "rg-MG"]


@pytest.mark.parametrize("kind, options", FIELDS, ids=FIELD_IDS)
@pytest.mark.parametrize("raw, expected", BAD_INPUTS, ids=BAD_IDS)
def test_bad_inputs_are_validation_errors(kind, options, raw, expected):
    for strict in (False, True):
        for output in ("bare", "masked"):
            field = adapter(kind, strict=strict, output=output, **options)
            error_type, message = error_of(lambda: field.validate_python(raw))
            assert error_type == (expected if expected == "string_type" else ERROR_TYPES[kind])
            if expected == "characters":
                assert message.endswith("contains invalid characters")


def test_surrogate_text_is_the_modules_invalid_characters_text():
    for kind, call in [("cpf", lambda: quiva.cpf_is_valid_strict("1234567890a")),
                       ("cnpj", lambda: quiva.cnpj_is_valid_strict("1234567890123a")),
                       ("cep", lambda: quiva.cep_is_valid_strict("1234567a")),
                       ("rg", lambda: quiva.rg_is_valid_strict("1234a", MG))]:
        with pytest.raises(ValueError) as info:
            call()
        field = adapter(kind, **({"uf": MG} if kind == "rg" else {}))
        assert error_of(lambda: field.validate_python("\ud800")) == (ERROR_TYPES[kind], str(info.value))


def test_surrogate_error_can_be_written_out():
    # The error quotes the input with the surrogate escaped, so that it can be encoded
    # as UTF-8 like any other error (as a web framework's 422 response does).
    with pytest.raises(ValidationError) as info:
        Customer(cpf="123.456.789-09\udfff", cep="01310100")
    (error,) = info.value.errors()
    assert (error["loc"], error["type"], error["input"]) == (("cpf",), "cpf_invalid", "123.456.789-09\\udfff")
    assert json.loads(info.value.json())[0]["input"] == "123.456.789-09\\udfff"
    json.dumps(info.value.errors(), ensure_ascii=False).encode("utf-8")


@pytest.mark.parametrize("kind, options", FIELDS, ids=FIELD_IDS)
def test_bad_json_inputs_are_validation_errors(kind, options):
    field = adapter(kind, **options)
    for raw in [b"123", b"null", b'""', json.dumps("9" * 2**20).encode(), b'"\\ud800"', b'"abc']:
        with pytest.raises(ValidationError):
            field.validate_json(raw)


class Customer(BaseModel):
    cpf: CPF
    cnpj: Optional[CNPJ] = None
    cep: CEP


class StrictCustomer(BaseModel):
    model_config = ConfigDict(strict=True)

    cpf: CPF


def test_models_use_the_ready_types():
    customer = Customer(cpf="CPF 123.456.789-09", cnpj="12.abc.345/01de-35", cep="01310-100")
    assert (customer.cpf, customer.cnpj, customer.cep) == ("12345678909", "12ABC34501DE35", "01310100")
    assert Customer.model_validate_json(customer.model_dump_json()) == customer
    with pytest.raises(ValidationError) as info:
        Customer(cpf="12345678900", cnpj="12.abc.345/01de-36", cep=1310100)
    assert [(e["loc"], e["type"], e["msg"]) for e in info.value.errors()] == [
        (("cpf",), "cpf_invalid", "CPF check digits are invalid"),
        (("cnpj",), "cnpj_invalid", "CNPJ check digits are invalid"),
        (("cep",), "string_type", "Input should be a valid string"),
    ]


@pytest.mark.parametrize("validate", [
    lambda raw: StrictCustomer(cpf=raw).cpf,
    lambda raw: Customer.model_validate({"cpf": raw, "cep": "01310100"}, strict=True).cpf,
    lambda raw: TypeAdapter(Annotated[CPF, Field(strict=True)]).validate_python(raw),
    lambda raw: TypeAdapter(CPF).validate_python(raw, strict=True),
], ids=["model-config", "model-validate", "field", "type-adapter"])
def test_pydantic_strict_mode(validate):
    # Pydantic's strict mode is about the Python type: only a str, never bytes; the
    # document rules are the field's own.
    assert validate("123.456.789-09") == "12345678909"
    assert validate("CPF 123.456.789-09") == "12345678909"
    for raw in [b"123.456.789-09", bytearray(b"123.456.789-09"), 12345678909]:
        with pytest.raises(ValidationError) as info:
            validate(raw)
        assert info.value.errors()[0]["type"] == "string_type"


def test_pydantic_lax_mode_decodes_bytes():
    assert TypeAdapter(CPF).validate_python(b"123.456.789-09") == "12345678909"
    assert error_of(lambda: TypeAdapter(CPF).validate_python(b"\xff" * 11))[0] == "string_unicode"


def test_type_adapter_python_and_json():
    field = TypeAdapter(CNPJ)
    assert field.validate_python("12.abc.345/01de-35") == "12ABC34501DE35"
    assert field.validate_json('"12.abc.345/01de-35"') == "12ABC34501DE35"
    assert field.dump_json("12ABC34501DE35") == b'"12ABC34501DE35"'
    assert TypeAdapter(List[CEP]).validate_python(
        ["01310-100", "70040 010"]) == ["01310100", "70040010"]
    with pytest.raises(ValidationError) as info:
        TypeAdapter(Dict[str, CEP]).validate_python({"home": "01310-100", "work": "7004001"})
    assert info.value.errors()[0]["loc"] == ("work",)


# kind, options, validation pattern, serialization pattern, format, the two examples
SCHEMAS = [
    ("cpf", {}, r"^[^0-9]*(?:[0-9][^0-9]*){11}$", r"^[0-9]{11}$", "123.456.789-09", "12345678909"),
    ("cpf", {"strict": True, "output": "formatted"},
     r"^(?:[0-9]{11}|[0-9]{3}\.[0-9]{3}\.[0-9]{3}-[0-9]{2})$", r"^[0-9]{3}\.[0-9]{3}\.[0-9]{3}-[0-9]{2}$",
     "123.456.789-09", "123.456.789-09"),
    ("cnpj", {"output": "masked"},
     r"^(?:[^0-9A-Za-z]*(?:[0-9A-Za-z][^0-9A-Za-z]*){14}|[0-9A-Z]{2}\.[0-9A-Z]{3}\.[0-9A-Z]{3}/\*{4}-\*{2})$",
     r"^[0-9A-Z]{2}\.[0-9A-Z]{3}\.[0-9A-Z]{3}/\*{4}-\*{2}$", "12.ABC.345/01DE-35", "12.ABC.345/****-**"),
    ("cep", {"strict": True}, r"^(?:[0-9]{8}|[0-9]{5}-[0-9]{3})$", r"^[0-9]{8}$", "01310-100", "01310100"),
    ("rg", {"uf": SP, "strict": True},
     r"^(?:[0-9]{8}[0-9X]|[0-9]{2}\.[0-9]{3}\.[0-9]{3}-[0-9Xx])$", r"^[0-9]{8}[0-9X]$",
     "24.681.357-X", "24681357X"),
    ("rg", {"uf": MG}, r"^[^0-9]*(?:[0-9][^0-9]*){5,14}$", r"^[0-9]{5,14}$", "12345678", "12345678"),
]


@pytest.mark.parametrize("kind, options, accepts, holds, example_in, example_out", SCHEMAS,
                         ids=["cpf", "cpf-strict-formatted", "cnpj-masked", "cep-strict", "rg-SP-strict", "rg-MG"])
def test_json_schema(kind, options, accepts, holds, example_in, example_out):
    field = adapter(kind, **options)
    assert field.json_schema() == {"type": "string", "format": kind, "pattern": accepts, "examples": [example_in]}
    assert field.json_schema(mode="serialization") == {
        "type": "string", "format": kind, "pattern": holds, "examples": [example_out]}
    assert field.validate_python(example_in) == example_out


@pytest.mark.parametrize("kind, options", FIELDS, ids=FIELD_IDS)
def test_every_schema_example_is_what_the_field_takes_and_holds(kind, options):
    for strict in (False, True):
        for output in ("bare", "formatted", "masked"):
            field = adapter(kind, strict=strict, output=output, **options)
            taken, held = field.json_schema(), field.json_schema(mode="serialization")
            (example_in,), (example_out,) = taken["examples"], held["examples"]
            assert re.fullmatch(taken["pattern"], example_in)
            assert field.validate_python(example_in) == example_out
            assert re.fullmatch(held["pattern"], example_out)
            assert field.validate_python(example_out) == example_out


def test_json_schema_in_a_model_keeps_the_fields_own_words():
    class Person(BaseModel):
        cpf: CPF = Field(description="The holder's CPF", examples=["529.982.247-25"])

    schema = Person.model_json_schema()["properties"]["cpf"]
    assert schema["description"] == "The holder's CPF"
    assert schema["examples"] == ["529.982.247-25"]
    assert (schema["type"], schema["format"]) == ("string", "cpf")


# options, the exception, its text
BAD_MARKERS = [
    (("cpf",), {"uf": SP}, TypeError, "uf and uf_field apply to Document('rg') and Document('ie') only, not Document('cpf')"),
    (("cpf",), {"uf_field": "uf"}, TypeError, "uf and uf_field apply to Document('rg') and Document('ie') only, not Document('cpf')"),
    (("rg",), {}, TypeError, "Document('rg') needs uf, a quiva.State or its abbreviation, or uf_field, not None"),
    (("rg",), {"uf": "ZZ"}, TypeError, "Document('rg') needs uf, a quiva.State or its abbreviation, or uf_field, not 'ZZ'"),
    (("rg",), {"uf": 25}, TypeError, "Document('rg') needs uf, a quiva.State or its abbreviation, or uf_field, not 25"),
    (("rg",), {"uf": SP, "uf_field": "uf"}, TypeError, "Document('rg') takes uf or uf_field, not both"),
    (("ie",), {"uf_field": ""}, TypeError, "uf_field must name a field, not ''"),
    (("CPF",), {}, ValueError, "kind must be one of 'cpf', 'cnpj', 'cep', 'pis', 'cnh', 'titulo', 'renavam', 'cns', 'certidao', 'placa', 'telefone', 'processo', 'chave', 'boleto', 'rg', 'ie', not 'CPF'"),
    (("suframa",), {}, ValueError, "kind must be one of 'cpf', 'cnpj', 'cep', 'pis', 'cnh', 'titulo', 'renavam', 'cns', 'certidao', 'placa', 'telefone', 'processo', 'chave', 'boleto', 'rg', 'ie', not 'suframa'"),
    (("cpf",), {"output": "mask"}, ValueError, "output must be 'bare', 'formatted' or 'masked', not 'mask'"),
    (("cpf",), {"strict": "yes"}, TypeError, "strict must be a bool, not str"),
]


@pytest.mark.parametrize("args, kwargs, exception, text", BAD_MARKERS,
                         ids=["uf-on-cpf", "uf-field-on-cpf", "rg-without-uf", "uf-unknown", "uf-int", "uf-and-field",
                              "uf-field-empty", "kind-case", "kind-unknown",
                              "output-unknown", "strict-str"])
def test_marker_arguments(args, kwargs, exception, text):
    with pytest.raises(exception) as info:
        Document(*args, **kwargs)
    assert str(info.value) == text


def test_marker_marks_str_only():
    with pytest.raises(TypeError, match="marks str fields only"):
        TypeAdapter(Annotated[int, Document("cpf")])


def test_marker_repr_and_equality():
    marker = Document("rg", strict=True, output="masked", uf=SP)
    assert repr(marker) == "Document('rg', strict=True, output='masked', uf=State.SP)"
    assert repr(Document("cpf")) == "Document('cpf', strict=False, output='bare')"
    assert marker == Document("rg", strict=True, output="masked", uf=SP)
    assert hash(marker) == hash(Document("rg", strict=True, output="masked", uf=SP))
    assert marker != Document("rg", strict=True, output="masked", uf=MG)
    assert Document("cpf") != Document("cpf", strict=True)


def test_importing_quiva_never_imports_pydantic():
    code = "import sys, quiva; assert 'pydantic' not in sys.modules and 'pydantic_core' not in sys.modules"
    subprocess.run([sys.executable, "-c", code], check=True)


# quiva_extra's documents: one row each in quiva_pydantic's table; the field follows
# quiva_extra's functions of the same document.
EXTRA_KINDS = ["pis", "cnh", "titulo", "renavam", "cns", "certidao", "placa", "telefone", "processo", "chave",
               "boleto"]


def extra_samples(kind, seed=5, count=20):
    import quiva_extra

    rng = random.Random(seed)
    if kind == "boleto":
        return ["00190000090222222222222222222170910000000010000", "836300000004150000482029601151234569789012345672"]
    return [getattr(quiva_extra, f"{kind}_generate")() for _ in range(count)] if rng else []


@pytest.mark.parametrize("kind", EXTRA_KINDS)
def test_extra_documents_follow_quiva_extra(kind):
    import quiva_extra
    from quiva_messages import key_of

    fmt = getattr(quiva_extra, f"{kind}_format")
    bare_field, formatted_field, strict_field = adapter(kind), adapter(kind, output="formatted"), adapter(kind, strict=True)
    rng = random.Random(9)
    for value in extra_samples(kind):
        written = fmt(value)
        assert formatted_field.validate_python(f"  {written.lower()} ") == written
        assert bare_field.validate_python(written) == bare_field.validate_python(value)
        assert strict_field.validate_python(written) == bare_field.validate_python(value)
        broken = value[:-1] + str((int(value[-1]) + rng.randrange(1, 10)) % 10)
        if not getattr(quiva_extra, f"{kind}_is_valid")(broken):
            error_type, message = error_of(lambda: bare_field.validate_python(broken))
            assert error_type == f"{kind}_invalid" and key_of(message) is not None
    for mode in ("validation", "serialization"):
        schema = bare_field.json_schema(mode=mode)
        assert schema["format"] == kind and re.fullmatch(schema["pattern"], schema["examples"][0])
    schema = formatted_field.json_schema(mode="serialization")
    assert re.fullmatch(schema["pattern"], schema["examples"][0])
    with pytest.raises(ValueError, match="output 'masked' applies to"):
        Document(kind, output="masked")


@pytest.mark.parametrize("kind, raw, expected", [
    ("telefone", "+55 (11) 91234-5678", "11912345678"),
    ("telefone", "011 3123-4567", "1131234567"),
    # The strict rules take the digits, but the lenient reading refuses the '/'.
    ("telefone", "11/91234-5678", "Telefone contains invalid characters"),
    ("placa", "abc-1234", "ABC1234"),
    ("boleto", "00199100000000100000000002222222222222222217", "00190000090222222222222222222170910000000010000"),
    ("renavam", "123", "RENAVAM must contain exactly 11 digits, or 9 for a code issued before 2013"),
    ("pis", "262.63537.98-1", "PIS check digit is invalid"),
], ids=lambda v: v if isinstance(v, str) and len(v) < 24 else None)
def test_extra_lenient_examples(kind, raw, expected):
    field = adapter(kind)
    if is_error_text(expected):
        assert error_of(lambda: field.validate_python(raw)) == (f"{kind}_invalid", expected)
    else:
        assert field.validate_python(raw) == expected


@pytest.mark.parametrize("uf", list(quiva.all_states()), ids=quiva.state_abbreviation)
def test_ie_by_state(uf):
    import quiva_extra

    abbreviation = quiva.state_abbreviation(uf)
    field = adapter("ie", uf=abbreviation.lower(), output="formatted")
    assert adapter("ie", uf=uf, output="formatted").validate_python is not None
    for _ in range(5):
        value = quiva_extra.ie_generate(uf)
        assert field.validate_python(value) == quiva_extra.ie_format(value, uf)
        assert adapter("ie", uf=uf, strict=True).validate_python(value) == quiva_extra.ie_remove_symbols(value, uf)
    schema = field.json_schema(mode="serialization")
    assert re.fullmatch(schema["pattern"], schema["examples"][0])
    assert field.json_schema() == adapter("ie", uf=uf, output="formatted").json_schema()  # the same every time
    assert error_of(lambda: adapter("ie", uf=uf).validate_python("ISENTO"))[0] == "ie_invalid"


def test_extra_types_and_refusals():
    import quiva_pydantic

    names = ["PIS", "CNH", "TituloEleitor", "RENAVAM", "CNS", "Certidao", "Placa", "Telefone", "ProcessoCNJ",
             "ChaveAcesso", "Boleto"]
    for name, kind in zip(names, EXTRA_KINDS):
        assert getattr(quiva_pydantic, name).__metadata__[0] == Document(kind)
        assert name in quiva_pydantic.__all__

    class Vehicle(BaseModel):
        placa: quiva_pydantic.Placa
        renavam: quiva_pydantic.RENAVAM

    assert Vehicle(placa="abc 1d23", renavam="639884962").model_dump() == {"placa": "ABC1D23",
                                                                           "renavam": "639884962"}
    with pytest.raises(TypeError, match=r"Document\('ie'\) needs uf"):
        Document("ie")
    with pytest.raises(TypeError, match=r"Document\('ie'\) needs uf"):
        Document("ie", uf="XX")
    with pytest.raises(TypeError, match="uf and uf_field apply to"):
        Document("pis", uf=SP)
    with pytest.raises(ValueError, match="kind must be one of"):
        Document("cpff")


# The issuing state from another field of the model, as Django's uf_field does.
class Person(BaseModel):
    uf: str
    rg: Annotated[str, Document("rg", uf_field="uf", output="formatted")]
    ie: Optional[Annotated[str, Document("ie", uf_field="uf")]] = None


@pytest.mark.parametrize("data, held", [
    ({"uf": "SP", "rg": "24.681.357-x"}, "24.681.357-X"),
    ({"uf": "mg", "rg": "MG-12.345"}, "12345"),
    ({"uf": "SP", "rg": "24.681.357-0"}, "RG check digit is invalid"),
    ({"uf": "ZZ", "rg": "24.681.357-x"}, "RG needs the UF that issued it"),
], ids=["sp", "mg", "invalid-in-sp", "no-state"])
def test_the_state_comes_from_a_field_of_the_model(data, held):
    try:
        assert Person(**data).rg == held
    except ValidationError as error:
        assert [(e["loc"], e["type"], e["msg"]) for e in error.errors()] == [(("rg",), "rg_invalid", held)]


def test_a_state_field_picks_each_rows_rule_and_the_schema_gives_no_one_states_pattern():
    assert Person(uf="SP", rg="24681357x", ie="110.042.490.114").ie == "110042490114"
    with pytest.raises(ValidationError, match="IE"):
        Person(uf="RJ", rg="12345", ie="110.042.490.114")
    schema = Person.model_json_schema()["properties"]["rg"]
    assert schema["format"] == "rg" and "pattern" not in schema
    assert Document("rg", uf="sp") == Document("rg", uf=SP)
    assert repr(Document("ie", uf_field="uf")) == "Document('ie', strict=False, output='bare', uf_field='uf')"
