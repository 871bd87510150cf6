"""Reading and writing the files the command line works on, one batch at a time.

A source yields Arrow record batches together with how many bytes of the input are done,
so the progress bar can follow the file. A sink writes into a temporary file beside its
destination and renames it over the destination only when everything was written, so a
failed or interrupted run never leaves a half-written file behind.
"""

import csv
import io
import json
import os
import sys
import tempfile
from typing import IO, Iterator, List, Optional, Tuple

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
BLOCK_SIZE = 4 << 20
PARQUET_BATCH_ROWS = 128 * 1024


class Problem(Exception):
    """A mistake in what the user asked for or gave: reported as one line, exit 2."""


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


class _CountingReader(io.RawIOBase):
    """A binary stream that first replays ``prefix`` and counts every byte it hands out."""

    def __init__(self, raw: IO[bytes], prefix: bytes = b"") -> None:
        self._raw = raw
        self._prefix = prefix
        self.count = 0

    def readable(self) -> bool:
        return True

    def readinto(self, buffer) -> int:  # type: ignore[no-untyped-def]
        view = memoryview(buffer).cast("B")
        if self._prefix:
            n = min(len(view), len(self._prefix))
            view[:n] = self._prefix[:n]
            self._prefix = self._prefix[n:]
        else:
            data = self._raw.read(len(view))
            n = len(data)
            view[:n] = data
        self.count += n
        return n

    def close(self) -> None:
        self._raw.close()
        super().close()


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
        except FileNotFoundError:
            raise Problem(f"no such file: '{path}'") from None
        except IsADirectoryError:
            raise Problem(f"'{path}' is a directory, not a file") from None
        except PermissionError:
            raise Problem(f"cannot read '{path}': permission denied") from None
        except (pa.ArrowException, UnicodeError, ValueError) as error:
            raise Problem(f"cannot read '{path}' as {self._name()}: {_one_line(error)}") from None

    def _name(self) -> str:
        return {"csv": "CSV", "parquet": "Parquet", "jsonl": "JSON lines"}[self.format]

    def _check_columns(self, names: List[str]) -> None:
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
        self._group_bytes = []
        for g in range(metadata.num_row_groups):
            group = metadata.row_group(g)
            if self._read is None:
                self._group_bytes.append(group.total_byte_size)
            else:
                self._group_bytes.append(
                    sum(group.column(i).total_compressed_size for i in _leaf_indices(metadata, indices))
                )
        self.total_bytes = sum(self._group_bytes) or None

    def _parquet_batches(self) -> Iterator[Tuple[pa.RecordBatch, int]]:
        done = 0
        for group, size in enumerate(self._group_bytes):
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
            raw: IO[bytes] = sys.stdin.buffer
        else:
            raw = open(self.path, "rb")
            self.total_bytes = os.fstat(raw.fileno()).st_size or None
        header = raw.readline()
        if not header.strip():
            raw.close()
            raise Problem(f"'{self.path}' is empty: a CSV file needs a header row")
        text = header.decode("utf-8-sig")
        names = next(csv.reader([text]))
        self._check_columns(names)
        self._stream = _CountingReader(raw, header)
        # Every column is read as text: a formatted copy keeps the other columns exactly
        # as they were (leading zeros, spacing), and documents are never taken for numbers.
        self._csv = pa_csv.open_csv(
            self._stream,
            read_options=pa_csv.ReadOptions(block_size=BLOCK_SIZE, use_threads=True),
            convert_options=pa_csv.ConvertOptions(
                column_types={name: pa.string() for name in names},
                strings_can_be_null=True,
                null_values=[""],
                quoted_strings_can_be_null=False,
                include_columns=self._wanted if self._only_wanted else None,
            ),
        )
        self.schema = self._csv.schema

    def _csv_batches(self) -> Iterator[Tuple[pa.RecordBatch, int]]:
        for batch in self._csv:
            yield batch, self._stream.count

    # JSON lines ----------------------------------------------------------------------
    def _open_jsonl(self) -> None:
        raw = open(self.path, "rb")
        self.total_bytes = os.fstat(raw.fileno()).st_size or None
        first = raw.readline()
        while first and not first.strip():
            first = raw.readline()
        if not first:
            raw.close()
            raise Problem(f"'{self.path}' is empty: no JSON lines to read")
        row = json.loads(first)
        if not isinstance(row, dict):
            raise Problem(f"'{self.path}': each JSON line must be an object, not {type(row).__name__}")
        self._check_columns(list(row))
        raw.seek(0)
        self._stream = _CountingReader(raw)
        self._json = pa_json.open_json(
            self._stream,
            read_options=pa_json.ReadOptions(block_size=BLOCK_SIZE, use_threads=True),
            parse_options=pa_json.ParseOptions(
                explicit_schema=pa.schema([(name, pa.string()) for name in self._wanted]),
                unexpected_field_behavior="infer",
            ),
        )
        self.schema = self._json.schema

    def batches(self) -> Iterator[Tuple[pa.RecordBatch, int]]:
        """Each batch, with the number of input bytes done once it is read."""
        try:
            if self.format == "parquet":
                yield from self._parquet_batches()
            elif self.format == "csv":
                yield from self._csv_batches()
            else:
                for batch in self._json:
                    yield batch, self._stream.count
        except (pa.ArrowException, UnicodeError) as error:
            raise Problem(f"cannot read '{self.path}' as {self._name()}: {_one_line(error)}") from None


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
    """An output file written whole or not at all (``-`` writes CSV to standard output)."""

    def __init__(self, path: str, format: str, schema: pa.Schema) -> None:
        self.path = path
        self.format = format
        self._temp: Optional[str] = None
        if path == "-":
            self._file: IO[bytes] = sys.stdout.buffer
        else:
            directory = os.path.dirname(os.path.abspath(path))
            if not os.path.isdir(directory):
                raise Problem(f"cannot write '{path}': no such directory '{directory}'")
            try:
                handle, self._temp = tempfile.mkstemp(
                    dir=directory, prefix=f".{os.path.basename(path)}.", suffix=".part"
                )
            except PermissionError:
                raise Problem(f"cannot write '{path}': permission denied") from None
            self._file = os.fdopen(handle, "wb")
        if format == "csv":
            self._writer = None
            header = io.StringIO()
            csv.writer(header, lineterminator="\n").writerow(schema.names)
            self._file.write(header.getvalue().encode("utf-8"))
        elif format == "parquet":
            self._writer = pq.ParquetWriter(self._file, schema)
        else:
            self._writer = None

    def write(self, batch: pa.RecordBatch) -> None:
        if self._writer is not None:
            self._writer.write_batch(batch)
        elif self.format == "csv":
            self._file.write(_csv_rows(batch))
        else:
            self._write_json_lines(batch)

    def _write_json_lines(self, batch: pa.RecordBatch) -> None:
        lines = [json.dumps(row, ensure_ascii=False, default=str) for row in batch.to_pylist()]
        if lines:
            self._file.write(("\n".join(lines) + "\n").encode("utf-8"))

    def commit(self) -> None:
        if self._writer is not None:
            self._writer.close()
        self._file.flush()
        if self._temp is None:
            return
        os.fsync(self._file.fileno())
        self._file.close()
        # mkstemp makes the file private; the result gets the permissions any new file
        # of this user would get.
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(self._temp, 0o666 & ~umask)
        os.replace(self._temp, self.path)
        self._temp = None

    def abort(self) -> None:
        if self._temp is None:
            return
        try:
            self._file.close()
        except Exception:
            pass
        try:
            os.unlink(self._temp)
        except FileNotFoundError:
            pass
        self._temp = None
