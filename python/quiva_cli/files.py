"""Reading and writing the files the command line works on, one batch at a time.

A source yields Arrow record batches together with how many bytes of the input are done,
so the progress bar can follow the file. A sink writes into a temporary file beside its
destination and renames it over the destination only when everything was written, so a
failed or interrupted run never leaves a half-written file behind. A destination that is
a device or a FIFO is written into instead, and a symbolic link is followed: what gets
replaced is always a regular file, never a device or a link.
"""

import array
import codecs
import collections
import csv
import io
import re
import json
import math
import os
import stat
import sys
import tempfile
from typing import Any, Callable, Dict, IO, Iterator, List, NamedTuple, NoReturn, Optional, Sequence, Tuple, Union, cast

import pyarrow as pa
import pyarrow.compute as pc
import pyarrow.csv as pa_csv
import pyarrow.json as pa_json
import pyarrow.parquet as pq

from _quiva_columns import csv_scan
from quiva_cli.params import Problem
from quiva_cli.texts import say

EXTENSIONS = {
    ".csv": "csv",
    ".parquet": "parquet",
    ".pq": "parquet",
    ".jsonl": "jsonl",
    ".ndjson": "jsonl",
}
ACCEPTED = ".csv, .parquet, .pq, .jsonl, .ndjson"
TEXT_TYPES = (pa.string(), pa.large_string(), pa.string_view())

# Bytes of CSV or JSON lines parsed per batch, and rows per Parquet batch: what bounds
# the memory of a run.
BLOCK_SIZE = 1 << 20
# CSV is read in blocks of a few of Arrow's, which it parses in parallel.
CSV_BLOCK_SIZE = 4 << 20
PARQUET_BATCH_ROWS = 128 * 1024
# A Parquet row group whose columns decode to at most this many bytes is read at once;
# a bigger one is read in slices of PARQUET_BATCH_ROWS rows.
WHOLE_ROW_GROUP_BYTES = 64 << 20

# The first lines the dialect and the header are sniffed from: at most SNIFF_LINES of
# them in the first SNIFF_BYTES, each cut to SNIFF_LINE characters, which bounds the time
# of csv.Sniffer's regular expressions (quadratic in a line's length) whatever the file.
SNIFF_BYTES = 8 * 1024
SNIFF_LINES = 32
SNIFF_LINE = 512
SNIFF_DELIMITERS = ",;\t|"
UTF8 = ("utf-8", "utf-8-sig")
BOM = b"\xef\xbb\xbf"


class Dialect(NamedTuple):
    """How a CSV file is written: what the command read, and what it writes back."""

    delimiter: str = ","
    quote: str = '"'
    header: bool = True
    encoding: str = "utf-8"
    # Every value in quotes, as many government exports write them.
    quote_all: bool = False


class CsvOptions(NamedTuple):
    """What the user said of a CSV input; None leaves it to the sniffing."""

    delimiter: Optional[str] = None
    quote: Optional[str] = None
    header: Optional[bool] = None
    encoding: Optional[str] = None
    format: Optional[str] = None  # --format: what the input is, whatever its name


def type_words(data_type: pa.DataType) -> str:
    """An Arrow type as a pandas or polars user knows it."""
    if pa.types.is_dictionary(data_type):
        return say("category_type", type=data_type.value_type)
    if pa.types.is_binary(data_type) or pa.types.is_large_binary(data_type) or pa.types.is_binary_view(data_type):
        return say("binary_type")
    if pa.types.is_large_string(data_type):
        return "large_string"
    if pa.types.is_string_view(data_type):
        return "string_view"
    return str(data_type)


def _identity(path: str) -> Optional[Tuple[int, int]]:
    """The file a path names, whatever its spelling (symbolic links followed); None when
    there is none yet. ``-`` names whatever standard input was redirected from."""
    try:
        found = os.fstat(sys.stdin.fileno()) if path == "-" else os.stat(path)
    except (OSError, ValueError):
        return None
    return found.st_dev, found.st_ino


def refuse_overwriting(inputs: List[str], outputs: List[str]) -> None:
    """Refuses an output that is the same file as an input, or as another output: the
    result would replace what is still being read."""
    seen: Dict[Any, Tuple[str, str]] = {}
    for path in inputs:
        identity = _identity(path)
        if identity is not None:
            seen.setdefault(identity, ("input", path))
    for path in outputs:
        if path == "-":
            continue
        identity = _identity(path)
        key = identity if identity is not None else os.path.realpath(path)
        if key in seen:
            role, other = seen[key]
            raise Problem(say(f"same_as_{role}", path=path, other=other))
        seen[key] = ("output", path)


# Formats that are not CSV whatever their content: named for what they are, they are
# refused rather than read as text.
NOT_CSV = (".xlsx", ".xls", ".xlsm", ".ods", ".json", ".zip", ".gz", ".bz2", ".xz", ".7z", ".pdf", ".feather",
           ".arrow", ".orc", ".avro")


def input_format_of(path: str, given: Optional[str] = None) -> str:
    """An input's format: as given (--format), by its extension, or else CSV: the
    Receita's open-data files come named K3241.K03200Y0.D40511.ESTABELE, and many exports
    .txt or .tsv. (Source notes on standard error when it reads a file as CSV so.)"""
    if given is not None:
        return given
    if path == "-":
        return "csv"
    suffix = os.path.splitext(path)[1].lower()
    if suffix in EXTENSIONS:
        return EXTENSIONS[suffix]
    if suffix in NOT_CSV:
        raise Problem(say("unknown_format", path=path, accepted=ACCEPTED))
    return "csv"


def read_as_csv_by_default(path: str, given: Optional[str]) -> bool:
    return given is None and path != "-" and os.path.splitext(path)[1].lower() not in EXTENSIONS


def format_of(path: str) -> str:
    if path == "-":
        return "csv"
    suffix = os.path.splitext(path)[1].lower()
    try:
        return EXTENSIONS[suffix]
    except KeyError:
        raise Problem(say("unknown_format", path=path, accepted=ACCEPTED)) from None


class _NativeInput:
    """An input file read by Arrow's own I/O, never through a Python file object.

    Arrow's readers read ahead on background threads; through a Python file object
    those threads would call into the interpreter, and one still doing so as the
    interpreter shuts down takes the whole process down with it. Progress is read from
    the file descriptor's offset, which touches no shared Arrow state.
    """

    def __init__(self, path: str) -> None:
        with open(path, "rb") as peek:  # the first line, read apart from the stream
            self.first_line = peek.readline(1 << 20)
        self.stream = pa.OSFile(path, "r")
        self.size = self.stream.size()
        try:
            self._fd: Optional[int] = self.stream.fileno()
        except AttributeError:  # pyarrow 19 to 24: OSFile.fileno itself is broken
            self._fd = None

    def done(self) -> int:
        if self._fd is None:  # the same offset, asked of Arrow (an lseek, no lock)
            return self.stream.tell()
        return os.lseek(self._fd, 0, os.SEEK_CUR)

    def close(self) -> None:
        self.stream.close()


class _FixedSniffer(csv.Sniffer):
    """csv.Sniffer's header test, run with the dialect already settled (its own would
    sniff the delimiter again, unrestricted)."""

    def __init__(self, dialect: Any) -> None:
        super().__init__()
        self._dialect = dialect

    def sniff(self, sample: str, delimiters: Optional[str] = None) -> Any:
        return self._dialect


class Source:
    """One input file: its format, schema, size and batches."""

    def __init__(self, path: str, wanted: List[str], only_wanted: bool, csv_options: CsvOptions = CsvOptions(),
                 is_data: Optional[Callable[[List[str]], bool]] = None, integers: Sequence[str] = ()) -> None:
        """``wanted`` are the columns the command reads (they must exist, by name or by
        1-based position); with ``only_wanted`` the other columns need not be read.
        ``is_data`` tells whether a CSV file's first row holds data (so is no header).
        ``integers`` are the wanted columns that may hold integers as well as text (a
        document's numbers as a database exports them)."""
        self.path = path
        self._integers = set(integers)
        self._is_data = is_data
        # A CSV input's header as written, and the records of the last batch read.
        self.header_bytes: Optional[bytes] = None
        self.rows: Optional[CsvRows] = None
        self.format = input_format_of(path, csv_options.format)
        self.total_bytes: Optional[int] = None
        self.dialect: Optional[Dialect] = None
        self._given = wanted
        self._wanted = list(wanted)
        self._only_wanted = only_wanted
        self._csv_options = csv_options
        try:
            if self.format == "parquet":
                self._open_parquet()
            elif self.format == "csv":
                self._open_csv()
            else:
                self._open_jsonl()
        except IsADirectoryError:
            raise Problem(say("a_directory", path=path)) from None
        except FileNotFoundError:
            raise Problem(say("no_such_file", path=path)) from None
        except PermissionError:
            raise Problem(say("read_denied", path=path)) from None
        except (pa.ArrowException, OSError, UnicodeError, ValueError) as error:
            raise Problem(say("unreadable", path=path, format=self._name(), reason=_one_line(error))) from None
        if read_as_csv_by_default(path, csv_options.format):
            sys.stderr.write(say("read_as_csv", path=path, accepted=ACCEPTED) + "\n")

    def _name(self) -> str:
        return {"csv": "CSV", "parquet": "Parquet", "jsonl": "JSON lines"}[self.format]

    @property
    def names(self) -> List[str]:
        """Every column of the file, read or not."""
        return list(self._names) if self.format == "csv" else list(self.schema.names)

    def csv_index(self, name: str) -> int:
        """A column's position in a CSV file's records."""
        return self._names.index(name)

    def column(self, given: str) -> str:
        """The name in the file of a column the command was given (by name or position)."""
        return self._wanted[self._given.index(given)]

    def _check_columns(self, names: List[str]) -> None:
        twice = sorted(name for name, count in collections.Counter(names).items() if count > 1)
        if twice:
            raise Problem(say("duplicate_column", path=self.path, column=twice[0]))
        for i, column in enumerate(self._given):
            if column in names:
                continue
            # A header-less file's columns are named by position; any file's may be.
            if column.isdigit() and 1 <= int(column) <= len(names):
                self._wanted[i] = names[int(column) - 1]
                continue
            raise Problem(say("no_column", column=column, path=self.path,
                              columns=", ".join(names) or say("no_columns")))

    def _check_text(self, schema: pa.Schema) -> None:
        for given, column in zip(self._given, self._wanted):
            data_type = schema.field(column).type
            value = data_type.value_type if pa.types.is_dictionary(data_type) else data_type
            if given in self._integers and pa.types.is_integer(value):
                continue
            if value not in TEXT_TYPES:
                raise Problem(say("not_text", column=column, path=self.path, type=type_words(data_type)))

    # Parquet -------------------------------------------------------------------------
    def _open_parquet(self) -> None:
        self._parquet = pq.ParquetFile(self.path)
        schema = self._parquet.schema_arrow
        self._check_columns(schema.names)
        self._check_text(schema)
        self.schema = schema
        self._read = self._wanted if self._only_wanted else None
        metadata = self._parquet.metadata
        indices = [i for i, name in enumerate(schema.names) if self._read is None or name in self._read]
        leaves = _leaf_indices(metadata, indices)
        # Per row group: bytes to read (for progress) and bytes once decoded (for memory).
        self._group_bytes = []
        self._group_decoded = []
        for g in range(metadata.num_row_groups):
            group = metadata.row_group(g)
            self._group_bytes.append(sum(group.column(i).total_compressed_size for i in leaves))
            self._group_decoded.append(sum(group.column(i).total_uncompressed_size for i in leaves))
        self.total_bytes = sum(self._group_bytes) or None

    def _parquet_batches(self) -> Iterator[Tuple[pa.RecordBatch, int]]:
        done = 0
        for group, size in enumerate(self._group_bytes):
            if self._group_decoded[group] <= WHOLE_ROW_GROUP_BYTES:
                # A row group of ordinary size is read whole: it decodes with half the
                # work of reading it in slices.
                table = self._parquet.read_row_group(group, columns=self._read, use_threads=True)
                for batch in table.to_batches():
                    yield batch, done + size
            else:
                rows = self._parquet.metadata.row_group(group).num_rows or 1
                seen = 0
                for batch in self._parquet.iter_batches(
                    batch_size=PARQUET_BATCH_ROWS, row_groups=[group], columns=self._read, use_threads=True
                ):
                    seen += batch.num_rows
                    yield batch, done + size * seen // rows
            done += size

    # CSV -----------------------------------------------------------------------------
    # A CSV file is read here, on this thread, a block at a time, by the scanner of
    # _quiva_columns: one pass that cuts the block after its last whole record (a quoted
    # line break is text, not a record's end), reads the text of the columns wanted and
    # keeps where every record and wanted field lies, so that a CSV output can be the
    # input's own bytes with only the changed fields replaced. A record longer than a
    # block is read whole by reading more: memory follows the longest record, never a
    # limit of the reader's own.
    def _open_csv(self) -> None:
        options = self._csv_options
        if self.path == "-":
            # Standard input's buffer is a BufferedReader, whatever typeshed says.
            self._file: io.BufferedReader = cast(io.BufferedReader, sys.stdin.buffer)
        else:
            self._file = open(self.path, "rb")
            self.total_bytes = os.fstat(self._file.fileno()).st_size or None
        encoding = options.encoding or "utf-8"
        self._raw_done = 0
        self._eof = False
        # The bytes read and not yet taken, as UTF-8.
        self._pending = bytearray()
        self._decoder: Any = None
        first = self._file.read1(BLOCK_SIZE) if self.path == "-" else self._file.read(BLOCK_SIZE)
        if first.startswith(BOM) and encoding in UTF8:
            encoding = "utf-8-sig"
            first = first[len(BOM):]
        self._encoding = encoding
        if encoding not in UTF8:
            self._decoder = codecs.getincrementaldecoder(encoding)()
        self._line = 1  # the line the pending bytes start on
        self._append(first)
        if not first:
            self._eof = True
        # Up to the first line end (a pipe may hold back the rest for a long time), looked
        # for in each new piece only.
        piece = first
        while b"\n" not in piece and b"\r" not in piece and not self._eof:
            piece = self._read_more(BLOCK_SIZE, some=True)
        if not self._pending.strip():
            raise Problem(say("empty_csv", path=self.path))
        self._eol = b"\n" if b"\n" in self._pending else b"\r"
        dialect = self._dialect()
        self._delimiter, self._quote = dialect.delimiter, dialect.quotechar
        # The first record, whole: its field count is every record's.
        while True:
            found = _scan(self._pending, self._delimiter, self._quote, 0, self._eof, (), 1)
            self._problem(found)
            if found.records or self._eof:
                break
            self._read_more(max(BLOCK_SIZE, len(self._pending)))
        fields = found.fields
        first_record = _scan(self._pending, self._delimiter, self._quote, fields, self._eof, tuple(range(fields)), 1)
        first_row = [self._text(column, 0) for column in first_record.columns]
        header = options.header
        if header is None:
            header = self._header(first_row, dialect)
        names = [value or "" for value in first_row] if header else [str(i + 1) for i in range(fields)]
        quote_all = _all_quoted(bytes(self._pending[first_record.lead:first_record.ends[0]]), self._delimiter,
                                self._quote, fields) if first_record.records else False
        self.dialect = Dialect(self._delimiter, self._quote, header, encoding, quote_all)
        self._check_columns(names)
        self._names = names
        self._fields = fields
        read = self._wanted if self._only_wanted else names
        self._read_indices = tuple(names.index(name) for name in read)
        self._read_names = list(read)
        # The header's own bytes (with the empty lines before it and its line end), which
        # a CSV output writes back as they were.
        self.header_bytes = None
        if header:
            end = first_record.consumed
            self.header_bytes = bytes(self._pending[:end])
            self.header_body_end = first_record.ends[0]
            self._take(end, first_record.lines)
        self.schema = pa.schema([(n, pa.string()) for n in self._read_names])
        self.rows = None

    def _append(self, raw: bytes) -> None:
        self._raw_done += len(raw)
        if self._decoder is None:
            self._pending += raw
            return
        try:
            text = self._decoder.decode(raw, final=not raw)
        except UnicodeDecodeError as error:
            self._refuse(bytes(self._pending) + raw, UnicodeDecodeError(
                error.encoding, error.object, len(self._pending) + error.start, len(self._pending) + error.end,
                error.reason))
        self._pending += text.encode("utf-8")

    def _read_more(self, size: int, some: bool = False) -> bytes:
        """Reads ``size`` more bytes (with ``some``, whatever has come, up to ``size``)."""
        raw = self._file.read1(size) if some else self._file.read(size)
        self._append(raw)
        if not raw:
            self._eof = True
        return raw

    def _take(self, end: int, lines: int) -> None:
        del self._pending[:end]
        self._line += lines

    def _sample(self) -> str:
        """A few KiB of the first lines, each cut short, for csv.Sniffer: its guesses are
        regular expressions whose time grows with the square of a line's length."""
        head = bytes(self._pending[:SNIFF_BYTES]).decode("utf-8", errors="replace")
        lines = head.splitlines()
        if len(lines) > 1 and not head.endswith(("\n", "\r")):
            lines = lines[:-1]  # the last line is cut by the sample's end
        return "\n".join(line[:SNIFF_LINE] for line in lines[:SNIFF_LINES]) + "\n"

    def _dialect(self) -> Any:
        options = self._csv_options
        dialect: Any
        if options.delimiter is not None:
            # The delimiter given: nothing to sniff.
            dialect = csv.excel()
            dialect.delimiter = options.delimiter
        else:
            try:
                dialect = csv.Sniffer().sniff(self._sample(), delimiters=SNIFF_DELIMITERS)
            except csv.Error:  # one column, or nothing to tell by: the comma
                dialect = csv.excel()
        dialect.quotechar = options.quote or (dialect.quotechar if dialect.quotechar else '"')
        if dialect.quotechar == dialect.delimiter:
            dialect.quotechar = '"' if dialect.delimiter != '"' else "'"
        dialect.doublequote = True
        return dialect

    def _header(self, first_row: List[Optional[str]], dialect: Any) -> bool:
        """Whether the first row is a header. A row that holds data is never one: a value
        shaped like the document the command reads makes it data, even when it fails the
        check (a header-less file whose first value is invalid is still checked). A column
        named in the command and found in the row makes it a header. A row with an empty
        or a repeated value cannot name the columns (the Receita's header-less files have
        empty fields in their first row), so it is data; otherwise the sniffer guesses,
        from a bounded sample."""
        if self._is_data is not None and self._is_data([value for value in first_row if value is not None]):
            return False
        if any(not name.isdigit() and name in first_row for name in self._given):
            return True
        names = [value or "" for value in first_row]
        if "" in names or len(set(names)) != len(names):
            return False
        try:
            return bool(_FixedSniffer(dialect).has_header(self._sample()))
        except csv.Error:
            return True

    def _text(self, column: "_ScannedColumn", row: int) -> Optional[str]:
        if column.validity is not None and not column.validity[row // 8] >> (row % 8) & 1:
            return None
        offsets = memoryview(column.offsets).cast("i")
        raw = column.data[offsets[row]:offsets[row + 1]]
        try:
            return raw.decode("utf-8")
        except UnicodeDecodeError as error:
            self._refuse(bytes(self._pending), UnicodeDecodeError(
                "utf-8", raw, error.start, error.end, error.reason))

    def _problem(self, found: "_Scanned") -> None:
        if found.problem == 0:
            return
        line = self._line + found.problem_line
        if found.problem == RAGGED:
            raise Problem(say("ragged_row", path=self.path, line=line, fields=found.problem_fields,
                              expected=found.fields))
        if found.problem == UNCLOSED:
            raise Problem(say("unclosed_quote", path=self.path, line=line, quote=self._quote))
        raise Problem(say("column_too_large", path=self.path, line=line))

    def _decode(self, data: bytes) -> str:
        """The text of a block, refusing a byte the encoding has no character for."""
        try:
            return data.decode(self._encoding)
        except UnicodeDecodeError as error:
            self._refuse(data, error)

    def _refuse(self, data: bytes, error: UnicodeDecodeError) -> NoReturn:
        line = self._line + data.count(self._eol_guess(data), 0, error.start)
        byte = data[error.start : error.start + 1].hex()
        message = say("bad_byte", path=self.path, line=line, byte=byte, encoding=self._encoding)
        # Read as UTF-8 by default, a file's bad byte most often says it is in another encoding.
        raise Problem(say("bad_byte_hint", message=message) if self._encoding in UTF8 else message) from None

    def _eol_guess(self, data: bytes) -> bytes:
        eol = getattr(self, "_eol", None)
        if eol is None:
            eol = b"\n" if b"\n" in data else b"\r"
        return eol

    def _check_utf8(self, data: pa.Buffer) -> None:
        """Refuses a byte that is not UTF-8 (a file read as UTF-8), naming its line."""
        if self._decoder is not None:
            return  # decoded from the file's encoding: UTF-8 by construction
        # Checked by Arrow, as one binary value cast to text: no Python string is built
        # unless the check fails and the bad byte's line is wanted.
        offsets = pa.array([0, data.size], pa.int64()).buffers()[1]
        try:
            pa.Array.from_buffers(pa.large_binary(), 1, [None, offsets, data]).cast(pa.large_string())
        except pa.ArrowInvalid:
            self._decode(data.to_pybytes())

    def _csv_batches(self) -> Iterator[Tuple[pa.RecordBatch, int]]:
        try:
            while True:
                found = _scan(self._pending, self._delimiter, self._quote, self._fields, self._eof,
                              self._read_indices, 0)
                self._problem(found)
                if found.records == 0 and not self._eof:
                    # Not one whole record yet: read as much again (a long record is read in
                    # a number of steps that grows with the log of its length).
                    self._read_more(max(CSV_BLOCK_SIZE, len(self._pending)))
                    continue
                if found.consumed:
                    # The block's bytes change hands without a copy: what follows its last
                    # record starts the next block.
                    block, self._pending = self._pending, bytearray(memoryview(self._pending)[found.consumed:])
                    data = pa.py_buffer(block).slice(0, found.consumed)
                    self._check_utf8(data)
                    if found.records:
                        yield self._batch(data, found), self._done()
                        self.rows = None  # written by now: its bytes may go
                    self._line += found.lines
                    del block, data
                if self._eof:
                    if self._pending.strip(b"\r\n"):
                        raise AssertionError("the scanner left bytes of the file's last record")
                    return
                self._read_more(CSV_BLOCK_SIZE)
        finally:
            if self._file is not sys.stdin.buffer:
                self._file.close()

    def _done(self) -> int:
        """The input's bytes taken so far: those read, less those still pending."""
        return max(0, self._raw_done - len(self._pending))

    def _batch(self, data: pa.Buffer, found: "_Scanned") -> pa.RecordBatch:
        n = found.records
        arrays = []
        for column in found.columns:
            validity = pa.py_buffer(column.validity) if column.validity is not None else None
            arrays.append(pa.Array.from_buffers(pa.string(), n, [validity, pa.py_buffer(column.offsets),
                                                               pa.py_buffer(column.data)], column.null_count))
        self.rows = CsvRows(data, found, self._delimiter, self._quote, self.dialect.quote_all if self.dialect else False)
        return pa.RecordBatch.from_arrays(arrays, schema=self.schema)

    # JSON lines ----------------------------------------------------------------------
    def _open_jsonl(self) -> None:
        self._input = _NativeInput(self.path)
        self.total_bytes = self._input.size or None
        first = self._input.first_line
        if not first.strip():
            raise Problem(say("empty_jsonl", path=self.path))
        self._order: Optional[List[str]] = None
        if first.endswith(b"\n"):  # a whole line to look at: check the column is there
            row = json.loads(first)
            if not isinstance(row, dict):
                raise Problem(say("jsonl_not_object", path=self.path, type=type(row).__name__))
            self._check_columns(list(row))
            self._order = list(row)
        self._reader = pa_json.open_json(
            self._input.stream,
            read_options=pa_json.ReadOptions(block_size=BLOCK_SIZE, use_threads=True),
            parse_options=pa_json.ParseOptions(
                explicit_schema=pa.schema([(name, pa.string()) for name in self._wanted]),
                unexpected_field_behavior="infer",
            ),
        )
        self.schema = self._in_order(self._reader.schema)

    def _in_order(self, schema: pa.Schema) -> pa.Schema:
        # The reader puts the columns it was told the type of first: the keys go back to
        # the order of the file's first line.
        if self._order is None:
            return schema
        names = [n for n in self._order if n in schema.names]
        names += [n for n in schema.names if n not in names]
        return pa.schema([schema.field(n) for n in names])

    def _stream_batches(self) -> Iterator[Tuple[pa.RecordBatch, int]]:
        try:
            for batch in self._reader:
                if batch.schema.names != self.schema.names:
                    batch = batch.select(self.schema.names)
                yield batch, self._input.done()
        finally:
            self._reader.close()
            self._input.close()

    def batches(self) -> Iterator[Tuple[pa.RecordBatch, int]]:
        """Each batch, with the number of input bytes done once it is read."""
        try:
            if self.format == "parquet":
                yield from self._parquet_batches()
            elif self.format == "csv":
                yield from self._csv_batches()
            else:
                yield from self._stream_batches()
        except (pa.ArrowException, OSError, UnicodeError) as error:
            raise Problem(say("unreadable", path=self.path, format=self._name(), reason=_one_line(error))) from None


# What the scanner answers of a block (csv_scan's tuple, named).
RAGGED, UNCLOSED, TOO_LARGE = 1, 2, 3


class _ScannedColumn(NamedTuple):
    position: int  # in the record, from 0
    begins: bytes  # int64 each
    ends: bytes
    offsets: bytes  # int32 each: Arrow's layout of the field's text
    data: bytes
    validity: Optional[bytes]
    null_count: int


class _Scanned(NamedTuple):
    consumed: int
    lead: int
    lines: int
    starts: memoryview
    ends: memoryview
    columns: List[_ScannedColumn]
    problem: int
    problem_line: int
    problem_fields: int
    fields: int

    @property
    def records(self) -> int:
        return len(self.starts)


def _scan(data: bytearray, delimiter: str, quote: str, fields: int, final: bool, wanted: Tuple[int, ...],
          max_records: int) -> _Scanned:
    (consumed, lead, lines, starts, ends, columns, problem, problem_line, problem_fields,
     found_fields) = csv_scan(data, delimiter, quote, fields, final, wanted, max_records)
    return _Scanned(consumed, lead, lines, memoryview(starts).cast("q"), memoryview(ends).cast("q"),
                    [_ScannedColumn(*column) for column in columns], problem, problem_line, problem_fields,
                    found_fields)


def _all_quoted(line: bytes, delimiter: str, quote: str, fields: int) -> bool:
    """Whether the first record quotes every value, as many government exports do."""
    q, d = quote.encode(), delimiter.encode()
    return len(line) >= 2 and line[:1] == q and line[-1:] == q and line.count(q + d + q) == fields - 1


NOTHING = pa.scalar(b"", pa.large_binary())


class CsvRows:
    """The records of one CSV block as the file wrote them: the block's bytes (UTF-8) and
    where each record and each read field lies. An output in the same dialect is made of
    these bytes, with only the values a command changed written anew, so every field it
    did not change keeps its bytes: its quotes, spaces and leading zeros."""

    def __init__(self, data: pa.Buffer, found: _Scanned, delimiter: str, quote: str, quote_all: bool) -> None:
        self.data = data
        self.delimiter = delimiter
        self.quote = quote
        self.quote_all = quote_all
        self._found = found
        self._n = found.records
        self._fields = {column.position: column for column in found.columns}

    def _pieces(self, *cuts: Union[memoryview, bytes], parts: int) -> pa.Array:
        """The block cut into ``parts`` pieces per record, one after another (each record's
        first piece starting where the record does, its last running up to the next
        record), as a list array of ``parts`` binary values per record."""
        n = self._n
        offsets = array.array("q", bytes(8 * (parts * n + 1)))
        for k, cut in enumerate(cuts):
            offsets[k:parts * n:parts] = array.array("q", bytes(cut))
        offsets[parts * n] = self._found.consumed
        pieces = pa.Array.from_buffers(pa.large_binary(), parts * n, [None, pa.py_buffer(offsets), self.data])
        return pa.FixedSizeListArray.from_arrays(pieces, parts)

    def lead(self) -> memoryview:
        """The empty lines before the block's first record."""
        return memoryview(self.data)[:self._found.lead]

    def select(self, mask: pa.Array) -> memoryview:
        """The records where ``mask`` is true, each with its line end."""
        records = pc.list_element(self._pieces(self._found.starts, parts=1), 0)
        return _joined(pc.filter(records, mask))

    def replace(self, column: int, values: pa.Array, old: pa.Array) -> memoryview:
        """Every record with its field of ``column`` written as ``values``; a value equal to
        the field's old text keeps the field's bytes as they were."""
        field = self._fields[column]
        pieces = self._pieces(self._found.starts, field.begins, field.ends, parts=3)
        kept = pc.list_element(pieces, 1)
        new = self.quoted(values)
        same = pc.fill_null(pc.equal(values, old), False)
        if pc.any(pc.and_(pc.is_null(values), pc.is_null(old))).as_py():
            same = pc.or_(same, pc.and_(pc.is_null(values), pc.is_null(old)))
        middle = pc.if_else(same, kept, new)
        return _joined(pc.binary_join_element_wise(pc.list_element(pieces, 0), middle, pc.list_element(pieces, 2),
                                                   NOTHING))

    def append(self, *columns: pa.Array, where: Optional[pa.Array] = None) -> memoryview:
        """Every record (or those where ``where`` is true) with more fields, one of each of
        ``columns``, after its last."""
        pieces = self._pieces(self._found.starts, self._found.ends, parts=2)
        delimiter = pa.scalar(self.delimiter.encode(), pa.large_binary())
        fields = [part for values in columns for part in (delimiter, self.quoted(values))]
        added = pc.binary_join_element_wise(*fields, NOTHING)
        records = pc.binary_join_element_wise(pc.list_element(pieces, 0), added, pc.list_element(pieces, 1), NOTHING)
        return _joined(records if where is None else pc.filter(records, where))

    def quoted(self, values: pa.Array) -> pa.Array:
        """New values as fields of this dialect: quoted when the file quotes every value,
        or when a value holds the delimiter, the quote or a line break; none as nothing."""
        return _quoted_fields(values, self.delimiter, self.quote, self.quote_all)


def _quoted_fields(values: pa.Array, delimiter: str, quote: str, quote_all: bool) -> pa.Array:
    text = pc.fill_null(values.cast(pa.large_string()), "")
    mark = pa.scalar(quote, pa.large_string())
    quoted = pc.binary_join_element_wise(mark, pc.replace_substring(text, quote, quote + quote), mark,
                                         pa.scalar("", pa.large_string()))
    if quote_all:
        needs = pc.not_equal(text, "")
    else:
        needs = pc.match_substring_regex(text, "[" + re.escape(delimiter + quote) + "\\r\\n]")
    return pc.if_else(needs, quoted, text).cast(pa.large_binary())


def _joined(values: pa.Array) -> memoryview:
    """The values of a binary array one after another."""
    if isinstance(values, pa.ChunkedArray):
        values = values.combine_chunks()
    if len(values) == 0:
        return memoryview(b"")
    values = values.cast(pa.large_binary())
    offsets = memoryview(values.buffers()[1]).cast("q")
    first, last = offsets[values.offset], offsets[values.offset + len(values)]
    return memoryview(values.buffers()[2])[first:last]


def _leaf_indices(metadata: pq.FileMetaData, top: List[int]) -> List[int]:
    # Flat schemas (the usual tables) have one leaf per top-level column; nested columns
    # spread over several leaves, which are matched by their path's first name.
    names = metadata.schema.to_arrow_schema().names
    wanted = {names[i] for i in top}
    return [
        i for i in range(metadata.num_columns)
        if metadata.schema.column(i).path.split(".")[0] in wanted
    ]


def _csv_rows(batch: pa.RecordBatch, dialect: "Dialect") -> bytes:
    """One batch as CSV rows in ``dialect``, as UTF-8. Quotes every value when the input
    quoted every value, otherwise nothing unless some value of the batch needs it (a
    delimiter, quote or line break), as people write CSV by hand."""
    if dialect.quote != '"':  # Arrow's writer quotes with '"' only
        out = io.StringIO()
        writer = csv.writer(out, delimiter=dialect.delimiter, quotechar=dialect.quote, lineterminator="\n",
                            quoting=csv.QUOTE_ALL if dialect.quote_all else csv.QUOTE_MINIMAL)
        columns = [column.to_pylist() for column in batch.columns]
        writer.writerows(zip(*[[("" if v is None else v) for v in c] for c in columns]))
        return out.getvalue().encode("utf-8")
    styles = ("all_valid",) if dialect.quote_all else ("none", "needed")
    for style in styles:
        out = pa.BufferOutputStream()
        options = pa_csv.WriteOptions(include_header=False, quoting_style=style, delimiter=dialect.delimiter)
        try:
            pa_csv.write_csv(batch, out, options)
        except pa.ArrowInvalid:
            continue
        return out.getvalue().to_pybytes()
    raise AssertionError("quoted CSV always writes")


def _json_rows(batch: pa.RecordBatch) -> List[Dict[str, Any]]:
    """The rows of a batch for a JSON writer. JSON has no NaN or infinity: a float that is
    not a number is written null (pandas writes NaN for a missing float)."""
    rows = batch.to_pylist()
    if any(pa.types.is_floating(field.type) or pa.types.is_nested(field.type) for field in batch.schema):
        rows = [{key: _finite(value) for key, value in row.items()} for row in rows]
    return rows


def _finite(value: Any) -> Any:
    if isinstance(value, float):
        return value if math.isfinite(value) else None
    if isinstance(value, dict):
        return {key: _finite(item) for key, item in value.items()}
    if isinstance(value, list):
        return [_finite(item) for item in value]
    return value


def _one_line(error: BaseException) -> str:
    text = str(error).strip().splitlines()
    return text[0] if text else type(error).__name__


class Sink:
    """An output file written whole or not at all (``-`` writes CSV to standard output).

    A regular file (or a new one) is written into a hidden temporary file beside it and
    renamed over it once complete, keeping the mode of the file it replaces. A symbolic
    link is followed, so its target is what gets replaced; a device or FIFO is written
    into directly, as a shell's ``>`` would, and is never replaced.
    """

    def __init__(self, path: str, format: str, schema: pa.Schema, dialect: Optional[Dialect] = None,
                 header: Optional[bytes] = None) -> None:
        """``dialect`` says how a CSV output is written (the comma, UTF-8 and a header by
        default); ``header`` is a CSV header's own bytes (UTF-8), written as they are."""
        self.path = path
        self.format = format
        self.dialect = dialect or Dialect()
        self._temp: Optional[str] = None
        self._writer: Optional[pq.ParquetWriter] = None
        self._target = path
        self._mode = 0
        if path == "-":
            self._file: IO[bytes] = sys.stdout.buffer
        else:
            self._file = self._open()
        try:
            if format == "csv":
                self._writer = None
                if self.dialect.encoding == "utf-8-sig":
                    self._file.write(BOM)
                if self.dialect.header and header is not None:
                    self._file.write(self._encoded(header))
                elif self.dialect.header:
                    names = io.StringIO()
                    csv.writer(names, lineterminator="\n", delimiter=self.dialect.delimiter,
                               quotechar=self.dialect.quote,
                               quoting=csv.QUOTE_ALL if self.dialect.quote_all else csv.QUOTE_MINIMAL,
                               ).writerow(schema.names)
                    self._file.write(self._encoded(names.getvalue().encode("utf-8")))
            elif format == "parquet":
                self._writer = pq.ParquetWriter(self._file, schema)
            else:
                self._writer = None
        except BaseException as error:
            self.abort()
            self._fail(error)

    def _open(self) -> IO[bytes]:
        self._target = os.path.realpath(self.path)
        try:
            found: Optional[os.stat_result] = os.stat(self._target)
        except FileNotFoundError:
            found = None
        except OSError as error:
            raise Problem(say("cannot_write", path=self.path, reason=error.strerror)) from None
        if found is not None and stat.S_ISDIR(found.st_mode):
            raise Problem(say("write_directory", path=self.path))
        if found is not None and not stat.S_ISREG(found.st_mode):
            try:
                return open(self._target, "wb")
            except OSError as error:
                raise Problem(say("cannot_write", path=self.path, reason=error.strerror)) from None
        directory = os.path.dirname(self._target)
        if not os.path.isdir(directory):
            raise Problem(say("write_no_directory", path=self.path, directory=directory))
        if found is not None:
            self._mode = stat.S_IMODE(found.st_mode)
        else:
            # The permissions any new file of this user would get (mkstemp's are private).
            umask = os.umask(0)
            os.umask(umask)
            self._mode = 0o666 & ~umask
        try:
            handle, self._temp = tempfile.mkstemp(
                dir=directory, prefix=f".{os.path.basename(self._target)}.", suffix=".part"
            )
        except OSError as error:
            raise Problem(say("cannot_write", path=self.path, reason=error.strerror)) from None
        return os.fdopen(handle, "wb")

    def _fail(self, error: BaseException) -> None:
        """Re-raises a failure to write as the user's problem (a full disk, a value that
        JSON cannot carry); anything else as it is."""
        if isinstance(error, UnicodeDecodeError):
            raise Problem(say("write_not_utf8", path=self.path)) from None
        if isinstance(error, (pa.ArrowException, OSError)) and not isinstance(error, BrokenPipeError):
            reason = error.strerror if isinstance(error, OSError) and error.strerror else _one_line(error)
            raise Problem(say("cannot_write", path=self.path, reason=reason)) from None
        raise error

    def write_csv(self, *rows: Union[bytes, memoryview]) -> None:
        """CSV rows already in the output's dialect, as UTF-8 (an input's own bytes)."""
        try:
            for part in rows:
                self._file.write(self._encoded(part))
        except Exception as error:
            self._fail(error)

    def write(self, batch: pa.RecordBatch) -> None:
        try:
            if self._writer is not None:
                self._writer.write_batch(batch)
            elif self.format == "csv":
                self._file.write(self._encoded(_csv_rows(batch, self.dialect)))
            else:
                self._write_json_lines(batch)
        except Exception as error:
            self._fail(error)

    def _encoded(self, data: Union[bytes, memoryview]) -> Union[bytes, memoryview]:
        """UTF-8 rows in the output's encoding."""
        if self.dialect.encoding in UTF8:
            return data
        text = bytes(data).decode("utf-8")
        try:
            return text.encode(self.dialect.encoding)
        except UnicodeEncodeError as error:
            raise Problem(say("write_no_byte", path=self.path, encoding=self.dialect.encoding,
                              character=text[error.start])) from None

    def _write_json_lines(self, batch: pa.RecordBatch) -> None:
        lines = [json.dumps(row, ensure_ascii=False, default=str, allow_nan=False)
                 for row in _json_rows(batch)]
        if lines:
            self._file.write(("\n".join(lines) + "\n").encode("utf-8"))

    def commit(self) -> None:
        try:
            if self._writer is not None:
                self._writer.close()
            self._file.flush()
            if self._temp is None:
                if self._file is not sys.stdout.buffer:
                    self._file.close()
                return
            os.fsync(self._file.fileno())
            self._file.close()
            os.chmod(self._temp, self._mode)
            os.replace(self._temp, self._target)
        except Exception as error:
            self._fail(error)
        self._temp = None

    def abort(self) -> None:
        if self._writer is not None:
            # What was written is abandoned: the Parquet writer must not close it (with a
            # footer that would make a cut-short output look whole) when it is collected.
            self._writer.is_open = False
        if self._file is sys.stdout.buffer:
            return
        try:
            self._file.close()
        except Exception:
            pass
        if self._temp is None:
            return
        try:
            os.unlink(self._temp)
        except FileNotFoundError:
            pass
        self._temp = None
