"""The field types of quiva_pydantic as a type checker sees them: plain str.

Checked by mypy --strict and pyright --strict (tools/check-pydantic-typing), and run
once; not a pytest module. Each `type: ignore` marks a line that must be an error: both
checkers are told to fail on an ignore that is not needed.
"""
from typing import List, Optional

from pydantic import BaseModel, TypeAdapter
from typing_extensions import Annotated, assert_type

from quiva import State
from quiva_pydantic import CEP, CNPJ, CPF, Document, PixKey, PixKeyConstraints, PixKeyKind


class Customer(BaseModel):
    cpf: CPF
    cnpj: Optional[CNPJ] = None
    cep: CEP
    rg: Annotated[str, Document("rg", uf=State.SP, strict=True, output="formatted")]


customer = Customer(cpf="123.456.789-09", cep="01310-100", rg="24.681.357-X")
assert_type(customer.cpf, str)
assert_type(customer.cnpj, Optional[str])
assert_type(customer.rg, str)
assert_type(customer.cep.startswith("01"), bool)
# An Annotated alias passed as a value: mypy infers TypeAdapter[str], pyright needs the
# annotation (as for any Annotated type).
cpf_adapter: TypeAdapter[str] = TypeAdapter(CPF)
assert_type(cpf_adapter.validate_python("12345678909"), str)
assert_type(TypeAdapter(List[CEP]).validate_python(["01310-100"]), List[str])
masked: Annotated[str, Document("cnpj", output="masked")] = "12.ABC.345/****-**"


class Payment(BaseModel):
    key: PixKey
    payer: Annotated[PixKey, PixKeyConstraints(kinds=["cpf", "cnpj"], lang="pt-BR")]


payment = Payment(key=PixKey("(11) 98765-4321"), payer=PixKey("123.456.789-09"))
assert_type(payment.key.kind, PixKeyKind)
assert_type(payment.payer.upper(), str)



def wrong_on_purpose() -> None:
    """Never called: each line is an error to both checkers."""
    Customer(cpf=12345678909, cep="01310-100", rg="24.681.357-X")  # type: ignore[arg-type]
    digits: int = customer.cpf  # type: ignore[assignment]
    Document("suframa")  # type: ignore[arg-type]
    Document("cpf", output="hidden")  # type: ignore[arg-type]
    Document("rg", uf=25)  # type: ignore[arg-type]
    Document("cpf", True)  # type: ignore[call-arg]
    PixKeyConstraints(kinds=["pix"])  # type: ignore[list-item]
    print(digits)
