"""Pydantic v2 field types for Brazilian documents, checked by quiva's own rules.

    from typing import Annotated
    from pydantic import BaseModel
    from quiva_pydantic import CPF, CNPJ, CEP, Document

    class Customer(BaseModel):
        cpf: CPF                                   # lenient input, stored as 11 digits
        cnpj: Annotated[str, Document("cnpj", strict=True, output="formatted")]

Every field type is `str` to a type checker. A rejected value is a Pydantic validation
error whose type names the document (`cpf_invalid`, `cnpj_invalid`, `cep_invalid`,
`rg_invalid`) and whose message is quiva's own text, so an API answers with the precise
reason. A value that is not a string gets Pydantic's usual `string_type` error.

Messages are English unless the field says `lang="pt-BR"` (Document("cpf", lang="pt-BR"))
or `set_default_lang("pt-BR")` has made Brazilian Portuguese the default of every field
that names no language; the texts come from the message table in quiva_messages.

Pydantic is needed only by this package (the `quiva[pydantic]` extra); `quiva` itself
never imports it.
"""
import functools
import re
from typing import (Annotated, Any, Callable, Dict, Iterable, List, Literal, NamedTuple, Optional, Pattern, Tuple,
                    Union, cast)

from pydantic import GetCoreSchemaHandler, GetJsonSchemaHandler
from pydantic.json_schema import JsonSchemaValue
from pydantic_core import PydanticCustomError, ValidationError, core_schema
from typing_extensions import LiteralString

import quiva
import quiva_extra
from quiva_messages import MESSAGES, Lang, lang_of, text, translate

__all__ = ["CPF", "CNPJ", "CEP", "PIS", "CNH", "TituloEleitor", "RENAVAM", "CNS", "Certidao", "Placa", "Telefone",
           "ProcessoCNJ", "ChaveAcesso", "Boleto", "Document", "Kind", "Output", "PixKey", "PixKeyConstraints",
           "PixKeyKind", "set_default_lang"]

Kind = Literal["cpf", "cnpj", "cep", "rg", "pis", "cnh", "titulo", "renavam", "cns", "certidao", "placa", "telefone",
               "processo", "chave", "boleto", "ie"]
Output = Literal["bare", "formatted", "masked"]

_OUTPUTS = ("bare", "formatted", "masked")

# The language of the messages of fields that name none; read when a value is refused,
# so it applies to the CPF/CNPJ/CEP types made at import too.
_default_lang: List[Lang] = ["en"]


def set_default_lang(lang: str) -> None:
    """Makes `lang` ("en" or "pt-BR") the language of every field that names none."""
    _default_lang[0] = lang_of(lang)


class _Rules(NamedTuple):
    """What a field needs of one document (for RG, of one UF's rule)."""

    name: str                                 # "CPF": prefixes the error type and texts
    parse: Optional[Callable[[str], Any]]     # the strict parser, for masked output: a value object or ValueError
    is_valid: Callable[[str], bool]           # the lenient check
    is_valid_strict: Callable[[str], None]    # the strict check: ValueError with the reason
    remove_symbols: Callable[[str], str]      # the lenient filter
    format: Callable[[str], Optional[str]]    # the lenient formatter
    length_text: str                          # quiva's text for a wrong length
    format_text: Optional[str]                # quiva's text for misplaced separators
    characters_text: str                      # quiva's text for a character it refuses
    strict_pattern: str                       # the forms the strict parser takes
    lenient_pattern: str                      # texts whose kept characters have the right count
    bare_pattern: str                         # what as_str() gives
    formatted_pattern: str                    # what formatted() gives
    masked_pattern: Optional[str]             # what masked() gives; None where nothing masks
    example: str                              # a valid document, in a form both modes take
    bare: Optional[Callable[[str], str]] = None  # the bare value of a valid text, where not remove_symbols
    # The characters the lenient reading reads, where it writes back hidden leading zeros
    # (a processo's, a título's): the bare value, and what the strict rules' reason is for.
    restored: Optional[Callable[[str], str]] = None


def _counted(kept: str, count: str) -> str:
    """A pattern for any text holding `count` characters of the class `kept` (a bracket
    body such as "0-9"), with anything else between them: the lenient forms."""
    return f"^[^{kept}]*(?:[{kept}][^{kept}]*){{{count}}}$"


_CPF = _Rules(
    name="CPF",
    parse=quiva.Cpf.parse,
    is_valid=quiva.cpf_is_valid,
    is_valid_strict=quiva.cpf_is_valid_strict,
    remove_symbols=quiva.cpf_remove_symbols,
    format=quiva.cpf_format,
    length_text="CPF must contain exactly 11 digits",
    format_text="CPF format must be ###.###.###-## or 11 digits",
    characters_text="CPF contains invalid characters",
    strict_pattern=r"^(?:[0-9]{11}|[0-9]{3}\.[0-9]{3}\.[0-9]{3}-[0-9]{2})$",
    lenient_pattern=_counted("0-9", "11"),
    bare_pattern=r"^[0-9]{11}$",
    formatted_pattern=r"^[0-9]{3}\.[0-9]{3}\.[0-9]{3}-[0-9]{2}$",
    masked_pattern=r"^[0-9]{3}\.\*{3}\.\*{3}-[0-9]{2}$",
    example="123.456.789-09",
)

# A CNPJ's first twelve places take digits and capital letters, its check digits only
# digits; the lenient filter keeps ASCII letters and digits and upper-cases them.
_CNPJ = _Rules(
    name="CNPJ",
    parse=quiva.Cnpj.parse,
    is_valid=quiva.cnpj_is_valid,
    is_valid_strict=quiva.cnpj_is_valid_strict,
    remove_symbols=quiva.cnpj_remove_symbols,
    format=quiva.cnpj_format,
    length_text="CNPJ must contain exactly 14 characters",
    format_text="CNPJ format must be XX.XXX.XXX/XXXX-DD or 14 characters",
    characters_text="CNPJ contains invalid characters",
    strict_pattern=(r"^(?:[0-9A-Z]{12}[0-9]{2}"
                    r"|[0-9A-Z]{2}\.[0-9A-Z]{3}\.[0-9A-Z]{3}/[0-9A-Z]{4}-[0-9]{2})$"),
    lenient_pattern=_counted("0-9A-Za-z", "14"),
    bare_pattern=r"^[0-9A-Z]{12}[0-9]{2}$",
    formatted_pattern=r"^[0-9A-Z]{2}\.[0-9A-Z]{3}\.[0-9A-Z]{3}/[0-9A-Z]{4}-[0-9]{2}$",
    masked_pattern=r"^[0-9A-Z]{2}\.[0-9A-Z]{3}\.[0-9A-Z]{3}/\*{4}-\*{2}$",
    example="12.ABC.345/01DE-35",
)

_CEP = _Rules(
    name="CEP",
    parse=quiva.Cep.parse,
    is_valid=quiva.cep_is_valid,
    is_valid_strict=quiva.cep_is_valid_strict,
    remove_symbols=quiva.cep_remove_symbols,
    format=quiva.cep_format,
    length_text="CEP must contain exactly 8 digits",
    format_text="CEP format must be #####-### or 8 digits",
    characters_text="CEP contains invalid characters",
    strict_pattern=r"^(?:[0-9]{8}|[0-9]{5}-[0-9]{3})$",
    lenient_pattern=_counted("0-9", "8"),
    bare_pattern=r"^[0-9]{8}$",
    formatted_pattern=r"^[0-9]{5}-[0-9]{3}$",
    masked_pattern=r"^[0-9]{5}-\*{3}$",
    example="01310-100",
)

_RG_LENGTH = "RG length is outside the accepted range for this UF"
_RG_FORMAT = "RG format does not match the canonical mask for this UF"
_RG_CHARACTERS = "RG contains invalid characters"


def _rg_rules(uf: quiva.State) -> _Rules:
    """RG's rule depends on the issuing state: SP has a nine-place body under the mask
    ##.###.###-D whose check digit may be X; every other state takes 5 to 14 digits
    with no mask and no check digit."""
    def parse(raw: str) -> quiva.Rg:
        return quiva.Rg.parse(raw, uf)

    def is_valid(raw: str) -> bool:
        return quiva.rg_is_valid(raw, uf)

    def is_valid_strict(raw: str) -> None:
        quiva.rg_is_valid_strict(raw, uf)

    def remove_symbols(raw: str) -> str:
        return quiva.rg_remove_symbols(raw, uf)

    def format(raw: str) -> Optional[str]:
        return quiva.rg_format(raw, uf)

    if uf == quiva.State.SP:
        return _Rules(
            name="RG", parse=parse, is_valid=is_valid, is_valid_strict=is_valid_strict,
            remove_symbols=remove_symbols, format=format,
            length_text=_RG_LENGTH, format_text=_RG_FORMAT, characters_text=_RG_CHARACTERS,
            strict_pattern=r"^(?:[0-9]{8}[0-9X]|[0-9]{2}\.[0-9]{3}\.[0-9]{3}-[0-9Xx])$",
            lenient_pattern=_counted("0-9Xx", "9"),
            bare_pattern=r"^[0-9]{8}[0-9X]$",
            formatted_pattern=r"^[0-9]{2}\.[0-9]{3}\.[0-9]{3}-[0-9X]$",
            masked_pattern=r"^[0-9]{2}\.\*{3}\.\*{3}-\*$",
            example="24.681.357-X",
        )
    return _Rules(
        name="RG", parse=parse, is_valid=is_valid, is_valid_strict=is_valid_strict,
        remove_symbols=remove_symbols, format=format,
        length_text=_RG_LENGTH, format_text=None, characters_text=_RG_CHARACTERS,
        strict_pattern=r"^[0-9]{5,14}$",
        lenient_pattern=_counted("0-9", "5,14"),
        bare_pattern=r"^[0-9]{5,14}$",
        formatted_pattern=r"^[0-9]{5,14}$",
        masked_pattern=r"^[0-9]{2}\*{3,12}$",
        example="12345678",
    )


# The shapes of each state's inscrição estadual (its masks and digit counts), a table
# quiva_extra keeps out of its __all__.
_IE_SHAPES: List[Dict[str, Any]] = getattr(quiva_extra, "_ie_shapes")()


def _mask_pattern(mask: str) -> str:
    """The body of a pattern for a written mask: '#' a digit, a capital letter that very
    letter, anything else that separator."""
    return "".join("[0-9]" if c == "#" else c if c.isalnum() else re.escape(c) for c in mask)


class _Extra(NamedTuple):
    """A document of quiva_extra: its functions are quiva_extra's `<kind>_...` and its
    texts the message table's `<kind>.<reason>`."""

    kind: str
    name: str
    strict_pattern: str
    lenient_pattern: str
    bare_pattern: str
    formatted_pattern: str
    example: str
    # The bare value of a valid text, where it is not what remove_symbols keeps.
    bare: Optional[Callable[[str], str]] = None
    # What the lenient reading reads, where it writes back hidden leading zeros.
    restored: Optional[Callable[[str], str]] = None


def _national(text: str) -> str:
    # "+55 11 91234-5678" keeps its 55 in remove_symbols; the held value is the national number.
    return quiva_extra.telefone_remove_symbols(quiva_extra.telefone_format(text) or "")


def _restored(kind: str) -> Callable[[str], str]:
    """The digits a lenient reading reads, the leading zeros it writes back included:
    the formatted form's, where there is one."""
    format_ = getattr(quiva_extra, f"{kind}_format")
    remove_symbols = getattr(quiva_extra, f"{kind}_remove_symbols")

    def restored(text: str) -> str:
        digits: str = remove_symbols(format_(text) or text)
        return digits

    return restored


def _linha(text: str) -> str:
    return quiva_extra.boleto_to_linha(text) or ""


_LINHA_BANCARIA = r"[0-9]{5}\.[0-9]{5} [0-9]{5}\.[0-9]{6} [0-9]{5}\.[0-9]{6} [0-9] [0-9]{14}"
_LINHA_ARRECADACAO = r"[0-9]{11}-[0-9](?: [0-9]{11}-[0-9]){3}"

_EXTRAS: Tuple[_Extra, ...] = (
    _Extra("pis", "PIS", r"^(?:[0-9]{11}|[0-9]{3}\.[0-9]{5}\.[0-9]{2}-[0-9])$", _counted("0-9", "11"),
           r"^[0-9]{11}$", r"^[0-9]{3}\.[0-9]{5}\.[0-9]{2}-[0-9]$", "262.63537.98-0"),
    _Extra("cnh", "CNH", r"^[0-9]{11}$", _counted("0-9", "11"), r"^[0-9]{11}$", r"^[0-9]{11}$", "52023525587"),
    _Extra("titulo", "Titulo", r"^(?:[0-9]{12}|[0-9]{4} [0-9]{4} [0-9]{4})$", _counted("0-9", "5,12"),
           r"^[0-9]{12}$", r"^[0-9]{4} [0-9]{4} [0-9]{4}$", "9671 2665 2879", restored=_restored("titulo")),
    _Extra("renavam", "RENAVAM", r"^(?:[0-9]{11}|[0-9]{9})$", _counted("0-9", "9,11"),
           r"^[0-9]{11}$", r"^[0-9]{11}$", "17362444050"),
    _Extra("cns", "CNS", r"^(?:[0-9]{15}|[0-9]{3} [0-9]{4} [0-9]{4} [0-9]{4})$", _counted("0-9", "15"),
           r"^[0-9]{15}$", r"^[0-9]{3} [0-9]{4} [0-9]{4} [0-9]{4}$", "138 3748 6525 0000"),
    _Extra("certidao", "Certidao",
           "^(?:[0-9]{32}|" + _mask_pattern("###### ## ## #### # ##### ### ####### ##") + ")$", _counted("0-9", "32"),
           r"^[0-9]{32}$", "^" + _mask_pattern("###### ## ## #### # ##### ### ####### ##") + "$",
           "735246 01 55 2025 2 54654 475 0272202 51"),
    _Extra("placa", "Placa", r"^[A-Z]{3}-?[0-9][0-9A-Z][0-9]{2}$", _counted("0-9A-Za-z", "7"),
           r"^[A-Z]{3}[0-9][0-9A-Z][0-9]{2}$", r"^(?:[A-Z]{3}-[0-9]{4}|[A-Z]{3}[0-9][A-Z][0-9]{2})$", "QIU0C47"),
    _Extra("telefone", "Telefone",
           r"^(?:[0-9]{10,11}|\([0-9]{2}\) 9?[0-9]{4}-[0-9]{4}|\+55[0-9]{10,11})$",
           r"^[ ().-]*\+?[ ().-]*(?:[0-9][ ().-]*){10,14}$",
           r"^[0-9]{10,11}$", r"^\([0-9]{2}\) 9?[0-9]{4}-[0-9]{4}$", "(32) 98582-1452", _national),
    _Extra("processo", "Processo",
           r"^(?:[0-9]{20}|[0-9]{7}-[0-9]{2}\.[0-9]{4}\.[0-9]\.[0-9]{2}\.[0-9]{4})$", _counted("0-9", "14,20"),
           r"^[0-9]{20}$", r"^[0-9]{7}-[0-9]{2}\.[0-9]{4}\.[0-9]\.[0-9]{2}\.[0-9]{4}$", "5899878-42.2022.8.26.7587",
           restored=_restored("processo")),
    _Extra("chave", "Chave", r"^(?:[0-9A-Z]{44}|[0-9A-Z]{4}(?: [0-9A-Z]{4}){10})$", _counted("0-9A-Za-z", "44"),
           r"^[0-9A-Z]{44}$", r"^[0-9A-Z]{4}(?: [0-9A-Z]{4}){10}$",
           "3315 0158 5927 8121 0534 5571 8583 5120 4716 3994 0537"),
    # A boleto is held as its linha digitável, whichever of its forms came in.
    _Extra("boleto", "Boleto",
           f"^(?:[0-9]{{44}}|[0-9]{{47,48}}|{_LINHA_BANCARIA}|{_LINHA_ARRECADACAO})$", _counted("0-9", "44,48"),
           r"^[0-9]{47,48}$", f"^(?:{_LINHA_BANCARIA}|{_LINHA_ARRECADACAO})$",
           "00190.00009 02222.222222 22222.222170 9 10000000010000", _linha),
)


def _extra_rules(row: _Extra, uf: Optional[quiva.State] = None) -> _Rules:
    """The rules of a quiva_extra document, its functions found by their names; under a
    uf (the inscrição estadual), each function is given it."""
    def of(operation: str) -> Callable[[str], Any]:
        function: Callable[..., Any] = getattr(quiva_extra, f"{row.kind}_{operation}")
        if uf is None:
            return function

        def under_uf(text: str) -> Any:
            return function(text, uf)

        return under_uf

    format_key = f"{row.kind}.format"
    return _Rules(
        name=row.name, parse=None, is_valid=of("is_valid"), is_valid_strict=of("is_valid_strict"),
        remove_symbols=of("remove_symbols"), format=of("format"),
        length_text=text(f"{row.kind}.length"),
        format_text=text(format_key) if format_key in MESSAGES else None,
        characters_text=text(f"{row.kind}.characters"),
        strict_pattern=row.strict_pattern, lenient_pattern=row.lenient_pattern, bare_pattern=row.bare_pattern,
        formatted_pattern=row.formatted_pattern, masked_pattern=None, example=row.example, bare=row.bare,
        restored=row.restored,
    )


@functools.lru_cache(maxsize=None)
def _ie_example(abbreviation: str) -> str:
    """A valid number of the state's first form, the same on every run: the first of its
    digits' counting order, from 1 2 3 ... with the leading and last places varied."""
    found = quiva.state_from_abbreviation(abbreviation)
    assert found is not None
    uf = found
    shape = next(s for s in _IE_SHAPES if s["uf"] is uf)
    digits = shape["digits"]
    middle = ("123456789" * 2)[: digits - 5]
    for lead in range(1000):
        for tail in range(100):
            candidate = f"{lead:03d}{middle}{tail:02d}"
            if quiva_extra.ie_is_valid(candidate, uf):
                return quiva_extra.ie_format(candidate, uf) or candidate
    return quiva_extra.ie_format(quiva_extra.ie_generate(uf), uf) or ""  # pragma: no cover


def _ie_rules(uf: quiva.State) -> _Rules:
    """The inscrição estadual of one state: the forms of its rule, each bare or in its mask."""
    masks = [s["mask"] for s in _IE_SHAPES if s["uf"] is uf]
    bare = [_mask_pattern("".join(c for c in mask if c == "#" or c.isalpha())) for mask in masks]
    written = [_mask_pattern(mask) for mask in masks]
    counts = sorted({s["digits"] for s in _IE_SHAPES if s["uf"] is uf})
    row = _Extra(
        "ie", "IE",
        strict_pattern="^(?:" + "|".join(dict.fromkeys(bare + written)) + ")$",
        lenient_pattern="^(?:" + "|".join(_counted("0-9P", str(n))[1:-1] for n in counts) + ")$",
        bare_pattern="^(?:" + "|".join(dict.fromkeys(bare)) + ")$",
        formatted_pattern="^(?:" + "|".join(dict.fromkeys(written)) + ")$",
        example=_ie_example(quiva.state_abbreviation(uf)),
    )
    return _extra_rules(row, uf)


_RULES: Dict[str, _Rules] = {"cpf": _CPF, "cnpj": _CNPJ, "cep": _CEP, **{row.kind: _extra_rules(row) for row in _EXTRAS}}
# The documents whose rule is a state's, and need its uf.
_BY_STATE: Dict[str, Callable[[quiva.State], _Rules]] = {"rg": _rg_rules, "ie": _ie_rules}


class Document:
    """Marks a `str` field as a Brazilian document checked by quiva:

        Annotated[str, Document("cnpj", strict=True, output="formatted")]

    kind    "cpf", "cnpj", "cep" or "rg", or one of quiva_extra's documents: "pis",
            "cnh", "titulo", "renavam", "cns", "certidao", "placa", "telefone",
            "processo", "chave", "boleto" or "ie". "rg" and "ie" need the issuing state:
            `uf`, a quiva.State or its abbreviation ("SP"), or `uf_field`, the name of a
            field of the same model that holds each row's state (a quiva.State or an
            abbreviation), declared before this one: Pydantic validates fields in order.
    strict  False (the default): what `cpf_is_valid` and its kin accept; symbols and
            spaces are dropped (a CNPJ is upper-cased) before the rules are applied.
            True: only what the strict parser (`Cpf.parse` ...) accepts, that is the
            bare and the formatted form, exactly.
    output  the value the field holds: "bare" (digits and characters only, the
            default; a telefone's national digits, a boleto's linha digitável),
            "formatted" or "masked" (CPF, CNPJ, CEP and RG only).
    lang    the language of its messages: "en" or "pt-BR"; None (the default) follows
            set_default_lang, which starts at "en".

    A masked field holds the masked text, which hides digits for good. So that a dumped
    model validates again, it also takes a text already masked in exactly that shape and
    keeps it unchanged; the hidden digits of such a text cannot be checked, so a masked
    field belongs in responses and logs, never where documents are received.
    """

    __slots__ = ("kind", "strict", "output", "uf", "uf_field", "lang", "_rules", "_accepts", "_validate", "_by_state")

    kind: Kind
    strict: bool
    output: Output
    uf: Optional[quiva.State]
    uf_field: Optional[str]
    lang: Optional[Lang]

    def __init__(self, kind: Kind, *, strict: bool = False, output: Output = "bare",
                 uf: Union[quiva.State, str, None] = None, uf_field: Optional[str] = None,
                 lang: Optional[str] = None) -> None:
        given = cast(object, uf)
        if isinstance(given, str):
            # A state by its abbreviation too, as everywhere else in quiva.
            uf = quiva.state_from_abbreviation(given)
        if kind in _BY_STATE:
            if uf_field is not None:
                if given is not None:
                    raise TypeError(f"Document({kind!r}) takes uf or uf_field, not both")
                if not isinstance(uf_field, str) or not uf_field:  # pyright: ignore[reportUnnecessaryIsInstance]
                    raise TypeError(f"uf_field must name a field, not {uf_field!r}")
                # The rules of one state stand in where a marker needs some (the JSON schema,
                # which then gives no pattern); each row is checked under its own state's.
                rules = _BY_STATE[kind](quiva.State.SP)
            elif not isinstance(uf, quiva.State):
                raise TypeError(f"Document({kind!r}) needs uf, a quiva.State or its abbreviation, or uf_field, "
                                f"not {given!r}")
            else:
                rules = _BY_STATE[kind](uf)
        elif kind in _RULES:
            if given is not None or uf_field is not None:
                raise TypeError(f"uf and uf_field apply to Document('rg') and Document('ie') only, "
                                f"not Document({kind!r})")
            rules = _RULES[kind]
        else:
            raise ValueError(f"kind must be one of {', '.join(repr(k) for k in (*_RULES, *_BY_STATE))}, not {kind!r}")
        if not isinstance(strict, bool):  # pyright: ignore[reportUnnecessaryIsInstance]
            raise TypeError(f"strict must be a bool, not {type(strict).__name__}")
        if output not in _OUTPUTS:
            raise ValueError(f"output must be 'bare', 'formatted' or 'masked', not {output!r}")
        if output == "masked" and rules.masked_pattern is None:
            raise ValueError(f"output 'masked' applies to 'cpf', 'cnpj', 'cep' and 'rg' only, not {kind!r}")
        self.kind = kind
        self.strict = strict
        self.output = output
        self.uf = cast(Optional[quiva.State], uf)
        self.uf_field = uf_field
        self.lang = None if lang is None else lang_of(lang)
        self._rules = rules
        self._accepts = rules.strict_pattern if strict else rules.lenient_pattern
        self._validate = _validator(rules, strict, output, self.lang)
        # With uf_field: each state's validator, made when a row of that state comes.
        self._by_state: Dict[int, Callable[[str], str]] = {}

    def __repr__(self) -> str:
        uf = "" if self.uf is None else f", uf=State.{quiva.state_abbreviation(self.uf)}"
        uf += "" if self.uf_field is None else f", uf_field={self.uf_field!r}"
        lang = "" if self.lang is None else f", lang={self.lang!r}"
        return f"Document({self.kind!r}, strict={self.strict!r}, output={self.output!r}{uf}{lang})"

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Document):
            return NotImplemented
        return (self.kind, self.strict, self.output, self.lang, self.uf_field) == (
            other.kind, other.strict, other.output, other.lang, other.uf_field) and self.uf is other.uf

    def __hash__(self) -> int:
        # quiva.State objects are unhashable; one shared object stands for each state,
        # so its identity is its value.
        return hash((self.kind, self.strict, self.output, self.lang, self.uf_field, id(self.uf)))

    def __get_pydantic_core_schema__(self, source_type: Any,
                                     handler: GetCoreSchemaHandler) -> core_schema.CoreSchema:
        if source_type is not str:
            raise TypeError(f"{self!r} marks str fields only, not {source_type!r}")
        # Pydantic's own str schema first: a value that is not a string gets its usual
        # string_type error, in strict and lax mode alike.
        if self.uf_field is not None:
            return core_schema.with_info_after_validator_function(self._validate_in_state, handler(source_type))
        return core_schema.no_info_after_validator_function(self._validate, handler(source_type))

    def _validate_in_state(self, raw: str, info: core_schema.ValidationInfo) -> str:
        """The value under the rule of the state its model's uf_field holds."""
        assert self.uf_field is not None
        # The fields validated before this one (a TypeAdapter of the field alone has none).
        data: Optional[Dict[str, object]] = cast(Optional[Dict[str, object]], info.data)
        given: object = data.get(self.uf_field) if data is not None else None
        state: object = quiva.state_from_abbreviation(given) if isinstance(given, str) else given
        if not isinstance(state, quiva.State):
            raise PydanticCustomError(_literal(f"{self.kind}_invalid"),
                                      _literal(text(f"{self.kind}.uf", self.lang or _default_lang[0])))
        validate = self._by_state.get(int(state))
        if validate is None:
            validate = self._by_state[int(state)] = _validator(_BY_STATE[self.kind](state), self.strict, self.output,
                                                               self.lang)
        return validate(raw)

    def __get_pydantic_json_schema__(self, schema: core_schema.CoreSchema,
                                     handler: GetJsonSchemaHandler) -> JsonSchemaValue:
        json_schema = handler(schema)
        json_schema = handler.resolve_ref_schema(json_schema)
        if self.uf_field is not None:
            # Each row's state picks its rule: no one pattern or example holds for all.
            json_schema.update(format=self.kind)
            return json_schema
        rules = self._rules
        if handler.mode == "validation":
            pattern = self._accepts
            if self.output == "masked" and rules.masked_pattern is not None:
                pattern = _either(pattern, rules.masked_pattern)
            example = rules.example
        else:
            pattern = {"bare": rules.bare_pattern, "formatted": rules.formatted_pattern,
                       "masked": rules.masked_pattern or ""}[self.output]
            example = self._validate(rules.example)
        json_schema.update(pattern=pattern, format=self.kind, examples=[example])
        return json_schema


def _either(first: str, second: str) -> str:
    """One anchored pattern matching either of two anchored patterns."""
    return f"^(?:{first[1:-1]}|{second[1:-1]})$"


def _literal(text: str) -> LiteralString:
    """Pydantic asks for literal error texts, as it formats a template with the error's
    context; quiva's messages are fixed texts that hold no braces."""
    return text  # pyright: ignore[reportReturnType]


def _validator(rules: _Rules, strict: bool, output: str, lang: Optional[Lang]) -> Callable[[str], str]:
    """The after-validator of a field: the str Pydantic has checked, in, the value the
    field holds, out; a PydanticCustomError with quiva's text otherwise."""
    error_type = _literal(f"{rules.name.lower()}_invalid")
    is_valid = rules.is_valid
    is_valid_strict = rules.is_valid_strict
    remove_symbols = rules.remove_symbols
    masked: Optional[Pattern[str]] = None
    # What the field holds, made from the raw text once it has passed the check. Bare and
    # formatted values come straight from the text: no value object is built for them.
    held: Callable[[str], Optional[str]]
    read = rules.restored or remove_symbols
    if output == "bare":
        held = rules.bare or read
    elif output == "formatted":
        held = rules.format
    else:
        assert rules.masked_pattern is not None and rules.parse is not None
        masked = re.compile(rules.masked_pattern)
        parse = rules.parse

        def masked_text(raw: str) -> Optional[str]:
            text: str = parse(raw if strict else remove_symbols(raw)).masked()
            return text

        held = masked_text

    def shown(text: str) -> LiteralString:
        return _literal(translate(text, lang or _default_lang[0]))

    def validate(raw: str) -> str:
        try:
            if strict:
                is_valid_strict(raw)
            elif not is_valid(raw):
                # The reason: the strict rules applied to what the lenient reading reads.
                is_valid_strict(read(raw))
                # Those rules took it: what the lenient reading refused was a character
                # it does not drop (a telefone's '/', say).
                raise ValueError(rules.characters_text)
            value = held(raw)
            if value is not None:
                return value
            raise ValueError(rules.length_text)  # unreachable: a checked text always formats
        except UnicodeEncodeError:
            # An unpaired surrogate: the text is not Unicode, so no character of it can
            # be kept or dropped. The error shows the input with the surrogate escaped:
            # an error that quotes it raw cannot itself be written out as UTF-8 (a web
            # framework's 422 response would fail to render and become a 500).
            shown_input = raw.encode("utf-8", "backslashreplace").decode("utf-8")
            raise ValidationError.from_exception_data(rules.name, [{
                "type": PydanticCustomError(error_type, shown(rules.characters_text)),
                "loc": (),
                "input": shown_input,
            }]) from None
        except ValueError as error:
            if masked is not None and masked.fullmatch(raw):
                return raw
            text = str(error)
            if not strict and text == rules.format_text:
                # The lenient filter leaves no separator behind, so the strict parser
                # took a text of the formatted form's length for that form: to the
                # lenient rules it is a wrong count of characters.
                text = rules.length_text
            raise PydanticCustomError(error_type, shown(text)) from None

    return validate


CPF = Annotated[str, Document("cpf")]
"""A CPF given in any lenient form, held as its 11 digits."""

CNPJ = Annotated[str, Document("cnpj")]
"""A CNPJ (numeric or alphanumeric) given in any lenient form, held as its 14 characters,
upper-cased."""

CEP = Annotated[str, Document("cep")]
"""A CEP given in any lenient form, held as its 8 digits."""

PIS = Annotated[str, Document("pis")]
"""A PIS/PASEP/NIT/NIS given in any lenient form, held as its 11 digits."""

CNH = Annotated[str, Document("cnh")]
"""A CNH number given in any lenient form, held as its 11 digits."""

TituloEleitor = Annotated[str, Document("titulo")]
"""A título de eleitor given in any lenient form, held as its 12 digits."""

RENAVAM = Annotated[str, Document("renavam")]
"""A RENAVAM given in any lenient form (9-digit legacy codes too), held as 11 digits."""

CNS = Annotated[str, Document("cns")]
"""A Cartão Nacional de Saúde number given in any lenient form, held as its 15 digits."""

Certidao = Annotated[str, Document("certidao")]
"""A civil-registry matrícula given in any lenient form, held as its 32 digits."""

Placa = Annotated[str, Document("placa")]
"""A vehicle plate, older or Mercosul, given in any lenient form, held as its 7
characters, upper-cased."""

Telefone = Annotated[str, Document("telefone")]
"""A Brazilian telephone number given in any lenient form (+55, trunk prefix), held as
its 10 or 11 national digits."""

ProcessoCNJ = Annotated[str, Document("processo")]
"""A judicial case number in the CNJ numbering, given in any lenient form, held as its
20 digits."""

ChaveAcesso = Annotated[str, Document("chave")]
"""An access key of the electronic fiscal documents (NF-e, NFC-e, CT-e, ...), given in
any lenient form, held as its 44 characters."""

Boleto = Annotated[str, Document("boleto")]
"""A boleto given as its barcode or its linha digitável, in any lenient form, held as
its linha digitável's 47 or 48 digits."""


PixKeyKind = Literal["cpf", "cnpj", "email", "telefone", "aleatoria"]


class _PixShape(NamedTuple):
    """One kind of PIX key as the DICT holds it."""

    description: str
    pattern: str
    example: str


_PIX_SHAPES: Dict[str, _PixShape] = {
    "cpf": _PixShape("a CPF, its 11 digits", r"[0-9]{11}", "12345678909"),
    "cnpj": _PixShape("a CNPJ, its 14 characters", r"[0-9A-Z]{12}[0-9]{2}", "12ABC34501DE35"),
    "email": _PixShape("an e-mail address of at most 77 characters, in lower case",
                       r"[^@A-Z\s]+@[^@A-Z\s]+", "fulano@example.com"),
    "telefone": _PixShape("a telephone number in E.164: +55, the DDD and the number", r"\+55[0-9]{10,11}",
                          "+5511987654321"),
    "aleatoria": _PixShape("a random key, a UUID in lower case",
                           r"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}",
                           "123e4567-e89b-12d3-a456-426614174000"),
}


class PixKey(str):
    """A PIX key as the DICT holds it (a CPF's or CNPJ's bare characters, an e-mail in
    lower case, a telephone as +55 and its digits, a random key as a lower-case UUID),
    and its kind:

        class Payment(BaseModel):
            key: PixKey                    # any written form, held as the DICT holds it

        Payment(key="(11) 98765-4321").key.kind      # 'telefone'

    It is a `str`, so it compares, hashes and serialises as the key's text; `kind` is
    what quiva_extra.pix_key_kind says of it. Annotated[PixKey, PixKeyConstraints(...)]
    restricts the kinds, asks for the DICT's exact form or names the messages' language.
    PixKey(text) normalises and checks a text outside a model (ValueError if refused).
    """

    __slots__ = ()

    def __new__(cls, key: str) -> "PixKey":
        normalized = _pix_key(key, strict=False)
        if normalized is None:
            raise ValueError(text("pix_key.invalid"))
        return super().__new__(cls, normalized)

    @property
    def kind(self) -> PixKeyKind:
        kind = quiva_extra.pix_key_kind(self)
        assert kind is not None  # a PixKey holds only a key the DICT's rules take
        return kind

    def __repr__(self) -> str:
        return f"PixKey({str(self)!r})"

    @classmethod
    def __get_pydantic_core_schema__(cls, source_type: Any, handler: GetCoreSchemaHandler) -> core_schema.CoreSchema:
        return _PIX_DEFAULT.__get_pydantic_core_schema__(source_type, handler)

    @classmethod
    def __get_pydantic_json_schema__(cls, schema: core_schema.CoreSchema,
                                     handler: GetJsonSchemaHandler) -> JsonSchemaValue:
        return _PIX_DEFAULT.__get_pydantic_json_schema__(schema, handler)


def _pix_key(raw: str, strict: bool) -> Optional[str]:
    """The key as the DICT holds it, None for a text its rules refuse."""
    try:
        if strict:
            return raw if quiva_extra.pix_key_is_valid(raw) else None
        normalized = quiva_extra.pix_key_normalize(raw)
    except UnicodeEncodeError:  # an unpaired surrogate: no key at all
        return None
    return normalized if normalized is not None and quiva_extra.pix_key_kind(normalized) is not None else None


class PixKeyConstraints:
    """Restricts a PixKey field, as pydantic's UrlConstraints does a URL's:

        Annotated[PixKey, PixKeyConstraints(kinds=["cpf", "cnpj"], lang="pt-BR")]

    kinds   the kinds of key the field takes (all five when None): "cpf", "cnpj",
            "email", "telefone", "aleatoria"; another kind is a `pix_key_kind` error.
    strict  False (the default): any written form pix_key_normalize reads ("123.456.789-09",
            "(11) 98765-4321", an e-mail in capitals); True: only the DICT's exact form.
    lang    the language of its messages, as Document's.
    """

    __slots__ = ("kinds", "strict", "lang")

    kinds: Tuple[PixKeyKind, ...]
    strict: bool
    lang: Optional[Lang]

    def __init__(self, *, kinds: Optional[Iterable[PixKeyKind]] = None, strict: bool = False,
                 lang: Optional[str] = None) -> None:
        chosen = tuple(_PIX_SHAPES) if kinds is None else tuple(kinds)
        unknown = [kind for kind in chosen if kind not in _PIX_SHAPES]
        if unknown or not chosen:
            raise ValueError(f"kinds must be some of {', '.join(map(repr, _PIX_SHAPES))}, not {kinds!r}")
        if not isinstance(strict, bool):  # pyright: ignore[reportUnnecessaryIsInstance]
            raise TypeError(f"strict must be a bool, not {type(strict).__name__}")
        self.kinds = cast(Tuple[PixKeyKind, ...], tuple(kind for kind in _PIX_SHAPES if kind in chosen))
        self.strict = strict
        self.lang = None if lang is None else lang_of(lang)

    def __repr__(self) -> str:
        return f"PixKeyConstraints(kinds={list(self.kinds)!r}, strict={self.strict!r}, lang={self.lang!r})"

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, PixKeyConstraints):
            return NotImplemented
        return (self.kinds, self.strict, self.lang) == (other.kinds, other.strict, other.lang)

    def __hash__(self) -> int:
        return hash((self.kinds, self.strict, self.lang))

    def _validate(self, raw: str) -> PixKey:
        lang = self.lang

        def shown(key: str) -> LiteralString:
            return _literal(text(key, lang or _default_lang[0]))

        key = _pix_key(raw, self.strict)
        if key is None:
            raise PydanticCustomError("pix_key_invalid", shown("pix_key.invalid"))
        held = str.__new__(PixKey, key)
        if held.kind not in self.kinds:
            raise PydanticCustomError("pix_key_kind", shown("pix_key.kind"),
                                      {"kind": held.kind, "accepted": list(self.kinds)})
        return held

    def __get_pydantic_core_schema__(self, source_type: Any, handler: GetCoreSchemaHandler) -> core_schema.CoreSchema:
        if source_type not in (PixKey, str):
            raise TypeError(f"{self!r} marks PixKey and str fields only, not {source_type!r}")
        # Pydantic's own str schema first: a value that is not a string gets its usual
        # string_type error.
        return core_schema.no_info_after_validator_function(self._validate, core_schema.str_schema())

    def __get_pydantic_json_schema__(self, schema: core_schema.CoreSchema,
                                     handler: GetJsonSchemaHandler) -> JsonSchemaValue:
        json_schema = handler.resolve_ref_schema(handler(schema))
        shapes = [_PIX_SHAPES[kind] for kind in self.kinds]
        taken = ("held as the DICT holds it" if self.strict
                 else "any written form taken and held as the DICT holds it")
        json_schema.update(
            format="pix-key",
            description=f"A PIX key ({taken}): " + "; or ".join(
                f"{kind}, {shape.description}" for kind, shape in zip(self.kinds, shapes)),
            examples=[shape.example for shape in shapes],
        )
        if self.strict or handler.mode == "serialization":
            json_schema["pattern"] = "^(?:" + "|".join(shape.pattern for shape in shapes) + ")$"
        return json_schema


_PIX_DEFAULT = PixKeyConstraints()
