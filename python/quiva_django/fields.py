"""Model fields: a CharField holding the document's canonical form. A text in any form
the lenient rules accept is made canonical by `full_clean()`, by a form, when it is
saved and when it is looked up, so `filter(cpf="123.456.789-09")` finds "12345678909"."""
from typing import Any, Dict, Optional, Tuple

from django.core.exceptions import ValidationError
from django.db import models
from django.db.models import Model

import quiva

from . import forms as document_forms
from ._documents import DOCUMENTS, Document, Rules, message, rules, state_of
from .validators import invalid


class DocumentField(models.CharField):  # type: ignore[type-arg]
    document: Document

    def __init__(self, *args: Any, **kwargs: Any) -> None:
        kwargs.setdefault("max_length", self.document.bare_length)
        kwargs.setdefault("verbose_name", self.document.label)
        super().__init__(*args, **kwargs)

    @property
    def rules(self) -> Optional[Rules]:
        return rules(self.document.kind)

    def deconstruct(self) -> Tuple[str, str, Any, Dict[str, Any]]:
        name, _, args, kwargs = super().deconstruct()
        if kwargs.get("max_length") == self.document.bare_length:
            del kwargs["max_length"]
        if kwargs.get("verbose_name") == self.document.label:
            del kwargs["verbose_name"]
        return name, f"quiva_django.fields.{type(self).__name__}", args, kwargs

    def canonical(self, value: Any, rules_: Optional[Rules] = None) -> Any:
        """The canonical form of a text the rules accept; anything else as it is, for the
        validator to refuse."""
        rules_ = rules_ or self.rules
        if isinstance(value, str) and rules_ is not None:
            canonical = rules_.canonical(value)
            if canonical is not None:
                return canonical
        return value

    def to_python(self, value: Any) -> Any:
        return self.canonical(super().to_python(value))

    def get_prep_value(self, value: Any) -> Any:
        return self.canonical(super().get_prep_value(value))

    def run_validators(self, value: Any) -> None:
        # quiva's reason first and alone: a refused text may also be longer than the
        # column, which would say less.
        rules_ = self.rules
        if value not in self.empty_values and rules_ is not None and rules_.canonical(str(value)) is None:
            raise invalid(rules_, str(value))
        super().run_validators(value)

    def formfield(self, **kwargs: Any) -> Any:  # type: ignore[override]
        defaults: Dict[str, Any] = {
            "form_class": document_forms.FORM_FIELDS[self.document.kind],
            "max_length": self.document.formatted_length,
        }
        defaults.update(kwargs)
        return super().formfield(**defaults)

    def search_text(self, term: str) -> str:
        """What a search for `term` looks for in the column: the characters the document
        holds, upper-cased, so "123.456" finds "12345678909"."""
        return "".join(char for char in term.upper() if char.isascii() and char.isalnum())

    def display(self, value: Any, masked: bool = False) -> Any:
        """The formatted (or masked) form of a stored value; any other value as it is."""
        rules_ = self.rules
        if not isinstance(value, str) or rules_ is None or rules_.canonical(value) is None:
            return value
        return rules_.masked(rules_.canonical(value) or value) if masked else rules_.format(value)


class CPFField(DocumentField):
    document = DOCUMENTS["cpf"]


class CNPJField(DocumentField):
    document = DOCUMENTS["cnpj"]


class CEPField(DocumentField):
    document = DOCUMENTS["cep"]


class RGField(DocumentField):
    """An RG, under the rules of the state that issued it: `uf` (a quiva.State or its
    abbreviation) for one state, or `uf_field`, the name of the model's field that holds
    each row's state (its abbreviation)."""

    document = DOCUMENTS["rg"]

    def __init__(self, *args: Any, uf: Any = None, uf_field: Optional[str] = None, **kwargs: Any) -> None:
        if (uf is None) == (uf_field is None):
            raise TypeError("RGField needs either uf (the issuing state) or uf_field (the field holding it)")
        state = None if uf is None else state_of(uf)
        if uf is not None and state is None:
            raise ValueError(f"uf must be a quiva.State or a state's abbreviation, not {uf!r}")
        self.uf: Optional[quiva.State] = state
        self.uf_field = uf_field
        super().__init__(*args, **kwargs)

    @property
    def rules(self) -> Optional[Rules]:
        return None if self.uf is None else rules("rg", self.uf)

    def deconstruct(self) -> Tuple[str, str, Any, Dict[str, Any]]:
        name, path, args, kwargs = super().deconstruct()
        if self.uf is not None:
            kwargs["uf"] = quiva.state_abbreviation(self.uf)
        else:
            kwargs["uf_field"] = self.uf_field
        return name, path, args, kwargs

    def _row_rules(self, model_instance: Optional[Model]) -> Optional[Rules]:
        if self.uf is not None:
            return rules("rg", self.uf)
        if model_instance is None or self.uf_field is None:
            return None
        state = state_of(getattr(model_instance, self.uf_field, None))
        return None if state is None else rules("rg", state)

    def clean(self, value: Any, model_instance: Optional[Model]) -> Any:
        value = super().clean(value, model_instance)
        if value in self.empty_values:
            return value
        rules_ = self._row_rules(model_instance)
        if rules_ is None:
            raise ValidationError(message("RG needs the UF that issued it"), code="rg_invalid",
                                  params={"reason": "uf", "value": value})
        canonical = rules_.canonical(str(value))
        if canonical is None:
            raise invalid(rules_, str(value))
        return canonical

    def pre_save(self, model_instance: Model, add: bool) -> Any:
        value = self.canonical(getattr(model_instance, self.attname), self._row_rules(model_instance))
        setattr(model_instance, self.attname, value)
        return value

    def get_prep_value(self, value: Any) -> Any:
        value = super().get_prep_value(value)
        if self.uf is None and isinstance(value, str):
            # A lookup without the row's state: SP's rules keep a check digit X, every
            # other state's keep digits only, so either canonical form is the stored one.
            for state in (quiva.State.SP, quiva.State.RJ):
                canonical = rules("rg", state).canonical(value)
                if canonical is not None:
                    return canonical
        return value

    def formfield(self, **kwargs: Any) -> Any:  # type: ignore[override]
        if self.uf is not None:
            kwargs.setdefault("uf", self.uf)
        return super().formfield(**kwargs)

    def display(self, value: Any, masked: bool = False) -> Any:
        return value if self.uf is None else super().display(value, masked)


class PISField(DocumentField):
    document = DOCUMENTS["pis"]


class CNHField(DocumentField):
    document = DOCUMENTS["cnh"]


class TituloField(DocumentField):
    document = DOCUMENTS["titulo"]


class RENAVAMField(DocumentField):
    document = DOCUMENTS["renavam"]


class CNSField(DocumentField):
    document = DOCUMENTS["cns"]


class CertidaoField(DocumentField):
    document = DOCUMENTS["certidao"]


class PlacaField(DocumentField):
    document = DOCUMENTS["placa"]


class TelefoneField(DocumentField):
    document = DOCUMENTS["telefone"]


class ProcessoField(DocumentField):
    document = DOCUMENTS["processo"]


class ChaveField(DocumentField):
    document = DOCUMENTS["chave"]


class BoletoField(DocumentField):
    document = DOCUMENTS["boleto"]


MODEL_FIELDS = {cls.document.kind: cls for cls in DocumentField.__subclasses__()}
