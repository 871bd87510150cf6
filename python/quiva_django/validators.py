"""quiva's checks as Django validators: a ValidationError whose code names the document
(`cpf_invalid`, ...), whose params carry the reason's key in the message table, and whose
message is quiva's text in the active language."""
from typing import Any, Optional

from django.core.exceptions import ValidationError
from django.utils.deconstruct import deconstructible

import quiva
from quiva_messages import key_of, text

from ._documents import DOCUMENTS, Rules, message, rules


def invalid(rules_: Rules, raw: str) -> ValidationError:
    english = rules_.error(raw)
    key = key_of(english) or ""
    return ValidationError(message(english), code=f"{rules_.kind}_invalid",
                           params={"reason": key.partition(".")[2], "value": raw})


@deconstructible(path="quiva_django.validators.DocumentValidator")
class DocumentValidator:
    """Passes a text the lenient rules of `kind` accept (for "rg" and "ie", those of the
    state whose abbreviation is `uf`)."""

    def __init__(self, kind: str, uf: Optional[str] = None) -> None:
        if kind not in DOCUMENTS:
            raise ValueError(f"kind must be one of {', '.join(DOCUMENTS)}, not {kind!r}")
        self.kind = kind
        self.uf = uf
        state = None if uf is None else quiva.state_from_abbreviation(uf)
        self._rules = rules(kind, state)

    def __call__(self, value: Any) -> None:
        if value in (None, ""):
            return
        text = str(value)
        if self._rules.canonical(text) is None:
            raise invalid(self._rules, text)

    def __eq__(self, other: object) -> bool:
        return isinstance(other, DocumentValidator) and (self.kind, self.uf) == (other.kind, other.uf)

    def __hash__(self) -> int:
        return hash((self.kind, self.uf))


def uf_needed(kind: str, value: str) -> ValidationError:
    """A document whose rules are a state's, in a row that names no state."""
    return ValidationError(message(text(f"{kind}.uf")), code=f"{kind}_invalid",
                           params={"reason": "uf", "value": value})
