"""Writes the benchmark's results into bench/README.md (between the marker comments)
and draws bench/results.png, from the pyperf results and imports.json beside them.

    python bench/report.py RESULTS.json [--readme README.md] [--chart results.png]
"""

import argparse
import datetime
import json
import pathlib
import platform
import re

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import pyperf  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
START, END = "<!-- results:start -->", "<!-- results:end -->"

QUIVA = "quiva"
PEERS = ("python-stdnum", "validate-docbr", "brazilnum")
NOOP = "floor noop"
PLAIN = "plain Python"

# What quiva is held to: (case, what quiva is compared with, factor, kind). "faster"
# asks quiva to beat the reference by the factor; "within" asks it to cost at most
# factor times the reference.
TARGETS = [
    ("cpf_is_valid", "fastest peer", 30, "faster"),
    ("cpf_is_valid", NOOP, 2, "within"),
    ("cnpj_is_valid", "fastest peer", 30, "faster"),
    ("cnpj_is_valid", NOOP, 2, "within"),
    ("cnpj_is_valid_alnum", "fastest peer", 30, "faster"),
    ("cpf_parse_format", "fastest peer", 30, "faster"),
    ("cnpj_parse_format", "fastest peer", 30, "faster"),
    ("cpf_generate", "fastest peer", 30, "faster"),
    ("cnpj_generate", "fastest peer", 30, "faster"),
    ("cnpj_generate_alnum", "fastest peer", 30, "faster"),
    ("municipio_search_selective", PLAIN, 10, "faster"),
    ("municipio_from_ibge_code_first", NOOP, 2, "within"),
    ("municipio_from_ibge_code_middle", NOOP, 2, "within"),
    ("municipio_from_ibge_code_last", NOOP, 2, "within"),
]


def load(results_path):
    """{case: {"title": ..., "contenders": {contender: seconds per call}}}, in run order."""
    cases = {}
    suite = pyperf.BenchmarkSuite.load(str(results_path))
    for benchmark in suite.get_benchmarks():
        case, contender = benchmark.get_name().split(" / ", 1)
        entry = cases.setdefault(case, {"title": benchmark.get_metadata().get("case_title", case), "contenders": {}})
        entry["contenders"][contender] = benchmark.median()
    return suite, cases


def cpu_model():
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def ns(seconds):
    value = seconds * 1e9
    if value >= 1000:
        return f"{value:,.0f}"
    if value >= 100:
        return f"{value:.0f}"
    return f"{value:.1f}"


def ratio(value):
    return f"{value:.2f}" if value < 10 else f"{value:,.0f}"


def fastest_peer(contenders):
    peers = {name: seconds for name, seconds in contenders.items() if name in PEERS}
    if not peers:
        return None, None
    name = min(peers, key=peers.get)
    return name, peers[name]


def results_table(cases):
    lines = [
        "| case | contender | ns per call | × quiva |",
        "| --- | --- | ---: | ---: |",
    ]
    for entry in cases.values():
        quiva = entry["contenders"].get(QUIVA)
        first = True
        for contender, seconds in entry["contenders"].items():
            title = entry["title"] if first else ""
            first = False
            times = ratio(seconds / quiva) if quiva else ""
            name = f"**{contender}**" if contender == QUIVA else contender
            lines.append(f"| {title} | {name} | {ns(seconds)} | {times} |")
    return "\n".join(lines)


def imports_table(imports):
    quiva = imports[QUIVA]
    lines = [
        "| import | time (µs, best of runs) | × quiva | resident memory added (KiB) |",
        "| --- | ---: | ---: | ---: |",
    ]
    for contender, measured in imports.items():
        module = f"**{measured['module']}**" if contender == QUIVA else measured["module"]
        lines.append(
            f"| {module} | {measured['import_time_us']:,} | "
            f"{ratio(measured['import_time_us'] / quiva['import_time_us'])} | "
            f"{measured['resident_bytes'] / 1024:,.0f} |")
    return "\n".join(lines)


def evaluate_targets(cases, imports):
    """(target text, measured text, met) for each target whose case was run."""
    rows = []
    for case, reference, factor, kind in TARGETS:
        entry = cases.get(case)
        if entry is None or QUIVA not in entry["contenders"]:
            continue
        quiva = entry["contenders"][QUIVA]
        if reference == "fastest peer":
            name, seconds = fastest_peer(entry["contenders"])
        else:
            name, seconds = reference, entry["contenders"].get(reference)
        if seconds is None:
            continue
        if kind == "faster":
            measured = seconds / quiva
            text = f"{entry['title']}: ≥{factor}× faster than {reference}"
            rows.append((text, f"{measured:.1f}× ({name})", measured >= factor))
        else:
            measured = quiva / seconds
            text = f"{entry['title']}: within {factor}× of {reference}"
            rows.append((text, f"{measured:.2f}×", measured <= factor))
    if imports:
        quiva = imports[QUIVA]["import_time_us"]
        slowest_allowed = min(m["import_time_us"] for c, m in imports.items() if c != QUIVA)
        rows.append(("import quiva faster than importing any peer's CPF module",
                     f"{quiva:,} µs vs {slowest_allowed:,} µs (fastest peer)", quiva < slowest_allowed))
    return rows


def targets_table(rows):
    lines = ["| target | measured | met |", "| --- | --- | --- |"]
    lines += [f"| {text} | {measured} | {'yes' if met else '**no**'} |" for text, measured, met in rows]
    return "\n".join(lines)


def section(suite, cases, imports):
    metadata = suite.get_benchmarks()[0].get_metadata()
    date = metadata.get("date", str(datetime.datetime.now()))[:10]
    # The calibration run holds warmups only; the worker processes are the runs with values.
    processes = max(sum(1 for run in benchmark.get_runs() if run.values) for benchmark in suite.get_benchmarks())
    values = max(len(run.values) for benchmark in suite.get_benchmarks() for run in benchmark.get_runs())
    parts = [
        START,
        f"Measured on {date}: {cpu_model()} ({metadata.get('cpu_count', '?')} cores), "
        f"CPython {metadata.get('python_version', platform.python_version())}, "
        f"pyperf {metadata.get('perf_version', '?')}, {processes} worker processes of {values} values each per benchmark. "
        f"Times are the {metadata.get('bench_clock', 'wall clock')} of one call, loop included, "
        "median over all values; × quiva is the contender's time over quiva's (above 1: slower than quiva).",
        "",
        "![ns per call, log scale](results.png)",
        "",
        results_table(cases),
        "",
    ]
    if imports:
        parts += ["Importing each library in a fresh interpreter:", "", imports_table(imports), ""]
    parts += ["Targets:", "", targets_table(evaluate_targets(cases, imports)), "", END]
    return "\n".join(parts)


def write_readme(readme, text):
    content = readme.read_text()
    pattern = re.compile(re.escape(START) + ".*?" + re.escape(END), re.S)
    if not pattern.search(content):
        raise SystemExit(f"{readme}: the markers {START} and {END} are missing")
    readme.write_text(pattern.sub(lambda _: text, content))


COLORS = {
    QUIVA: "#1b7837",
    "floor noop": "#bbbbbb",
    "floor noop_utf8": "#888888",
    "python-stdnum": "#2166ac",
    "validate-docbr": "#b2182b",
    "brazilnum": "#e08214",
    PLAIN: "#762a83",
}


def draw_chart(cases, path):
    """Horizontal bars, one group per case, ns per call on a log scale."""
    contenders = [name for name in COLORS if any(name in e["contenders"] for e in cases.values())]
    bar = 0.8 / max(len(e["contenders"]) for e in cases.values())
    height = sum(len(e["contenders"]) * bar + 0.4 for e in cases.values())
    figure, axes = plt.subplots(figsize=(11, 1.2 + height * 0.55))
    position, ticks, labels, drawn = 0.0, [], [], set()
    for entry in cases.values():
        members = list(entry["contenders"].items())
        ticks.append(position + bar * (len(members) - 1) / 2)
        labels.append(entry["title"])
        for name, seconds in members:
            label = name if name not in drawn else None
            drawn.add(name)
            axes.barh(position, seconds * 1e9, height=bar, color=COLORS.get(name, "#000000"), label=label)
            position += bar
        position += 0.4
    axes.set_yticks(ticks, labels, fontsize=8)
    axes.invert_yaxis()
    axes.set_xscale("log")
    axes.set_xlabel("ns per call (log scale, lower is better)")
    axes.grid(axis="x", which="both", alpha=0.3)
    handles, names = axes.get_legend_handles_labels()
    order = sorted(range(len(names)), key=lambda i: contenders.index(names[i]))
    axes.legend([handles[i] for i in order], [names[i] for i in order], loc="upper left",
                bbox_to_anchor=(1.01, 1), fontsize=8)
    axes.set_title("quiva against the floor and the pure-Python peers")
    figure.tight_layout()
    figure.savefig(path, dpi=110)
    plt.close(figure)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results", type=pathlib.Path)
    parser.add_argument("--readme", type=pathlib.Path, default=HERE / "README.md")
    parser.add_argument("--chart", type=pathlib.Path, default=HERE / "results.png")
    args = parser.parse_args()
    suite, cases = load(args.results)
    imports_path = args.results.with_name("imports.json")
    imports = json.loads(imports_path.read_text()) if imports_path.exists() else None
    write_readme(args.readme, section(suite, cases, imports))
    draw_chart(cases, args.chart)
    for text, measured, met in evaluate_targets(cases, imports):
        print(f"{'met   ' if met else 'MISSED'}  {text}: {measured}")


if __name__ == "__main__":
    main()
