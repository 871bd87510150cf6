"""Django's and the REST framework's ordinary paths check quiva's fields without any of
quiva_django's own classes: a plain ModelForm, a plain ModelSerializer, full_clean()."""
import pytest
from django import forms
from django.core.exceptions import ValidationError
from rest_framework import serializers

from quiva_django.validators import DocumentValidator
from shop.models import Contact, Customer

pytestmark = pytest.mark.django_db

# A CPF, a telefone and a placa of the right lengths, none of them valid.
REFUSED = {"cpf": "12345678900", "telefone": "00000000000", "placa": "1234567"}
TAKEN = {"cpf": "111.444.777-35", "telefone": "(11) 98765-4321", "placa": "abc-1d23", "rg_sp": "24.681.357-x"}
STORED = {"cpf": "11144477735", "telefone": "11987654321", "placa": "ABC1D23", "rg_sp": "24681357X"}


class ContactSerializer(serializers.ModelSerializer):  # type: ignore[type-arg]
    class Meta:
        model = Contact
        fields = ["cpf", "telefone", "placa", "rg_sp"]


class ContactForm(forms.ModelForm):
    class Meta:
        model = Contact
        fields = ["cpf", "telefone", "placa", "rg_sp"]


def errors_through(through, data):
    """Each refused field's (code, first message), and the saved row (None when refused)."""
    if through == "serializer":
        serializer = ContactSerializer(data=data)
        if not serializer.is_valid():
            return {name: (texts[0].code, str(texts[0])) for name, texts in serializer.errors.items()}, None
        return {}, serializer.save()
    if through == "form":
        form = ContactForm(data)
        if form.is_valid():
            return {}, form.save()
        return {name: (errors[0].code, errors[0].messages[0]) for name, errors in form.errors.as_data().items()}, None
    row = Contact(**data)
    try:
        row.full_clean()
    except ValidationError as failure:
        return {name: (errors[0].code, errors[0].messages[0]) for name, errors in failure.error_dict.items()}, None
    row.save()
    return {}, row


@pytest.mark.parametrize("through", ["serializer", "form", "full_clean"])
def test_an_invalid_document_is_refused_on_every_path(through):
    errors, saved = errors_through(through, REFUSED)
    assert saved is None and not Contact.objects.exists()
    assert {name: code for name, (code, _) in errors.items()} == {name: f"{name}_invalid" for name in REFUSED}
    assert errors["cpf"][1] == "CPF check digits are invalid"


@pytest.mark.parametrize("through", ["serializer", "form", "full_clean"])
def test_a_formatted_document_is_taken_and_stored_bare(through):
    errors, saved = errors_through(through, TAKEN)
    assert errors == {}
    assert Contact.objects.values("cpf", "telefone", "placa", "rg_sp").get() == STORED


def test_a_plain_serializer_gives_quivas_code_and_the_state_of_the_model_field():
    serializer = ContactSerializer(data={"rg_sp": "86.663.46-5", "cpf": "123"})
    assert not serializer.is_valid()
    assert serializer.errors["cpf"][0].code == "cpf_invalid"
    assert serializer.errors["rg_sp"][0].code == "rg_invalid"


def test_the_model_field_carries_its_check_in_its_validators():
    assert DocumentValidator("cpf") in Contact._meta.get_field("cpf").validators
    assert DocumentValidator("rg", "SP") in Contact._meta.get_field("rg_sp").validators
    # Each row's own state decides: no one validator can.
    assert not any(isinstance(validator, DocumentValidator)
                   for validator in Customer._meta.get_field("rg").validators)


def test_a_plain_serializer_names_the_mixin_a_state_field_document_needs():
    class CustomerSerializer(serializers.ModelSerializer):  # type: ignore[type-arg]
        class Meta:
            model = Customer
            fields = ["cpf", "uf", "rg"]

    with pytest.raises(TypeError, match="needs DocumentSerializerMixin \\(DocumentModelSerializer has it\\)"):
        CustomerSerializer(data={}).fields


class ContactStateForm(forms.ModelForm):
    class Meta:
        model = Contact
        fields = ["uf"]


def test_a_state_field_offers_the_27_states_and_takes_lower_case():
    from quiva_django import fields, serializers as documents

    field = Contact._meta.get_field("uf")
    assert (field.max_length, len(field.choices)) == (2, 27)
    assert ("SP", "São Paulo") in field.choices and ("DF", "Distrito Federal") in field.choices
    assert field.deconstruct()[3] == {"blank": True}
    assert fields.UFField(max_length=3).deconstruct()[3] == {"max_length": 3}

    form = ContactStateForm({"uf": " sp "})
    assert form.is_valid(), form.errors
    assert form.cleaned_data["uf"] == "SP"
    assert len(list(form.fields["uf"].choices)) == 28  # the 27 and the empty choice
    assert ContactStateForm({"uf": "XX"}).errors.as_data()["uf"][0].code == "invalid_choice"

    row = Contact(uf="rj")
    row.full_clean()
    assert row.uf == "RJ"
    with pytest.raises(ValidationError):
        Contact(uf="XX").full_clean()
    Contact.objects.create(uf="mg")  # saved without full_clean()
    assert sorted(Contact.objects.values_list("uf", flat=True)) == ["MG"]
    assert Contact.objects.filter(uf="mg").count() == 1

    taken = documents.UFField()
    assert taken.run_validation("sp") == "SP"
    with pytest.raises(serializers.ValidationError):
        taken.run_validation("XX")


def test_a_document_model_serializer_takes_a_lower_case_state():
    from quiva_django.serializers import DocumentModelSerializer, UFField

    class ContactStateSerializer(DocumentModelSerializer):
        class Meta:
            model = Contact
            fields = ["uf", "rg_sp"]

    serializer = ContactStateSerializer(data={"uf": "sp", "rg_sp": "24.681.357-x"})
    assert isinstance(serializer.fields["uf"], UFField)
    assert serializer.is_valid(), serializer.errors
    assert serializer.validated_data == {"uf": "SP", "rg_sp": "24681357X"}
