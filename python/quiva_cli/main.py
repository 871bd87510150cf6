"""Commands of the ``quiva`` command line.

    quiva check DOCUMENT FILE --column NAME [--strict] [--uf UF | --uf-column NAME]
                [--invalid-out PATH] [--fail-on-invalid] [--json]
    quiva format DOCUMENT FILE --column NAME -o OUT [--unformattable keep|null]
                [--invalid keep|null|error] [--uf ... ] [--json]
    quiva municipio FILE --column NAME (--uf UF | --uf-column NAME) -o OUT
                [--code-column NAME] [--unmatched-out PATH] [--json]
    quiva generate DOCUMENT -n N [-o OUT] [--uf UF] [--region REGION] [--cnpj-kind ...]

CSV inputs: [--delimiter C] [--quote C] [--encoding E] [--header | --no-header]; CSV
outputs keep the input's dialect unless [--out-delimiter C] [--out-encoding E].

Exit codes: 0 done; 1 ``check --fail-on-invalid`` found invalid rows; 2 a mistake in the
command or its input, reported in one line on standard error (in Brazilian Portuguese
when the locale says pt_BR, as are the summaries).

Only click, quiva and the column-function table are imported here; a command imports
pyarrow and rich when it runs, so ``--help`` and ``--version`` start fast.
"""

import os
import signal
import sys
import threading
from typing import Any, Callable, List, Optional, Tuple, cast

import click

from quiva_cli.params import (
    DOCUMENTS,
    DelimiterType,
    DocumentType,
    EncodingType,
    FiscalRegionType,
    Problem,
    StateType,
)
from quiva_cli.texts import say


def _show_version(context: click.Context, param: click.Parameter, value: bool) -> None:
    # Asked of the package metadata only for --version: reading it is a large part of
    # the command line's start-up otherwise.
    if not value or context.resilient_parsing:
        return
    from importlib.metadata import PackageNotFoundError, version

    try:
        found = version("quiva")
    except PackageNotFoundError:  # run from a source tree
        found = "(not installed)"
    click.echo(f"quiva {found}")
    context.exit()


class _Quiva(click.Group):
    """The command group, run the way the quiva program runs it (a mistake in one line on
    standard error, exit 2), whether started from the shell or by click's test runner."""

    def main(self, args: Any = None, prog_name: Optional[str] = None, complete_var: Optional[str] = None,
             standalone_mode: bool = True, **extra: Any) -> Any:
        code = _run(self, sys.argv[1:] if args is None else list(args), prog_name or "quiva")
        if standalone_mode:
            sys.exit(code)
        return code


@click.group(name="quiva", cls=_Quiva, context_settings={"help_option_names": ["-h", "--help"]},
             epilog=f"DOCUMENT is one of: {', '.join(DOCUMENTS)}.")
@click.option("--version", is_flag=True, expose_value=False, is_eager=True, callback=_show_version,
              help="Show the version and exit.")
def cli() -> None:
    """Check, format and generate Brazilian documents (CPF, CNPJ, CEP, RG), and match
    municipality names to their IBGE codes, in CSV, Parquet and JSON lines files."""


_document = click.argument("document", type=DocumentType(), metavar="DOCUMENT")
_column = click.option("--column", "-c", required=True, metavar="NAME",
                       help="The column holding the documents (a name, or a 1-based position).")
# The documents whose rules depend on the issuing state.
_UF_DOCUMENTS = " and ".join(document.name.upper() for document in DOCUMENTS.values() if document.takes_uf)
_uf = click.option("--uf", type=StateType(), metavar="UF", help=f"{_UF_DOCUMENTS} only: the issuing state of every row (e.g. SP).")
_uf_column = click.option("--uf-column", metavar="NAME", help=f"{_UF_DOCUMENTS} only: the column holding each row's issuing state.")
_threads = click.option("--threads", type=click.IntRange(min=0), default=0, show_default=True, metavar="N",
                        help="Threads for the checks of each batch (0: one per core).")
_json = click.option("--json", "as_json", is_flag=True, help="Print the summary as one JSON object instead of a table.")


def _remember_format(context: click.Context, param: click.Parameter, value: Optional[str]) -> None:
    context.meta["quiva.input_format"] = value


def _csv_input(command: Callable[..., Any]) -> Callable[..., Any]:
    """The options that say how a CSV input is written (sniffed when not given), and what
    an input is when its name does not say."""
    options = [
        click.option("--format", "input_format", type=click.Choice(("csv", "parquet", "jsonl")), expose_value=False,
                     callback=_remember_format,
                     help="What the input is, whatever its name says (a name with no known extension, such as "
                          "the Receita's K3241.K03200Y0.D40511.ESTABELE, is read as CSV with a note)."),
        click.option("--delimiter", type=DelimiterType(), metavar="C",
                     help="CSV: the delimiter (',' ';' tab '|'; sniffed when not given)."),
        click.option("--quote", type=DelimiterType(), metavar="C", help="CSV: the quote character (default '\"')."),
        click.option("--encoding", type=EncodingType(), metavar="E",
                     help="CSV: the encoding (utf-8, latin-1, cp1252, utf-8-sig, any Python codec; default utf-8, "
                          "a byte-order mark is detected)."),
        click.option("--header/--no-header", default=None,
                     help="CSV: whether the first row names the columns (sniffed when not given); "
                          "without one, name columns by position (--column 3)."),
    ]
    for option in reversed(options):
        command = option(command)
    return command


def _csv_output(command: Callable[..., Any]) -> Callable[..., Any]:
    """The options that change how a CSV output is written (by default as its input)."""
    command = click.option("--out-encoding", type=EncodingType(), metavar="E",
                           help="CSV output: its encoding (default: the input's).")(command)
    return click.option("--out-delimiter", type=DelimiterType(), metavar="C",
                        help="CSV output: its delimiter (default: the input's).")(command)


def _csv_options(delimiter: Optional[str], quote: Optional[str], encoding: Optional[str], header: Optional[bool]) -> Any:
    from quiva_cli.files import CsvOptions

    given = click.get_current_context().meta.get("quiva.input_format")
    return CsvOptions(delimiter, quote, header, encoding, given)


def _exit(code: int) -> None:
    if code:
        raise SystemExit(code)


@cli.command()
@_document
@click.argument("file", metavar="FILE")
@click.option("--column", "-c", metavar="NAME", help="The column holding the documents (a name, or a 1-based position).")
@click.option("--columns", metavar="A,B,...",
              help="A document split over columns, read joined in this order: the Receita's CNPJ as "
                   "básico, ordem and DV is --columns 1,2,3.")
@click.option("--strict", is_flag=True, help="Accept only the canonical bare or formatted forms.")
@_uf
@_uf_column
@click.option("--invalid-out", metavar="PATH", help="Write the invalid rows (whole rows) to PATH, in FILE's format.")
@click.option("--reason-column", metavar="NAME", help="With --invalid-out: add a column NAME with why each row is invalid.")
@click.option("--valid-out", metavar="PATH", help="Write the valid rows (whole rows) to PATH, in FILE's format.")
@click.option("--fail-on-invalid", is_flag=True, help="Exit with status 1 when any row is invalid.")
@_threads
@_json
@_csv_input
@_csv_output
def check(document: Any, file: str, column: Optional[str], columns: Optional[str], strict: bool, uf: Any,
          uf_column: Optional[str],
          invalid_out: Optional[str], reason_column: Optional[str], valid_out: Optional[str], fail_on_invalid: bool,
          as_json: bool, delimiter: Optional[str], quote: Optional[str], encoding: Optional[str],
          header: Optional[bool], out_delimiter: Optional[str], out_encoding: Optional[str], threads: int) -> None:
    """Count the valid, invalid and null documents of DOCUMENT in the column NAME of FILE
    (.csv, .parquet, .jsonl; '-' reads CSV from standard input)."""
    if (column is None) == (columns is None):
        raise Problem(say("column_needed"))
    parts = [part.strip() for part in columns.split(",")] if columns is not None else [cast(str, column)]
    if not all(parts):
        raise Problem(say("column_needed"))
    if invalid_out == "-":
        raise Problem(say("invalid_out_file"))
    if valid_out == "-":
        raise Problem(say("valid_out_file"))
    if reason_column is not None and invalid_out is None:
        raise Problem(say("reason_needs_invalid_out"))
    from quiva_cli import run

    out = run.Output(invalid_out, out_delimiter, out_encoding) if invalid_out else None
    valid = run.Output(valid_out, out_delimiter, out_encoding) if valid_out else None
    shown = f"--column {column}" if columns is None else f"--columns {','.join(parts)}"
    title = f"quiva check {document.name} {file} {shown}" + (" --strict" if strict else "")
    _exit(run.check(document, file, parts, strict, uf, uf_column, out, fail_on_invalid, as_json,
                    _csv_options(delimiter, quote, encoding, header), title, threads=threads, valid_out=valid,
                    reason_column=reason_column))


@cli.command(name="format")
@_document
@click.argument("file", metavar="FILE")
@_column
@click.option("--output", "-o", required=True, metavar="OUT", help="Where to write the copy (format by extension; '-' for CSV on standard output).")
@click.option("--unformattable", type=click.Choice(("keep", "null")), default="keep", show_default=True,
              help="What becomes of a value of the wrong shape, which cannot be formatted.")
@click.option("--invalid", type=click.Choice(("keep", "null", "error")), default="keep", show_default=True,
              help="What becomes of a value that can be formatted but is not valid (its check digits): "
                   "written formatted, written null, or an error that writes nothing.")
@_uf
@_uf_column
@_threads
@_json
@_csv_input
@_csv_output
def format_command(document: Any, file: str, column: str, output: str, unformattable: str, invalid: str, uf: Any,
                   uf_column: Optional[str], as_json: bool, delimiter: Optional[str], quote: Optional[str],
                   encoding: Optional[str], header: Optional[bool], out_delimiter: Optional[str],
                   out_encoding: Optional[str], threads: int) -> None:
    """Write a copy of FILE with the column NAME of DOCUMENT formatted, and count its valid,
    invalid and null documents."""
    from quiva_cli import run

    title = f"quiva format {document.name} {file} --column {column}"
    _exit(run.format_(document, file, column, run.Output(output, out_delimiter, out_encoding), unformattable, invalid,
                      uf, uf_column, as_json, _csv_options(delimiter, quote, encoding, header), title,
                      threads=threads))


@cli.command()
@click.argument("file", metavar="FILE")
@click.option("--column", "-c", required=True, metavar="NAME",
              help="The column holding the municipality names (a name, or a 1-based position).")
@click.option("--uf", type=StateType(), metavar="UF", help="The state of every name (e.g. SP).")
@click.option("--uf-column", metavar="NAME", help="The column holding each name's state abbreviation.")
@click.option("--output", "-o", required=True, metavar="OUT", help="Where to write the copy with the codes (format by extension; '-' for CSV on standard output).")
@click.option("--code-column", default="ibge_code", show_default=True, metavar="NAME", help="The name of the added column of IBGE codes.")
@click.option("--unmatched-out", metavar="PATH", help="Write the rows whose name matched no municipality to PATH.")
@click.option("--suggest", is_flag=True, help="Add a column 'suggestions': for a name that matched nothing, the closest municipalities' names.")
@_json
@_csv_input
@_csv_output
def municipio(file: str, column: str, uf: Any, uf_column: Optional[str], output: str, code_column: str,
              unmatched_out: Optional[str], suggest: bool, as_json: bool, delimiter: Optional[str], quote: Optional[str],
              encoding: Optional[str], header: Optional[bool], out_delimiter: Optional[str],
              out_encoding: Optional[str]) -> None:
    """Write a copy of FILE with each municipality name of column NAME given its IBGE
    code (accents, case, hyphens and apostrophes aside, common spellings and former names
    read; null when nothing matches), and count the matched, unmatched and null names."""
    if unmatched_out == "-":
        raise Problem(say("unmatched_out_file"))
    from quiva_cli import run

    title = f"quiva municipio {file} --column {column}"
    unmatched = run.Output(unmatched_out, out_delimiter, out_encoding) if unmatched_out else None
    _exit(run.municipio(file, column, uf, uf_column, run.Output(output, out_delimiter, out_encoding), code_column,
                        unmatched, as_json, _csv_options(delimiter, quote, encoding, header), title, suggest))


def _documents_list(context: click.Context, param: click.Parameter, value: Optional[str]) -> Optional[List[str]]:
    """--documents cpf,cnpj: the finder's documents, each one it knows (quiva_extra.find
    is the judge, so the list is never written twice)."""
    if value is None:
        return None
    import quiva_extra

    names = [name.strip().lower() for name in value.split(",") if name.strip()]
    unknown = []
    for name in names:
        try:
            quiva_extra.find("", documents=[name])
        except ValueError:
            unknown.append(name)
    if unknown or not names:
        raise click.BadParameter(say("unknown_found_document", value=",".join(unknown) or value))
    return names


_documents = click.option("--documents", metavar="LIST", callback=_documents_list,
                          help="The documents to look for, separated by commas, e.g. cpf,cnpj,telefone "
                               "(default: every one the finder knows; see quiva_extra.find).")


@cli.command()
@click.argument("paths", metavar="FILE...", nargs=-1, required=True)
@_documents
@click.option("--fail-on-find", is_flag=True, help="Exit with status 1 when any column holds a valid identifier.")
@_json
@_csv_input
def scan(paths: Tuple[str, ...], documents: Optional[List[str]], fail_on_find: bool, as_json: bool,
         delimiter: Optional[str], quote: Optional[str], encoding: Optional[str], header: Optional[bool]) -> None:
    """Profile every column of each FILE (.csv, .parquet, .jsonl; a directory stands for
    the files in it): which identifiers it holds, whole or inside text, how many valid,
    with masked examples, and a verdict per column."""
    from quiva_cli import run

    _exit(run.scan(list(paths), documents, as_json, fail_on_find, _csv_options(delimiter, quote, encoding, header)))


@cli.command()
@click.argument("file", metavar="FILE")
@click.option("--column", "-c", required=True, metavar="NAME",
              help="The text column to redact (a name, or a 1-based position).")
@click.option("--output", "-o", required=True, metavar="OUT",
              help="Where to write the copy (format by extension; '-' for CSV on standard output).")
@_documents
@click.option("--replace", type=click.Choice(("label", "mask")), default="label", show_default=True,
              help="What takes an identifier's place: its label ([CPF]) or its mask (***.456.789-**).")
@click.option("--invalid", is_flag=True, help="Also replace well-shaped identifiers whose rule refuses them.")
@_json
@_csv_input
@_csv_output
def redact(file: str, column: str, output: str, documents: Optional[List[str]], replace: str, invalid: bool,
           as_json: bool, delimiter: Optional[str], quote: Optional[str], encoding: Optional[str],
           header: Optional[bool], out_delimiter: Optional[str], out_encoding: Optional[str]) -> None:
    """Write a copy of FILE with the identifiers found in the text column NAME replaced,
    every other value as it was, and count the rows changed and identifiers replaced."""
    from quiva_cli import run

    title = f"quiva redact {file} --column {column}"
    _exit(run.redact(file, column, run.Output(output, out_delimiter, out_encoding), documents, replace, invalid,
                     as_json, _csv_options(delimiter, quote, encoding, header), title))


_key_file = click.option("--key-file", metavar="PATH",
                         help="The key: a file of 16, 24 or 32 raw bytes, or of their hexadecimal digits.")
_key_env = click.option("--key-env", metavar="NAME",
                        help="The key: an environment variable holding its hexadecimal digits.")
_protect_invalid = click.option("--invalid", type=click.Choice(("error", "null")), default="error", show_default=True,
                                help="What becomes of a value that is not a valid document: an error naming its "
                                     "line (nothing written), or a null. Never the value as it was.")
_PSEUDONYM_DOCUMENTS = click.Choice(("cpf", "cnpj", "pis", "cnh", "renavam", "telefone"))


def _protect_command(name: str, help_text: str, reverse: bool) -> None:
    @cli.command(name=name, help=help_text)
    @click.argument("document", type=_PSEUDONYM_DOCUMENTS, metavar="DOCUMENT")
    @click.argument("file", metavar="FILE")
    @click.option("--column", "-c", required=True, metavar="NAME", help="The column of documents.")
    @click.option("--output", "-o", required=True, metavar="OUT",
                  help="Where to write the copy (format by extension; '-' for CSV on standard output).")
    @_key_file
    @_key_env
    @click.option("--tweak", default="", metavar="TEXT", help="A separate map under the same key (e.g. a table's name).")
    @_protect_invalid
    @_json
    @_csv_input
    @_csv_output
    def command(document: str, file: str, column: str, output: str, key_file: Optional[str], key_env: Optional[str],
                tweak: str, invalid: str, as_json: bool, delimiter: Optional[str], quote: Optional[str],
                encoding: Optional[str], header: Optional[bool], out_delimiter: Optional[str],
                out_encoding: Optional[str]) -> None:
        from quiva_cli import run
        import quiva_extra

        key = run.read_key(key_file, key_env)
        function = quiva_extra.reidentify if reverse else quiva_extra.pseudonymize
        tweak_bytes = tweak.encode("utf-8")

        def call(value: str) -> str:
            return function(value, document, key=key, tweak=tweak_bytes)  # type: ignore[arg-type]

        title = f"quiva {name} {document} {file} --column {column}"
        _exit(run.protect(file, column, run.Output(output, out_delimiter, out_encoding), call, invalid, as_json,
                          _csv_options(delimiter, quote, encoding, header), title))


_protect_command("pseudonymize",
                 "Write a copy of FILE with each DOCUMENT of the column NAME replaced by its pseudonym: a valid "
                 "document of the same kind and layout, one to one under the key (FF1), reversible with "
                 "'quiva reidentify'.", reverse=False)
_protect_command("reidentify",
                 "Write a copy of FILE with each pseudonym of the column NAME replaced by the DOCUMENT it was made "
                 "from, under the same key and tweak.", reverse=True)


@cli.command()
@click.argument("file", metavar="FILE")
@click.option("--column", "-c", required=True, metavar="NAME", help="The column to replace by tokens.")
@click.option("--output", "-o", required=True, metavar="OUT",
              help="Where to write the copy (format by extension; '-' for CSV on standard output).")
@_key_file
@_key_env
@click.option("--length", type=click.IntRange(8, 64), default=16, show_default=True, metavar="N",
              help="Hexadecimal digits of each token.")
@_json
@_csv_input
@_csv_output
def token(file: str, column: str, output: str, key_file: Optional[str], key_env: Optional[str], length: int,
          as_json: bool, delimiter: Optional[str], quote: Optional[str], encoding: Optional[str],
          header: Optional[bool], out_delimiter: Optional[str], out_encoding: Optional[str]) -> None:
    """Write a copy of FILE with each value of the column NAME replaced by its keyed token
    (HMAC-SHA-256): equal values, equal tokens, so joins still work; no way back."""
    from quiva_cli import run
    import quiva_extra

    key = run.read_key(key_file, key_env)
    title = f"quiva token {file} --column {column}"
    _exit(run.protect(file, column, run.Output(output, out_delimiter, out_encoding),
                      lambda value: quiva_extra.token(value, key=key, length=length), "error", as_json,
                      _csv_options(delimiter, quote, encoding, header), title))


@cli.command()
@_document
@click.option("-n", "count", required=True, type=click.IntRange(min=0), metavar="N", help="How many values.")
@click.option("--output", "-o", default="-", show_default=True, metavar="OUT", help="Where to write (.csv, .parquet, .jsonl; '-' for CSV on standard output).")
@click.option("--uf", type=StateType(), metavar="UF", help="RG: the issuing state; CEP: a state whose range the CEPs fall in.")
@click.option("--region", type=FiscalRegionType(), metavar="REGION",
              help="CPF only: the fiscal region (a quiva.FiscalRegion name: Sp, Rs, DfGoMsMtTo, ...).")
@click.option(
    "--cnpj-kind",
    type=click.Choice(("numeric", "alphanumeric")),
    default=None,
    help="CNPJ only: the kind of CNPJ (default: numeric).",
)
@click.option("--model", type=click.IntRange(0, 99), metavar="CODE",
              help="chave only: the model's code (55 NF-e, 65 NFC-e, 57 CT-e, 58 MDF-e...; default 55).")
@click.option("--formatted", is_flag=True, help="Write each value formatted, as DOCUMENT's format writes it.")
@click.option("--json", "as_json", is_flag=True, help="Writing to a file: print the summary as JSON.")
def generate(document: Any, count: int, output: str, uf: Any, region: Any, cnpj_kind: Optional[str], model: Optional[int],
             formatted: bool, as_json: bool) -> None:
    """Write N random valid values of DOCUMENT in a column named DOCUMENT."""
    if cnpj_kind is not None and document.name != "cnpj":
        raise Problem(say("option_only", option="--cnpj-kind", documents="cnpj", document=document.name))
    from quiva_cli import run

    options = {"uf": uf, "region": region, "model": model, "formatted": formatted or None}
    if cnpj_kind is not None:
        options["cnpj_kind"] = cnpj_kind
    title = f"quiva generate {document.name} -n {count}"
    _exit(run.generate(document.name, count, run.Output(output, None, None), options, as_json, title))


def main(argv: Optional[List[str]] = None) -> int:
    """Run the command line; returns the exit status."""
    return int(cli.main(argv, "quiva", standalone_mode=False))


def _run(group: click.Group, args: List[str], prog: str) -> int:
    """Runs the command `args` names and returns its exit status, having told any mistake
    in one line on standard error."""
    try:
        # make_context + invoke rather than click's own main: it turns a closed pipe into
        # exit status 1, which here means "invalid rows found".
        if not args:  # a mistake, answered with the help (click before 8.2 exits 0 here)
            click.echo(group.get_help(click.Context(group, info_name=prog)), err=True)
            return 2
        with group.make_context(prog, args) as context, _stopped_cleanly():
            group.invoke(context)
    except _Stopped as stop:
        return _die(stop.signum)
    except Problem as problem:
        return _fail(say("error", prog=prog, message=problem))
    except click.exceptions.Exit as done:  # --help, --version
        return done.exit_code
    except click.UsageError as error:
        command = error.ctx.command_path if error.ctx else prog
        return _fail(say("usage", command=command, message=error.format_message()))
    except click.ClickException as error:
        return _fail(say("error", prog=prog, message=error.format_message()))
    except click.Abort:
        return _fail(say("interrupted", prog=prog), 130)
    except KeyboardInterrupt:
        return _fail(say("interrupted", prog=prog), 130)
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
        self._unraisable_hook = sys.unraisablehook
        sys.unraisablehook = self._unraisable

    def _stop(self, signum: int, frame: Any) -> None:
        for other in self._previous:  # one unwinding at a time
            signal.signal(other, signal.SIG_IGN)
        raise _Stopped(signum)

    def _unraisable(self, unraisable: Any) -> None:
        # Where Python cannot raise (a weakref callback, which an import can run), the
        # stop would be printed and dropped with the signals ignored, and the program
        # would go on: the signal is sent to the main thread again, a moment later, to
        # be raised where its code has resumed (a blocking read included).
        stop = unraisable.exc_value
        if not isinstance(stop, _Stopped) or not hasattr(signal, "pthread_kill"):
            self._unraisable_hook(unraisable)
            return
        for signum in self._previous:
            signal.signal(signum, self._stop)
        main_thread = threading.main_thread().ident
        threading.Timer(0.01, signal.pthread_kill, (main_thread, stop.signum)).start()

    def __exit__(self, *exc: Any) -> None:
        for signum, previous in self._previous.items():
            signal.signal(signum, previous)
        sys.unraisablehook = self._unraisable_hook


def _die(signum: int) -> int:
    """Ends the process by the signal that stopped it, so its parent sees why."""
    signal.signal(signum, signal.SIG_DFL)
    os.kill(os.getpid(), signum)
    return 128 + signum


def _fail(message: str, code: int = 2) -> int:
    sys.stderr.write(message.replace("\n", " ") + "\n")
    sys.stderr.flush()  # read before the process ends (by click's test runner, say)
    return code


def _silence_stdout() -> None:
    try:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
    except OSError:
        pass
