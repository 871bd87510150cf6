"""Template filters, one per document: `{{ value|cpf }}` shows the formatted form,
`{{ value|cpf:"masked" }}` the masked one; a value the rules refuse is shown as it is.
RG and the inscrição estadual take the issuing state instead: `{{ value|rg:"SP" }}`,
`{{ value|ie:row.uf }}`."""
from typing import Any, Callable, Optional

from django import template

from .._documents import DOCUMENTS, rules, state_of

register = template.Library()


def _filter(kind: str) -> Callable[[Any, Optional[str]], Any]:
    def show(value: Any, arg: Optional[str] = None) -> Any:
        if not isinstance(value, str):
            return value
        if DOCUMENTS[kind].by_state:
            state = state_of(arg)
            if state is None:
                return value
            rules_, masked = rules(kind, state), False
        else:
            rules_, masked = rules(kind), arg == "masked"
        canonical = rules_.canonical(value)
        if canonical is None:
            return value
        return rules_.masked(canonical) if masked else rules_.format(canonical)

    show.__name__ = kind
    return show


for _kind in DOCUMENTS:
    register.filter(_kind, _filter(_kind), is_safe=True)
