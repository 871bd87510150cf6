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


def _pseudonyms(column: Any, document: str, key: bytes, tweak: bytes, back: bool) -> Any:
    """Every non-null row through quiva_extra's batch, one AES key schedule for the column;
    a row that is not a valid document raises, naming its position only."""
    import quiva_extra  # on first use: the column functions need only _quiva_columns

    values, rebuild = _texts(column)
    present = [value for value in values if value is not None and value != ""]
    if not isinstance(key, bytes) or not isinstance(tweak, bytes):
        # The scalar's own argument errors, in its own words.
        function = quiva_extra.reidentify if back else quiva_extra.pseudonymize
        function("", document, key=key, tweak=tweak)  # type: ignore[arg-type]
    done = iter(quiva_extra._pseudonyms(present, document, key, tweak, back))
    out: List[Optional[str]] = []
    for position, value in enumerate(values):
        if value is None or value == "":
            out.append(None)
            continue
        pseudonym = next(done)
        if pseudonym is None:
            raise ValueError(f"row {position}: value is not a valid document of that kind; only valid documents "
                             "have pseudonyms")
        out.append(pseudonym)
    return rebuild(out, "text")


def pseudonymize(column: Any, document: str, *, key: bytes, tweak: bytes = b"") -> Any:
    """Each valid document of the column replaced by its pseudonym, as
    quiva_extra.pseudonymize gives it: a valid document of the same kind and layout, one
    to one under the key and tweak, so joins on it still work."""
    return _pseudonyms(column, document, key, tweak, back=False)


def reidentify(column: Any, document: str, *, key: bytes, tweak: bytes = b"") -> Any:
    """pseudonymize's inverse, row by row, under the same key and tweak."""
    return _pseudonyms(column, document, key, tweak, back=True)


def token(column: Any, *, key: bytes, length: int = 16) -> Any:
    """Each row's keyed token (HMAC-SHA-256, the first `length` hexadecimal digits), as
    quiva_extra.token gives it: the same text, the same token; nothing gives it back."""
    import quiva_extra

    return _each(column, lambda value: quiva_extra.token(value, key=key, length=length))
