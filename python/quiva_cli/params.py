"""What the command line accepts, known before any file is opened: the documents it can
check and format, states, fiscal regions, and the one kind of error a user sees.

Nothing here imports pyarrow or rich, so ``quiva --help`` and ``quiva --version`` start
as fast as the interpreter and the quiva extension do.
"""

from typing import Any, Dict, NamedTuple, Optional

import click

import quiva
from quiva_cli.texts import say
from quiva_columns._namespace import COLUMN_FUNCTIONS, ColumnFunction


class Problem(click.ClickException):
    """A mistake in what the user asked for or gave: reported as one line, exit 2."""

    exit_code = 2


class Document(NamedTuple):
    """A document the command line checks and formats (cpf, cnpj, ...), with its column
    functions by operation ("is_valid", "is_valid_strict", "format", ...)."""

    name: str
    operations: Dict[str, ColumnFunction]

    @property
    def takes_uf(self) -> bool:
        return "uf" in self.operations["is_valid"].extra


def _documents() -> Dict[str, Document]:
    operations: Dict[str, Dict[str, ColumnFunction]] = {}
    for row in COLUMN_FUNCTIONS:
        # A row's operation is its name after the document's: cpf_is_valid -> is_valid.
        operation = row.name[len(row.document) + 1:]
        operations.setdefault(row.document, {})[operation] = row
    # The command line takes a document that can be both checked and formatted.
    return {
        name: Document(name, rows)
        for name, rows in operations.items()
        if "is_valid" in rows and "format" in rows
    }


DOCUMENTS: Dict[str, Document] = _documents()


class DocumentType(click.Choice):
    """A document by name (cpf, cnpj, ...), given as its Document."""

    name = "document"

    def __init__(self) -> None:
        super().__init__(list(DOCUMENTS), case_sensitive=False)

    def convert(self, value: Any, param: Optional[click.Parameter], ctx: Optional[click.Context]) -> Any:
        if isinstance(value, Document):
            return value
        return DOCUMENTS[super().convert(value, param, ctx)]


class StateType(click.ParamType):
    """A state by its abbreviation, any case (SP, sp), given as its quiva.State."""

    name = "uf"

    def convert(self, value: Any, param: Optional[click.Parameter], ctx: Optional[click.Context]) -> Any:
        if isinstance(value, quiva.State):
            return value
        state = quiva.state_from_abbreviation(str(value).strip())
        if state is None:
            accepted = ", ".join(quiva.state_abbreviation(s) for s in quiva.all_states())
            self.fail(say("unknown_state", value=value, accepted=accepted), param, ctx)
        return state


def _region_names() -> Dict[str, Any]:
    names = {}
    for name in dir(quiva.FiscalRegion):
        value = getattr(quiva.FiscalRegion, name)
        if isinstance(value, quiva.FiscalRegion):
            names[name.lower()] = value
    return names


class FiscalRegionType(click.ParamType):
    """A fiscal region by its quiva.FiscalRegion name, any case (Sp, DfGoMsMtTo)."""

    name = "region"

    def convert(self, value: Any, param: Optional[click.Parameter], ctx: Optional[click.Context]) -> Any:
        if isinstance(value, quiva.FiscalRegion):
            return value
        regions = _region_names()
        found = regions.get(str(value).strip().lower())
        if found is None:
            accepted = ", ".join(repr(r).split(".")[-1] for r in sorted(regions.values(), key=int))
            self.fail(say("unknown_region", value=value, accepted=accepted), param, ctx)
        return found


class EncodingType(click.ParamType):
    """A Python codec name (utf-8, latin-1, cp1252, utf-8-sig, ...), given normalised."""

    name = "encoding"

    def convert(self, value: Any, param: Optional[click.Parameter], ctx: Optional[click.Context]) -> Any:
        import codecs

        try:
            info = codecs.lookup(str(value))
        except LookupError:
            self.fail(say("unknown_encoding", value=value), param, ctx)
        # The rows are cut at line breaks before they are decoded, so a line break must
        # be the one byte it is in ASCII.
        try:
            ascii_as_ascii = b",;\t|\"\r\n".decode(info.name) == ",;\t|\"\r\n"
        except UnicodeError:
            ascii_as_ascii = False
        if not ascii_as_ascii:
            self.fail(say("encoding_not_ascii", value=value), param, ctx)
        return info.name


class DelimiterType(click.ParamType):
    """One character; 'tab' and '\\t' spell the tab."""

    name = "char"

    def convert(self, value: Any, param: Optional[click.Parameter], ctx: Optional[click.Context]) -> Any:
        text = {"tab": "\t", "\\t": "\t"}.get(str(value).lower(), str(value))
        if len(text) != 1 or text in "\r\n":
            self.fail(say("not_one_character", value=value), param, ctx)
        return text
