"""Django REST framework serializer fields (the `quiva[drf]` extra): any typed form is
taken, a refused one is a 400 whose error code names the document (`cpf_invalid`) and
whose message is quiva's text in the active language; the value goes out bare (the
default), formatted or masked.

    class CustomerSerializer(serializers.Serializer):
        cpf = CPFField(output="formatted")

With "quiva_django" in INSTALLED_APPS, every ModelSerializer maps quiva_django's model
fields to these fields (extend_model_serializer()), so a plain one checks and
normalises them. A document whose rules are a state's takes `uf` (one state) or
`uf_field` (the serializer's field holding each object's state), the latter in a
serializer with DocumentSerializerMixin (DocumentModelSerializer has it), whose
validate() checks it under that state:

    class SupplierSerializer(DocumentSerializerMixin, serializers.Serializer):
        uf = serializers.CharField(max_length=2)
        ie = IEField(uf_field="uf")
"""
from typing import Any, Dict, Iterator, Literal, Mapping, Optional, Tuple, Type

from django.core.exceptions import ValidationError as DjangoValidationError
from rest_framework import serializers
from rest_framework.exceptions import ErrorDetail

from . import fields as model_fields
from ._documents import DOCUMENTS, Document, Rules, rules, state_abbreviation, state_choices, state_of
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
        if self.document.by_state and state is not None and uf_field is not None:
            raise TypeError(f"the {self.document.label} serializer field needs either uf (the issuing state) "
                            "or uf_field (the field holding it)")
        # A ModelSerializer makes the field with neither: binding takes them from the model field.
        self.rules: Optional[Rules] = None
        if uf_field is None and (state is not None or not self.document.by_state):
            self.rules = rules(self.document.kind, state)
        self.uf_field = uf_field
        self.output = output
        kwargs.pop("max_length", None)  # a typed form may be longer than the stored one
        super().__init__(**kwargs)

    def bind(self, field_name: str, parent: Any) -> None:
        super().bind(field_name, parent)
        if self.rules is None and self.uf_field is None:
            self._state_from_model(parent)
        if self.uf_field is not None and not isinstance(parent, DocumentSerializerMixin):
            raise TypeError(f"{type(self).__name__}(uf_field=...) is checked by its serializer's validate(): "
                            f"{type(parent).__name__} needs DocumentSerializerMixin (DocumentModelSerializer "
                            "has it)")

    def _state_from_model(self, parent: Any) -> None:
        """The state of a field a ModelSerializer made: its model field's `uf` or `uf_field`."""
        model = getattr(getattr(parent, "Meta", None), "model", None)
        model_field = None
        if model is not None and "." not in self.source:
            model_field = next((field for field in model._meta.concrete_fields if field.name == self.source), None)
        if isinstance(model_field, model_fields.DocumentField) and model_field.uf_field is not None:
            self.uf_field = model_field.uf_field
        elif isinstance(model_field, model_fields.DocumentField) and model_field.uf is not None:
            self.rules = rules(self.document.kind, model_field.uf)
        else:
            raise TypeError(f"the {self.document.label} serializer field needs either uf (the issuing state) "
                            "or uf_field (the field holding it)")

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
        return text if self.rules is None else self.shown(text, self.rules)

    def shown(self, text: str, rules_: Rules) -> Optional[str]:
        """A stored text as the field gives it out, under `rules_`."""
        canonical = rules_.canonical(text)
        if canonical is None or self.output == "bare":
            return text
        if self.output == "masked":
            return rules_.masked(canonical)
        return rules_.format(canonical)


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


class UFField(serializers.ChoiceField):
    """A state's abbreviation, one of the 27, taken in any case ("sp" is "SP")."""

    def __init__(self, **kwargs: Any) -> None:
        kwargs.setdefault("choices", state_choices())
        super().__init__(**kwargs)

    def to_internal_value(self, data: Any) -> Any:
        return super().to_internal_value(state_abbreviation(data))


class DocumentSerializerMixin:
    """Checks a serializer's document fields whose state is another field's (`uf_field`)
    under each object's state (the one given, or the instance's on a partial update), and
    gives them out formatted or masked under it."""

    instance: Any
    fields: Any

    def _by_state(self) -> Iterator[Tuple[str, DocumentSerializerField, str]]:
        """The document fields whose state is another field's, and that field's name."""
        for name, field in self.fields.items():
            if isinstance(field, DocumentSerializerField) and field.uf_field is not None:
                yield name, field, field.uf_field

    def to_representation(self, instance: Any) -> Any:
        shown = super().to_representation(instance)  # type: ignore[misc]
        for name, field, uf_field in self._by_state():
            text = shown.get(name)
            uf = instance.get(uf_field) if isinstance(instance, Mapping) else getattr(instance, uf_field, None)
            state = state_of(uf)
            if isinstance(text, str) and state is not None:
                shown[name] = field.shown(text, rules(field.document.kind, state))
        return shown

    def validate(self, attrs: Any) -> Any:
        attrs = super().validate(attrs)  # type: ignore[misc]
        refused: Dict[str, Any] = {}
        for name, field, uf_field in self._by_state():
            if field.read_only:
                continue
            text = attrs.get(field.source)
            if text in (None, ""):
                continue
            uf = attrs[uf_field] if uf_field in attrs else getattr(self.instance, uf_field, None)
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


def field_mapping() -> Dict[Any, Any]:
    """Each of quiva_django's model fields and the serializer field a ModelSerializer
    makes of it."""
    return {model_fields.UFField: UFField,
            **{model_fields.MODEL_FIELDS[kind]: field for kind, field in SERIALIZER_FIELDS.items()}}


def extend_model_serializer() -> None:
    """Teaches every ModelSerializer quiva_django's model fields, so that a plain one
    checks and normalises them (QuivaConfig.ready() calls it when the REST framework is
    installed). A document whose state is another field's (`uf_field`) still needs
    DocumentSerializerMixin: the field raises TypeError naming it, rather than take an
    unchecked text."""
    serializers.ModelSerializer.serializer_field_mapping.update(field_mapping())


class DocumentModelSerializer(DocumentSerializerMixin, serializers.ModelSerializer):  # type: ignore[type-arg]
    """A ModelSerializer that checks a document whose state is another field's
    (`uf_field`) under each object's state, and gives it out formatted or masked under
    it. With "quiva_django" in INSTALLED_APPS a plain ModelSerializer checks every other
    document field as well; this class is needed for the `uf_field` ones, for a UFField
    that takes "sp" (the REST framework makes a plain ChoiceField of any field with
    choices, which takes only "SP"), and works without the app installed."""

    serializer_field_mapping = {
        **serializers.ModelSerializer.serializer_field_mapping,
        **field_mapping(),
    }

    def build_standard_field(self, field_name: str, model_field: Any) -> Any:
        field_class, field_kwargs = super().build_standard_field(field_name, model_field)
        if isinstance(model_field, model_fields.UFField) and field_class is self.serializer_choice_field:
            # The REST framework makes any field with choices a ChoiceField, which would
            # refuse "sp".
            field_class = UFField
        if isinstance(field_class, type) and issubclass(field_class, DocumentSerializerField):
            # The model's own validators check the canonical value again; the field's
            # check already gave the precise reason.
            field_kwargs.pop("validators", None)
            if model_field.uf is not None:
                field_kwargs["uf"] = model_field.uf
            elif model_field.uf_field is not None:
                field_kwargs["uf_field"] = model_field.uf_field
        return field_class, field_kwargs
