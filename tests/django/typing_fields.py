"""Checked by mypy --strict with django-stubs (tools/run-django): the fields read and
write as str to a type checker, and the form and serializer fields are what they say."""
from typing import Optional

from typing_extensions import assert_type

from quiva_django.forms import CPFField as CPFFormField
from quiva_django.serializers import CNPJField as CNPJSerializerField, Output
from shop.models import Customer, Records


def read(customer: Customer, records: Records) -> None:
    assert_type(customer.cpf, str)
    assert_type(customer.cnpj, str)
    assert_type(customer.rg, str)
    assert_type(customer.ie, str)
    assert_type(records.placa, str)


def write(customer: Customer) -> None:
    customer.cpf = "123.456.789-09"
    Customer.objects.filter(cpf="123.456.789-09").exists()


def fields() -> None:
    assert_type(CPFFormField().max_length, Optional[int])
    assert_type(CNPJSerializerField(output="masked").output, Output)
