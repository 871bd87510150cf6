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
import os
import stat
import sys
import tempfile
from typing import IO, Iterator, List, Optional, Tuple

import click
import pyarrow as pa
import pyarrow.csv as pa_csv
import pyarrow.json as pa_json
import pyarrow.parquet as pq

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
PARQUET_BATCH_ROWS = 128 * 1024
# A Parquet row group whose columns decode to at most this many bytes is read at once;
# a bigger one is read in slices of PARQUET_BATCH_ROWS rows.
WHOLE_ROW_GROUP_BYTES = 64 << 20


class Problem(click.ClickException):
    """A mistake in what the user asked for or gave: reported as one line, exit 2."""

    exit_code = 2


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
    seen = {}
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
            raise Problem(f"'{path}' is the same file as the {role} '{other}': write the result to another file")
        seen[key] = ("output", path)


def format_of(path: str) -> str:
    if path == "-":
        return "csv"
    suffix = os.path.splitext(path)[1].lower()
    try:
        return EXTENSIONS[suffix]
    except KeyError:
        raise Problem(
            f"cannot tell the format of '{path}' from its extension "
            f"(accepted: {ACCEPTED}; '-' for CSV on standard input/output)"
        ) from None


class _NativeInput:
    """An input file read by Arrow's own I/O, never through a Python file object.

    Arrow's readers read ahead on background threads; through a Python file object
    those threads would call into the interpreter, and one still doing so as the
    interpreter shuts down takes the whole process down with it. Progress is read from
    the file descriptor's offset, which touches no shared Arrow state.
    """

    def __init__(self, path: str) -> None:
        with open(path, "rb") as peek:  # the header, read apart from the stream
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


class Source:
    """One input file: its format, schema, size and batches."""

    def __init__(self, path: str, wanted: List[str], only_wanted: bool) -> None:
        """``wanted`` are the columns the command reads (they must exist); with
        ``only_wanted`` the other columns need not be read at all."""
        self.path = path
        self.format = format_of(path)
        self.total_bytes: Optional[int] = None
        self._wanted = wanted
        self._only_wanted = only_wanted
        try:
            if self.format == "parquet":
                self._open_parquet()
            elif self.format == "csv":
                self._open_csv()
            else:
                self._open_jsonl()
        except IsADirectoryError:
            raise Problem(f"'{path}' is a directory, not a file") from None
        except FileNotFoundError:
            raise Problem(f"no such file: '{path}'") from None
        except PermissionError:
            raise Problem(f"cannot read '{path}': permission denied") from None
        except (pa.ArrowException, OSError, UnicodeError, ValueError) as error:
            raise Problem(f"cannot read '{path}' as {self._name()}: {_one_line(error)}") from None

    def _name(self) -> str:
        return {"csv": "CSV", "parquet": "Parquet", "jsonl": "JSON lines"}[self.format]

    def _check_columns(self, names: List[str]) -> None:
        twice = sorted({name for name in names if names.count(name) > 1})
        if twice:
            raise Problem(
                f"'{self.path}' has more than one column named '{twice[0]}': column names must be unique"
            )
        for column in self._wanted:
            if column not in names:
                raise Problem(
                    f"no column '{column}' in '{self.path}' (columns: {', '.join(names) or 'none'})"
                )

    # Parquet -------------------------------------------------------------------------
    def _open_parquet(self) -> None:
        self._parquet = pq.ParquetFile(self.path)
        schema = self._parquet.schema_arrow
        self._check_columns(schema.names)
        for column in self._wanted:
            kind = schema.field(column).type
            if pa.types.is_dictionary(kind):
                kind = kind.value_type
            if kind not in TEXT_TYPES:
                raise Problem(
                    f"column '{column}' of '{self.path}' holds {schema.field(column).type}, "
                    f"not text (accepted: string, large_string, string_view)"
                )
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
    def _open_csv(self) -> None:
        if self.path == "-":
            header = sys.stdin.buffer.readline()
            # A file whose lines end in a bare carriage return came whole: what follows
            # the header line is the first block of rows.
            end = _first_line_end(header)
            header, self._carry = header[:end], header[end:]
        else:
            self._input = _NativeInput(self.path)
            self.total_bytes = self._input.size or None
            header = self._input.first_line
        if not header.strip():
            raise Problem(f"'{self.path}' is empty: a CSV file needs a header row")
        names = next(csv.reader(io.StringIO(header.decode("utf-8-sig"), newline="")))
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
        if self.path == "-":
            self._names = names
            self.schema = pa.schema(
                [(n, pa.string()) for n in names if not self._only_wanted or n in self._wanted]
            )
            return
        self._reader = pa_csv.open_csv(
            self._input.stream,
            read_options=pa_csv.ReadOptions(block_size=BLOCK_SIZE, use_threads=True),
            convert_options=self._convert,
        )
        self.schema = self._reader.schema

    def _stdin_batches(self) -> Iterator[Tuple[pa.RecordBatch, int]]:
        # Standard input is read here, on this thread, a block at a time, cut after the
        # block's last line break; each block is parsed from memory. (A quoted value
        # with a line break is no more accepted here than in a file.)
        stdin = sys.stdin.buffer
        options = pa_csv.ReadOptions(column_names=self._names, use_threads=True)
        carry = self._carry
        done = 0
        while True:
            block = stdin.read(BLOCK_SIZE)
            data = carry + block
            if block:
                cut = max(data.rfind(b"\n"), data.rfind(b"\r")) + 1
                data, carry = data[:cut], data[cut:]
            if data.strip():
                table = pa_csv.read_csv(pa.BufferReader(data), read_options=options, convert_options=self._convert)
                done += len(data)
                for batch in table.to_batches():
                    yield batch, done
            if not block:
                return

    # JSON lines ----------------------------------------------------------------------
    def _open_jsonl(self) -> None:
        self._input = _NativeInput(self.path)
        self.total_bytes = self._input.size or None
        first = self._input.first_line
        if not first.strip():
            raise Problem(f"'{self.path}' is empty (or starts with a blank line): no JSON lines to read")
        if first.endswith(b"\n"):  # a whole line to look at: check the column is there
            row = json.loads(first)
            if not isinstance(row, dict):
                raise Problem(f"'{self.path}': each JSON line must be an object, not {type(row).__name__}")
            self._check_columns(list(row))
        self._reader = pa_json.open_json(
            self._input.stream,
            read_options=pa_json.ReadOptions(block_size=BLOCK_SIZE, use_threads=True),
            parse_options=pa_json.ParseOptions(
                explicit_schema=pa.schema([(name, pa.string()) for name in self._wanted]),
                unexpected_field_behavior="infer",
            ),
        )
        self.schema = self._reader.schema

    def _stream_batches(self) -> Iterator[Tuple[pa.RecordBatch, int]]:
        try:
            for batch in self._reader:
                yield batch, self._input.done()
        finally:
            self._reader.close()
            self._input.close()

    def batches(self) -> Iterator[Tuple[pa.RecordBatch, int]]:
        """Each batch, with the number of input bytes done once it is read."""
        try:
            if self.format == "parquet":
                yield from self._parquet_batches()
            elif self.path == "-":
                yield from self._stdin_batches()
            else:
                yield from self._stream_batches()
        except (pa.ArrowException, OSError, UnicodeError) as error:
            raise Problem(f"cannot read '{self.path}' as {self._name()}: {_one_line(error)}") from None


def _first_line_end(data: bytes) -> int:
    """Where the first line of ``data`` ends: after its line feed, its carriage return and
    line feed, or a bare carriage return (as Arrow's CSV reader takes them)."""
    ends = [i for i in (data.find(b"\r"), data.find(b"\n")) if i >= 0]
    if not ends:
        return len(data)
    end = min(ends) + 1
    return end + 1 if data[end - 1 : end + 1] == b"\r\n" else end


def _leaf_indices(metadata: pq.FileMetaData, top: List[int]) -> List[int]:
    # Flat schemas (the usual tables) have one leaf per top-level column; nested columns
    # spread over several leaves, which are matched by their path's first name.
    names = metadata.schema.to_arrow_schema().names
    wanted = {names[i] for i in top}
    return [
        i for i in range(metadata.num_columns)
        if metadata.schema.column(i).path.split(".")[0] in wanted
    ]


_BARE = pa_csv.WriteOptions(include_header=False, quoting_style="none")
_QUOTED = pa_csv.WriteOptions(include_header=False, quoting_style="needed")


def _csv_rows(batch: pa.RecordBatch) -> bytes:
    """One batch as CSV rows, quoting nothing unless some value of the batch needs it
    (a comma, quote or line break), as people write CSV by hand."""
    for options in (_BARE, _QUOTED):
        out = pa.BufferOutputStream()
        try:
            pa_csv.write_csv(batch, out, options)
        except pa.ArrowInvalid:
            continue
        return out.getvalue().to_pybytes()
    raise AssertionError("quoted CSV always writes")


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

    def __init__(self, path: str, format: str, schema: pa.Schema) -> None:
        self.path = path
        self.format = format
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
                header = io.StringIO()
                csv.writer(header, lineterminator="\n").writerow(schema.names)
                self._file.write(header.getvalue().encode("utf-8"))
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
            raise Problem(f"cannot write '{self.path}': {error.strerror}") from None
        if found is not None and stat.S_ISDIR(found.st_mode):
            raise Problem(f"cannot write '{self.path}': it is a directory")
        if found is not None and not stat.S_ISREG(found.st_mode):
            try:
                return open(self._target, "wb")
            except OSError as error:
                raise Problem(f"cannot write '{self.path}': {error.strerror}") from None
        directory = os.path.dirname(self._target)
        if not os.path.isdir(directory):
            raise Problem(f"cannot write '{self.path}': no such directory '{directory}'")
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
            raise Problem(f"cannot write '{self.path}': {error.strerror}") from None
        return os.fdopen(handle, "wb")

    def _fail(self, error: BaseException) -> None:
        """Re-raises a failure to write as the user's problem (a full disk, a value that
        JSON cannot carry); anything else as it is."""
        if isinstance(error, UnicodeDecodeError):
            raise Problem(f"cannot write '{self.path}' as JSON lines: a text value is not valid UTF-8") from None
        if isinstance(error, (pa.ArrowException, OSError)) and not isinstance(error, BrokenPipeError):
            reason = error.strerror if isinstance(error, OSError) and error.strerror else _one_line(error)
            raise Problem(f"cannot write '{self.path}': {reason}") from None
        raise error

    def write(self, batch: pa.RecordBatch) -> None:
        try:
            if self._writer is not None:
                self._writer.write_batch(batch)
            elif self.format == "csv":
                self._file.write(_csv_rows(batch))
            else:
                self._write_json_lines(batch)
        except Exception as error:
            self._fail(error)

    def _write_json_lines(self, batch: pa.RecordBatch) -> None:
        lines = [json.dumps(row, ensure_ascii=False, default=str) for row in batch.to_pylist()]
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
