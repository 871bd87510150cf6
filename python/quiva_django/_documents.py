"""The documents quiva_django knows: one row each, naming quiva's functions for it. A
model field, form field, serializer field and template filter is made for every row;
adding a document is adding a row (and its one-line classes, which a test requires)."""
import re
from types import ModuleType
from typing import Callable, Dict, List, NamedTuple, Optional, Tuple

import quiva
import quiva_extra
from quiva_messages import key_of, translate


class Document(NamedTuple):
    kind: str                 # "cpf": quiva's prefix, the error code's and the filter's name
    label: str                # "CPF": the verbose name of a field
    bare_length: int          # the longest canonical form: the column's max_length
    formatted_length: int     # the longest formatted form: an input's maxlength
    numeric: bool             # digits only, so a phone shows its number pad
    module: ModuleType        # quiva or quiva_extra
    # quiva's own mask of a canonical value (given the state too, where the rules are a state's)
    masked: Optional[Callable[..., str]] = None
    # The rules are the issuing state's: each of quiva's functions takes it after the text,
    # and a field takes it as `uf` (one state) or `uf_field` (the field holding each row's).
    by_state: bool = False
    # The lenient reading writes back hidden leading zeros (a processo's sequence, a
    # título's): the reason for a refusal is the strict rules' on what it reads.
    restores_zeros: bool = False

    def function(self, name: str) -> Callable[..., object]:
        return getattr(self.module, f"{self.kind}_{name}")  # type: ignore[no-any-return]


DOCUMENTS: Dict[str, Document] = {row.kind: row for row in (
    Document("cpf", "CPF", 11, 14, True, quiva, lambda bare: quiva.Cpf.parse(bare).masked()),
    Document("cnpj", "CNPJ", 14, 18, False, quiva, lambda bare: quiva.Cnpj.parse(bare).masked()),
    Document("cep", "CEP", 8, 9, True, quiva, lambda bare: quiva.Cep.parse(bare).masked()),
    # RG's and the inscrição estadual's lengths are the widest of any state's.
    Document("rg", "RG", 14, 14, False, quiva, lambda bare, uf: quiva.Rg.parse(bare, uf).masked(),
             by_state=True),
    # Fixed, not read from the states' masks: a migration omits the default max_length,
    # so a length that grew with a new numbering would leave the columns short. Not
    # numeric: SP's rural producers' numbers begin with a P.
    Document("ie", "Inscrição estadual", 14, 18, False, quiva_extra, by_state=True),
    Document("pis", "PIS", 11, 14, True, quiva_extra),
    Document("cnh", "CNH", 11, 11, True, quiva_extra),
    Document("titulo", "Título de eleitor", 12, 14, True, quiva_extra, restores_zeros=True),
    Document("renavam", "RENAVAM", 11, 11, True, quiva_extra),
    Document("cns", "CNS", 15, 18, True, quiva_extra),
    Document("certidao", "Certidão", 32, 40, True, quiva_extra),
    Document("placa", "Placa", 7, 8, False, quiva_extra),
    Document("telefone", "Telefone", 11, 15, True, quiva_extra),
    Document("processo", "Processo", 20, 25, True, quiva_extra, restores_zeros=True),
    Document("chave", "Chave de acesso", 44, 54, False, quiva_extra),
    # A boleto is stored as its linha digitável, 47 or 48 digits, whichever form came in.
    Document("boleto", "Boleto", 48, 55, True, quiva_extra),
)}


class Rules(NamedTuple):
    """One document's checks as the fields use them (where its rules are a state's, one
    state's)."""

    kind: str
    is_valid: Callable[[str], bool]
    is_valid_strict: Callable[[str], None]
    remove_symbols: Callable[[str], str]
    format: Callable[[str], Optional[str]]
    masked: Callable[[str], str]
    restores_zeros: bool = False

    def canonical(self, raw: str) -> Optional[str]:
        """The stored form of a text the lenient rules accept, None for any other. It is
        made from the formatted form, which drops what the lenient filter keeps but the
        document does not hold (a telefone's +55) and pads what is short (an old
        RENAVAM's 9 digits)."""
        try:
            if not self.is_valid(raw):
                return None
            formatted = self.format(raw)
        except UnicodeEncodeError:
            return None
        return None if formatted is None else self.remove_symbols(formatted)

    def error(self, raw: str) -> str:
        """quiva's English text for why the lenient rules refuse `raw`: the strict rules'
        reason for what the lenient filter keeps."""
        try:
            read = (self.format(raw) or raw) if self.restores_zeros else raw
            self.is_valid_strict(self.remove_symbols(read))
        except UnicodeEncodeError:
            return translate_key(self.kind, "characters")
        except ValueError as failure:
            text = str(failure)
            key = key_of(text)
            # The filter leaves no separator, so a wrong count of characters can look to
            # the strict rules like a misplaced separator: to the lenient rules it is a
            # wrong length.
            if key is not None and key.endswith(".format"):
                return translate_key(self.kind, "length")
            return text
        return translate_key(self.kind, "length")


def translate_key(kind: str, reason: str) -> str:
    from quiva_messages import text
    return text(f"{kind}.{reason}")


_ALNUM = re.compile(r"[0-9A-Za-z]")


def _generic_mask(formatted: str) -> str:
    """Shows the first two and the last two characters of a formatted document, every
    other letter or digit a star; its separators stay, so the shape still reads."""
    places = [match.start() for match in _ALNUM.finditer(formatted)]
    hidden = set(places[2:-2])
    return "".join("*" if index in hidden else char for index, char in enumerate(formatted))


def rules(kind: str, uf: Optional[quiva.State] = None) -> Rules:
    """The checks of `kind`; for a document whose rules are a state's, those of `uf`."""
    document = DOCUMENTS[kind]
    state: Tuple[quiva.State, ...] = ()
    if document.by_state:
        if uf is None:
            raise TypeError(f"{document.label}'s rules need the issuing quiva.State")
        state = (uf,)

    def of(name: str) -> Callable[[str], object]:
        function = document.function(name)
        if not state:
            return function
        return lambda raw: function(raw, *state)

    format_ = of("format")
    own_mask = document.masked

    def masked(bare: str) -> str:
        if own_mask is not None:
            return own_mask(bare, *state)
        return _generic_mask(format_(bare) or bare)  # type: ignore[arg-type]

    return Rules(kind, of("is_valid"), of("is_valid_strict"), of("remove_symbols"),  # type: ignore[arg-type]
                 format_, masked, document.restores_zeros)  # type: ignore[arg-type]


def typed_characters(text: str) -> str:
    """The letters and digits of a text, upper-cased: what any stored form is made of."""
    return "".join(char for char in text.upper() if char.isascii() and char.isalnum())


def lookup_form(kind: str, value: str) -> Optional[str]:
    """The stored form of a text looked up in a column whose rows each have their own
    state. A state whose rules keep every letter and digit typed gives it (SP's RG keeps
    the check digit X that other states' rules drop); failing that, the first state
    whose rules take it. None for a text no state takes."""
    typed = typed_characters(value)
    found: Optional[str] = None
    for state in quiva.all_states():
        canonical = rules(kind, state).canonical(value)
        if canonical is not None and canonical == typed:
            return canonical
        found = found or canonical
    return found


def state_of(uf: object) -> Optional[quiva.State]:
    """A state given as a quiva.State or its abbreviation; None for anything else."""
    if isinstance(uf, quiva.State):
        return uf
    if isinstance(uf, str):
        return quiva.state_from_abbreviation(uf.strip())
    return None


def state_choices() -> List[Tuple[str, str]]:
    """The 27 states as choices: each abbreviation and the state's name (IBGE's)."""
    return [(quiva.state_abbreviation(state), quiva.state_name(state)) for state in quiva.all_states()]


def state_abbreviation(value: object) -> object:
    """A state typed in any case (" sp ") as its abbreviation ("SP"); anything else as
    it is, for validation to refuse."""
    state = state_of(value)
    return value if state is None else quiva.state_abbreviation(state)


def message(english: str) -> str:
    """One of quiva's texts in the active language, through quiva_django's gettext
    catalogue (written from the message table)."""
    from django.utils.translation import gettext
    return gettext(english)
