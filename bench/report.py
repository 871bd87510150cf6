"""Writes the benchmark's results into bench/README.md (between the marker comments) and
draws bench/results.png, from the results bench/bench.py wrote.

    python bench/report.py RESULTS.json [--readme README.md] [--chart results.png]

Every comparison is the median of per-round ratios with its interquartile range (see
bench/rounds.py). A target's verdict is "met" when the whole interquartile range meets
it, "missed" when the whole range misses it, and "borderline" when the range straddles
the target: a verdict that a re-run on a noisy machine could flip is never stated as
met or missed.
"""

import argparse
import json
import pathlib
import re
import statistics
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from rounds import ratio  # noqa: E402

START, END = "<!-- results:start -->", "<!-- results:end -->"

QUIVA = "quiva"
PEERS = ("python-stdnum", "validate-docbr", "brazilnum", "pycpfcnpj")
NOOP = "floor noop"
NOOP_O = "floor METH_O"
PLAIN = "plain Python, list scan"
PLAIN_FIND = "plain Python, str.find + bisect"
FASTEST_PEER = "fastest peer"

# What quiva is held to: (case, what quiva is compared with, factor, kind). "faster"
# asks the reference to take at least `factor` times quiva's time; "within" asks quiva
# to take at most `factor` times the reference's. A factor of None states the ratio
# without a target.
TARGETS = [
    ("cpf_is_valid", FASTEST_PEER, 30, "faster"),
    ("cpf_is_valid", NOOP, 2, "within"),
    ("cpf_is_valid", NOOP_O, None, "within"),
    ("cnpj_is_valid", FASTEST_PEER, 30, "faster"),
    ("cnpj_is_valid", NOOP, 2, "within"),
    ("cnpj_is_valid", NOOP_O, None, "within"),
    ("cnpj_is_valid_alnum", FASTEST_PEER, 30, "faster"),
    ("cpf_parse_format", FASTEST_PEER, 30, "faster"),
    ("cnpj_parse_format", FASTEST_PEER, 30, "faster"),
    ("cpf_generate", FASTEST_PEER, 30, "faster"),
    ("cnpj_generate", FASTEST_PEER, 30, "faster"),
    ("cnpj_generate_alnum", FASTEST_PEER, 30, "faster"),
    ("municipio_search_selective", PLAIN, 10, "faster"),
    ("municipio_search_selective", PLAIN_FIND, None, "faster"),
    ("municipio_from_ibge_code_first", NOOP, 2, "within"),
    ("municipio_from_ibge_code_middle", NOOP, 2, "within"),
    ("municipio_from_ibge_code_last", NOOP, 2, "within"),
    ("municipio_from_ibge_code_middle", NOOP_O, None, "within"),
]


def median_ns(values):
    value = statistics.median(values) * 1e9
    if value >= 1000:
        return f"{value:,.0f}"
    if value >= 100:
        return f"{value:.0f}"
    return f"{value:.1f}"


def number(value):
    return f"{value:.2f}" if value < 10 else f"{value:,.0f}" if value >= 100 else f"{value:.1f}"


def spread_text(spread):
    return f"{number(spread.median)} ({number(spread.low)}–{number(spread.high)})"


def case_label(case):
    return f"{case['title']}, {case['mix']} input" if case["mix"] else case["title"]


def results_table(cases):
    lines = [
        "| case | contender | ns per call | × quiva (IQR) |",
        "| --- | --- | ---: | ---: |",
    ]
    for case in cases:
        times = case["seconds_per_call"]
        for index, contender in enumerate(times):
            title = case_label(case) if index == 0 else ""
            name = f"**{contender}**" if contender == QUIVA else contender
            versus = spread_text(ratio(times, QUIVA, contender)) if contender != QUIVA else "1"
            lines.append(f"| {title} | {name} | {median_ns(times[contender])} | {versus} |")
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
            f"{number(measured['import_time_us'] / quiva['import_time_us'])} | "
            f"{measured['resident_bytes'] / 1024:,.0f} |")
    return "\n".join(lines)


def against_fastest_peer(times):
    """Per round, the fastest peer's time over quiva's: the peer that wins a round is the
    one quiva is compared with in that round."""
    peers = [name for name in times if name in PEERS]
    if not peers:
        return None
    rounds = len(times[QUIVA])
    fastest = [min(times[p][r] for p in peers) for r in range(rounds)]
    winners = [min(peers, key=lambda p: times[p][r]) for r in range(rounds)]
    counts = {p: winners.count(p) for p in peers if winners.count(p)}
    spread = ratio({QUIVA: times[QUIVA], FASTEST_PEER: fastest}, QUIVA, FASTEST_PEER)
    named = ", ".join(f"{p} {n}/{rounds}" for p, n in sorted(counts.items(), key=lambda item: -item[1]))
    return spread, named


def verdict(spread, factor, kind):
    if factor is None:
        return "—"
    if kind == "faster":
        good, bad = spread.low >= factor, spread.high < factor
    else:
        good, bad = spread.high <= factor, spread.low > factor
    return "met" if good else "**missed**" if bad else "borderline"


class Row:
    """One target (or one stated ratio) evaluated on one case."""

    def __init__(self, label, quiva, reference, measured, target, result, detail=""):
        self.label = label  # the case, with its input mix
        self.quiva = quiva  # quiva's median time, as text
        self.reference = reference
        self.measured = measured  # median (quartiles) as text
        self.target = target  # "≥30× faster", "within 2×", or "—"
        self.result = result  # met, **missed**, borderline or —
        self.detail = detail


def evaluate_targets(cases, imports):
    """A Row for each target whose case was run."""
    rows = []
    by_name = {}
    for case in cases:
        by_name.setdefault(case["name"], []).append(case)
    for name, reference, factor, kind in TARGETS:
        for case in by_name.get(name, []):
            times = case["seconds_per_call"]
            detail = ""
            if reference == FASTEST_PEER:
                found = against_fastest_peer(times)
                if found is None:
                    continue
                spread, winners = found
                detail = f"fastest in a round: {winners}"
            elif reference in times:
                # "within": quiva's time over the reference's; "faster": the reverse.
                spread = ratio(times, reference, QUIVA) if kind == "within" else ratio(times, QUIVA, reference)
            else:
                continue
            if factor is None:
                target = "—"
            elif kind == "faster":
                target = f"≥{factor}× faster"
            else:
                target = f"within {factor}×"
            shown = reference if kind == "faster" else f"quiva ÷ {reference}"
            rows.append(Row(case_label(case), f"{median_ns(times[QUIVA])} ns", shown, f"{spread_text(spread)}×",
                            target, verdict(spread, factor, kind), detail))
    if imports:
        quiva = imports[QUIVA]["import_time_us"]
        fastest = min((m["import_time_us"], m["module"]) for c, m in imports.items() if c != QUIVA)
        result = "met" if quiva < fastest[0] else "**missed**"
        rows.append(Row("import", f"{quiva:,} µs", f"fastest peer import ({fastest[1]}, {fastest[0]:,} µs)",
                        f"{number(fastest[0] / quiva)}×", "faster than any peer", result))
    return rows


def targets_table(rows):
    lines = ["| case | compared with | measured: median (IQR) | target | verdict |", "| --- | --- | --- | --- | --- |"]
    for row in rows:
        detail = f" ({row.detail})" if row.detail else ""
        lines.append(f"| {row.label} | {row.reference} | {row.measured}{detail} | {row.target} | {row.result} |")
    return "\n".join(lines)


# The README's headline table: the targets that say the most, in a table that reads the
# same on a package index page (no links, no images).
HEADLINE_START, HEADLINE_END = "<!-- bench-headline:start (written by bench/report.py) -->", "<!-- bench-headline:end -->"


def headline(results):
    """The targets, one row each; a ratio stated without a target (against the METH_O floor,
    against the smarter plain-Python search) joins the row of its case's target."""
    rows = evaluate_targets(results["cases"], results.get("imports"))
    companions = {(row.label, row.reference.replace(NOOP_O, NOOP).replace(PLAIN_FIND, PLAIN)): row
                  for row in rows if row.target == "—"}
    lines = [
        HEADLINE_START,
        f"From `bench/run` in {results['mode']} mode, {results['date']}: CPython {results['python']}, "
        f"{results['cpu']} ({results['cpu_count']} cores, shared), {results['rounds']} interleaved rounds; "
        "each ratio is the median of per-round ratios, with its quartiles.",
        "",
        "| case | quiva | compared with | ratio (quartiles) | target | verdict |",
        "|---|---:|---|---|---|---|",
    ]
    for row in rows:
        if row.target == "—" or "first record" in row.label or "last record" in row.label:
            continue
        reference, measured = row.reference, row.measured
        if row.detail:  # which peer was the fastest, in how many rounds
            reference += f" ({row.detail.replace('fastest in a round: ', '')} rounds)"
        companion = companions.get((row.label, row.reference))
        if companion is not None:
            reference += f" (and {companion.reference.replace('quiva ÷ ', '')})"
            measured += f" ({companion.measured.split(' ')[0]}×)"
        lines.append(f"| {row.label} | {row.quiva} | {reference} | {measured} | {row.target} | {row.result} |")
    lines.append(HEADLINE_END)
    return "\n".join(lines)


def section(results):
    peers = ", ".join(f"{name} {version}" for name, version in results["peers"].items())
    parts = [
        START,
        f"Measured on {results['date']} in **{results['mode']} mode** (`bench/run`: {results['rounds']} rounds, "
        f"each contender timed for at least {results['min_time'] * 1000:g} ms of thread CPU time per round, "
        f"contenders interleaved in a shuffled order): {results['cpu']} ({results['cpu_count']} cores, shared "
        f"with other work), CPython {results['python']}; {peers}. *ns per call* is the median over rounds, "
        "loop included; *× quiva* is the median of the per-round ratios contender ÷ quiva with the lower and "
        "upper quartiles (above 1: slower than quiva).",
        "",
        "Targets (verdict *met* or *missed* only when the whole interquartile range agrees):",
        "",
        targets_table(evaluate_targets(results["cases"], results.get("imports"))),
        "",
    ]
    if results.get("imports"):
        parts += ["Importing each library's CPF module in a fresh interpreter:", "",
                  imports_table(results["imports"]), ""]
        quiva = results["imports"][QUIVA]
        lighter = [m for c, m in results["imports"].items()
                   if c != QUIVA and m["import_time_us"] < quiva["import_time_us"]]
        for measured in lighter:
            parts += [f"`{measured['module']}` imports faster than quiva ({measured['import_time_us']:,} µs against "
                      f"{quiva['import_time_us']:,} µs) and adds {measured['resident_bytes'] / 1024:,.0f} KiB of "
                      f"resident memory against quiva's {quiva['resident_bytes'] / 1024:,.0f} KiB: it is a few "
                      "small pure-Python functions, where importing quiva maps its extension, with every table and the "
                      "municipality data compiled in.", ""]
    parts += ["Every case:", "", results_table(results["cases"]), "", END]
    return "\n".join(parts)


def write_readme(readme, text, start=START, end=END):
    content = readme.read_text(encoding="utf-8")
    pattern = re.compile(re.escape(start) + ".*?" + re.escape(end), re.S)
    if not pattern.search(content):
        raise SystemExit(f"{readme}: the markers {start} and {end} are missing")
    readme.write_text(pattern.sub(lambda _: text, content), encoding="utf-8")


COLORS = {
    QUIVA: "#1b7837",
    "floor METH_O": "#dddddd",
    "floor noop": "#bbbbbb",
    "floor noop_utf8": "#888888",
    "python-stdnum": "#2166ac",
    "validate-docbr": "#b2182b",
    "brazilnum": "#e08214",
    "pycpfcnpj": "#35978f",
    PLAIN: "#762a83",
    PLAIN_FIND: "#c2a5cf",
    "plain Python dict": "#762a83",
}


def draw_chart(cases, path):
    """Horizontal bars, one group per case (clean input only), median ns per call on a
    log scale, whiskers at the quartiles."""
    cases = [case for case in cases if case["mix"] != "messy"]
    contenders = [name for name in COLORS if any(name in c["seconds_per_call"] for c in cases)]
    bar = 0.8 / max(len(c["seconds_per_call"]) for c in cases)
    height = sum(len(c["seconds_per_call"]) * bar + 0.4 for c in cases)
    figure, axes = plt.subplots(figsize=(11, 1.2 + height * 0.55))
    position, ticks, labels, drawn = 0.0, [], [], set()
    for case in cases:
        members = list(case["seconds_per_call"].items())
        ticks.append(position + bar * (len(members) - 1) / 2)
        labels.append(case["title"])
        for name, values in members:
            ns = sorted(v * 1e9 for v in values)
            low, middle, high = statistics.quantiles(ns, n=4, method="inclusive") if len(ns) > 1 else ns * 3
            label = name if name not in drawn else None
            drawn.add(name)
            axes.barh(position, middle, height=bar, color=COLORS.get(name, "#000000"), label=label,
                      xerr=[[middle - low], [high - middle]], error_kw={"elinewidth": 0.6, "capsize": 1})
            position += bar
        position += 0.4
    axes.set_yticks(ticks, labels, fontsize=8)
    axes.invert_yaxis()
    axes.set_xscale("log")
    axes.set_xlabel("ns per call (median of rounds, whiskers at quartiles; log scale, lower is better)")
    axes.grid(axis="x", which="both", alpha=0.3)
    handles, names = axes.get_legend_handles_labels()
    order = sorted(range(len(names)), key=lambda i: contenders.index(names[i]))
    axes.legend([handles[i] for i in order], [names[i] for i in order], loc="upper left",
                bbox_to_anchor=(1.01, 1), fontsize=8)
    axes.set_title("quiva against the floors and the pure-Python peers (clean input)")
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    plt.close(figure)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results", type=pathlib.Path)
    parser.add_argument("--readme", type=pathlib.Path, default=HERE / "README.md")
    parser.add_argument("--chart", type=pathlib.Path, default=HERE / "results.png")
    parser.add_argument("--top-readme", type=pathlib.Path, default=HERE.parent / "README.md",
                        help="the project's README, whose headline table is rewritten too")
    args = parser.parse_args()
    results = json.loads(args.results.read_text())
    write_readme(args.readme, section(results))
    write_readme(args.top_readme, headline(results), HEADLINE_START, HEADLINE_END)
    draw_chart(results["cases"], args.chart)
    for row in evaluate_targets(results["cases"], results.get("imports")):
        print(f"{row.result.strip('*'):10}  {row.label}: {row.target} vs {row.reference}: {row.measured}")


if __name__ == "__main__":
    main()
