"""Django REST framework serializer fields (the `quiva[drf]` extra): any typed form is
taken, a refused one is a 400 whose error code names the document (`cpf_invalid`) and
whose message is quiva's text in the active language; the value goes out bare (the
default), formatted or masked.

    class CustomerSerializer(serializers.Serializer):
        cpf = CPFField(output="formatted")

DocumentModelSerializer maps quiva_django's model fields to these fields.
"""
from typing import Any, Dict, Literal, Optional, Type

from django.core.exceptions import ValidationError as DjangoValidationError
from rest_framework import serializers
from rest_framework.exceptions import ErrorDetail

from . import fields as model_fields
from ._documents import DOCUMENTS, Document, Rules, rules, state_of
from .validators import invalid, uf_needed

Output = Literal["bare", "formatted", "masked"]


class DocumentSerializerField(serializers.CharField):
    """A document's serializer field. Where its rules are the issuing state's (RG,
    inscrição estadual), `uf` names one state, or `uf_field` the serializer's field holding
    each object's state: DocumentModelSerializer's validate() checks the text under it."""

    document: Document

    def __init__(self, *, output: Output = "bare", uf: Any = None, uf_field: Optional[str] = None,
                 **kwargs: Any) -> None:
        if output not in ("bare", "formatted", "masked"):
            raise ValueError(f"output must be 'bare', 'formatted' or 'masked', not {output!r}")
        state = state_of(uf)
        if uf is not None and state is None:
            raise ValueError(f"uf must be a quiva.State or a state's abbreviation, not {uf!r}")
        if self.document.by_state and (state is None) == (uf_field is None):
            raise TypeError(f"the {self.document.label} serializer field needs either uf (the issuing state) "
                            "or uf_field (the field holding it)")
        self.rules: Optional[Rules] = None if uf_field is not None else rules(self.document.kind, state)
        self.uf_field = uf_field
        self.output = output
        kwargs.pop("max_length", None)  # a typed form may be longer than the stored one
        super().__init__(**kwargs)

    def to_internal_value(self, data: Any) -> str:
        text = super().to_internal_value(data)
        if self.rules is None:
            return text  # checked by the serializer, which knows the object's state
        canonical = self.rules.canonical(text)
        if canonical is None:
            raise _refused(invalid(self.rules, text))
        return canonical

    def to_representation(self, value: Any) -> Optional[str]:
        text = super().to_representation(value)
        if self.rules is None:
            return text
        canonical = self.rules.canonical(text)
        if canonical is None or self.output == "bare":
            return text
        if self.output == "masked":
            return self.rules.masked(canonical)
        return self.rules.format(canonical)


def _refused(error: DjangoValidationError) -> serializers.ValidationError:
    return serializers.ValidationError(error.messages[0], code=error.code)


class CPFField(DocumentSerializerField):
    document = DOCUMENTS["cpf"]


class CNPJField(DocumentSerializerField):
    document = DOCUMENTS["cnpj"]


class CEPField(DocumentSerializerField):
    document = DOCUMENTS["cep"]


class RGField(DocumentSerializerField):
    document = DOCUMENTS["rg"]


class IEField(DocumentSerializerField):
    document = DOCUMENTS["ie"]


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
    """A ModelSerializer that gives quiva_django's model fields their serializer fields;
    a document whose state is another field's is checked under each object's state."""

    serializer_field_mapping = {
        **serializers.ModelSerializer.serializer_field_mapping,
        **{model_fields.MODEL_FIELDS[kind]: field for kind, field in SERIALIZER_FIELDS.items()},
    }

    def build_standard_field(self, field_name: str, model_field: Any) -> Any:
        field_class, field_kwargs = super().build_standard_field(field_name, model_field)
        if isinstance(field_class, type) and issubclass(field_class, DocumentSerializerField):
            # The model's own validators check the canonical value again; the field's
            # check already gave the precise reason.
            field_kwargs.pop("validators", None)
            if model_field.uf is not None:
                field_kwargs["uf"] = model_field.uf
            elif model_field.uf_field is not None:
                field_kwargs["uf_field"] = model_field.uf_field
        return field_class, field_kwargs

    def validate(self, attrs: Any) -> Any:
        attrs = super().validate(attrs)
        refused: Dict[str, Any] = {}
        for name, field in self.fields.items():
            if not isinstance(field, DocumentSerializerField) or field.uf_field is None or field.read_only:
                continue
            text = attrs.get(field.source)
            if text in (None, ""):
                continue
            uf = attrs[field.uf_field] if field.uf_field in attrs else getattr(self.instance, field.uf_field, None)
            state = state_of(uf)
            kind = field.document.kind
            canonical = None if state is None else rules(kind, state).canonical(text)
            if canonical is None:
                error = uf_needed(kind, text) if state is None else invalid(rules(kind, state), text)
                refused[name] = [ErrorDetail(error.messages[0], code=error.code)]
            else:
                attrs[field.source] = canonical
        if refused:
            raise serializers.ValidationError(refused)
        return attrs
