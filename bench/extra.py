"""quiva_extra's benchmark: each document's `_is_valid` against its pure-Python peers
(validate-docbr, brutils) and the floors (quiva_floor's noop, entered as quiva's
functions are, and noop_o, the cheapest call into C), on the same inputs.

Contenders run interleaved, in rounds, in shuffled order (bench/rounds.py); every claim
is the median of per-round ratios with its quartiles, and a verdict is *met* or
*missed* only when the whole interquartile range agrees (bench/README.md, Method).

    python3 bench/extra.py [--quick] [--module-dir BUILD_DIR] [--write]

--module-dir puts a build holding quiva_extra and quiva_floor first on the path;
--write puts the table into bench/README.md between its extra markers.
"""
from __future__ import annotations

import argparse
import os
import pathlib
import platform
import random
import sys
from importlib.metadata import version

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
if "--module-dir" in sys.argv[:-1]:
    sys.path.insert(0, os.path.abspath(sys.argv[sys.argv.index("--module-dir") + 1]))

import brutils  # noqa: E402
import quiva_extra as qx  # noqa: E402
import quiva_floor  # noqa: E402
import validate_docbr  # noqa: E402
from rounds import Spread, ratio, run_rounds  # noqa: E402

SEED = 20261217
DRAWS = 16
MARK_BEGIN = "<!-- extra:begin -->"
MARK_END = "<!-- extra:end -->"
QUIVA, NOOP, NOOP_O = "quiva_extra", "floor noop", "floor METH_O"
PEER_TARGET = 30.0  # at least this many times faster than the fastest peer
FLOOR_TARGET = 2.0  # within this many times the floor noop

# Each document's peers, called through their public API.
PEERS = {
    "pis": {"validate-docbr": validate_docbr.PIS().validate, "brutils": brutils.is_valid_pis},
    "cnh": {"validate-docbr": validate_docbr.CNH().validate, "brutils": brutils.is_valid_cnh},
    "titulo": {"validate-docbr": validate_docbr.TituloEleitoral().validate, "brutils": brutils.is_valid_voter_id},
    "renavam": {"validate-docbr": validate_docbr.RENAVAM().validate, "brutils": brutils.is_valid_renavam},
    "cns": {"validate-docbr": validate_docbr.CNS().validate},
    "certidao": {"validate-docbr": validate_docbr.Certidao().validate},
    "placa": {"brutils": brutils.is_valid_license_plate},
    "telefone": {"brutils": brutils.is_valid_phone},
    "processo": {"brutils": brutils.is_valid_legal_process},
}
JUNK = ["n/a", "???", "NULL", "-", "sem número", "0"]


def wrong(text: str, placa: bool) -> str:
    """The value made invalid: its last check digit changed, or for a plate (which has
    none) letters where its last two digits stand."""
    if placa:
        return text[:5] + "AA"
    return text[:-1] + str((int(text[-1]) + 1) % 10)


def inputs(document: str, rng: random.Random) -> dict:
    """The clean and messy mixes of bench/README.md. quiva_extra's own source draws the
    valid values (it takes no seed); the seeded rng picks and mixes them."""
    generate, format_ = getattr(qx, f"{document}_generate"), getattr(qx, f"{document}_format")
    valid = sorted({generate() for _ in range(DRAWS * 8)})
    valid = rng.sample(valid, DRAWS)
    bad = [wrong(text, document == "placa") for text in valid]
    clean = valid + [format_(t) for t in valid] + bad + [format_(t) or t for t in bad]
    quarter = DRAWS // 2
    messy = ([rng.choice(["  ", "\t", "\n"]) + format_(t) + rng.choice([" ", "\t", "\r\n"]) for t in valid[:quarter]]
             + [t[: len(t) // 2] for t in valid[:quarter]]
             + [rng.choice(JUNK) for _ in range(quarter)] + [""] * quarter)
    rng.shuffle(clean)
    rng.shuffle(messy)
    return {"clean": clean, "messy": messy}


BATCH = """\
def batch(fn=fn, inputs=inputs):
    for x in inputs:
        fn(x)
"""


def batch(function, texts):
    """One call runs `function` once per text, the call inlined in the loop."""
    scope = {"fn": function, "inputs": texts}
    exec(BATCH, scope)
    return scope["batch"]


def verdict(spread: Spread, target: float, higher_is_better: bool) -> str:
    meets = (lambda v: v >= target) if higher_is_better else (lambda v: v <= target)
    if meets(spread.low) and meets(spread.high):
        return "met"
    if not meets(spread.low) and not meets(spread.high):
        return "**missed**"
    return "borderline"


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="smoke mode: 3 rounds of 1 ms")
    parser.add_argument("--module-dir", help="a build holding quiva_extra and quiva_floor")
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--only", default="", help="the documents whose name holds this")
    parser.add_argument("--write", action="store_true", help="write the tables into bench/README.md")
    args = parser.parse_args()
    rounds, min_time = (3, 0.001) if args.quick else (args.rounds, 0.02)

    rng = random.Random(SEED)
    targets, every = [], []
    for document, peers in PEERS.items():
        if args.only not in document:
            continue
        for mix, texts in inputs(document, rng).items():
            contenders = {QUIVA: batch(getattr(qx, f"{document}_is_valid"), texts),
                          NOOP: batch(quiva_floor.noop, texts), NOOP_O: batch(quiva_floor.noop_o, texts)}
            contenders.update({name: batch(function, texts) for name, function in peers.items()})
            times = run_rounds(contenders, rounds=rounds, min_time=min_time, seed=SEED)
            title = f"`{document}_is_valid`, {mix} input"
            # Against the fastest peer of each round.
            fastest = [min(peers, key=lambda p: times[p][i]) for i in range(rounds)]
            times["fastest peer"] = [times[p][i] for i, p in enumerate(fastest)]
            peer_spread = ratio(times, QUIVA, "fastest peer")
            counts = ", ".join(f"{p} {fastest.count(p)}/{rounds}" for p in peers if fastest.count(p))
            floor_spread = ratio(times, NOOP, QUIVA)
            targets.append(f"| {title} | fastest peer | {peer_spread.median:.3g} ({peer_spread.low:.3g}–"
                           f"{peer_spread.high:.3g})× (fastest in a round: {counts}) | ≥{PEER_TARGET:g}× faster | "
                           f"{verdict(peer_spread, PEER_TARGET, True)} |")
            targets.append(f"| {title} | quiva_extra ÷ floor noop | {floor_spread.median:.3g} ({floor_spread.low:.3g}–"
                           f"{floor_spread.high:.3g})× | within {FLOOR_TARGET:g}× | "
                           f"{verdict(floor_spread, FLOOR_TARGET, False)} |")
            per_call = len(texts)
            quiva_ns = sorted(times[QUIVA])[rounds // 2] / per_call * 1e9
            every.append(f"| {title} | **{QUIVA}** | {quiva_ns:,.0f} | 1 |")
            for name in [NOOP, NOOP_O, *peers]:
                spread = ratio(times, QUIVA, name)
                ns = sorted(times[name])[rounds // 2] / per_call * 1e9
                every.append(f"|  | {name} | {ns:,.0f} | {spread.median:.3g} ({spread.low:.3g}–{spread.high:.3g}) |")
            print(f"{title}: {peer_spread} x fastest peer, {floor_spread} x floor noop", flush=True)

    mode = "smoke mode (its numbers mean nothing)" if args.quick else (
        f"standard mode ({rounds} rounds, each contender timed for at least 20 ms of thread CPU time per round, "
        "contenders interleaved in a shuffled order)")
    report = "\n".join([
        f"Measured in **{mode}** with `bench/extra.py`: {platform.python_implementation()} "
        f"{platform.python_version()}; validate-docbr {version('validate-docbr')}, brutils {version('brutils')}. "
        "*ns per call* is the median over rounds, loop included; *× quiva_extra* is the median of the per-round "
        "ratios contender ÷ quiva_extra with the lower and upper quartiles (above 1: slower than quiva_extra).",
        "",
        "| case | compared with | measured: median (IQR) | target | verdict |",
        "| --- | --- | --- | --- | --- |",
        *targets,
        "",
        "| case | contender | ns per call | × quiva_extra (IQR) |",
        "| --- | --- | ---: | ---: |",
        *every,
    ])
    if args.write and not args.quick:
        readme = HERE / "README.md"
        text = readme.read_text(encoding="utf-8")
        begin, end = text.index(MARK_BEGIN) + len(MARK_BEGIN), text.index(MARK_END)
        readme.write_text(text[:begin] + "\n" + report + "\n" + text[end:], encoding="utf-8")
    else:
        print(report)


if __name__ == "__main__":
    main()
