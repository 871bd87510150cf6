"""Model fields: a CharField holding the document's canonical form. A text in any form
the lenient rules accept is made canonical by `full_clean()`, by a form, when it is
saved and when it is looked up, so `filter(cpf="123.456.789-09")` finds "12345678909".

The check travels with the field wherever Django and the REST framework look for one:
the field's `validators` (a DocumentValidator, where the rules are the same for every
row), its form field, and, with "quiva_django" in INSTALLED_APPS and the REST framework
installed, the serializer field a plain `ModelSerializer` makes of it.

`save()` without `full_clean()` stores what the rules accept in its canonical form on
every database (`pre_save`), and an invalid text as it came: validating it is
`full_clean()`'s, a form's or a serializer's work, as for Django's own fields. Such a
text may be longer than the column, which SQLite stores and PostgreSQL refuses."""
from typing import Any, Dict, List, Optional, Tuple

from django.core import checks
from django.core.exceptions import FieldDoesNotExist
from django.db import models
from django.db.models import Model

import quiva

from . import forms as document_forms
from ._documents import DOCUMENTS, Document, Rules, lookup_form, rules, state_abbreviation, state_choices, state_of, \
    typed_characters
from .validators import DocumentValidator, invalid, uf_needed


class DocumentField(models.CharField):  # type: ignore[type-arg]
    """A document's column. Where its rules are the issuing state's (RG, inscrição
    estadual), `uf` (a quiva.State or its abbreviation) names one state for every row, or
    `uf_field` the model's field holding each row's state (its abbreviation)."""

    document: Document

    def __init__(self, *args: Any, uf: Any = None, uf_field: Optional[str] = None, **kwargs: Any) -> None:
        name = type(self).__name__
        if self.document.by_state:
            if (uf is None) == (uf_field is None):
                raise TypeError(f"{name} needs either uf (the issuing state) or uf_field (the field holding it)")
        elif uf is not None or uf_field is not None:
            raise TypeError(f"{name} takes no uf: its rules are the same in every state")
        state = None if uf is None else state_of(uf)
        if uf is not None and state is None:
            raise ValueError(f"uf must be a quiva.State or a state's abbreviation, not {uf!r}")
        self.uf: Optional[quiva.State] = state
        self.uf_field = uf_field
        kwargs.setdefault("max_length", self.document.bare_length)
        kwargs.setdefault("verbose_name", self.document.label)
        # The rules as a validator, where they are the same for every row: what the REST
        # framework's ModelSerializer and any code that walks `field.validators` run. An
        # instance attribute, so that migrations, which write only the validators given,
        # do not carry it.
        self.default_validators = [] if uf_field is not None else [
            DocumentValidator(self.document.kind, None if state is None else quiva.state_abbreviation(state))]
        super().__init__(*args, **kwargs)

    @property
    def rules(self) -> Optional[Rules]:
        """The rules of every row; None where each row's state decides."""
        return None if self.uf_field is not None else rules(self.document.kind, self.uf)

    def row_rules(self, model_instance: Optional[Model]) -> Optional[Rules]:
        """The rules of one row: under its own state where the field names a uf_field;
        None for a row whose state is missing or unknown."""
        if self.uf_field is None:
            return self.rules
        state = state_of(getattr(model_instance, self.uf_field, None))
        return None if state is None else rules(self.document.kind, state)

    def check(self, **kwargs: Any) -> List[checks.CheckMessage]:
        return [*super().check(**kwargs), *self._check_uf_field()]

    def _check_uf_field(self) -> List[checks.CheckMessage]:
        # Django's own fields name a missing field they point to at `check`, not at the
        # first row saved.
        if self.uf_field is None or not hasattr(self, "model"):
            return []
        try:
            self.model._meta.get_field(self.uf_field)
        except FieldDoesNotExist:
            return [checks.Error(f"uf_field names '{self.uf_field}', which is not a field of "
                                 f"{self.model._meta.object_name}.",
                                 hint="Name the field holding each row's state (its abbreviation).",
                                 obj=self, id="quiva_django.E001")]
        return []

    def deconstruct(self) -> Tuple[str, str, Any, Dict[str, Any]]:
        name, _, args, kwargs = super().deconstruct()
        if kwargs.get("max_length") == self.document.bare_length:
            del kwargs["max_length"]
        if kwargs.get("verbose_name") == self.document.label:
            del kwargs["verbose_name"]
        if self.uf is not None:
            kwargs["uf"] = quiva.state_abbreviation(self.uf)
        elif self.uf_field is not None:
            kwargs["uf_field"] = self.uf_field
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
        value = super().get_prep_value(value)
        if self.uf_field is None or not isinstance(value, str):
            return self.canonical(value)
        # A lookup knows no row's state. A text made only of what stored forms hold is
        # taken as it is, so a value saved under its row's state is never remade.
        if value == typed_characters(value):
            return value
        return lookup_form(self.document.kind, value) or value

    def check_text(self, value: Any, rules_: Optional[Rules]) -> None:
        """quiva's reason for refusing a non-empty value, under `rules_` (None: the row
        names no state)."""
        if value in self.empty_values:
            return
        if rules_ is None:
            raise uf_needed(self.document.kind, str(value))
        if rules_.canonical(str(value)) is None:
            raise invalid(rules_, str(value))

    def run_validators(self, value: Any) -> None:
        # quiva's reason first and alone: a refused text may also be longer than the
        # column, which would say less.
        if self.uf_field is None:
            self.check_text(value, self.rules)
        super().run_validators(value)

    def clean(self, value: Any, model_instance: Optional[Model]) -> Any:
        # Field.clean, with the row's own rules: where they are its state's, quiva's
        # reason must still come before the column's length.
        rules_ = self.row_rules(model_instance)
        value = self.canonical(self.to_python(value), rules_)
        self.validate(value, model_instance)
        self.check_text(value, rules_)
        super().run_validators(value)
        return value

    def pre_save(self, model_instance: Model, add: bool) -> Any:
        value = self.canonical(getattr(model_instance, self.attname), self.row_rules(model_instance))
        setattr(model_instance, self.attname, value)
        return value

    def formfield(self, **kwargs: Any) -> Any:  # type: ignore[override]
        defaults: Dict[str, Any] = {
            "form_class": document_forms.FORM_FIELDS[self.document.kind],
            "max_length": self.document.formatted_length,
        }
        if self.uf is not None:
            defaults["uf"] = self.uf
        defaults.update(kwargs)
        return super().formfield(**defaults)

    def search_text(self, term: str) -> str:
        """What a search for `term` looks for in the column: the characters the document
        holds, upper-cased, so "123.456" finds "12345678909"."""
        return typed_characters(term)

    def display(self, value: Any, masked: bool = False, model_instance: Optional[Model] = None) -> Any:
        """The formatted (or masked) form of a stored value, under the rules of the row
        where they are its state's; any other value as it is."""
        rules_ = self.row_rules(model_instance)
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
    document = DOCUMENTS["rg"]


class IEField(DocumentField):
    document = DOCUMENTS["ie"]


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


class UFField(models.CharField):  # type: ignore[type-arg]
    """A state's column: its abbreviation, one of the 27 (choices naming each state), in
    capitals whichever way it was typed, so "sp" is stored and looked up as "SP". The
    field a document's `uf_field` names."""

    def __init__(self, *args: Any, **kwargs: Any) -> None:
        kwargs.setdefault("max_length", 2)
        kwargs.setdefault("choices", state_choices())
        kwargs.setdefault("verbose_name", "UF")
        super().__init__(*args, **kwargs)

    def deconstruct(self) -> Tuple[str, str, Any, Dict[str, Any]]:
        name, _, args, kwargs = super().deconstruct()
        # The states are quiva's table, not the migration's: written there, a renamed
        # state would be a new migration in every project.
        for key, default in (("max_length", 2), ("choices", state_choices()), ("verbose_name", "UF")):
            if key in kwargs and (list(kwargs[key]) if key == "choices" else kwargs[key]) == default:
                del kwargs[key]
        return name, "quiva_django.fields.UFField", args, kwargs

    def to_python(self, value: Any) -> Any:
        return state_abbreviation(super().to_python(value))

    def get_prep_value(self, value: Any) -> Any:
        return state_abbreviation(super().get_prep_value(value))

    def pre_save(self, model_instance: Model, add: bool) -> Any:
        value = state_abbreviation(getattr(model_instance, self.attname))
        setattr(model_instance, self.attname, value)
        return value

    def formfield(self, **kwargs: Any) -> Any:  # type: ignore[override]
        return super().formfield(**{"choices_form_class": document_forms.UFField, **kwargs})
