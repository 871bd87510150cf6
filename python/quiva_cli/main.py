"""Commands of the ``quiva`` command line.

    quiva check KIND FILE --column NAME [--strict] [--uf UF | --uf-column NAME]
                [--invalid-out PATH] [--fail-on-invalid]
    quiva format KIND FILE --column NAME -o OUT [--invalid keep|null] [--uf ... ]
    quiva generate KIND -n N [-o OUT] [--uf UF] [--cnpj-kind numeric|alphanumeric]

Exit codes: 0 done; 1 ``check --fail-on-invalid`` found invalid rows; 2 a mistake in the
command or its input, reported in one line on standard error.
"""

import os
import signal
import sys
import time
from typing import Any, Callable, List, Optional

import click
import pyarrow as pa
import pyarrow.compute as pc
from rich.console import Console
from rich.markup import escape
from rich.progress import (
    BarColumn,
    DownloadColumn,
    Progress,
    TextColumn,
    TimeRemainingColumn,
    TransferSpeedColumn,
)
from rich.table import Table

import quiva
import quiva_columns
from quiva_cli.files import Problem, Sink, Source, format_of, refuse_overwriting

KINDS = ("cpf", "cnpj", "cep", "rg")
GENERATE_BATCH = 1 << 20

def _state(abbreviation: str) -> Any:
    state = quiva.state_from_abbreviation(abbreviation)
    if state is None:
        accepted = ", ".join(quiva.state_abbreviation(s) for s in quiva.all_states())
        raise Problem(f"unknown state '{abbreviation}' for --uf (accepted: {accepted})")
    return state


def _uf_columns(kind: str, uf: Optional[str], uf_column: Optional[str]) -> List[str]:
    if kind != "rg":
        if uf is not None or uf_column is not None:
            raise Problem(f"--uf and --uf-column apply to rg only, not {kind}")
        return []
    if (uf is None) == (uf_column is None):
        raise Problem("rg needs the issuing state: give either --uf UF or --uf-column NAME")
    return [uf_column] if uf_column is not None else []


def _caller(
    function: Callable[..., Any], column: str, uf: Optional[str], uf_column: Optional[str]
) -> Callable[[pa.RecordBatch], pa.Array]:
    """The call of a column function on one batch (with its state, for RG)."""
    state = _state(uf) if uf is not None else None

    def call(batch: pa.RecordBatch) -> pa.Array:
        values = _no_value(batch.column(column))
        if state is not None:
            result = function(values, state)
        elif uf_column is not None:
            result = function(values, _no_value(batch.column(uf_column)))
        else:
            result = function(values)
        return result if isinstance(result, pa.Array) else pa.array(result)

    return call


def _no_value(values: pa.Array) -> pa.Array:
    """The text of a column with every empty text made a null: in every format, an empty
    value is no value (CSV cannot keep the two apart once written)."""
    # Parquet writers often store repetitive text dictionary-encoded (pandas categories).
    if pa.types.is_dictionary(values.type):
        values = values.cast(values.type.value_type)
    empty = pc.equal(values, pa.scalar("", values.type))
    if pc.any(empty).as_py():
        if values.type == pa.string_view():  # if_else has no kernel for views
            values = values.cast(pa.string())
        values = pc.if_else(empty, pa.scalar(None, values.type), values)
    return values


def _progress(err: Console, total: Optional[int]) -> Progress:
    columns: List[Any] = [TextColumn("[progress.description]{task.description}"), BarColumn()]
    columns += [DownloadColumn(), TransferSpeedColumn()]
    if total is not None:
        columns.append(TimeRemainingColumn())
    # Only a person at a terminal sees a bar; logs and pipes get nothing (not even the
    # blank line an older rich ends a disabled bar with, hence the quiet console).
    shown = err.is_terminal
    return Progress(*columns, console=err if shown else Console(quiet=True), disable=not shown, transient=False)


def _err() -> Console:
    return Console(stderr=True)


def _version() -> str:
    from importlib.metadata import PackageNotFoundError, version

    try:
        return version("quiva")
    except PackageNotFoundError:  # run from a source tree
        return "(not installed)"


@click.group(context_settings={"help_option_names": ["-h", "--help"]})
@click.version_option(version=_version(), message="quiva %(version)s")
def cli() -> None:
    """Check, format and generate Brazilian documents (CPF, CNPJ, CEP, RG) in CSV,
    Parquet and JSON lines files."""


_kind = click.argument("kind", type=click.Choice(KINDS), metavar="KIND")
_column = click.option("--column", "-c", required=True, metavar="NAME", help="The column holding the documents.")
_uf = click.option("--uf", metavar="UF", help="RG only: the issuing state of every row (e.g. SP).")
_uf_column = click.option("--uf-column", metavar="NAME", help="RG only: the column holding each row's issuing state.")


@cli.command()
@_kind
@click.argument("file", metavar="FILE")
@_column
@click.option("--strict", is_flag=True, help="Accept only the canonical bare or formatted forms.")
@_uf
@_uf_column
@click.option("--invalid-out", metavar="PATH", help="Write the invalid rows (whole rows) to PATH, in FILE's format.")
@click.option("--fail-on-invalid", is_flag=True, help="Exit with status 1 when any row is invalid.")
def check(
    kind: str,
    file: str,
    column: str,
    strict: bool,
    uf: Optional[str],
    uf_column: Optional[str],
    invalid_out: Optional[str],
    fail_on_invalid: bool,
) -> None:
    """Count the valid, invalid and null documents of KIND (cpf, cnpj, cep, rg) in the
    column NAME of FILE (.csv, .parquet, .jsonl; '-' reads CSV from standard input)."""
    extra = _uf_columns(kind, uf, uf_column)
    if invalid_out == "-":
        raise Problem("--invalid-out needs a file: standard output carries the summary")
    out_format = format_of(invalid_out) if invalid_out else None
    refuse_overwriting([file], [invalid_out] if invalid_out else [])
    function = getattr(quiva_columns, f"{kind}_is_valid_strict" if strict else f"{kind}_is_valid")
    call = _caller(function, column, uf, uf_column)
    source = Source(file, [column, *extra], only_wanted=invalid_out is None)
    sink = Sink(invalid_out, out_format, source.schema) if invalid_out and out_format else None
    rows = valid = nulls = 0
    started = time.perf_counter()
    err = _err()
    try:
        with _progress(err, source.total_bytes) as progress:
            task = progress.add_task(f"checking {kind}", total=source.total_bytes)
            for batch, done in source.batches():
                result = call(batch)
                rows += len(result)
                nulls += result.null_count
                batch_valid = pc.sum(result).as_py() or 0
                valid += batch_valid
                if sink is not None and batch_valid + result.null_count < len(result):
                    sink.write(batch.filter(pc.invert(result)))
                progress.update(task, completed=done)
        elapsed = time.perf_counter() - started
        invalid = rows - valid - nulls
        # The summary is drawn before the invalid rows are committed, so nothing can fail
        # once they are.
        title = f"quiva check {kind} {file} --column {column}" + (" --strict" if strict else "")
        table = Table(title=escape(title))
        for name in ("rows", "valid", "invalid", "null", "rows/s"):
            table.add_column(name, justify="right")
        rate = rows / elapsed if elapsed > 0 else float(rows)
        table.add_row(f"{rows:,}", f"{valid:,}", f"{invalid:,}", f"{nulls:,}", f"{rate:,.0f}")
        out = Console(soft_wrap=True)
        with out.capture() as summary:
            out.print(table)
        if sink is not None:
            sink.commit()
    except BaseException:
        if sink is not None:
            sink.abort()
        raise
    sys.stdout.write(summary.get())
    sys.stdout.flush()
    if fail_on_invalid and invalid:
        raise SystemExit(1)


@cli.command(name="format")
@_kind
@click.argument("file", metavar="FILE")
@_column
@click.option("--output", "-o", required=True, metavar="OUT", help="Where to write the copy (format by extension; '-' for CSV on standard output).")
@click.option(
    "--invalid",
    type=click.Choice(("keep", "null")),
    default="keep",
    show_default=True,
    help="What becomes of a value that cannot be formatted.",
)
@_uf
@_uf_column
def format_command(
    kind: str,
    file: str,
    column: str,
    output: str,
    invalid: str,
    uf: Optional[str],
    uf_column: Optional[str],
) -> None:
    """Write a copy of FILE with the column NAME of KIND (cpf, cnpj, cep, rg) formatted."""
    extra = _uf_columns(kind, uf, uf_column)
    call = _caller(getattr(quiva_columns, f"{kind}_format"), column, uf, uf_column)
    out_format = format_of(output)
    refuse_overwriting([file], [output])
    source = Source(file, [column, *extra], only_wanted=False)
    index = source.schema.get_field_index(column)
    schema = source.schema.set(index, pa.field(column, pa.string()))
    sink = Sink(output, out_format, schema)
    err = _err()
    try:
        with _progress(err, source.total_bytes) as progress:
            task = progress.add_task(f"formatting {kind}", total=source.total_bytes)
            for batch, done in source.batches():
                values = batch.column(index).cast(pa.string())
                formatted = call(batch)
                if invalid == "keep":
                    formatted = pc.coalesce(formatted, values)
                sink.write(batch.set_column(index, pa.field(column, pa.string()), formatted))
                progress.update(task, completed=done)
        sink.commit()
    except BaseException:
        sink.abort()
        raise


def _generator(kind: str, uf: Optional[str], cnpj_kind: str) -> Callable[[int], pa.Array]:
    if kind != "rg" and uf is not None:
        raise Problem(f"--uf applies to rg only, not {kind}")
    if kind == "cpf":
        make: Callable[[int], Any] = quiva_columns.cpf_generate
    elif kind == "cep":
        make = quiva_columns.cep_generate
    elif kind == "cnpj":
        variant = getattr(quiva.CnpjKind, cnpj_kind.capitalize())
        make = lambda n: quiva_columns.cnpj_generate(n, variant)  # noqa: E731
    else:
        if uf is None:
            raise Problem("rg needs the issuing state: give --uf UF")
        state = _state(uf)
        try:
            quiva.rg_generate(state)
        except ValueError as error:  # a state whose RG has no known check rule
            raise Problem(f"cannot generate RG for {uf.upper()}: {error}") from None
        # No column generator for RG: the scalar one, a batch at a time.
        make = lambda n: [quiva.rg_generate(state) for _ in range(n)]  # noqa: E731

    def generate(n: int) -> pa.Array:
        values = make(n)
        if isinstance(values, pa.Array):
            return values
        if isinstance(values, list):
            return pa.array(values, pa.string())
        return pa.array(values)

    return generate


@cli.command()
@_kind
@click.option("-n", "count", required=True, type=click.IntRange(min=0), metavar="N", help="How many values.")
@click.option("--output", "-o", default="-", show_default=True, metavar="OUT", help="Where to write (.csv, .parquet, .jsonl; '-' for CSV on standard output).")
@click.option("--uf", metavar="UF", help="RG only: the issuing state.")
@click.option(
    "--cnpj-kind",
    type=click.Choice(("numeric", "alphanumeric")),
    default="numeric",
    show_default=True,
    help="CNPJ only: the kind of CNPJ.",
)
def generate(kind: str, count: int, output: str, uf: Optional[str], cnpj_kind: str) -> None:
    """Write N random valid values of KIND (cpf, cnpj, cep, rg) in a column named KIND."""
    make = _generator(kind, uf, cnpj_kind)
    schema = pa.schema([(kind, pa.string())])
    sink = Sink(output, format_of(output), schema)
    try:
        left = count
        while left > 0:
            n = min(left, GENERATE_BATCH)
            sink.write(pa.record_batch([make(n)], schema=schema))
            left -= n
        sink.commit()
    except BaseException:
        sink.abort()
        raise


def main(argv: Optional[List[str]] = None) -> int:
    """Run the command line; returns the exit status."""
    prog = "quiva"
    try:
        # make_context + invoke rather than cli.main: click's main turns a closed pipe
        # into exit status 1, which here means "invalid rows found".
        args = sys.argv[1:] if argv is None else list(argv)
        if not args:  # a mistake, answered with the help (click before 8.2 exits 0 here)
            click.echo(cli.get_help(click.Context(cli, info_name=prog)), err=True)
            return 2
        with cli.make_context(prog, args) as context, _stopped_cleanly():
            cli.invoke(context)
    except _Stopped as stop:
        return _die(stop.signum)
    except Problem as problem:
        return _fail(f"{prog}: error: {problem}")
    except click.exceptions.Exit as done:  # --help, --version
        return done.exit_code
    except click.UsageError as error:
        command = error.ctx.command_path if error.ctx else prog
        return _fail(f"{command}: error: {error.format_message()} (see '{command} --help')")
    except click.ClickException as error:
        return _fail(f"{prog}: error: {error.format_message()}")
    except click.Abort:
        return _fail(f"{prog}: interrupted", 130)
    except KeyboardInterrupt:
        return _fail(f"{prog}: interrupted", 130)
    except BrokenPipeError:
        # The reader of standard output went away (quiva generate ... | head).
        _silence_stdout()
        return 0
    except SystemExit as done:
        return done.code if isinstance(done.code, int) else 0
    return 0


class _Stopped(BaseException):
    """SIGTERM or SIGHUP, raised where the program is, so that it unwinds as on Ctrl-C and
    every half-written file is removed on the way out."""

    def __init__(self, signum: int) -> None:
        super().__init__(signum)
        self.signum = signum


_STOP_SIGNALS = [getattr(signal, name) for name in ("SIGTERM", "SIGHUP") if hasattr(signal, name)]


class _stopped_cleanly:
    def __enter__(self) -> None:
        self._previous = {}
        for signum in _STOP_SIGNALS:
            if signal.getsignal(signum) is not signal.SIG_IGN:  # nohup stays nohup
                self._previous[signum] = signal.signal(signum, self._stop)

    def _stop(self, signum: int, frame: Any) -> None:
        for other in self._previous:  # one unwinding at a time
            signal.signal(other, signal.SIG_IGN)
        raise _Stopped(signum)

    def __exit__(self, *exc: Any) -> None:
        for signum, previous in self._previous.items():
            signal.signal(signum, previous)


def _die(signum: int) -> int:
    """Ends the process by the signal that stopped it, so its parent sees why."""
    signal.signal(signum, signal.SIG_DFL)
    os.kill(os.getpid(), signum)
    return 128 + signum


def _fail(message: str, code: int = 2) -> int:
    sys.stderr.write(message.replace("\n", " ") + "\n")
    return code


def _silence_stdout() -> None:
    try:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
    except OSError:
        pass
