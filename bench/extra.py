"""quiva_extra's benchmark: each document's `_is_valid` against its pure-Python peers
(validate-docbr, brutils; validador-ie for the inscrição estadual) and the floors (quiva_floor's noop, entered as quiva's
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
import quiva  # noqa: E402
import quiva_extra as qx  # noqa: E402
import quiva_floor  # noqa: E402
import validador_ie  # noqa: E402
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
# The inscrição estadual takes the state too: its texts are (text, uf) pairs over all 27
# states, the uf an abbreviation as a column of data holds it. validador-ie answers a
# result record; its verdict is read from it, as a caller would. pyie (Python 2) is not
# timed.
IE_PEERS = {"validador-ie": lambda text, uf: validador_ie.validar_ie(text, uf).valida}
NOOP2 = "floor noop (2 args)"


def boleto_mod10(digits: str) -> int:
    total, weight = 0, 2
    for c in reversed(digits):
        product = (ord(c) - 48) * weight
        total += product - 9 if product > 9 else product
        weight = 3 - weight
    return (10 - total % 10) % 10


def boleto_mod11(digits: str) -> int:
    total, weight = 0, 2
    for c in reversed(digits):
        total += (ord(c) - 48) * weight
        weight = 2 if weight == 9 else weight + 1
    dv = 11 - total % 11
    return 1 if dv >= 10 else dv


def python_bank_linha_is_valid(text: str) -> bool:
    """A bank bill's linha digitável checked in plain Python: the digits, the three
    field check digits and the barcode's own."""
    digits = "".join(c for c in text if c.isdigit())
    if len(digits) != 47:
        return False
    for start, end in ((0, 9), (10, 20), (21, 31)):
        if boleto_mod10(digits[start:end]) != ord(digits[end]) - 48:
            return False
    barcode = digits[0:4] + digits[33:47] + digits[4:9] + digits[10:20] + digits[21:31]
    return boleto_mod11(barcode) == ord(digits[32]) - 48


# No maintained pure-Python library checks a boleto (python-stdnum and brutils have
# none), so its alternative is the one a competent user writes, above.
PEERS["boleto"] = {"hand-written Python": python_bank_linha_is_valid}


def bank_linha(rng: random.Random) -> str:
    """A bank bill's linha with every check digit right, drawn from the seeded rng
    (quiva_extra has no boleto generator: a bill is the bank's to issue)."""
    body = rng.choice("012345679") + "".join(rng.choice("0123456789") for _ in range(42))
    body = body[:3] + "9" + body[4:]  # a bank's code (not 8, the utilities'), then the real
    barcode = body[:4] + str(boleto_mod11(body)) + body[4:]
    return qx.boleto_format(barcode)


def wrong(text: str, placa: bool) -> str:
    """The value made invalid: its last check digit changed, or for a plate (which has
    none) letters where its last two digits stand."""
    if placa:
        return text[:5] + "AA"
    return text[:-1] + str((int(text[-1]) + 1) % 10)


def inputs(document: str, rng: random.Random) -> dict:
    """The clean and messy mixes of bench/README.md. quiva_extra's own source draws the
    valid values (it takes no seed); the seeded rng picks and mixes them."""
    generate, format_ = getattr(qx, f"{document}_generate", None), getattr(qx, f"{document}_format")
    if generate is None:  # the boleto
        generate = lambda: qx.boleto_to_linha(bank_linha(rng))  # noqa: E731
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


def ie_inputs(rng: random.Random) -> dict:
    """The clean and messy mixes for the inscrição estadual, spread over every state."""
    states = [quiva.state_abbreviation(state) for state in quiva.all_states()]
    valid = [(qx.ie_generate(uf), uf) for uf in rng.sample(states * 2, DRAWS * 2)]
    bad = [(wrong(text, False), uf) for text, uf in valid]
    clean = valid + [(qx.ie_format(t, uf), uf) for t, uf in valid] + bad + [(qx.ie_format(t, uf), uf) for t, uf in bad]
    half = len(valid) // 2
    messy = ([(" " + qx.ie_format(t, uf) + "\t", uf) for t, uf in valid[:half]]
             + [(t[: len(t) // 2], uf) for t, uf in valid[:half]]
             + [(rng.choice(JUNK + ["ISENTO"]), uf) for _, uf in valid[:half]] + [("", uf) for _, uf in valid[:half]])
    rng.shuffle(clean)
    rng.shuffle(messy)
    return {"clean": clean, "messy": messy}


BATCH2 = """\
def batch(fn=fn, inputs=inputs):
    for x, uf in inputs:
        fn(x, uf)
"""


def batch2(function, pairs):
    """One call runs `function` once per (text, uf), the call inlined in the loop."""
    scope = {"fn": function, "inputs": pairs}
    exec(BATCH2, scope)
    return scope["batch"]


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
    cases = []  # (document, mix, texts, peers, contenders, floor)
    for document, peers in PEERS.items():
        if args.only not in document:
            continue
        for mix, texts in inputs(document, rng).items():
            contenders = {QUIVA: batch(getattr(qx, f"{document}_is_valid"), texts),
                          NOOP: batch(quiva_floor.noop, texts), NOOP_O: batch(quiva_floor.noop_o, texts)}
            contenders.update({name: batch(function, texts) for name, function in peers.items()})
            cases.append((document, mix, texts, peers, contenders, NOOP))
    if args.only in "ie":
        for mix, pairs in ie_inputs(rng).items():
            contenders = {QUIVA: batch2(qx.ie_is_valid, pairs), NOOP2: batch2(quiva_floor.noop2, pairs)}
            contenders.update({name: batch2(function, pairs) for name, function in IE_PEERS.items()})
            cases.append(("ie", mix, pairs, IE_PEERS, contenders, NOOP2))
    for document, mix, texts, peers, contenders, floor in cases:
        times = run_rounds(contenders, rounds=rounds, min_time=min_time, seed=SEED)
        title = f"`{document}_is_valid`, {mix} input"
        # Against the fastest peer of each round.
        fastest = [min(peers, key=lambda p: times[p][i]) for i in range(rounds)]
        times["fastest peer"] = [times[p][i] for i, p in enumerate(fastest)]
        peer_spread = ratio(times, QUIVA, "fastest peer")
        counts = ", ".join(f"{p} {fastest.count(p)}/{rounds}" for p in peers if fastest.count(p))
        floor_spread = ratio(times, floor, QUIVA)
        targets.append(f"| {title} | fastest peer | {peer_spread.median:.3g} ({peer_spread.low:.3g}–"
                       f"{peer_spread.high:.3g})× (fastest in a round: {counts}) | ≥{PEER_TARGET:g}× faster | "
                       f"{verdict(peer_spread, PEER_TARGET, True)} |")
        targets.append(f"| {title} | quiva_extra ÷ {floor} | {floor_spread.median:.3g} ({floor_spread.low:.3g}–"
                       f"{floor_spread.high:.3g})× | within {FLOOR_TARGET:g}× | "
                       f"{verdict(floor_spread, FLOOR_TARGET, False)} |")
        per_call = len(texts)
        quiva_ns = sorted(times[QUIVA])[rounds // 2] / per_call * 1e9
        every.append(f"| {title} | **{QUIVA}** | {quiva_ns:,.0f} | 1 |")
        for name in [n for n in contenders if n != QUIVA and n not in peers] + list(peers):
            spread = ratio(times, QUIVA, name)
            ns = sorted(times[name])[rounds // 2] / per_call * 1e9
            every.append(f"|  | {name} | {ns:,.0f} | {spread.median:.3g} ({spread.low:.3g}–{spread.high:.3g}) |")
        print(f"{title}: {peer_spread} x fastest peer, {floor_spread} x {floor}", flush=True)

    mode = "smoke mode (its numbers mean nothing)" if args.quick else (
        f"standard mode ({rounds} rounds, each contender timed for at least 20 ms of thread CPU time per round, "
        "contenders interleaved in a shuffled order)")
    report = "\n".join([
        f"Measured in **{mode}** with `bench/extra.py`: {platform.python_implementation()} "
        f"{platform.python_version()}; validate-docbr {version('validate-docbr')}, brutils {version('brutils')}, "
        f"validador-ie {version('validador-ie')}. "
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
