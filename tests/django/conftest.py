import pytest


@pytest.fixture
def customer(db):
    from shop.models import Customer

    return Customer.objects.create(name="Ana", cpf="123.456.789-09", cnpj="12.abc.345/01de-35",
                                   cep="01310-100", uf="SP", rg="24.681.357-x", ie="110.042.490.114")
