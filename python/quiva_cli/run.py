"""The work of each command, over Arrow batches. Imported only once a command runs, so
that ``quiva --help`` never loads pyarrow."""

import time
from typing import Any, Callable, Iterator, List, Optional

import pyarrow as pa
import pyarrow.compute as pc
from rich.console import Console
from rich.progress import (
    BarColumn,
    DownloadColumn,
    Progress,
    TextColumn,
    TimeRemainingColumn,
    TransferSpeedColumn,
)

import quiva
import quiva_columns
import quiva_extra
from quiva_cli.files import (CsvOptions, Dialect, Sink, Source, _quoted_fields, format_of, input_format_of,
                             refuse_overwriting)
from quiva_cli.params import DOCUMENTS, Document, Problem
from quiva_columns._containers import digits_length
from quiva_columns._table import BY_NAME, ColumnFunction
from quiva_cli.report import Report
from quiva_cli.texts import language, listed, say
from quiva_messages import key_of, text, translate

GENERATE_BATCH = 1 << 20


class Output:
    """Where and how a command writes: a path, and for CSV the delimiter and encoding
    that replace the input's."""

    def __init__(self, path: str, delimiter: Optional[str], encoding: Optional[str]) -> None:
        self.path = path
        self.format = format_of(path)
        self.delimiter = delimiter
        self.encoding = encoding

    def keeps_bytes_of(self, file: str) -> bool:
        """Whether this output is written from the input's own bytes: a CSV file out of a
        CSV file in the same dialect (only its encoding may change), where every field a
        command does not change keeps its bytes."""
        return self.format == "csv" and input_format_of(file) == "csv" and self.delimiter is None

    def sink(self, schema: pa.Schema, source: Optional[Source], header: Optional[bytes] = None) -> Sink:
        # A CSV output keeps the dialect and encoding of a CSV input.
        dialect = source.dialect if source is not None and source.dialect is not None else Dialect()
        if self.delimiter is not None:
            dialect = dialect._replace(delimiter=self.delimiter)
        if self.encoding is not None:
            dialect = dialect._replace(encoding=self.encoding)
        return Sink(self.path, self.format, schema, dialect, header)


def no_value(values: pa.Array) -> pa.Array:
    """The text of a column with every empty text made a null: in every format, an empty
    value is no value (CSV cannot keep the two apart once written)."""
    # Parquet writers often store repetitive text dictionary-encoded (pandas categories):
    # quiva_columns reads those itself, so only the dictionary's own texts are looked at.
    if pa.types.is_dictionary(values.type):
        return pa.DictionaryArray.from_arrays(values.indices, no_value(values.dictionary))
    empty = pc.equal(values, pa.scalar("", values.type))
    if pc.any(empty).as_py():
        if values.type == pa.string_view():  # if_else has no kernel for views
            values = values.cast(pa.string())
        values = pc.if_else(empty, pa.scalar(None, values.type), values)
    return values


def _integers_as_text(values: pa.Array, document: str) -> pa.Array:
    """An integer column (how databases export CPFs and CNPJs) as the document's text, the
    leading zeros the number lost written back to the document's length: 191 is the CPF
    00000000191. A negative or over-long number stays what it is, and is invalid."""
    if not pa.types.is_integer(values.type):
        return values
    text = pc.cast(values, pa.string())
    length = digits_length(document)
    return pc.utf8_lpad(text, width=length, padding="0") if length else text


def _as_array(result: Any) -> pa.Array:
    return result if isinstance(result, pa.Array) else pa.array(result)


def _caller(document: Document, operation: str, uf: Any, uf_column: Optional[str],
            threads: int = 1) -> Callable[[pa.Array, pa.RecordBatch], pa.Array]:
    """The call of one of a document's column functions on one batch's values (with the
    issuing state, for a document that takes one)."""
    function = getattr(quiva_columns, document.operations[operation].name)

    def call(values: pa.Array, batch: pa.RecordBatch) -> pa.Array:
        if uf is not None:
            return _as_array(function(values, uf, threads=threads))
        if uf_column is not None:
            return _as_array(function(values, no_value(batch.column(uf_column)), threads=threads))
        return _as_array(function(values, threads=threads))

    return call


def _uf_columns(document: Document, uf: Any, uf_column: Optional[str]) -> List[str]:
    if not document.takes_uf:
        if uf is not None or uf_column is not None:
            takers = ", ".join(d.name for d in DOCUMENTS.values() if d.takes_uf)
            raise Problem(say("uf_only", documents=takers, document=document.name))
        return []
    if (uf is None) == (uf_column is None):
        raise Problem(say("uf_needed", document=document.name))
    return [uf_column] if uf_column is not None else []


def _progress(err: Console, total: Optional[int]) -> Progress:
    columns: List[Any] = [TextColumn("[progress.description]{task.description}"), BarColumn()]
    columns += [DownloadColumn(), TransferSpeedColumn()]
    if total is not None:
        columns.append(TimeRemainingColumn())
    # Only a person at a terminal sees a bar; logs and pipes get nothing (not even the
    # blank line an older rich ends a disabled bar with, hence the quiet console).
    shown = err.is_terminal
    return Progress(*columns, console=err if shown else Console(quiet=True), disable=not shown, transient=False)


def _batches(source: Source, what: str) -> Iterator[pa.RecordBatch]:
    """The source's batches, with a progress bar on a terminal."""
    err = Console(stderr=True)
    with _progress(err, source.total_bytes) as progress:
        task = progress.add_task(what, total=source.total_bytes)
        for batch, done in source.batches():
            yield batch
            progress.update(task, completed=done)




def _is_exempt_word(text: str) -> bool:
    """Whether a text is the word ISENTO, by the core's own reading: its strict check
    names that fault before reading any state's forms, so any state asks it."""
    try:
        quiva_extra.ie_is_valid_strict(text, "SP")
    except ValueError as error:
        return key_of(str(error)) == "ie.exempt"
    return False


def _exempt(values: pa.Array, result: pa.Array) -> pa.Array:
    """Which rows were refused because they hold the word ISENTO. Only the refused texts
    without a digit can be it, and each of them is asked once."""
    if pa.types.is_dictionary(values.type):
        values = values.cast(values.type.value_type)
    if values.type not in (pa.string(), pa.large_string()):
        values = values.cast(pa.large_string())
    refused = pc.and_(pc.is_valid(values), pc.invert(pc.fill_null(result, True)))
    candidates = pc.fill_null(pc.and_(refused, pc.invert(pc.match_substring_regex(values, "[0-9]"))), False)
    words = [word for word in pc.unique(values.filter(candidates)).to_pylist() if _is_exempt_word(word)]
    return pc.and_(candidates, pc.is_in(values, value_set=pa.array(words, values.type)))


# The Receita publishes partners' CPFs in its open data masked: the middle six digits
# kept, `***456789**`, formatted or bare. Such a value is no invalid CPF.
def _masked_cpf(values: pa.Array, result: pa.Array) -> pa.Array:
    """Which rows were refused because they hold a CPF as the Receita masks it."""
    if pa.types.is_dictionary(values.type):
        values = values.cast(values.type.value_type)
    refused = pc.and_(pc.is_valid(values), pc.invert(pc.fill_null(result, True)))
    # RE2 has no backreferences: the two forms are matched apart.
    masked = pc.or_(pc.match_substring_regex(values, r"^\*\*\*[0-9]{6}\*\*$"),
                    pc.match_substring_regex(values, r"^\*\*\*\.[0-9]{3}\.[0-9]{3}-\*\*$"))
    return pc.fill_null(pc.and_(refused, masked), False)


# The documents whose refused rows may hold what the issuing body writes in the number's
# place, counted apart from the invalid ones: an inscrição estadual's ISENTO, a CPF as the
# Receita's open data masks it.
COUNTED_APART = {"ie": ("exempt", _exempt), "cpf": ("masked", _masked_cpf)}
# Counted apart but shown only when there are any: most CPF files hold no masked CPF, and
# their summaries stay as they were.
SHOWN_WHEN_FOUND = {"masked"}


def _finish(report: Report, as_json: bool, started: float, sinks: List[Optional[Sink]]) -> int:
    report.seconds = time.perf_counter() - started
    text = report.render(as_json)
    for sink in sinks:
        if sink is not None:
            sink.commit()
    # When standard output carries the rows, the summary goes to standard error.
    Report.show(text, to_stderr=any(sink is not None and sink.path == "-" for sink in sinks))
    return report.exit_code


def _abort(sinks: List[Optional[Sink]]) -> None:
    for sink in sinks:
        if sink is not None:
            sink.abort()


def _looks_like(document: Document, uf: Any) -> Callable[[List[str]], bool]:
    """Whether any value of a row is shaped like the document (formattable, whatever its
    check digits say): such a row is data, never a header."""
    function = getattr(quiva_columns, document.operations["format"].name)

    def looks(values: List[str]) -> bool:
        if not values or (document.takes_uf and uf is None):
            return False
        try:
            shaped = function(values, uf) if document.takes_uf else function(values)
        except (TypeError, ValueError):
            return False
        return any(value is not None for value in shaped)

    return looks


def _header_with(source: Source, names: List[str]) -> Optional[bytes]:
    """The input's header line with more column names after its last, in its dialect; None
    for an input without a header."""
    if source.header_bytes is None or source.dialect is None:
        return None
    named = _quoted_fields(pa.array(names), source.dialect.delimiter, source.dialect.quote,
                           source.dialect.quote_all).to_pylist()
    end = source.header_body_end
    delimiter = source.dialect.delimiter.encode()
    return source.header_bytes[:end] + b"".join(delimiter + name for name in named) + source.header_bytes[end:]


def _reasons(document: Document, strict: bool, uf: Any) -> Callable[[pa.Array, Any, pa.Array], pa.Array]:
    """Why each refused value is refused: the strict rule's message for what the rule read
    (the value itself under --strict; its characters the lenient reading keeps otherwise),
    in the user's language; null for the rows not refused."""
    name = document.name
    module: Any = quiva if hasattr(quiva, f"{name}_is_valid_strict") else quiva_extra
    is_valid_strict = getattr(module, f"{name}_is_valid_strict")
    remove_symbols = getattr(module, f"{name}_remove_symbols")
    characters = f"{name}.characters"  # every document the command line checks has one

    def why(value: str, state: Any) -> str:
        if isinstance(state, str):
            state = quiva.state_from_abbreviation(state)
        args = (state,) if document.takes_uf else ()
        try:
            is_valid_strict(value if strict else remove_symbols(value, *args), *args)
        except ValueError as error:
            return translate(str(error), language())
        # The rule takes what the lenient reading kept: a character it does not drop.
        return text(characters, language())

    def reasons(values: pa.Array, states: Any, refused: pa.Array) -> pa.Array:
        rows = values.to_pylist()
        ufs = states.to_pylist() if isinstance(states, (pa.Array, pa.ChunkedArray)) else [states] * len(rows)
        return pa.array([why(value, state) if wanted else None
                         for value, state, wanted in zip(rows, ufs, refused.to_pylist())], pa.string())

    return reasons


def check(document: Document, file: str, columns: List[str], strict: bool, uf: Any, uf_column: Optional[str],
          invalid_out: Optional[Output], fail_on_invalid: bool, as_json: bool, csv_options: CsvOptions,
          title: str, threads: int = 0, valid_out: Optional[Output] = None,
          reason_column: Optional[str] = None) -> int:
    """``columns``: the one column of the documents, or the columns a document is split
    over, read joined in their order."""
    extra = _uf_columns(document, uf, uf_column)
    outputs = [out for out in (invalid_out, valid_out) if out is not None]
    refuse_overwriting([file], [out.path for out in outputs])
    spliced = bool(outputs) and all(out.keeps_bytes_of(file) for out in outputs)
    split = len(columns) > 1
    source = Source(file, [*columns, *extra], only_wanted=not outputs or spliced, csv_options=csv_options,
                    is_data=_looks_like(document, uf), integers=[] if split else columns)
    if reason_column is not None and (reason_column in source.schema.names or
                                      (source.header_bytes is not None and reason_column in source.names)):
        raise Problem(say("column_taken", path=file, column=reason_column))
    parts = [source.column(column) for column in columns]
    uf_column = source.column(uf_column) if uf_column is not None else None
    call = _caller(document, "is_valid_strict" if strict else "is_valid", uf, uf_column, threads)
    reasons = _reasons(document, strict, uf) if reason_column is not None else None
    invalid_schema = source.schema
    if reason_column is not None:
        invalid_schema = invalid_schema.append(pa.field(reason_column, pa.string()))
    invalid_header = (_header_with(source, [reason_column]) if reason_column is not None else source.header_bytes) \
        if spliced else None
    sink = invalid_out.sink(invalid_schema, source, invalid_header) if invalid_out else None
    valid_sink = None
    report = Report(title, file, invalid_out.path if invalid_out else valid_out.path if valid_out else None)
    report.header = source.dialect.header if source.dialect is not None else None
    apart, apart_rows = COUNTED_APART.get(document.name, (None, None))
    # The counts in the order they are shown: what is counted apart after the invalid rows.
    report.add(rows=0, valid=0, invalid=0, **({apart: 0} if apart else {}), null=0)
    if fail_on_invalid:
        report.fail_on = "invalid"
    started = time.perf_counter()
    try:
        if valid_out is not None:
            valid_sink = valid_out.sink(source.schema, source, source.header_bytes if spliced else None)
        for batch in _batches(source, say("checking", document=document.name)):
            if split:
                # A part with no value leaves the document without one.
                texts = [batch.column(part) for part in parts]
                texts = [text.dictionary_decode() if pa.types.is_dictionary(text.type) else text for text in texts]
                values = no_value(pc.binary_join_element_wise(*(no_value(text) for text in texts), ""))
            else:
                values = no_value(_integers_as_text(batch.column(parts[0]), document.name))
            result = call(values, batch)
            valid = pc.sum(result).as_py() or 0
            refused = pc.invert(result)
            counted_apart = 0
            if apart is not None and apart_rows is not None:
                set_apart = apart_rows(values, result)
                counted_apart = pc.sum(set_apart).as_py() or 0
                refused = pc.and_(refused, pc.invert(set_apart))
                report.add(**{apart: counted_apart})
            report.add(rows=len(result), valid=valid,
                       invalid=len(result) - valid - result.null_count - counted_apart, null=result.null_count)
            refused = pc.fill_null(refused, False)
            if sink is not None and valid + result.null_count + counted_apart < len(result):
                why = None
                if reasons is not None:
                    states = uf if uf is not None else no_value(batch.column(uf_column)) if uf_column else None
                    why = reasons(values, states, refused)
                if spliced and source.rows is not None:
                    sink.write_csv(source.rows.append(why, where=refused) if why is not None
                                   else source.rows.select(refused))
                else:
                    written = batch if why is None else batch.append_column(invalid_schema.field(reason_column), why)
                    sink.write(written.filter(refused))
            if valid_sink is not None and valid:
                kept = pc.fill_null(result, False)
                if spliced and source.rows is not None:
                    valid_sink.write_csv(source.rows.select(kept))
                else:
                    valid_sink.write(batch.filter(kept))
        if apart in SHOWN_WHEN_FOUND and not report.counts.get(apart):
            del report.counts[apart]
        return _finish(report, as_json, started, [sink, valid_sink])
    except BaseException:
        _abort([sink, valid_sink])
        raise


def _cast_back(values: pa.Array, data_type: pa.DataType) -> pa.Array:
    """A result column in the type the input column had (large_string stays large)."""
    if values.type == data_type:
        return values
    try:
        return values.cast(data_type)
    except (pa.ArrowNotImplementedError, pa.ArrowInvalid):
        return values


def format_(document: Document, file: str, column: str, output: Output, unformattable: str, invalid: str,
            uf: Any, uf_column: Optional[str], as_json: bool, csv_options: CsvOptions, title: str,
            threads: int = 0) -> int:
    extra = _uf_columns(document, uf, uf_column)
    refuse_overwriting([file], [output.path])
    spliced = output.keeps_bytes_of(file)
    source = Source(file, [column, *extra], only_wanted=spliced, csv_options=csv_options,
                    is_data=_looks_like(document, uf), integers=[column])
    column = source.column(column)
    uf_column = source.column(uf_column) if uf_column is not None else None
    format_call = _caller(document, "format", uf, uf_column, threads)
    valid_call = _caller(document, "is_valid", uf, uf_column, threads)
    index = source.schema.get_field_index(column)
    field = source.schema.field(index)
    schema = source.schema
    if pa.types.is_integer(field.type):  # numbers in, the document's text out
        field = pa.field(field.name, pa.string(), field.nullable, field.metadata)
        schema = schema.set(index, field)
    sink = output.sink(schema, source, source.header_bytes if spliced else None)
    report = Report(title, file, output.path)
    report.header = source.dialect.header if source.dialect is not None else None
    report.add(rows=0, valid=0, invalid=0, null=0)
    started = time.perf_counter()
    row = 0
    try:
        for batch in _batches(source, say("formatting", document=document.name)):
            values = no_value(_integers_as_text(batch.column(index), document.name))
            formatted = format_call(values, batch)
            valid = valid_call(values, batch)
            counted = pc.sum(valid).as_py() or 0
            report.add(rows=len(valid), valid=counted, invalid=len(valid) - counted - valid.null_count,
                       null=valid.null_count)
            # Formattable (the shape is right) but failing validation: check digits.
            wrong = pc.and_(pc.is_valid(formatted), pc.invert(pc.fill_null(valid, True)))
            if invalid == "error" and pc.any(wrong).as_py():
                first = pc.index(wrong, True).as_py()
                raise Problem(say("invalid_row", row=row + first + 1, path=file, value=values[first].as_py(),
                                  document=document.name))
            if unformattable == "keep":
                original = batch.column(index)
                if pa.types.is_integer(original.type):  # kept as the number was written
                    original = pc.cast(original, pa.string())
                if pa.types.is_dictionary(original.type):
                    original = original.cast(original.type.value_type)
                formatted = pc.coalesce(formatted, original.cast(formatted.type))
            if invalid == "null":
                formatted = pc.if_else(wrong, pa.scalar(None, formatted.type), formatted)
            if spliced and source.rows is not None:
                rows = source.rows
                sink.write_csv(rows.lead(), rows.replace(source.csv_index(column), formatted, batch.column(index)))
            else:
                sink.write(batch.set_column(index, field, _cast_back(formatted, field.type)))
            row += len(valid)
        return _finish(report, as_json, started, [sink])
    except BaseException:
        _abort([sink])
        raise


# The closest names offered for a name that matched nothing, in the column --suggest adds.
SUGGESTIONS = 3
SUGGESTIONS_COLUMN = "suggestions"


def _suggestions(names: pa.Array, states: Any, missing: pa.Array) -> pa.Array:
    """For each row whose name matched nothing, the closest municipalities' names
    ("Name/UF", nearest first, joined by " | "); null for the others and where none is close."""
    texts = names.to_pylist()
    ufs = [states] * len(texts) if not isinstance(states, (pa.Array, pa.ChunkedArray)) else states.to_pylist()
    out: List[Optional[str]] = []
    for name, state, wanted in zip(texts, ufs, missing.to_pylist()):
        near = quiva_extra.municipio_suggest(name, state, SUGGESTIONS) if wanted else []
        out.append(" | ".join(near) if near else None)
    return pa.array(out, pa.string())


def municipio(file: str, column: str, uf: Any, uf_column: Optional[str], output: Output, code_column: str,
              unmatched_out: Optional[Output], as_json: bool, csv_options: CsvOptions, title: str,
              suggest: bool = False) -> int:
    if (uf is None) == (uf_column is None):
        raise Problem(say("municipio_uf_needed"))
    outputs = [output.path] + ([unmatched_out.path] if unmatched_out else [])
    refuse_overwriting([file], outputs)
    spliced = output.keeps_bytes_of(file)
    unmatched_spliced = unmatched_out is not None and unmatched_out.keeps_bytes_of(file)
    source = Source(file, [column] + ([uf_column] if uf_column else []), only_wanted=spliced and
                    (unmatched_out is None or unmatched_spliced), csv_options=csv_options)
    column = source.column(column)
    uf_column = source.column(uf_column) if uf_column is not None else None
    added = [code_column] + ([SUGGESTIONS_COLUMN] if suggest else [])
    for name in added:
        if name in source.schema.names or (source.header_bytes is not None and name in source.names):
            raise Problem(say("code_column_taken" if name == code_column else "column_taken", path=file, column=name))
    schema = source.schema.append(pa.field(code_column, pa.int32()))
    if suggest:
        schema = schema.append(pa.field(SUGGESTIONS_COLUMN, pa.string()))
    sink = output.sink(schema, source, _header_with(source, added) if spliced else None)
    unmatched_sink = None
    report = Report(title, file, output.path)
    report.header = source.dialect.header if source.dialect is not None else None
    report.add(rows=0, matched=0, unmatched=0, null=0)
    started = time.perf_counter()
    try:
        unmatched_sink = unmatched_out.sink(source.schema, source, source.header_bytes if unmatched_spliced
                                            else None) if unmatched_out else None
        for batch in _batches(source, say("matching")):
            names = no_value(batch.column(column))
            states = uf if uf is not None else no_value(batch.column(uf_column))
            codes = _as_array(quiva_columns.municipio_code(names, states))
            # A row with no name, or no state to look it up in, has no answer.
            given = pc.is_valid(names)
            if uf_column is not None:
                given = pc.and_(given, pc.is_valid(states))
            missing = pc.and_(given, pc.is_null(codes))
            matched = len(codes) - codes.null_count
            nulls = len(codes) - (pc.sum(given).as_py() or 0)
            report.add(rows=len(codes), matched=matched, unmatched=len(codes) - matched - nulls, null=nulls)
            codes = codes.cast(pa.int32())
            extra = [_suggestions(names, states, missing)] if suggest else []
            if spliced and source.rows is not None:
                sink.write_csv(source.rows.lead(), source.rows.append(codes.cast(pa.string()), *extra))
            else:
                written = batch.append_column(schema.field(code_column), codes)
                for values in extra:
                    written = written.append_column(schema.field(SUGGESTIONS_COLUMN), values)
                sink.write(written)
            if unmatched_sink is not None and pc.any(missing).as_py():
                if unmatched_spliced and source.rows is not None:
                    unmatched_sink.write_csv(source.rows.select(missing))
                else:
                    unmatched_sink.write(batch.filter(missing))
        return _finish(report, as_json, started, [sink, unmatched_sink])
    except BaseException:
        _abort([sink, unmatched_sink])
        raise


def _bare(document: Any) -> str:
    return document.as_str()


# How each document is generated: its column generator, and the options that pick
# another generator (a state, a fiscal region, a CNPJ kind). For each option, the
# documents it applies to and whether it is needed.
def _cpf(n: int, region: Any = None, **_: Any) -> Any:
    if region is None:
        return quiva_columns.cpf_generate(n)
    return [_bare(quiva.Cpf.generate_for_region(region)) for _ in range(n)]


def _cnpj(n: int, cnpj_kind: str = "numeric", **_: Any) -> Any:
    return quiva_columns.cnpj_generate(n, getattr(quiva.CnpjKind, cnpj_kind.capitalize()))


def _cep(n: int, uf: Any = None, **_: Any) -> Any:
    if uf is None:
        return quiva_columns.cep_generate(n)
    return [quiva.cep_generate_for_state(uf) for _ in range(n)]


def _rg(n: int, uf: Any = None, **_: Any) -> Any:
    # No column generator for RG: the scalar one, a batch at a time.
    return [quiva.rg_generate(uf) for _ in range(n)]


def _from_table(row: ColumnFunction) -> Callable[..., Any]:
    """The generator of a document with no options of its own: its column generator, given
    the state where it takes one (an inscrição estadual) and an access key's first model,
    NF-e (55)."""
    function = getattr(quiva_columns, row.name)

    def make(n: int, uf: Any = None, model: Optional[int] = None, **_: Any) -> Any:
        if "uf" in row.parameters:
            return function(n, uf)
        if "model" in row.parameters:
            return function(n, 55 if model is None else model)
        return function(n)

    return make


GENERATORS = {"cpf": _cpf, "cnpj": _cnpj, "cep": _cep, "rg": _rg}
# Every other document with a column generator is generated by it.
GENERATORS.update({name: _from_table(BY_NAME[f"{name}_generate"]) for name in DOCUMENTS
                   if name not in GENERATORS and f"{name}_generate" in BY_NAME})
_TAKE_UF = tuple(name for name in GENERATORS if name not in ("cep", "rg") and "uf" in BY_NAME[f"{name}_generate"].parameters)
GENERATE_OPTIONS = {
    # option: (documents it applies to, documents that need it)
    "uf": (("cep", "rg", *_TAKE_UF), ("rg", *_TAKE_UF)),
    "region": (("cpf",), ()),
    "model": (("chave",), ()),
    "formatted": (tuple(name for name in GENERATORS if "format" in DOCUMENTS[name].operations), ()),
}


def generate(document: str, count: int, output: Output, options: dict, as_json: bool, title: str) -> int:
    for option, (applies, needed) in GENERATE_OPTIONS.items():
        flag = "--" + option
        if options.get(option) is not None and document not in applies:
            raise Problem(say("option_only", option=flag, documents=listed(applies), document=document))
        if options.get(option) is None and document in needed:
            raise Problem(say("option_needed", document=document, option=flag, value=option.upper()))
    make = GENERATORS.get(document)
    if make is None:
        raise Problem(say("not_generated", document=document, documents=", ".join(GENERATORS)))
    formatted = options.pop("formatted", None)
    if formatted:
        plain = make
        format_call = _caller(DOCUMENTS[document], "format", options.get("uf"), None)

        def make(n: int, **given: Any) -> Any:
            values = plain(n, **given)
            values = values if isinstance(values, pa.Array) else pa.array(values, pa.string()) \
                if isinstance(values, list) else _as_array(values)
            return format_call(values, None)
    try:
        make(1, **options)
    except ValueError as error:  # a state whose RG has no known check rule; a model no key has
        reason = translate(str(error), language())
        if options.get("model") is not None:
            raise Problem(say("cannot_generate_model", document=document, model=options["model"], reason=reason)) from None
        uf = options.get("uf")
        named = quiva.state_abbreviation(uf) if isinstance(uf, quiva.State) else uf
        raise Problem(say("cannot_generate", document=document, uf=named, reason=reason)) from None
    schema = pa.schema([(document, pa.string())])
    sink = output.sink(schema, None)
    report = Report(title, None, None if output.path == "-" else output.path)
    started = time.perf_counter()
    try:
        left = count
        while left > 0:
            n = min(left, GENERATE_BATCH)
            values = make(n, **options)
            sink.write(pa.record_batch([pa.array(values, pa.string()) if isinstance(values, list) else _as_array(values)],
                                       schema=schema))
            left -= n
        report.add(rows=count)
        report.seconds = time.perf_counter() - started
        sink.commit()
    except BaseException:
        sink.abort()
        raise
    # On standard output the values are the output: nothing else is written there.
    if output.path != "-":
        Report.show(report.render(as_json))
    return 0



def _text_values(values: pa.Array) -> Optional[List[Optional[str]]]:
    """A batch's column as texts for the finder: text as it is, integers as their digits
    (how databases export document numbers); None for any other type."""
    if pa.types.is_dictionary(values.type):
        values = values.cast(values.type.value_type)
    if pa.types.is_string(values.type) or pa.types.is_large_string(values.type) or \
            values.type == pa.string_view():
        return values.to_pylist()
    if pa.types.is_integer(values.type):
        return [None if v is None else str(v) for v in values.to_pylist()]
    return None


def _scanned_files(paths: List[str]) -> List[str]:
    """The files named, a directory standing for its .csv, .parquet and .jsonl files
    (walked in name order, hidden ones left out)."""
    import os

    from quiva_cli.files import EXTENSIONS

    files: List[str] = []
    for path in paths:
        if path != "-" and os.path.isdir(path):
            found = []
            for top, directories, names in os.walk(path):
                directories[:] = sorted(d for d in directories if not d.startswith("."))
                found += [os.path.join(top, name) for name in sorted(names)
                          if not name.startswith(".") and os.path.splitext(name)[1].lower() in EXTENSIONS]
            if not found:
                raise Problem(say("no_files", path=path))
            files += found
        else:
            files.append(path)
    return files


def scan(paths: List[str], documents: Optional[List[str]], as_json: bool, fail_on_find: bool,
         csv_options: CsvOptions) -> int:
    """Profile every column of every file: which documents it holds and how."""
    import json

    from quiva_columns._find import ColumnProfiler

    started = time.perf_counter()
    results = []
    for file in _scanned_files(paths):
        source = Source(file, [], only_wanted=False, csv_options=csv_options)
        profilers: dict = {}
        skipped: dict = {}
        for batch in _batches(source, say("scanning", path=file)):
            for name, values in zip(batch.schema.names, batch.columns):
                texts = _text_values(values)
                if texts is None:
                    skipped[name] = str(values.type)
                    continue
                profiler = profilers.get(name)
                if profiler is None:
                    profiler = profilers[name] = ColumnProfiler(name, documents)
                profiler.add(texts)
        for name in source.names:
            if name in profilers:
                results.append({"file": file, **profilers[name].profile().to_dict()})
            else:
                results.append({"file": file, "column": name, "verdict": say("scan_not_text", type=skipped.get(name, "?")),
                                "documents": []})
    found = any(d["valid"] or d["contained"] for r in results for d in r["documents"])
    seconds = time.perf_counter() - started
    if as_json:
        Report.show(json.dumps({"columns": results, "found": found, "seconds": round(seconds, 6)},
                               ensure_ascii=False) + "\n")
    else:
        Report.show(_scan_table(results))
    return 1 if fail_on_find and found else 0


def _scan_table(results: List[dict]) -> str:
    from rich.markup import escape
    from rich.table import Table

    table = Table(title=escape(say("scan_title")))
    for heading in ("file", "column", "verdict", "examples"):
        table.add_column(say(heading))
    for result in results:
        examples = ", ".join(f"{d['document']}: {' '.join(d['examples'])}" for d in result["documents"]
                             if d["examples"])
        table.add_row(escape(result["file"]), escape(result["column"]), escape(result["verdict"]), escape(examples))
    out = Console(soft_wrap=True)
    with out.capture() as summary:
        out.print(table)
    return summary.get()


def _rewrite_text_column(file: str, column: str, output: Output, csv_options: CsvOptions, title: str,
                         progress: str, counts: List[str], as_json: bool,
                         rewrite: Callable[[List[Optional[str]], int], "tuple[List[Optional[str]], dict]"]) -> int:
    """Write a copy of FILE with one text column rewritten batch by batch, every other byte
    of a CSV kept as format keeps it: `rewrite(texts, first_line)` answers a batch's new
    texts and the counts to add (`counts` names them, in the order shown)."""
    refuse_overwriting([file], [output.path])
    spliced = output.keeps_bytes_of(file)
    source = Source(file, [column], only_wanted=spliced, csv_options=csv_options)
    column = source.column(column)
    index = source.schema.get_field_index(column)
    field = source.schema.field(index)
    sink = output.sink(source.schema, source, source.header_bytes if spliced else None)
    report = Report(title, file, output.path)
    report.header = source.dialect.header if source.dialect is not None else None
    report.add(rows=0, **{name: 0 for name in counts})
    started = time.perf_counter()
    line = 2 if report.header else 1
    try:
        for batch in _batches(source, progress):
            original = batch.column(index)
            texts = _text_values(original)
            if texts is None:  # Source refuses a column that is not text before this
                raise Problem(say("not_text", column=column, path=file, type=str(original.type)))
            out, added = rewrite(texts, line)
            report.add(rows=len(texts), **added)
            values = pa.array(out, pa.string())
            if spliced and source.rows is not None:
                rows = source.rows
                sink.write_csv(rows.lead(), rows.replace(source.csv_index(column), values, original))
            else:
                sink.write(batch.set_column(index, field, _cast_back(values, field.type)))
            line += len(texts)
        return _finish(report, as_json, started, [sink])
    except BaseException:
        _abort([sink])
        raise


def redact(file: str, column: str, output: Output, documents: Optional[List[str]], replace: str, invalid: bool,
           as_json: bool, csv_options: CsvOptions, title: str) -> int:
    """Write a copy of FILE with the identifiers of one text column replaced."""

    def rewrite(texts: List[Optional[str]], line: int) -> "tuple[List[Optional[str]], dict]":
        redacted = quiva_columns.redact(texts, documents=documents, replace=replace, invalid=invalid)
        # Only a row the redaction changed holds an identifier: those alone are read again
        # to count them.
        changed_rows = [old for old, new in zip(texts, redacted) if old != new]
        found = quiva_columns.find(changed_rows, documents=documents)
        identifiers = sum(len([m for m in row if m.valid or invalid]) for row in found if row is not None)
        changed = len(changed_rows)
        return redacted, {"changed": changed, "identifiers": identifiers, "null": sum(1 for t in texts if t is None)}

    return _rewrite_text_column(file, column, output, csv_options, title, say("redacting"),
                                ["changed", "identifiers", "null"], as_json, rewrite)


def read_key(key_file: Optional[str], key_env: Optional[str]) -> bytes:
    """The key from a file (raw bytes, or hexadecimal text) or from an environment
    variable (hexadecimal): never from the command line, where other users and the shell's
    history would see it. No message shows the key."""
    import os
    import string

    if (key_file is None) == (key_env is None):
        raise Problem(say("key_needed"))
    if key_file is not None:
        try:
            with open(key_file, "rb") as handle:
                raw = handle.read(4096)
        except OSError as error:
            raise Problem(say("key_file_unreadable", path=key_file, reason=error.strerror or type(error).__name__)) from None
    else:
        value = os.environ.get(key_env or "")
        if value is None:
            raise Problem(say("key_env_missing", name=key_env))
        raw = value.encode("ascii", "replace")
    # Hexadecimal digits first: 32 of them are a 16-byte key, never a 32-byte one (a drawn
    # raw key is all hexadecimal digits with odds of (22/256)^32). An environment
    # variable holds text, so only its digits are read.
    text = raw.strip()
    if len(text) in (32, 48, 64) and all(chr(c) in string.hexdigits for c in text):
        return bytes.fromhex(text.decode("ascii"))
    if key_file is not None and len(raw) in (16, 24, 32):
        return raw
    raise Problem(say("key_not_read"))


def protect(file: str, column: str, output: Output, call: Callable[[str], str], invalid: str, as_json: bool,
            csv_options: CsvOptions, title: str) -> int:
    """Write a copy of FILE with one column's values replaced by `call`'s (a pseudonym, a
    token). A value `call` refuses is an error naming its line, never its value
    (`invalid="error"`), or written null (`"null"`): it is personal data either way, and
    never written as it was."""

    def rewrite(texts: List[Optional[str]], line: int) -> "tuple[List[Optional[str]], dict]":
        out: List[Optional[str]] = []
        refused = 0
        for position, value in enumerate(texts):
            if value is None or value == "":
                out.append(None)
                continue
            try:
                out.append(call(value))
            except ValueError as error:
                if invalid == "error":
                    raise Problem(say("protect_refused", row=line + position, path=file, reason=str(error))) from None
                refused += 1
                out.append(None)
        nulls = sum(1 for t in texts if t is None or t == "")
        return out, {"changed": len(texts) - nulls - refused, "invalid": refused, "null": nulls}

    return _rewrite_text_column(file, column, output, csv_options, title, say("protecting", column=column),
                                ["changed", "invalid", "null"], as_json, rewrite)
