"""The model fields: canonical storage, full_clean, lookups, validators' codes, migrations."""
import importlib

import pytest
from django.core.exceptions import ValidationError
from django.db import models

import quiva
import quiva_extra
from quiva_django import fields, forms, serializers
from quiva_django._documents import DOCUMENTS
from quiva_django.templatetags import quiva as filters
from shop.models import Customer, Records

pytestmark = pytest.mark.django_db


def test_every_document_has_its_classes_and_filter():
    for kind in DOCUMENTS:
        assert fields.MODEL_FIELDS[kind].document.kind == kind
        assert forms.FORM_FIELDS[kind].document.kind == kind
        assert serializers.SERIALIZER_FIELDS[kind].document.kind == kind
        assert kind in filters.register.filters


def test_saved_in_any_form_is_stored_canonical(customer):
    stored = Customer.objects.values_list("cpf", "cnpj", "cep", "rg", "ie").get()
    assert stored == ("12345678909", "12ABC34501DE35", "01310100", "24681357X", "110042490114")


@pytest.mark.parametrize("lookup, value", [
    ("cpf", "123.456.789-09"),
    ("cpf", " 123 456 789 09 "),
    ("cpf__in", ["123.456.789-09", "000"]),
    ("cnpj", "12.abc.345/01de-35"),
    ("cep", "01310-100"),
    ("rg", "24.681.357-X"),
    ("rg", "24681357x"),
    ("ie", "110.042.490.114"),
    ("ie__in", ["110.042.490.114", "86.663.46-5"]),
], ids=["cpf-formatted", "cpf-spaced", "cpf-in", "cnpj-lower-case", "cep", "rg-of-row-state", "rg-lower-case",
        "ie-of-row-state", "ie-in"])
def test_lookup_normalises_what_was_typed(customer, lookup, value):
    assert list(Customer.objects.filter(**{lookup: value})) == [customer]


def test_full_clean_makes_the_values_canonical():
    row = Customer(name="Bia", cpf="123.456.789-09", cnpj="12.abc.345/01de-35", cep="01310 100",
                   uf="SP", rg="24.681.357-x")
    row.full_clean()
    assert (row.cpf, row.cnpj, row.cep, row.rg) == ("12345678909", "12ABC34501DE35", "01310100", "24681357X")


@pytest.mark.parametrize("values, field, reason, text", [
    ({"cpf": "123.456.789-00"}, "cpf", "check_digits", "CPF check digits are invalid"),
    ({"cpf": "111.111.111-11"}, "cpf", "repeated", "CPF with all equal digits is invalid"),
    ({"cpf": "123.456"}, "cpf", "length", "CPF must contain exactly 11 digits"),
    ({"cnpj": "12.ABC.345/01DE-00"}, "cnpj", "check_digits", "CNPJ check digits are invalid"),
    ({"cep": "0131"}, "cep", "length", "CEP must contain exactly 8 digits"),
    ({"uf": "SP", "rg": "24.681.357-1"}, "rg", "check_digit", "RG check digit is invalid"),
    ({"uf": "", "rg": "12345678"}, "rg", "uf", "RG needs the UF that issued it"),
    ({"uf": "SP", "ie": "110.042.490.115"}, "ie", "check_digits", "IE check digits are invalid"),
    ({"uf": "SP", "ie": "1100424901"}, "ie", "length", "IE length is not accepted for this UF"),
    ({"uf": "XX", "ie": "110042490114"}, "ie", "uf", "IE needs the UF that issued it"),
], ids=["cpf-check-digits", "cpf-repeated", "cpf-short", "cnpj-check-digits", "cep-short",
        "rg-check-digit", "rg-without-uf", "ie-check-digits", "ie-short", "ie-unknown-uf"])
def test_full_clean_names_the_failure(values, field, reason, text):
    row = Customer(name="Bia", **{"cpf": "12345678909", **values})
    with pytest.raises(ValidationError) as caught:
        row.full_clean()
    [error] = caught.value.error_dict[field]
    assert (error.code, error.params["reason"], error.messages) == (f"{field}_invalid", reason, [text])


@pytest.mark.parametrize("field, typed, stored, refused_in_sp", [
    # A body of eight digits is no SP RG (SP's has nine places) but is one in RJ.
    ("rg", "12.345.678", "12345678", "RG length is outside the accepted range for this UF"),
    # RJ's mask is not SP's: the layout is at fault, not the length.
    ("ie", "86.663.46-5", "86663465", "IE length is not accepted for this UF"),
], ids=["rg", "ie"])
def test_each_row_under_its_own_state(field, typed, stored, refused_in_sp):
    row = Customer(name="Rio", cpf="12345678909", uf="RJ", **{field: typed})
    row.full_clean()
    row.save()
    assert Customer.objects.values_list(field, flat=True).get() == stored
    with pytest.raises(ValidationError) as caught:
        Customer(name="São Paulo", cpf="98765432100", uf="SP", **{field: typed}).full_clean()
    assert caught.value.message_dict == {field: [refused_in_sp]}


def test_a_field_under_one_state():
    row = Records(rg_sp="24.681.357-x", ie_sp="P-01100424.3/002")
    row.full_clean()
    row.save()
    assert (row.rg_sp, row.ie_sp) == ("24681357X", "P011004243002")
    assert Records.objects.filter(ie_sp="p 01100424 3 002").get() == row
    with pytest.raises(ValidationError) as caught:
        Records(ie_sp="86.663.46-5").full_clean()
    assert caught.value.message_dict == {"ie_sp": ["IE length is not accepted for this UF"]}


@pytest.mark.parametrize("kind", [kind for kind, document in DOCUMENTS.items()
                                  if document.module is quiva_extra and not document.by_state])
def test_each_further_document_stores_its_canonical_form(kind):
    document = DOCUMENTS[kind]
    # A boleto is issued by its bank, never drawn: a bill of FEBRABAN's form stands in.
    bare = (document.function("generate")() if kind != "boleto"
            else "00190000090222222222222222222170910000000010000")
    formatted = document.function("format")(bare)
    row = Records(**{kind: formatted})
    row.full_clean()
    assert getattr(row, kind) == document.function("remove_symbols")(formatted)
    assert len(getattr(row, kind)) <= document.bare_length
    assert len(formatted) <= document.formatted_length
    row.save()
    assert Records.objects.filter(**{kind: formatted}).get() == row


def test_every_states_inscricao_estadual_fits_the_column_and_the_input():
    document = DOCUMENTS["ie"]
    for shape in getattr(quiva_extra, "_ie_shapes")():
        bare = sum(char == "#" or char.isalpha() for char in shape["mask"])
        assert bare <= document.bare_length and len(shape["mask"]) <= document.formatted_length, shape
        example = quiva_extra.ie_generate(shape["uf"])
        assert len(example) <= document.bare_length
        assert len(quiva_extra.ie_format(example, shape["uf"])) <= document.formatted_length


def test_telefone_drops_the_country_code_and_renavam_is_padded():
    row = Records(telefone="+55 (11) 98765-4321", renavam="123456789")
    row.full_clean()
    assert (row.telefone, row.renavam) == ("11987654321", quiva_extra.renavam_format("123456789"))


@pytest.mark.parametrize("field", [
    fields.CPFField(unique=True), fields.CNPJField(max_length=20), fields.RGField(uf=quiva.State.SP),
    fields.RGField(uf_field="uf", blank=True), fields.TelefoneField(null=True, verbose_name="fone"),
    fields.IEField(uf="SP"), fields.IEField(uf=quiva.State.MG, max_length=20), fields.IEField(uf_field="uf"),
], ids=["cpf", "cnpj-own-length", "rg-state", "rg-state-field", "telefone", "ie-state", "ie-state-own-length",
        "ie-state-field"])
def test_deconstruct_rebuilds_the_field(field):
    field.set_attributes_from_name("document")
    name, path, args, kwargs = field.deconstruct()
    module, _, class_name = path.rpartition(".")
    rebuilt = getattr(importlib.import_module(module), class_name)(*args, **kwargs)
    assert type(rebuilt) is type(field)
    assert rebuilt.deconstruct()[1:] == (path, args, kwargs)
    assert isinstance(rebuilt, models.CharField)


@pytest.mark.parametrize("field", [fields.RGField, fields.IEField], ids=["rg", "ie"])
def test_a_field_under_a_states_rules_needs_its_state(field):
    with pytest.raises(TypeError, match="uf or uf_field|either uf"):
        field()
    with pytest.raises(TypeError, match="either uf"):
        field(uf="SP", uf_field="uf")
    with pytest.raises(ValueError, match="abbreviation"):
        field(uf="XX")
    assert field(uf=quiva.State.SP).deconstruct()[3] == {"uf": "SP"}
    assert field(uf=" sp ").deconstruct()[3] == {"uf": "SP"}
    assert field(uf_field="estado").deconstruct()[3] == {"uf_field": "estado"}


def test_a_document_of_every_state_takes_no_uf():
    with pytest.raises(TypeError, match="CPFField takes no uf"):
        fields.CPFField(uf="SP")


# The published constraints beyond the check digits, as tests/test_extra_exact_rows.py
# walks them over the other surfaces: the stored form, or the reason's key and text.
@pytest.mark.parametrize("kind, typed, outcome", [
    ("processo", "58967-77.2016.8.19.0000", "00589677720168190000"),
    ("processo", "0000001-46.2010.2.75.6444", "court_cnj"),
    ("processo", "0000001-54.2010.2.00.0100", "origin"),
    ("processo", "58967-78.2016.8.19.0000", "check_digits"),
    ("titulo", "4356870906", "004356870906"),
    ("certidao", "0" * 32, "repeated"),
    ("certidao", "10453900552013100012021000012340", "acervo"),
], ids=lambda value: value[:26])
def test_extra_rows_beyond_the_check_digits(kind, typed, outcome):
    from quiva_messages import MESSAGES

    row = Records(**{kind: typed})
    if outcome.isdigit():
        row.full_clean()
        assert getattr(row, kind) == outcome
        return
    with pytest.raises(ValidationError) as caught:
        row.full_clean()
    [error] = caught.value.error_dict[kind]
    assert (error.code, error.params["reason"], error.messages) == (
        f"{kind}_invalid", outcome, [MESSAGES[f"{kind}.{outcome}"].en])


@pytest.mark.parametrize("field, errors", [
    (fields.IEField(uf_field="missing_field"), ["quiva_django.E001"]),
    (fields.RGField(uf_field="estado"), ["quiva_django.E001"]),
    (fields.RGField(uf_field="uf"), []),
    (fields.IEField(uf="SP"), []),
], ids=["ie-missing", "rg-missing", "rg-present", "ie-one-state"])
def test_a_uf_field_naming_no_field_is_a_system_check_error(field, errors):
    from django.test.utils import isolate_apps

    with isolate_apps("shop"):
        class Supplier(models.Model):
            uf = models.CharField(max_length=2)
            document = field

            class Meta:
                app_label = "shop"

        found = Supplier._meta.get_field("document").check()
    assert [error.id for error in found] == errors
    if errors:
        assert "'missing_field'" in found[0].msg or "'estado'" in found[0].msg
        assert found[0].obj is Supplier._meta.get_field("document")
