"""Finding identifiers in columns: find and redact over every row, and the profile of a
whole table — which columns are documents, which text columns hold them.

Each row is read by quiva_extra.find, so a column says exactly what the scalar says of
each of its values. Row values never appear in a profile: its examples are masked.
"""
from __future__ import annotations

import re
import sys
from dataclasses import asdict, dataclass, field
from typing import Any, Callable, Dict, Iterable, List, Optional, Set, Tuple, Union

NAMES = ("find", "redact", "profile")

# The documents the finder looks for, as quiva_extra.find names them.
FOUND_DOCUMENTS = ("cpf", "cnpj", "pis", "cns", "titulo", "renavam", "cnh", "telefone", "placa", "processo", "cep",
                   "chave", "boleto", "certidao")

# The struct of one match, as find answers it in an Arrow-backed container.
MATCH_FIELDS = ("start", "end", "document", "text", "value", "valid", "confidence", "alternatives")

Documents = Union[str, Iterable[str], None]


def _loaded(name: str) -> Any:
    return sys.modules.get(name)


def _texts(column: Any) -> Tuple[List[Optional[str]], Callable[[List[Any], Any], Any]]:
    """The column's values as a list (None for a null), and how to answer a list of
    results in the column's own container. An integer column is read as its decimal
    text, the way databases export numbers."""
    pd, pl, pa = _loaded("pandas"), _loaded("polars"), _loaded("pyarrow")
    if isinstance(column, (list, tuple)):
        return [_text(v) for v in column], lambda out, arrow_type: out
    if pd is not None and isinstance(column, pd.Series):
        values = [None if _missing(pd, v) else _text(v) for v in column.tolist()]
        return values, lambda out, arrow_type: _pandas(pd, column, out, arrow_type)
    if pl is not None and isinstance(column, pl.Series):
        values = [_text(v) for v in column.to_list()]
        return values, lambda out, arrow_type: _polars(pl, column, out, arrow_type)
    if pa is not None and isinstance(column, (pa.Array, pa.ChunkedArray)):
        values = [_text(v) for v in column.to_pylist()]
        chunked = isinstance(column, pa.ChunkedArray)

        def rebuild(out: List[Any], arrow_type: Any) -> Any:
            arrow_type = pa.string() if arrow_type == "text" else arrow_type
            return pa.chunked_array([out], type=arrow_type) if chunked else pa.array(out, type=arrow_type)
        return values, rebuild
    if pa is not None and (hasattr(column, "__arrow_c_stream__") or hasattr(column, "__arrow_c_array__")):
        read = pa.chunked_array(column) if hasattr(column, "__arrow_c_stream__") else pa.array(column)
        return _texts(read)
    raise TypeError(f"'{type(column).__name__}' is not a column: give a list or tuple of str, a pandas or "
                    "polars Series, or a pyarrow Array or ChunkedArray")


def _text(value: Any) -> Optional[str]:
    if value is None or isinstance(value, str):
        return value
    if isinstance(value, bool):
        raise TypeError("a column of bool holds no documents")
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float) and value != value:  # NaN: pandas' missing value
        return None
    raise TypeError(f"element of type '{type(value).__name__}' is not a str")


def _missing(pd: Any, value: Any) -> bool:
    return value is None or value is pd.NA or value is pd.NaT or (isinstance(value, float) and value != value)


def _pandas(pd: Any, column: Any, out: List[Any], arrow_type: Any) -> Any:
    """A Series of the column's index and name: text in the input's string dtype family
    (ArrowDtype in, ArrowDtype out; otherwise pandas' string dtype), matches as Arrow
    list<struct> where pyarrow is installed."""
    if arrow_type == "text":
        if isinstance(column.dtype, pd.ArrowDtype):
            dtype = pd.ArrowDtype(_loaded("pyarrow").string())
        else:
            dtype = column.dtype if isinstance(column.dtype, pd.StringDtype) else pd.StringDtype()
        return pd.Series(out, index=column.index, name=column.name, dtype=dtype)
    if arrow_type is None:
        return pd.Series(out, index=column.index, name=column.name, dtype=object)
    values = pd.arrays.ArrowExtensionArray(_loaded("pyarrow").array(out, type=arrow_type))
    return pd.Series(values, index=column.index, name=column.name, copy=False)


def _polars(pl: Any, column: Any, out: List[Any], arrow_type: Any) -> Any:
    if arrow_type == "text":
        return pl.Series(column.name, out, dtype=pl.String)
    match = pl.Struct([pl.Field("start", pl.Int64), pl.Field("end", pl.Int64), pl.Field("document", pl.String),
                       pl.Field("text", pl.String), pl.Field("value", pl.String), pl.Field("valid", pl.Boolean),
                       pl.Field("confidence", pl.Float64), pl.Field("alternatives", pl.List(pl.String))])
    return pl.Series(column.name, out, dtype=pl.List(match))


def _match_type() -> Any:
    pa = _loaded("pyarrow")
    if pa is None:
        return None
    return pa.list_(pa.struct([
        ("start", pa.int64()), ("end", pa.int64()), ("document", pa.string()), ("text", pa.string()),
        ("value", pa.string()), ("valid", pa.bool_()), ("confidence", pa.float64()),
        ("alternatives", pa.list_(pa.string())),
    ]))


def find(column: Any, *, documents: Documents = None) -> Any:
    """The identifiers written in each row of a text column, as quiva_extra.find gives
    them: a list of matches per row, null for a null row.

    A list or tuple gives a list of lists of quiva_extra.Match; a pandas, polars or pyarrow
    column gives a column of list<struct> in its own container (start, end, document,
    text, value, valid, confidence, alternatives)."""
    import quiva_extra  # on first use: the column functions need only _quiva_columns

    values, rebuild = _texts(column)
    found = [None if v is None else quiva_extra.find(v, documents=documents) for v in values]
    if isinstance(column, (list, tuple)):
        return found
    rows = [None if matches is None else [dict(zip(MATCH_FIELDS, m)) for m in matches] for matches in found]
    return rebuild(rows, _match_type())


def redact(column: Any, *, documents: Documents = None, replace: Any = "label", invalid: bool = False) -> Any:
    """Each row of a text column with its identifiers replaced, as quiva_extra.redact does
    (a label, the document's mask, or what a function of the match returns); nulls stay
    null. The column comes back in its own container."""
    import quiva_extra

    values, rebuild = _texts(column)
    out = [None if v is None else quiva_extra.redact(v, documents=documents, replace=replace, invalid=invalid)
           for v in values]
    return rebuild(out, "text")


# Column names that say which document a column holds, as Brazilian exports name them:
# the words of the name (split at '_', '-', ' ', '.' and case changes) against this table.
NAME_HINTS: Dict[str, str] = {
    "cpf": "cpf", "cic": "cpf", "cnpj": "cnpj", "cgc": "cnpj", "pis": "pis", "pasep": "pis", "nis": "pis",
    "nit": "pis", "cns": "cns", "sus": "cns", "titulo": "titulo", "eleitor": "titulo", "renavam": "renavam",
    "cnh": "cnh", "telefone": "telefone", "fone": "telefone", "tel": "telefone", "celular": "telefone",
    "whatsapp": "telefone", "placa": "placa", "processo": "processo", "cep": "cep", "chave": "chave",
    "boleto": "boleto", "linha": "boleto", "matricula": "certidao", "certidao": "certidao",
}

# A column is a document's when at least this share of its non-null rows is that
# document, whole and valid.
IS_COLUMN_SHARE = 0.9
EXAMPLES = 3


@dataclass
class DocumentCount:
    """How the rows of one column read as one document."""

    document: str
    whole: int = 0  # rows that are this document and nothing else, valid or not
    valid: int = 0  # of those, valid
    formatted: int = 0  # of the valid, written with separators
    contained: int = 0  # rows with a valid one inside other text
    examples: List[str] = field(default_factory=list)  # masked


@dataclass
class ColumnProfile:
    """What a column holds. Row values never appear here: examples are masked."""

    column: str
    rows: int
    nulls: int
    distinct: int
    hint: Optional[str]  # the document the column's name suggests
    documents: List[DocumentCount]
    verdict: str

    def to_dict(self) -> Dict[str, Any]:
        return asdict(self)


def _name_hint(name: str) -> Optional[str]:
    words = re.sub(r"([a-z])([A-Z])", r"\1 \2", name).lower()
    for word in re.split(r"[^a-z0-9]+", words):
        if word in NAME_HINTS:
            return NAME_HINTS[word]
    return None


def _columns_of(table: Any) -> List[Tuple[str, Any]]:
    pd, pl, pa = _loaded("pandas"), _loaded("polars"), _loaded("pyarrow")
    if isinstance(table, dict):
        return [(str(name), column) for name, column in table.items()]
    if pd is not None and isinstance(table, pd.DataFrame):
        return [(str(name), table[name]) for name in table.columns]
    if pl is not None and isinstance(table, pl.DataFrame):
        return [(name, table[name]) for name in table.columns]
    if pa is not None and isinstance(table, pa.Table):
        return [(name, table.column(name)) for name in table.column_names]
    if pa is not None and hasattr(table, "__arrow_c_stream__"):
        return _columns_of(pa.table(table))
    raise TypeError(f"'{type(table).__name__}' is not a table: give a dict of columns, a pandas or polars "
                    "DataFrame, or a pyarrow Table")


class ColumnProfiler:
    """A column's profile built batch by batch (`add` each batch's values, then
    `profile()`), so that a file is read once whatever its size."""

    def __init__(self, name: str, documents: Documents = None) -> None:
        self.name = name
        self.documents = documents
        self.rows = 0
        self.nulls = 0
        self.distinct: Set[str] = set()
        self.counts: Dict[str, DocumentCount] = {}

    def add(self, values: Iterable[Optional[str]]) -> None:
        import quiva_extra  # once per batch, not per row

        for value in values:
            self.rows += 1
            if value is None:
                self.nulls += 1
                continue
            self.distinct.add(value)
            self._read(value, quiva_extra)

    def _read(self, value: str, quiva_extra: Any) -> None:
        stripped = value.strip()
        matches = quiva_extra.find(value, documents=self.documents)
        whole = len(matches) == 1 and matches[0].text == stripped
        seen = set()
        for match in matches:
            readings = (match.document, *match.alternatives) if match.valid else (match.document,)
            for document in readings:
                if document in seen:
                    continue
                seen.add(document)
                entry = self.counts.setdefault(document, DocumentCount(document))
                if whole:
                    entry.whole += 1
                    if match.valid:
                        entry.valid += 1
                        entry.formatted += match.text != match.value
                elif match.valid:
                    entry.contained += 1
                if match.valid and len(entry.examples) < EXAMPLES:
                    masked = quiva_extra.redact(match.text, documents=[document], replace="mask")
                    if masked not in entry.examples:
                        entry.examples.append(masked)

    def profile(self) -> ColumnProfile:
        hint = _name_hint(self.name)
        ranked = sorted(self.counts.values(), key=lambda c: (c.valid, c.document == hint, c.contained),
                        reverse=True)
        present = self.rows - self.nulls
        return ColumnProfile(self.name, self.rows, self.nulls, len(self.distinct), hint, ranked,
                             _verdict(ranked, present, hint))


def _profile_column(name: str, column: Any, documents: Documents) -> ColumnProfile:
    profiler = ColumnProfiler(name, documents)
    profiler.add(_texts(column)[0])
    return profiler.profile()


def _verdict(ranked: List[DocumentCount], present: int, hint: Optional[str]) -> str:
    if present == 0:
        return "empty: every row is null"
    if ranked and ranked[0].valid:
        top = ranked[0]
        twins = [c.document for c in ranked[1:] if c.valid == top.valid]
        if hint in twins:  # equally valid readings: the column's name settles which
            top, twins = next(c for c in ranked if c.document == hint), [top.document] + \
                [t for t in twins if t != hint]
        share = top.valid / present
        if share >= IS_COLUMN_SHARE or (hint == top.document and top.whole / present >= IS_COLUMN_SHARE):
            also = f" (as valid read as {', '.join(twins)})" if twins else ""
            return f"is a {top.document} column: {share:.1%} of its non-null rows valid{also}"
    containing = [c for c in ranked if c.contained]
    if containing:
        parts = [f"{c.document} in {c.contained / present:.1%}" for c in containing]
        return "contains identifiers: " + ", ".join(parts) + " of its non-null rows"
    if ranked and ranked[0].valid:
        top = ranked[0]
        return f"holds some {top.document} values: {top.valid / present:.1%} of its non-null rows valid"
    return "no identifiers found"


def profile(table: Any, *, documents: Documents = None) -> List[ColumnProfile]:
    """For each column of a table: its rows, nulls and distinct values, the document its
    name suggests, how its rows read as each document (whole and valid, formatted, or
    inside other text, with masked examples), and a verdict — this column *is* a CPF
    column at 99.7 % valid, or this text column *contains* CPFs in 12 % of its rows.

    `table`: a dict of columns, a pandas or polars DataFrame, or a pyarrow Table."""
    return [_profile_column(name, column, documents) for name, column in _columns_of(table)]
