"""Reading and writing the files the command line works on, one batch at a time.

A source yields Arrow record batches together with how many bytes of the input are done,
so the progress bar can follow the file. A sink writes into a temporary file beside its
destination and renames it over the destination only when everything was written, so a
failed or interrupted run never leaves a half-written file behind. A destination that is
a device or a FIFO is written into instead, and a symbolic link is followed: what gets
replaced is always a regular file, never a device or a link.
"""

import csv
import io
import json
import math
import os
import stat
import sys
import tempfile
from typing import IO, Any, Dict, Iterator, List, NamedTuple, NoReturn, Optional, Tuple, cast

import pyarrow as pa
import pyarrow.csv as pa_csv
import pyarrow.json as pa_json
import pyarrow.parquet as pq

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

# The first rows the dialect and the header are sniffed from.
SNIFF_BYTES = 64 * 1024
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

    def __init__(self, path: str, wanted: List[str], only_wanted: bool, csv_options: CsvOptions = CsvOptions()) -> None:
        """``wanted`` are the columns the command reads (they must exist, by name or by
        1-based position); with ``only_wanted`` the other columns need not be read."""
        self.path = path
        self.format = format_of(path)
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

    def _name(self) -> str:
        return {"csv": "CSV", "parquet": "Parquet", "jsonl": "JSON lines"}[self.format]

    def column(self, given: str) -> str:
        """The name in the file of a column the command was given (by name or position)."""
        return self._wanted[self._given.index(given)]

    def _check_columns(self, names: List[str]) -> None:
        twice = sorted({name for name in names if names.count(name) > 1})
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
        for column in self._wanted:
            data_type = schema.field(column).type
            value = data_type.value_type if pa.types.is_dictionary(data_type) else data_type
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
    # A CSV file is read here, on this thread, a block at a time, cut after the block's
    # last line break; each block is decoded (which finds a byte the encoding has no
    # character for, and its line) and parsed from memory by Arrow. (A quoted value with
    # a line break is not accepted.)
    def _open_csv(self) -> None:
        options = self._csv_options
        if self.path == "-":
            # Standard input's buffer is a BufferedReader, whatever typeshed says.
            self._file: io.BufferedReader = cast(io.BufferedReader, sys.stdin.buffer)
        else:
            self._file = open(self.path, "rb")
            self.total_bytes = os.fstat(self._file.fileno()).st_size or None
        # The first block is what has come once a line has ended (a pipe may hold back
        # the rest for a long time), up to a block; a longer first line is read whole.
        first = b""
        while len(first) < BLOCK_SIZE:
            more = self._file.read1(BLOCK_SIZE - len(first))
            if not more:
                break
            first += more
            if _last_line_end(first) and self.path == "-":
                break
        while _last_line_end(first) == 0:
            more = self._file.read(BLOCK_SIZE)
            if not more:
                break
            first += more
        encoding = options.encoding or "utf-8"
        if first.startswith(BOM) and encoding in UTF8:
            encoding = "utf-8-sig"
        self._encoding = encoding
        self._line = 1  # the line the next block starts on
        self._eol = b"\n" if b"\n" in first else b"\r"
        cut = _last_line_end(first) or len(first)
        head, self._carry = first[:cut], first[cut:]
        self._done = 0
        text = self._decode(head)
        if not text.strip():
            raise Problem(say("empty_csv", path=self.path))
        sample = text[: _sample_end(text)]
        dialect = self._sniff(sample)
        first_row = next(csv.reader(io.StringIO(sample, newline=""), dialect))
        header = options.header
        if header is None:
            # A column named in the command and found in the first row settles it.
            if any(not name.isdigit() and name in first_row for name in self._given):
                header = True
            else:
                try:
                    header = _FixedSniffer(dialect).has_header(sample)
                except csv.Error:
                    header = True
        names = first_row if header else [str(i + 1) for i in range(len(first_row))]
        self.dialect = Dialect(dialect.delimiter, dialect.quotechar, header, encoding,
                               _all_quoted(sample, dialect, len(first_row)))
        self._check_columns(names)
        # Every column is read as text: a formatted copy keeps the other columns exactly
        # as they were (leading zeros, spacing), and documents are never taken for numbers.
        self._convert = pa_csv.ConvertOptions(
            column_types={name: pa.string() for name in names},
            strings_can_be_null=True,
            null_values=[""],
            quoted_strings_can_be_null=False,
            include_columns=self._wanted if self._only_wanted else None,
        )
        self._parse = pa_csv.ParseOptions(delimiter=dialect.delimiter, quote_char=dialect.quotechar, double_quote=True)
        self._names = names
        self._head = head
        self._skip_header = header
        self.schema = pa.schema([(n, pa.string()) for n in names if not self._only_wanted or n in self._wanted])

    def _sniff(self, sample: str) -> Any:
        options = self._csv_options
        dialect: Any
        try:
            dialect = csv.Sniffer().sniff(sample, delimiters=options.delimiter or SNIFF_DELIMITERS)
        except csv.Error:  # one column, or nothing to tell by: the comma
            dialect = csv.excel()
        if options.delimiter is not None:
            dialect.delimiter = options.delimiter
        dialect.quotechar = options.quote or (dialect.quotechar if dialect.quotechar else '"')
        dialect.doublequote = True
        return dialect

    def _decode(self, data: bytes) -> str:
        """The text of a block, refusing a byte the encoding has no character for."""
        try:
            text = data.decode(self._encoding)
        except UnicodeDecodeError as error:
            self._refuse(data, error)
        self._line += data.count(self._eol)
        return text

    def _refuse(self, data: bytes, error: UnicodeDecodeError) -> NoReturn:
        line = self._line + data.count(self._eol, 0, error.start)
        byte = data[error.start : error.start + 1].hex()
        message = say("bad_byte", path=self.path, line=line, byte=byte, encoding=self._encoding)
        # Read as UTF-8 by default, a file's bad byte most often says it is in another encoding.
        raise Problem(say("bad_byte_hint", message=message) if self._encoding in UTF8 else message) from None

    def _as_utf8(self, data: bytes) -> bytes:
        """A block in UTF-8, refusing a byte the encoding has no character for."""
        if self._encoding not in UTF8:
            return self._decode(data).encode("utf-8")
        # UTF-8 is checked by Arrow, as one binary value cast to text: no Python string
        # is built unless the check fails and the bad byte's line is wanted.
        offsets = pa.array([0, len(data)], pa.int32()).buffers()[1]
        try:
            pa.Array.from_buffers(pa.binary(), 1, [None, offsets, pa.py_buffer(data)]).cast(pa.string())
        except pa.ArrowInvalid:
            self._decode(data)
        self._line += data.count(self._eol)
        return data

    def _csv_blocks(self) -> Iterator[bytes]:
        """Each block of whole lines, as UTF-8."""
        yield self._head
        carry = self._carry
        while True:
            block = self._file.read(CSV_BLOCK_SIZE)
            data = carry + block
            if block:
                cut = _last_line_end(data)
                data, carry = data[:cut], data[cut:]
            if data:
                yield data
            if not block:
                return

    def _csv_batches(self) -> Iterator[Tuple[pa.RecordBatch, int]]:
        done = 0
        first = True
        self._line = 1
        try:
            for data in self._csv_blocks():
                done += len(data)
                data = self._as_utf8(data)
                if first and data.startswith(BOM):
                    data = data[len(BOM):]
                if not data.strip():
                    continue
                # One thread: with Arrow's threaded CSV reader, a command that stopped on a
                # failed write (a full disk) aborted at exit in about one run in ten.
                options = pa_csv.ReadOptions(
                    column_names=self._names, use_threads=False, skip_rows=1 if first and self._skip_header else 0
                )
                first = False
                table = pa_csv.read_csv(pa.py_buffer(data), read_options=options,
                                        parse_options=self._parse, convert_options=self._convert)
                for batch in table.to_batches():
                    yield batch, done
        finally:
            if self._file is not sys.stdin.buffer:
                self._file.close()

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


def _last_line_end(data: bytes) -> int:
    """Where the last whole line of ``data`` ends (0: no line ends in it). A line ends in
    a line feed or a bare carriage return, as Arrow's CSV reader takes them."""
    return max(data.rfind(b"\n"), data.rfind(b"\r")) + 1


def _all_quoted(sample: str, dialect: Any, fields: int) -> bool:
    line = sample.splitlines()[0] if sample else ""
    q, d = dialect.quotechar, dialect.delimiter
    return len(line) >= 2 and line[0] == q and line[-1] == q and line.count(q + d + q) == fields - 1


def _sample_end(text: str) -> int:
    """Where the sniffed sample of the first block ends: after a whole line."""
    if len(text) <= SNIFF_BYTES:
        return len(text)
    end = max(text.rfind("\n", 0, SNIFF_BYTES), text.rfind("\r", 0, SNIFF_BYTES)) + 1
    return end or len(text)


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

    def __init__(self, path: str, format: str, schema: pa.Schema, dialect: Optional[Dialect] = None) -> None:
        """``dialect`` says how a CSV output is written (the comma, UTF-8 and a header by
        default)."""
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
                if self.dialect.header:
                    header = io.StringIO()
                    csv.writer(header, lineterminator="\n", delimiter=self.dialect.delimiter,
                               quotechar=self.dialect.quote,
                               quoting=csv.QUOTE_ALL if self.dialect.quote_all else csv.QUOTE_MINIMAL,
                               ).writerow(schema.names)
                    self._file.write(self._encoded(header.getvalue().encode("utf-8")))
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

    def _encoded(self, data: bytes) -> bytes:
        """UTF-8 rows in the output's encoding."""
        if self.dialect.encoding in UTF8:
            return data
        text = data.decode("utf-8")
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
