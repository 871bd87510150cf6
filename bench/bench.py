"""quiva's benchmark: each case times quiva, the floors and the pure-Python peers on the
same inputs, interleaved in rounds (bench/rounds.py), and writes every round's time.

Run it through bench/run, which prepares the environment, quiva and the floor first.

    python bench/bench.py -o results.json [--rounds 21] [--min-time 0.02] [--module-dir DIR]

A case calls each contender on one list of inputs, with the call inlined in a loop over
the list (as timeit builds its loop), so a contender is one batch and its time per call is
the batch's time over the list's length. Documents are timed on two input mixes: "clean"
(valid and invalid numbers, bare and formatted) and "messy" (what real columns hold:
padding, short numbers, junk text, empty strings). After the timed cases, the import time
and the resident memory of `import quiva` and of each peer's CPF module are measured in
fresh interpreters.
"""

import argparse
import bisect
import datetime
import json
import math
import os
import pathlib
import platform
import random
import statistics
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
# --module-dir DIR benchmarks the quiva (and the floor) built in DIR instead of the ones
# bench/run built; read before quiva is imported.
if "--module-dir" in sys.argv[:-1]:
    sys.path.insert(0, os.path.abspath(sys.argv[sys.argv.index("--module-dir") + 1]))

import brazilnum.cnpj  # noqa: E402
import brazilnum.cpf  # noqa: E402
import pycpfcnpj.cnpj  # noqa: E402
import pycpfcnpj.cpf  # noqa: E402
import pycpfcnpj.gen  # noqa: E402
import quiva  # noqa: E402
import quiva_floor  # noqa: E402
import stdnum.br.cnpj  # noqa: E402
import stdnum.br.cpf  # noqa: E402
import validate_docbr  # noqa: E402
from rounds import run_rounds  # noqa: E402

# Every input list is drawn once from this seed, so every contender sees the same texts.
SEED = 20240917
# Each kind of input appears this many times in a list.
DRAWS = 16

QUIVA = "quiva"
NOOP = "floor noop"
NOOP_UTF8 = "floor noop_utf8"
NOOP_O = "floor METH_O"
FLOORS = (NOOP, NOOP_UTF8, NOOP_O)
STDNUM = "python-stdnum"
DOCBR = "validate-docbr"
BRAZILNUM = "brazilnum"
PYCPFCNPJ = "pycpfcnpj"
PEERS = (STDNUM, DOCBR, BRAZILNUM, PYCPFCNPJ)
PLAIN = "plain Python, list scan"
PLAIN_FIND = "plain Python, str.find + bisect"
PLAIN_DICT = "plain Python dict"

# The modules whose import is compared with `import quiva`: each peer's CPF module.
IMPORTS = {
    QUIVA: "quiva",
    STDNUM: "stdnum.br.cpf",
    DOCBR: "validate_docbr.CPF",
    BRAZILNUM: "brazilnum.cpf",
    PYCPFCNPJ: "pycpfcnpj.cpf",
}

FIRST_CODE, LAST_CODE = 1200013, 1722107


# ---------------------------------------------------------------------------------
# Inputs


def format_cpf(digits):
    return f"{digits[:3]}.{digits[3:6]}.{digits[6:9]}-{digits[9:]}"


def format_cnpj(chars):
    return f"{chars[:2]}.{chars[2:5]}.{chars[5:8]}/{chars[8:12]}-{chars[12:]}"


def format_cep(digits):
    return f"{digits[:5]}-{digits[5:]}"


def format_rg_sp(body):
    return f"{body[:2]}.{body[2:5]}.{body[5:8]}-{body[8:]}"


def with_wrong_last_digit(text):
    last = text[-1]
    return text[:-1] + ("0" if last == "X" else str((int(last) + 1) % 10))


def clean_mix(valid, render):
    """Valid and invalid (last check digit changed), each bare and rendered."""
    invalid = [with_wrong_last_digit(text) for text in valid]
    return valid + [render(text) for text in valid] + invalid + [render(text) for text in invalid]


JUNK = ["n/a", "não informado", "???", "-", "0", "sem documento", "NULL", "x" * 14,
        "123.456.789-0a", "12 345 678", "CPF: ver anexo", "—", "ABC", "00.000.000/0000", " ", "#N/D"]


def messy_mix(valid, render, rng):
    """What a real column holds beside its good values, in equal parts: valid numbers with
    padding (bare and rendered), numbers too short, junk text, and empty strings."""
    padded = [f" {text}  " if i % 2 else f"\t{render(text)}\n" for i, text in enumerate(valid)]
    short = [text[: rng.randint(1, len(text) - 3)] for text in valid]
    return padded + short + JUNK[:DRAWS] + [""] * DRAWS


def draw_inputs():
    rng = random.Random(SEED)
    digits = "0123456789"
    alphanumerics = digits + "ABCDEFGHIJKLMNOPQRSTUVWXYZ"

    def cpf():
        base = "".join(rng.choice(digits) for _ in range(9))
        return base + "".join(map(str, quiva.cpf_compute_check_digits(base)))

    def cnpj(alphabet):
        base = "".join(rng.choice(alphabet) for _ in range(8)) + "0001"
        return base + "".join(map(str, quiva.cnpj_compute_check_digits(base)))

    def rg_sp():
        base = "".join(rng.choice(digits) for _ in range(8))
        check = quiva.rg_compute_check_digit(base, quiva.State.SP)
        return base + ("X" if check == 10 else str(check))

    cpfs = [cpf() for _ in range(DRAWS)]
    cnpjs = [cnpj(digits) for _ in range(DRAWS)]
    cnpjs_alnum = [cnpj(alphanumerics) for _ in range(DRAWS)]
    ceps = ["".join(rng.choice(digits) for _ in range(8)) for _ in range(2 * DRAWS)]
    return {
        ("cpf", "clean"): clean_mix(cpfs, format_cpf),
        ("cpf", "messy"): messy_mix(cpfs, format_cpf, rng),
        ("cnpj", "clean"): clean_mix(cnpjs, format_cnpj),
        ("cnpj", "messy"): messy_mix(cnpjs, format_cnpj, rng),
        ("cnpj_alnum", "clean"): clean_mix(cnpjs_alnum, format_cnpj),
        # Well-formed CEPs (some fall in no state's range), then malformed ones.
        ("cep", "clean"): ceps + [format_cep(t) for t in ceps[:DRAWS]] + [t[:7] for t in ceps[:DRAWS]]
        + [format_cep(t).replace("-", " ") + "0" for t in ceps[DRAWS:]],
        ("cep", "messy"): messy_mix(ceps[:DRAWS], format_cep, rng),
        ("cep_wellformed", "clean"): ceps + [format_cep(t) for t in ceps],
        ("rg_sp", "clean"): clean_mix([rg_sp() for _ in range(DRAWS)], format_rg_sp),
    }


# ---------------------------------------------------------------------------------
# Cases


class Case:
    """One operation on one input list, timed for each contender. A contender is a
    statement using `x` (the current input) and the names of its namespace."""

    def __init__(self, name, title, mix, inputs, contenders):
        self.name = name
        self.title = title
        self.mix = mix
        self.inputs = inputs
        self.contenders = contenders  # {contender: (statement, namespace)}

    @property
    def key(self):
        return f"{self.name}/{self.mix}" if self.mix else self.name


def invocation(function, arguments, extra):
    names = {"fn": function}
    for index, value in enumerate(extra):
        names[f"a{index}"] = value
        arguments.append(f"a{index}")
    return f"fn({', '.join(arguments)})", names


def call(function, *extra):
    """The statement calling `function` on the input, then on constant arguments."""
    return invocation(function, ["x"], extra)


def call_without_input(function, *extra):
    return invocation(function, [], extra)


def raising(statement, names, error=ValueError):
    """A statement whose failure is an exception: the failure is part of the cost."""
    return f"try:\n    {statement}\nexcept E:\n    pass", {**names, "E": error}


BATCH = """\
def batch({defaults}):
    for x in inputs:
{body}
"""


def make_batch(statement, names, inputs):
    """One call of the result runs the statement once per input. The names the statement
    uses are bound as locals (default arguments) so every contender pays the same lookups."""
    names = {**names, "inputs": inputs}
    body = "\n".join(" " * 8 + line for line in statement.splitlines())
    scope = dict(names)
    exec(BATCH.format(defaults=", ".join(f"{name}={name}" for name in names), body=body), scope)
    return scope["batch"]


def municipio_records():
    return [m for state in quiva.all_states() for m in quiva.municipios_by_state(state)]


def plain_scan_function(records):
    """Substring search over names lowercased once, scanned one by one with `in`."""
    pairs = [(record, record.name.lower()) for record in records]

    def search(query, pairs=pairs):
        query = query.lower()
        return [record for record, name in pairs if query in name]

    return search


def plain_find_function(records):
    """The smarter plain-Python search: every lowercased name joined into one string,
    scanned by `str.find` (C speed), each hit mapped back to its record by `bisect` over
    the names' start offsets. The separator is a character no name or query holds."""
    names = [record.name.lower() for record in records]
    starts, offset = [], 0
    for name in names:
        starts.append(offset)
        offset += len(name) + 1
    text = "\0".join(names)

    def search(query, text=text, starts=starts, records=records, find=str.find, locate=bisect.bisect_right):
        query = query.lower()
        found = []
        position = find(text, query)
        while position != -1:
            index = locate(starts, position) - 1
            found.append(records[index])
            if index + 1 == len(starts):
                break
            position = find(text, query, starts[index + 1])
        return found

    return search


def plain_by_state_function(records):
    groups = [[] for _ in range(len(quiva.all_states()))]
    for record in records:
        groups[int(record.state)].append(record)

    def by_state(state, groups=groups):
        return groups[int(state)][:]

    return by_state


def build_cases():
    inputs = draw_inputs()
    docbr_cpf, docbr_cnpj = validate_docbr.CPF(), validate_docbr.CNPJ()
    numeric, alphanumeric = quiva.CnpjKind.Numeric, quiva.CnpjKind.Alphanumeric
    floors = {NOOP: call(quiva_floor.noop), NOOP_UTF8: call(quiva_floor.noop_utf8), NOOP_O: call(quiva_floor.noop_o)}

    records = municipio_records()
    assert records[0].ibge_code == FIRST_CODE and records[-1].ibge_code == LAST_CODE
    middle = records[len(records) // 2]
    by_code = {record.ibge_code: record for record in records}
    plain_scan, plain_find = plain_scan_function(records), plain_find_function(records)
    plain_by_state = plain_by_state_function(records)
    for query in ("andreazza", "são", "", "sao"):
        assert plain_scan(query) == plain_find(query), query

    cases = []

    def case(name, title, document, mixes, contenders):
        for mix in mixes:
            # A case with no mix (generation, lookups) takes its list only to count calls.
            texts = inputs[(document, mix)] if (document, mix) in inputs else inputs[(document, "clean")]
            cases.append(Case(name, title, mix, texts, contenders))

    both = ("clean", "messy")

    # Lenient validation, with the floors on the same inputs.
    case("cpf_is_valid", "CPF lenient validation", "cpf", both, {
        QUIVA: call(quiva.cpf_is_valid), **floors,
        STDNUM: call(stdnum.br.cpf.is_valid), DOCBR: call(docbr_cpf.validate),
        BRAZILNUM: call(brazilnum.cpf.validate_cpf), PYCPFCNPJ: call(pycpfcnpj.cpf.validate),
    })
    cnpj_validators = {
        QUIVA: call(quiva.cnpj_is_valid),
        STDNUM: call(stdnum.br.cnpj.is_valid), DOCBR: call(docbr_cnpj.validate),
        BRAZILNUM: call(brazilnum.cnpj.validate_cnpj), PYCPFCNPJ: call(pycpfcnpj.cnpj.validate),
    }
    case("cnpj_is_valid", "CNPJ lenient validation, numeric", "cnpj", both, {**cnpj_validators, **floors})
    case("cnpj_is_valid_alnum", "CNPJ lenient validation, alphanumeric", "cnpj_alnum", ("clean",), cnpj_validators)

    # Strict validation: an invalid input raises ValueError (python-stdnum's
    # ValidationError derives from it).
    case("cpf_is_valid_strict", "CPF strict validation", "cpf", both, {
        QUIVA: raising(*call(quiva.cpf_is_valid_strict)),
        STDNUM: raising(*call(stdnum.br.cpf.validate)),
    })
    case("cnpj_is_valid_strict", "CNPJ strict validation", "cnpj", both, {
        QUIVA: raising(*call(quiva.cnpj_is_valid_strict)),
        STDNUM: raising(*call(stdnum.br.cnpj.validate)),
    })

    # Parse (validating) and format; an invalid input is refused.
    checked_then_formatted = "if v(x):\n    f(x)"
    case("cpf_parse_format", "CPF parse + format", "cpf", both, {
        QUIVA: raising("fn(x).formatted()", {"fn": quiva.Cpf.parse}),
        STDNUM: raising("f(v(x))", {"f": stdnum.br.cpf.format, "v": stdnum.br.cpf.validate}),
        DOCBR: (checked_then_formatted, {"v": docbr_cpf.validate, "f": docbr_cpf.mask}),
        BRAZILNUM: (checked_then_formatted, {"v": brazilnum.cpf.validate_cpf, "f": brazilnum.cpf.format_cpf}),
    })
    case("cnpj_parse_format", "CNPJ parse + format", "cnpj", both, {
        QUIVA: raising("fn(x).formatted()", {"fn": quiva.Cnpj.parse}),
        STDNUM: raising("f(v(x))", {"f": stdnum.br.cnpj.format, "v": stdnum.br.cnpj.validate}),
        DOCBR: (checked_then_formatted, {"v": docbr_cnpj.validate, "f": docbr_cnpj.mask}),
        BRAZILNUM: (checked_then_formatted, {"v": brazilnum.cnpj.validate_cnpj, "f": brazilnum.cnpj.format_cnpj}),
    })

    # Lenient formatting: strip the symbols and render, without checking the digits.
    case("cpf_format", "CPF format (lenient)", "cpf", both, {
        QUIVA: call(quiva.cpf_format), STDNUM: call(stdnum.br.cpf.format),
        DOCBR: call(docbr_cpf.mask), BRAZILNUM: call(brazilnum.cpf.format_cpf),
    })
    case("cnpj_format", "CNPJ format (lenient)", "cnpj", both, {
        QUIVA: call(quiva.cnpj_format), STDNUM: call(stdnum.br.cnpj.format),
        DOCBR: call(docbr_cnpj.mask), BRAZILNUM: call(brazilnum.cnpj.format_cnpj),
    })
    case("cpf_remove_symbols", "CPF remove_symbols", "cpf", both, {
        QUIVA: call(quiva.cpf_remove_symbols), STDNUM: call(stdnum.br.cpf.compact),
        BRAZILNUM: call(brazilnum.cpf.clean_id),
    })
    case("cnpj_remove_symbols", "CNPJ remove_symbols, alphanumeric", "cnpj_alnum", ("clean",), {
        QUIVA: call(quiva.cnpj_remove_symbols), STDNUM: call(stdnum.br.cnpj.compact),
        BRAZILNUM: call(brazilnum.cnpj.clean_alphanumeric_id),
    })

    # Generation of bare strings; the inputs only count the calls.
    case("cpf_generate", "CPF generation", "cpf", ("",), {
        QUIVA: call_without_input(quiva.cpf_generate),
        DOCBR: call_without_input(docbr_cpf.generate),
        BRAZILNUM: call_without_input(brazilnum.cpf.random_cpf, False),
        PYCPFCNPJ: call_without_input(pycpfcnpj.gen.cpf),
    })
    case("cnpj_generate", "CNPJ generation, numeric", "cnpj", ("",), {
        QUIVA: call_without_input(quiva.cnpj_generate, numeric),
        DOCBR: call_without_input(docbr_cnpj.generate),
        BRAZILNUM: call_without_input(brazilnum.cnpj.random_cnpj, False),
        PYCPFCNPJ: call_without_input(pycpfcnpj.gen.cnpj),
    })
    case("cnpj_generate_alnum", "CNPJ generation, alphanumeric", "cnpj", ("",), {
        QUIVA: call_without_input(quiva.cnpj_generate, alphanumeric),
        DOCBR: call_without_input(docbr_cnpj.generate, False, False),  # mask, digits_only
        BRAZILNUM: call_without_input(brazilnum.cnpj.random_cnpj, False, True),  # formatted, alphanumeric
    })

    # Documents no peer handles.
    case("cep_is_valid", "CEP lenient validation", "cep", both, {QUIVA: call(quiva.cep_is_valid), **floors})
    case("cep_parse_state", "Cep.parse(x).state", "cep_wellformed", ("clean",),
         {QUIVA: ("fn(x).state", {"fn": quiva.Cep.parse})})
    case("rg_is_valid_sp", "RG SP validation", "rg_sp", ("clean",), {QUIVA: call(quiva.rg_is_valid, quiva.State.SP)})

    # Municipalities, against what plain Python would keep in memory.
    for position, record in [("first", records[0]), ("middle", middle), ("last", records[-1])]:
        inputs[(position, "")] = [record.ibge_code] * DRAWS
        case(f"municipio_from_ibge_code_{position}",
             f"municipio_from_ibge_code, {position} record ({record.ibge_code})", position, ("",), {
                 QUIVA: call(quiva.municipio_from_ibge_code), NOOP: floors[NOOP], NOOP_O: floors[NOOP_O],
                 PLAIN_DICT: call(by_code.get),
             })
    for label, query in [("selective", "andreazza"), ("broad", "são"), ("empty", "")]:
        inputs[(label, "")] = [query]
        case(f"municipio_search_{label}", f"municipio_search_by_name({query!r})", label, ("",), {
            QUIVA: call(quiva.municipio_search_by_name),
            PLAIN: call(plain_scan),
            PLAIN_FIND: call(plain_find),
        })
    inputs[("by_state", "")] = [quiva.State.SP]
    case("municipios_by_state", "municipios_by_state(State.SP)", "by_state", ("",), {
        QUIVA: call(quiva.municipios_by_state),
        PLAIN: call(plain_by_state),
    })
    return cases


# ---------------------------------------------------------------------------------
# Import time and memory, in fresh interpreters


def imported_modules(stderr):
    """Cumulative microseconds of each top-level import in `python -X importtime` output."""
    times = {}
    for line in stderr.splitlines():
        if not line.startswith("import time:") or "self [us]" in line:
            continue
        _, cumulative, name = line[len("import time:"):].split("|")
        if name.startswith("  "):
            continue  # nested: already counted in the cumulative time of its importer
        times[name.strip()] = times.get(name.strip(), 0) + int(cumulative)
    return times


def interpreter_environment(module_dir):
    """The environment of a fresh interpreter: the quiva under test first on the path."""
    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.pathsep.join(p for p in (module_dir, os.environ.get("PYTHONPATH")) if p)
    return environment


def import_time_us(module, runs, environment):
    """Best of `runs` of the import's cumulative time, startup imports left out."""
    def importtime(code):
        result = subprocess.run([sys.executable, "-X", "importtime", "-c", code],
                                capture_output=True, text=True, check=True, env=environment)
        return imported_modules(result.stderr)

    startup = set(importtime("pass"))
    best = math.inf
    for _ in range(runs):
        times = importtime(f"import {module}")
        best = min(best, sum(us for name, us in times.items() if name not in startup))
    return best


MEMORY_PROBE = """\
import os
def resident():
    with open('/proc/self/statm') as statm:
        return int(statm.read().split()[1]) * os.sysconf('SC_PAGE_SIZE')
before = resident()
import {module}
print(resident() - before)
"""


def import_memory_bytes(module, runs, environment):
    """Median resident memory an import adds, read from /proc/self/statm."""
    values = []
    for _ in range(runs):
        result = subprocess.run([sys.executable, "-c", MEMORY_PROBE.format(module=module)],
                                capture_output=True, text=True, check=True, env=environment)
        values.append(int(result.stdout))
    return int(statistics.median(values))


def measure_imports(runs, module_dir):
    environment = interpreter_environment(module_dir)
    return {
        contender: {
            "module": module,
            "import_time_us": import_time_us(module, runs, environment),
            "resident_bytes": import_memory_bytes(module, max(1, min(runs, 5)), environment),
        }
        for contender, module in IMPORTS.items()
    }


# ---------------------------------------------------------------------------------


def cpu_model():
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def versions():
    from importlib.metadata import PackageNotFoundError, version

    found = {}
    for package in ("python-stdnum", "validate-docbr", "brazilnum", "pycpfcnpj"):
        try:
            found[package] = version(package)
        except PackageNotFoundError:
            found[package] = "?"
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-o", "--output", type=pathlib.Path, required=True, help="where to write the results (JSON)")
    parser.add_argument("--mode", default="standard", help="the name of the run's mode, recorded in the results")
    parser.add_argument("--rounds", type=int, default=21, help="rounds per case (default 21)")
    parser.add_argument("--min-time", type=float, default=0.02,
                        help="CPU seconds each contender's timing lasts at least, per round (default 0.02)")
    parser.add_argument("--import-runs", type=int, default=20,
                        help="fresh interpreters per import measurement (best import time, median memory)")
    parser.add_argument("--module-dir", help="benchmark the quiva and quiva_floor built in this directory")
    parser.add_argument("--only", help="run only the cases whose name contains this text")
    args = parser.parse_args()

    module_dir = os.path.abspath(args.module_dir) if args.module_dir else os.path.dirname(quiva.__file__)
    print(f"quiva from {quiva.__file__}; {args.rounds} rounds of at least {args.min_time * 1000:g} ms "
          "of thread CPU time per contender", flush=True)
    results = {
        "mode": args.mode,
        "rounds": args.rounds,
        "min_time": args.min_time,
        "date": datetime.date.today().isoformat(),
        "cpu": cpu_model(),
        "cpu_count": os.cpu_count(),
        "python": platform.python_version(),
        "peers": versions(),
        "cases": [],
    }
    for number, case in enumerate(build_cases()):
        if args.only and args.only not in case.name:
            continue
        batches = {name: make_batch(statement, names, case.inputs)
                   for name, (statement, names) in case.contenders.items()}
        times = run_rounds(batches, rounds=args.rounds, min_time=args.min_time, seed=SEED + number)
        per_call = {name: [seconds / len(case.inputs) for seconds in values] for name, values in times.items()}
        results["cases"].append({"name": case.name, "title": case.title, "mix": case.mix,
                                 "calls": len(case.inputs), "seconds_per_call": per_call})
        medians = ", ".join(f"{name} {statistics.median(v) * 1e9:,.0f}" for name, v in per_call.items())
        print(f"  {case.key}: {medians} ns", flush=True)
    results["imports"] = measure_imports(args.import_runs, module_dir)
    for measured in results["imports"].values():
        print(f"  import {measured['module']}: {measured['import_time_us']:,} us, "
              f"{measured['resident_bytes'] / 1024:,.0f} KiB resident")
    args.output.write_text(json.dumps(results, indent=1) + "\n")


if __name__ == "__main__":
    main()
