"""quiva's benchmark: each case times quiva, the no-op floor and the pure-Python peers
on the same inputs, with pyperf (calibrated loops, several worker processes).

Run it through bench/run, which prepares the environment and the floor first. Every
pyperf option works here too (for example --fast, -p 6, -o FILE). After the timed
cases, the managing process measures the import time and the resident memory of
`import quiva` and of each peer's CPF module, in fresh interpreters, and writes them
next to the pyperf results (imports.json beside the -o file).

A benchmark is named "<case> / <contender>"; its value is the time of one call.
"""

import json
import math
import os
import pathlib
import random
import statistics
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
# The floor is built by bench/run into the benchmark's own build directory; it is never
# installed.
sys.path.insert(0, str(HERE / "_build" / "floor"))
# --module-dir DIR benchmarks the quiva built in DIR instead of the installed one. It is
# read before quiva is imported, in the managing process and in every worker.
if "--module-dir" in sys.argv[:-1]:
    sys.path.insert(0, os.path.abspath(sys.argv[sys.argv.index("--module-dir") + 1]))

import brazilnum.cnpj  # noqa: E402
import brazilnum.cpf  # noqa: E402
import pyperf  # noqa: E402
import quiva  # noqa: E402
import quiva_floor  # noqa: E402
import stdnum.br.cnpj  # noqa: E402
import stdnum.br.cpf  # noqa: E402
import validate_docbr  # noqa: E402

# Every input list is drawn once from this seed, so every contender and every worker
# process sees the same texts.
SEED = 20240917
# Each kind of input (valid bare, valid formatted, invalid bare, invalid formatted)
# appears this many times in a list: one timed iteration makes 4 * DRAWS calls.
DRAWS = 16

QUIVA = "quiva"
NOOP = "floor noop"
NOOP_UTF8 = "floor noop_utf8"
STDNUM = "python-stdnum"
DOCBR = "validate-docbr"
BRAZILNUM = "brazilnum"
PLAIN = "plain Python"

# The modules whose import is compared with `import quiva`: each peer's CPF module.
IMPORTS = {
    QUIVA: "quiva",
    STDNUM: "stdnum.br.cpf",
    DOCBR: "validate_docbr.CPF",
    BRAZILNUM: "brazilnum.cpf",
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
    return text[:-1] + str((int(text[-1]) + 1) % 10)


def mix(valid, render):
    """Valid and invalid (last check digit changed), each bare and rendered."""
    invalid = [with_wrong_last_digit(text) for text in valid]
    return (
        valid
        + [render(text) for text in valid]
        + invalid
        + [render(text) for text in invalid]
    )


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

    ceps = ["".join(rng.choice(digits) for _ in range(8)) for _ in range(2 * DRAWS)]
    return {
        "cpf": mix([cpf() for _ in range(DRAWS)], format_cpf),
        "cnpj": mix([cnpj(digits) for _ in range(DRAWS)], format_cnpj),
        "cnpj_alnum": mix([cnpj(alphanumerics) for _ in range(DRAWS)], format_cnpj),
        # Well-formed CEPs (some fall in no state's range), then malformed ones.
        "cep": ceps
        + [format_cep(text) for text in ceps[:DRAWS]]
        + [text[:7] for text in ceps[:DRAWS]]
        + [format_cep(text).replace("-", " ") + "0" for text in ceps[DRAWS:]],
        "cep_wellformed": ceps + [format_cep(text) for text in ceps],
        "rg_sp": [rg_sp() for _ in range(DRAWS)],
    }


# ---------------------------------------------------------------------------------
# Cases


class Case:
    """One operation, timed for each contender on one list of inputs. A contender is a
    statement using `x` (the current input) and the names of its namespace."""

    def __init__(self, name, title, inputs, contenders):
        self.name = name
        self.title = title
        self.inputs = inputs
        self.contenders = contenders  # {contender: (statement, namespace)}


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


def municipio_records():
    return [m for state in quiva.all_states() for m in quiva.municipios_by_state(state)]


def plain_search_function(records):
    """Substring search over names lowercased once, the way plain Python would keep them."""
    pairs = [(record, record.name.lower()) for record in records]

    def search(query, pairs=pairs):
        query = query.lower()
        return [record for record, name in pairs if query in name]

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

    records = municipio_records()
    assert records[0].ibge_code == FIRST_CODE and records[-1].ibge_code == LAST_CODE
    middle = records[len(records) // 2]
    by_code = {record.ibge_code: record for record in records}
    plain_search = plain_search_function(records)
    plain_by_state = plain_by_state_function(records)

    cases = []

    def case(name, title, inputs, contenders):
        cases.append(Case(name, title, inputs, contenders))

    def lenient_validation(name, title, texts, functions, floor):
        quiva_function, stdnum_function, docbr_function, brazilnum_function = functions
        contenders = {QUIVA: call(quiva_function)}
        if floor:
            contenders[NOOP] = call(quiva_floor.noop)
            contenders[NOOP_UTF8] = call(quiva_floor.noop_utf8)
        contenders[STDNUM] = call(stdnum_function)
        contenders[DOCBR] = call(docbr_function)
        contenders[BRAZILNUM] = call(brazilnum_function)
        case(name, title, texts, contenders)

    # Lenient validation, with the floor on the same inputs.
    cpf_validators = (quiva.cpf_is_valid, stdnum.br.cpf.is_valid, docbr_cpf.validate, brazilnum.cpf.validate_cpf)
    cnpj_validators = (quiva.cnpj_is_valid, stdnum.br.cnpj.is_valid, docbr_cnpj.validate,
                       brazilnum.cnpj.validate_cnpj)
    lenient_validation("cpf_is_valid", "CPF lenient validation", inputs["cpf"], cpf_validators, True)
    lenient_validation("cnpj_is_valid", "CNPJ lenient validation, numeric", inputs["cnpj"], cnpj_validators, True)
    lenient_validation("cnpj_is_valid_alnum", "CNPJ lenient validation, alphanumeric", inputs["cnpj_alnum"],
                       cnpj_validators, False)

    # Strict validation: an invalid input raises ValueError (python-stdnum's
    # ValidationError derives from it).
    case("cpf_is_valid_strict", "CPF strict validation", inputs["cpf"], {
        QUIVA: raising(*call(quiva.cpf_is_valid_strict)),
        STDNUM: raising(*call(stdnum.br.cpf.validate)),
    })
    case("cnpj_is_valid_strict", "CNPJ strict validation", inputs["cnpj"], {
        QUIVA: raising(*call(quiva.cnpj_is_valid_strict)),
        STDNUM: raising(*call(stdnum.br.cnpj.validate)),
    })

    # Parse (validating) and format; an invalid input is refused.
    checked_then_masked = "if v(x):\n    f(x)"
    case("cpf_parse_format", "CPF parse + format", inputs["cpf"], {
        QUIVA: raising("fn(x).formatted()", {"fn": quiva.Cpf.parse}),
        STDNUM: raising("f(v(x))", {"f": stdnum.br.cpf.format, "v": stdnum.br.cpf.validate}),
        DOCBR: (checked_then_masked, {"v": docbr_cpf.validate, "f": docbr_cpf.mask}),
        BRAZILNUM: (checked_then_masked, {"v": brazilnum.cpf.validate_cpf, "f": brazilnum.cpf.format_cpf}),
    })
    case("cnpj_parse_format", "CNPJ parse + format", inputs["cnpj"], {
        QUIVA: raising("fn(x).formatted()", {"fn": quiva.Cnpj.parse}),
        STDNUM: raising("f(v(x))", {"f": stdnum.br.cnpj.format, "v": stdnum.br.cnpj.validate}),
        DOCBR: (checked_then_masked, {"v": docbr_cnpj.validate, "f": docbr_cnpj.mask}),
        BRAZILNUM: (checked_then_masked, {"v": brazilnum.cnpj.validate_cnpj, "f": brazilnum.cnpj.format_cnpj}),
    })

    # Lenient formatting: strip the symbols and render, without checking the digits.
    case("cpf_format", "CPF format (lenient)", inputs["cpf"], {
        QUIVA: call(quiva.cpf_format),
        STDNUM: call(stdnum.br.cpf.format),
        DOCBR: call(docbr_cpf.mask),
        BRAZILNUM: call(brazilnum.cpf.format_cpf),
    })
    case("cnpj_format", "CNPJ format (lenient)", inputs["cnpj"], {
        QUIVA: call(quiva.cnpj_format),
        STDNUM: call(stdnum.br.cnpj.format),
        DOCBR: call(docbr_cnpj.mask),
        BRAZILNUM: call(brazilnum.cnpj.format_cnpj),
    })

    case("cpf_remove_symbols", "CPF remove_symbols", inputs["cpf"], {
        QUIVA: call(quiva.cpf_remove_symbols),
        STDNUM: call(stdnum.br.cpf.compact),
        BRAZILNUM: call(brazilnum.cpf.clean_id),
    })
    case("cnpj_remove_symbols", "CNPJ remove_symbols, alphanumeric", inputs["cnpj_alnum"], {
        QUIVA: call(quiva.cnpj_remove_symbols),
        STDNUM: call(stdnum.br.cnpj.compact),
        BRAZILNUM: call(brazilnum.cnpj.clean_alphanumeric_id),
    })

    # Generation of bare strings; the inputs only count the calls.
    case("cpf_generate", "CPF generation", inputs["cpf"], {
        QUIVA: call_without_input(quiva.cpf_generate),
        DOCBR: call_without_input(docbr_cpf.generate),
        BRAZILNUM: call_without_input(brazilnum.cpf.random_cpf, False),
    })
    case("cnpj_generate", "CNPJ generation, numeric", inputs["cnpj"], {
        QUIVA: call_without_input(quiva.cnpj_generate, numeric),
        DOCBR: call_without_input(docbr_cnpj.generate),
        BRAZILNUM: call_without_input(brazilnum.cnpj.random_cnpj, False),
    })
    case("cnpj_generate_alnum", "CNPJ generation, alphanumeric", inputs["cnpj"], {
        QUIVA: call_without_input(quiva.cnpj_generate, alphanumeric),
        DOCBR: call_without_input(docbr_cnpj.generate, False, False),  # mask, digits_only
        BRAZILNUM: call_without_input(brazilnum.cnpj.random_cnpj, False, True),  # formatted, alphanumeric
    })

    # Documents no peer handles.
    case("cep_is_valid", "CEP lenient validation", inputs["cep"], {QUIVA: call(quiva.cep_is_valid)})
    case("cep_parse_state", "Cep.parse(x).state", inputs["cep_wellformed"],
         {QUIVA: ("fn(x).state", {"fn": quiva.Cep.parse})})
    case("rg_is_valid_sp", "RG SP validation", mix(inputs["rg_sp"], format_rg_sp),
         {QUIVA: call(quiva.rg_is_valid, quiva.State.SP)})

    # Municipalities, against what plain Python would keep in memory.
    for position, record in [("first", records[0]), ("middle", middle), ("last", records[-1])]:
        case(f"municipio_from_ibge_code_{position}",
             f"municipio_from_ibge_code, {position} record ({record.ibge_code})", [record.ibge_code] * DRAWS, {
                 QUIVA: call(quiva.municipio_from_ibge_code),
                 NOOP: call(quiva_floor.noop),
                 PLAIN: call(by_code.get),
             })
    for label, query in [("selective", "andreazza"), ("broad", "são"), ("empty", "")]:
        case(f"municipio_search_{label}", f"municipio_search_by_name({query!r})", [query], {
            QUIVA: call(quiva.municipio_search_by_name),
            PLAIN: call(plain_search),
        })
    case("municipios_by_state", "municipios_by_state(State.SP)", [quiva.State.SP], {
        QUIVA: call(quiva.municipios_by_state),
        PLAIN: call(plain_by_state),
    })
    return cases


TIMER = """\
def timer(loops, {defaults}):
    outer = range(loops)
    start = clock()
    for _ in outer:
        for x in inputs:
{body}
    return clock() - start
"""


# The benchmark's clock. The CPU time of the benchmarking thread leaves out the time the
# thread spends descheduled, so other work on a shared machine does not count; the wall
# clock (--wall-clock) counts everything, as pyperf does by default.
CLOCKS = {"thread CPU time": time.thread_time, "wall clock": time.perf_counter}


def make_timer(statement, names, inputs, clock):
    """A timing function with the statement inlined in its loop, as timeit builds one; the
    names the statement uses are bound as locals so each contender pays the same lookups."""
    names = {**names, "inputs": inputs, "clock": CLOCKS[clock]}
    body = "\n".join(" " * 12 + line for line in statement.splitlines())
    source = TIMER.format(defaults=", ".join(f"{name}={name}" for name in names), body=body)
    scope = dict(names)
    exec(source, scope)
    return scope["timer"]


def benchmark_name(case, contender):
    return f"{case.name} / {contender}"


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
    """The environment of a fresh interpreter: quiva from `module_dir` when one is given."""
    environment = dict(os.environ)
    if module_dir:
        environment["PYTHONPATH"] = os.path.abspath(module_dir)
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


def add_arguments(runner):
    runner.argparser.add_argument(
        "--import-runs", type=int, default=20,
        help="fresh interpreters per import measurement (best import time, median memory)")
    runner.argparser.add_argument(
        "--module-dir", help="benchmark the quiva built in this directory instead of the installed one")
    runner.argparser.add_argument(
        "--wall-clock", action="store_true",
        help="time with the wall clock instead of the benchmarking thread's CPU time")


def worker_arguments(command, args):
    if args.module_dir:
        command.extend(["--module-dir", args.module_dir])
    if args.wall_clock:
        command.append("--wall-clock")


def main():
    runner = pyperf.Runner(add_cmdline_args=worker_arguments)
    add_arguments(runner)
    args = runner.parse_args()
    clock = "wall clock" if args.wall_clock else "thread CPU time"
    if not args.worker:
        print(f"quiva from {quiva.__file__}; timed with the {clock}")
    for case in build_cases():
        for contender, (statement, names) in case.contenders.items():
            runner.bench_time_func(benchmark_name(case, contender), make_timer(statement, names, case.inputs, clock),
                                   inner_loops=len(case.inputs),
                                   metadata={"case_title": case.title, "bench_clock": clock})
    if args.worker:
        return
    imports = measure_imports(args.import_runs, args.module_dir)
    for measured in imports.values():
        print(f"import {measured['module']}: {measured['import_time_us']} us, "
              f"{measured['resident_bytes'] / 1024:.0f} KiB resident")
    if args.output:
        target = pathlib.Path(args.output).with_name("imports.json")
        target.write_text(json.dumps(imports, indent=2) + "\n")


if __name__ == "__main__":
    main()
