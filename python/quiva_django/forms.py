"""Form fields: any form a person types is taken, the canonical form is what
`cleaned_data` holds, and the field shows the formatted form back when it renders."""
from typing import Any, Dict, Optional

from django import forms
from django.core import validators

from ._documents import DOCUMENTS, Document, Rules, rules, state_abbreviation, state_choices, state_of
from .validators import invalid


class DocumentFormField(forms.CharField):
    document: Document

    def __init__(self, *, uf: Any = None, **kwargs: Any) -> None:
        document = self.document
        kwargs.setdefault("max_length", document.formatted_length)
        state = state_of(uf)
        if uf is not None and state is None:
            raise ValueError(f"uf must be a quiva.State or a state's abbreviation, not {uf!r}")
        # A document under its state's rules, given no state (a model's uf_field holds
        # it), is checked by the model, which knows each row's state: the form passes the
        # text on, even one longer than the input's maxlength, so that the model's
        # reason is the one shown.
        self.rules: Optional[Rules] = None
        if not document.by_state or state is not None:
            self.rules = rules(document.kind, state)
        super().__init__(**kwargs)
        if self.rules is None:
            self.validators = [validator for validator in self.validators
                               if not isinstance(validator, validators.MaxLengthValidator)]

    def widget_attrs(self, widget: forms.Widget) -> Dict[str, Any]:
        attrs = super().widget_attrs(widget)
        if not widget.is_hidden:
            attrs["autocomplete"] = "off"
            if self.document.numeric:
                attrs["inputmode"] = "numeric"
        return attrs

    def to_python(self, value: Any) -> Any:
        text = super().to_python(value)
        if text in self.empty_values or self.rules is None:
            return text
        canonical = self.rules.canonical(text)
        if canonical is None:
            raise invalid(self.rules, text)
        return canonical

    def prepare_value(self, value: Any) -> Any:
        if isinstance(value, str) and self.rules is not None and self.rules.canonical(value) is not None:
            return self.rules.format(value)
        return value



class CPFField(DocumentFormField):
    document = DOCUMENTS["cpf"]


class CNPJField(DocumentFormField):
    document = DOCUMENTS["cnpj"]


class CEPField(DocumentFormField):
    document = DOCUMENTS["cep"]


class RGField(DocumentFormField):
    document = DOCUMENTS["rg"]


class IEField(DocumentFormField):
    document = DOCUMENTS["ie"]


class PISField(DocumentFormField):
    document = DOCUMENTS["pis"]


class CNHField(DocumentFormField):
    document = DOCUMENTS["cnh"]


class TituloField(DocumentFormField):
    document = DOCUMENTS["titulo"]


class RENAVAMField(DocumentFormField):
    document = DOCUMENTS["renavam"]


class CNSField(DocumentFormField):
    document = DOCUMENTS["cns"]


class CertidaoField(DocumentFormField):
    document = DOCUMENTS["certidao"]


class PlacaField(DocumentFormField):
    document = DOCUMENTS["placa"]


class TelefoneField(DocumentFormField):
    document = DOCUMENTS["telefone"]


class ProcessoField(DocumentFormField):
    document = DOCUMENTS["processo"]


class ChaveField(DocumentFormField):
    document = DOCUMENTS["chave"]


class BoletoField(DocumentFormField):
    document = DOCUMENTS["boleto"]


FORM_FIELDS = {cls.document.kind: cls for cls in DocumentFormField.__subclasses__()}


class UFField(forms.TypedChoiceField):
    """A state, chosen among the 27 (or typed, in any case: "sp" is "SP")."""

    def __init__(self, **kwargs: Any) -> None:
        kwargs.setdefault("choices", [("", "---------"), *state_choices()])
        super().__init__(**kwargs)

    def to_python(self, value: Any) -> Any:
        return state_abbreviation(super().to_python(value))
