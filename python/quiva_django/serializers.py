"""Django REST framework serializer fields (the `quiva[drf]` extra): any typed form is
taken, a refused one is a 400 whose error code names the document (`cpf_invalid`) and
whose message is quiva's text in the active language; the value goes out bare (the
default), formatted or masked.

    class CustomerSerializer(serializers.Serializer):
        cpf = CPFField(output="formatted")

DocumentModelSerializer maps quiva_django's model fields to these fields.
"""
from typing import Any, Dict, Literal, Optional, Type

from rest_framework import serializers

from . import fields as model_fields
from ._documents import DOCUMENTS, Document, Rules, rules, state_of
from .validators import invalid

Output = Literal["bare", "formatted", "masked"]


class DocumentSerializerField(serializers.CharField):
    document: Document

    def __init__(self, *, output: Output = "bare", uf: Any = None, **kwargs: Any) -> None:
        if output not in ("bare", "formatted", "masked"):
            raise ValueError(f"output must be 'bare', 'formatted' or 'masked', not {output!r}")
        state = state_of(uf)
        if self.document.kind == "rg" and state is None:
            raise TypeError("the RG serializer field needs uf, the issuing state")
        self.rules: Rules = rules(self.document.kind, state)
        self.output = output
        kwargs.pop("max_length", None)  # a typed form may be longer than the stored one
        super().__init__(**kwargs)

    def to_internal_value(self, data: Any) -> str:
        text = super().to_internal_value(data)
        canonical = self.rules.canonical(text)
        if canonical is None:
            error = invalid(self.rules, text)
            raise serializers.ValidationError(error.messages[0], code=error.code)
        return canonical

    def to_representation(self, value: Any) -> Optional[str]:
        text = super().to_representation(value)
        canonical = self.rules.canonical(text)
        if canonical is None or self.output == "bare":
            return text
        if self.output == "masked":
            return self.rules.masked(canonical)
        return self.rules.format(canonical)


class CPFField(DocumentSerializerField):
    document = DOCUMENTS["cpf"]


class CNPJField(DocumentSerializerField):
    document = DOCUMENTS["cnpj"]


class CEPField(DocumentSerializerField):
    document = DOCUMENTS["cep"]


class RGField(DocumentSerializerField):
    document = DOCUMENTS["rg"]


class PISField(DocumentSerializerField):
    document = DOCUMENTS["pis"]


class CNHField(DocumentSerializerField):
    document = DOCUMENTS["cnh"]


class TituloField(DocumentSerializerField):
    document = DOCUMENTS["titulo"]


class RENAVAMField(DocumentSerializerField):
    document = DOCUMENTS["renavam"]


class CNSField(DocumentSerializerField):
    document = DOCUMENTS["cns"]


class CertidaoField(DocumentSerializerField):
    document = DOCUMENTS["certidao"]


class PlacaField(DocumentSerializerField):
    document = DOCUMENTS["placa"]


class TelefoneField(DocumentSerializerField):
    document = DOCUMENTS["telefone"]


class ProcessoField(DocumentSerializerField):
    document = DOCUMENTS["processo"]


class ChaveField(DocumentSerializerField):
    document = DOCUMENTS["chave"]


class BoletoField(DocumentSerializerField):
    document = DOCUMENTS["boleto"]


SERIALIZER_FIELDS: Dict[str, Type[DocumentSerializerField]] = {
    cls.document.kind: cls for cls in DocumentSerializerField.__subclasses__()}


class DocumentModelSerializer(serializers.ModelSerializer):  # type: ignore[type-arg]
    """A ModelSerializer that gives quiva_django's model fields their serializer fields
    (an RGField whose state is another field is left to the model's own clean)."""

    serializer_field_mapping = {
        **serializers.ModelSerializer.serializer_field_mapping,
        **{model_fields.MODEL_FIELDS[kind]: field for kind, field in SERIALIZER_FIELDS.items()
           if kind != "rg"},
    }

    def build_standard_field(self, field_name: str, model_field: Any) -> Any:
        field_class, field_kwargs = super().build_standard_field(field_name, model_field)
        if isinstance(field_class, type) and issubclass(field_class, DocumentSerializerField):
            # The model's own validators check the canonical value again; the field's
            # check already gave the precise reason.
            field_kwargs.pop("validators", None)
        return field_class, field_kwargs

