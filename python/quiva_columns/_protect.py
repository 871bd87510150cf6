"""Protecting identifiers in columns: pseudonyms that stay valid documents, their
inverse, and keyed tokens, row by row as quiva_extra gives them, in the column's own
container. Nulls stay null; a row that is not a valid document raises, naming its
position, never its value."""
from __future__ import annotations

from typing import Any, Callable, List, Optional

from quiva_columns._find import _texts

NAMES = ("pseudonymize", "reidentify", "token")


def _each(column: Any, call: Callable[[str], str]) -> Any:
    values, rebuild = _texts(column)
    out: List[Optional[str]] = []
    for position, value in enumerate(values):
        if value is None:
            out.append(None)
            continue
        try:
            out.append(call(value))
        except ValueError as error:
            # The row's value is personal data: the error names its place only.
            raise ValueError(f"row {position}: {error}") from None
    return rebuild(out, "text")


def pseudonymize(column: Any, document: str, *, key: bytes, tweak: bytes = b"") -> Any:
    """Each valid document of the column replaced by its pseudonym, as
    quiva_extra.pseudonymize gives it: a valid document of the same kind and layout, one
    to one under the key and tweak, so joins on it still work."""
    import quiva_extra  # on first use: the column functions need only _quiva_columns

    return _each(column, lambda value: quiva_extra.pseudonymize(value, document, key=key, tweak=tweak))  # type: ignore[arg-type]


def reidentify(column: Any, document: str, *, key: bytes, tweak: bytes = b"") -> Any:
    """pseudonymize's inverse, row by row, under the same key and tweak."""
    import quiva_extra

    return _each(column, lambda value: quiva_extra.reidentify(value, document, key=key, tweak=tweak))  # type: ignore[arg-type]


def token(column: Any, *, key: bytes, length: int = 16) -> Any:
    """Each row's keyed token (HMAC-SHA-256, the first `length` hexadecimal digits), as
    quiva_extra.token gives it: the same text, the same token; nothing gives it back."""
    import quiva_extra

    return _each(column, lambda value: quiva_extra.token(value, key=key, length=length))
