"""quiva_pydantic's field types in a real FastAPI app, driven over HTTP in-process."""
import json
from typing import Annotated, Optional

import pytest
from fastapi import FastAPI, Query
from fastapi.testclient import TestClient
from pydantic import BaseModel

from quiva import State
from quiva_pydantic import CEP, CNPJ, CPF, Document


class Customer(BaseModel):
    cpf: CPF
    cnpj: Optional[CNPJ] = None
    cep: CEP
    rg: Optional[Annotated[str, Document("rg", uf=State.SP, strict=True)]] = None


class CustomerCard(BaseModel):
    """What the API shows of a customer: the CPF masked, the CEP formatted."""

    cpf: Annotated[str, Document("cpf", output="masked")]
    cep: Annotated[str, Document("cep", output="formatted")]


app = FastAPI()


@app.post("/customers", response_model=Customer)
def create_customer(customer: Customer) -> Customer:
    return customer


@app.post("/customers/card", response_model=CustomerCard)
def customer_card(customer: Customer) -> dict:
    return customer.model_dump()


@app.post("/customers/card-model", response_model=CustomerCard)
def customer_card_model(customer: Customer) -> CustomerCard:
    return CustomerCard(cpf=customer.cpf, cep=customer.cep)


@app.get("/addresses")
def address(cep: Annotated[CEP, Query()]) -> dict:
    return {"cep": cep}


@pytest.fixture(scope="module")
def client():
    # Server errors come back as responses (a 500), not as exceptions in the test, so a
    # crash shows as the wrong status.
    with TestClient(app, raise_server_exceptions=False) as test_client:
        yield test_client


def test_valid_body_is_accepted_and_normalised(client):
    response = client.post("/customers", json={
        "cpf": "CPF: 123.456.789-09", "cnpj": "12.abc.345/01de-35", "cep": "01310 100", "rg": "24.681.357-x"})
    assert response.status_code == 200, response.text
    assert response.json() == {"cpf": "12345678909", "cnpj": "12ABC34501DE35", "cep": "01310100", "rg": "24681357X"}


@pytest.mark.parametrize("path", ["/customers/card", "/customers/card-model"])
def test_response_model_shows_the_output_forms(client, path):
    response = client.post(path, json={"cpf": "123.456.789-09", "cep": "01310100"})
    assert response.status_code == 200, response.text
    assert response.json() == {"cpf": "123.***.***-09", "cep": "01310-100"}


# body, the field, the error type, quiva's text
INVALID = [
    ({"cpf": "123.456.789-00", "cep": "01310-100"}, "cpf", "cpf_invalid", "CPF check digits are invalid"),
    ({"cpf": "123.456.789-09", "cep": "01310-10"}, "cep", "cep_invalid", "CEP must contain exactly 8 digits"),
    ({"cpf": "123.456.789-09", "cep": "01310100", "cnpj": "00.000.000/0000-00"}, "cnpj", "cnpj_invalid",
     "CNPJ with all equal characters is invalid"),
    ({"cpf": "123.456.789-09", "cep": "01310100", "rg": "24681357x"}, "rg", "rg_invalid",
     "RG contains invalid characters"),
]


@pytest.mark.parametrize("body, field, error_type, text", INVALID, ids=["cpf", "cep", "cnpj", "rg-strict"])
def test_invalid_body_is_a_422_naming_the_field_and_the_reason(client, body, field, error_type, text):
    response = client.post("/customers", json=body)
    assert response.status_code == 422
    (detail,) = response.json()["detail"]
    assert (detail["loc"], detail["type"], detail["msg"]) == (["body", field], error_type, text)


# The raw request body (JSON text): never a crash, never a 500.
BAD_BODIES = [
    ('{"cpf": 12345678909, "cep": "01310100"}', "string_type"),
    ('{"cpf": null, "cep": "01310100"}', "string_type"),
    ('{"cpf": ["123.456.789-09"], "cep": "01310100"}', "string_type"),
    ('{"cpf": "", "cep": "01310100"}', "cpf_invalid"),
    (json.dumps({"cpf": "1" * 2**20, "cep": "01310100"}), "cpf_invalid"),
    (json.dumps({"cpf": "-" * 2**20, "cep": "01310100"}), "cpf_invalid"),
    ('{"cpf": "\\ud800", "cep": "01310100"}', "cpf_invalid"),
    ('{"cpf": "123.456.789-09\\udfff", "cep": "01310100"}', "cpf_invalid"),
]


@pytest.mark.parametrize("body, error_type", BAD_BODIES,
                         ids=["number", "null", "list", "empty", "1MB-digits", "1MB-dashes", "lone-surrogate",
                              "trailing-surrogate"])
def test_bad_bodies_are_422(client, body, error_type):
    response = client.post("/customers", content=body, headers={"content-type": "application/json"})
    assert response.status_code == 422, response.text[:200]
    (detail,) = response.json()["detail"]
    assert (detail["loc"], detail["type"]) == (["body", "cpf"], error_type)


def test_query_parameter(client):
    assert client.get("/addresses", params={"cep": "70040-010"}).json() == {"cep": "70040010"}
    response = client.get("/addresses", params={"cep": "7004001"})
    assert response.status_code == 422
    (detail,) = response.json()["detail"]
    assert (detail["loc"], detail["type"], detail["msg"]) == (
        ["query", "cep"], "cep_invalid", "CEP must contain exactly 8 digits")


def schema_of(openapi, reference):
    assert reference.startswith("#/components/schemas/")
    return openapi["components"]["schemas"][reference.rsplit("/", 1)[1]]


def test_openapi_carries_the_schemas(client):
    openapi = client.get("/openapi.json").json()
    operation = openapi["paths"]["/customers/card"]["post"]
    request = schema_of(openapi, operation["requestBody"]["content"]["application/json"]["schema"]["$ref"])
    cpf = request["properties"]["cpf"]
    assert (cpf["type"], cpf["format"], cpf["examples"]) == ("string", "cpf", ["123.456.789-09"])
    assert cpf["pattern"] == r"^[^0-9]*(?:[0-9][^0-9]*){11}$"
    cnpj = next(choice for choice in request["properties"]["cnpj"]["anyOf"] if choice["type"] == "string")
    assert (cnpj["format"], cnpj["examples"]) == ("cnpj", ["12.ABC.345/01DE-35"])
    rg = next(choice for choice in request["properties"]["rg"]["anyOf"] if choice["type"] == "string")
    assert rg["pattern"] == r"^(?:[0-9]{8}[0-9X]|[0-9]{2}\.[0-9]{3}\.[0-9]{3}-[0-9Xx])$"
    # The response shows what the fields hold: here the masked CPF.
    response = schema_of(openapi, operation["responses"]["200"]["content"]["application/json"]["schema"]["$ref"])
    card_cpf = response["properties"]["cpf"]
    assert (card_cpf["format"], card_cpf["pattern"], card_cpf["examples"]) == (
        "cpf", r"^[0-9]{3}\.\*{3}\.\*{3}-[0-9]{2}$", ["123.***.***-09"])
    query = openapi["paths"]["/addresses"]["get"]["parameters"][0]
    assert (query["name"], query["schema"]["format"], query["schema"]["examples"]) == ("cep", "cep", ["01310-100"])
