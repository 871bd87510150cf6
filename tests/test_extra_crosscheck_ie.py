"""Cross-check of quiva_extra's inscrição estadual against the two pure-Python peers,
validador-ie and pyie: on the values quiva_extra generates for every state, on every
completion of the check digits of random numbers of each state's forms (valid ones and
their one-digit mutations alike), and on one-digit mutations drawn by hypothesis. The
peers generate no numbers of their own. Every disagreement must be one of PEER_FAULTS,
each shown by a row with its value and the state's published rule it concerns.

pyie 0.1.5 (2014) is written for Python 2: it is run, unchanged, under a Python 2.7
interpreter in one subprocess per batch (QUIVA_PYIE_PYTHON names the interpreter, found
under pyenv otherwise; the pyie package is the one installed next to validador-ie).
Without validador-ie the module is skipped; without a Python 2.7, the pyie half is."""
import importlib.util
import os
import pathlib
import random
import shutil
import subprocess
import sys
import textwrap

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import quiva
import quiva_extra as qx

try:
    import validador_ie
except ImportError:
    if os.environ.get("CI") and sys.version_info >= (3, 10):
        raise
    pytest.skip("validador-ie is not installed (tests/requirements-crosscheck.txt)", allow_module_level=True)

STATES = [quiva.state_abbreviation(s) for s in quiva.all_states()]
SHAPES = [(quiva.state_abbreviation(s["uf"]), s["mask"], s["digits"], s["prefix"]) for s in qx._ie_shapes()]


# ---------------------------------------------------------------------------------
# pyie, under Python 2.7.

PYIE_DRIVER = textwrap.dedent("""
    import sys
    sys.path.insert(0, sys.argv[1])
    import pyie
    for line in sys.stdin:
        uf, text = line.rstrip("\\n").split("\\t", 1)
        try:
            ok = pyie.ValideStateInscription(state_inscription=text, state=uf).validate()
        except Exception:
            ok = False
        sys.stdout.write("1\\n" if ok else "0\\n")
""")


def python27():
    """QUIVA_PYIE_PYTHON, or a Python 2.7 under pyenv, or one on the path; one that runs."""
    pyenv = pathlib.Path(os.environ.get("PYENV_ROOT", pathlib.Path.home() / ".pyenv")) / "versions"
    candidates = [os.environ.get("QUIVA_PYIE_PYTHON"), *map(str, sorted(pyenv.glob("2.7*/bin/python"))),
                  shutil.which("python2.7")]
    for python in filter(None, candidates):
        if subprocess.run([python, "-c", "import sys; assert sys.version_info[:2] == (2, 7)"],
                          capture_output=True).returncode == 0:
            return python
    return None


def pyie_setup():
    spec = importlib.util.find_spec("pyie")  # finds the package without importing it
    if spec is None or spec.submodule_search_locations is None:
        return None
    python = python27()
    return None if python is None else (python, list(spec.submodule_search_locations)[0])


PYIE = pyie_setup()


def pyie_verdicts(rows):
    """pyie's verdict on each (uf, text), in one run of the interpreter."""
    python, package = PYIE
    lines = "".join(f"{uf}\t{text}\n" for uf, text in rows)
    out = subprocess.run([python, "-c", PYIE_DRIVER, package], input=lines, capture_output=True, text=True,
                         check=True).stdout.split()
    assert len(out) == len(rows)
    return [v == "1" for v in out]


def validador_verdicts(rows):
    return [validador_ie.validar_ie(text, uf).valida for uf, text in rows]


PEERS = {"validador-ie": validador_verdicts, "pyie": pyie_verdicts}


def needs(peer):
    if peer == "pyie" and PYIE is None:
        pytest.skip("pyie or a Python 2.7 to run it is not available")


# ---------------------------------------------------------------------------------
# The published rules the peers break, written out plainly.

def digits(text):
    return "".join(c for c in text if c.isdigit())


def pe_cacepe_remainder(text):
    """PE's 14-digit CACEPE number: the first 13 digits weighted 5 4 3 2 1 9 8 7 6 5 4 3
    2, modulo 11. SINTEGRA's PE rule: 11 minus it, less 10 where that is 10 or 11; a
    remainder of 1 so gives 0, which pyie refuses."""
    d = digits(text)
    return sum(int(c) * w for c, w in zip(d, [5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2])) % 11


def go_remainder(text):
    """GO's first eight digits weighted 9 down to 2, modulo 11."""
    return sum(int(c) * w for c, w in zip(digits(text), range(9, 1, -1))) % 11


# (peer, uf, name, the disagreement it explains: f(uf, text, theirs, ours) -> bool)
PEER_FAULTS = [
    # SINTEGRA's GO page: "AB pode ser igual a 10 ou 11 ou 20 a 29"; pyie takes only the
    # 10, 11 and 15 of the earlier page.
    ("pyie", "GO", "go-prefixes-20-29", lambda uf, t, theirs, ours: ours and not theirs and 20 <= int(digits(t)[:2]) <= 29),
    # SINTEGRA's GO page gives 0 for a remainder of 0 or 1; GO's earlier rule gave 1 for a
    # remainder of 1 in 10103105-10119997 and let 11094402 end in 0 or 1. Numbers of both
    # are in use; pyie knows the earlier rule only.
    ("pyie", "GO", "go-remainder-1", lambda uf, t, theirs, ours: ours and not theirs and go_remainder(t) == 1),
    # SINTEGRA's RN page gives 9 digits (20.040.040-1) and 10 (20.0.040.040-0); pyie reads 10 only.
    ("pyie", "RN", "rn-nine-digits", lambda uf, t, theirs, ours: ours and not theirs and len(digits(t)) == 9),
    # SINTEGRA's RN page: the number begins with 20; pyie does not look at it in 10 digits.
    ("pyie", "RN", "rn-prefix-20", lambda uf, t, theirs, ours: theirs and not ours and not digits(t).startswith("20")),
    # SEFAZ-TO's numbers are 9 digits since the old 11 (kind of company in the 3rd and
    # 4th) were renumbered; pyie reads the 11 only.
    ("pyie", "TO", "to-nine-digits", lambda uf, t, theirs, ours: ours and not theirs and len(digits(t)) == 9),
    # SINTEGRA's SP page writes the producer's number P0MMMSSSSD000 and gives P-01100424.3/002
    # as its example, whose last three digits are not 000: the letters of the pattern name
    # digits, they fix none. pyie requires the digit after the P to be 0.
    ("pyie", "SP", "sp-producer-after-p", lambda uf, t, theirs, ours: ours and not theirs and t.upper().startswith("P")
     and digits(t)[0] != "0"),
    ("pyie", "PE", "pe-cacepe-remainder-1", lambda uf, t, theirs, ours: ours and not theirs and len(digits(t)) == 14
     and pe_cacepe_remainder(t) == 1),
    # DF's numbers began with 07 until that sequence ran out in 2020; they begin with 08
    # since, as SEFAZ-DF answered. pyie takes 07 only.
    ("pyie", "DF", "df-prefix-08", lambda uf, t, theirs, ours: ours and not theirs and digits(t).startswith("08")),
    # PA's numbers begin with 75 since October 2024, when those beginning with 15 ran out
    # (SEFA-PA); pyie takes 15 only.
    ("pyie", "PA", "pa-prefix-75", lambda uf, t, theirs, ours: ours and not theirs and digits(t).startswith("75")),
    # SEFAZ-MT's number is 8 digits and a check digit (Portaria SEFAZ 86/2023); SINTEGRA's
    # MT page writes it with two zeros in front, 0013000001-9. pyie reads the 11 only.
    ("pyie", "MT", "mt-nine-digits", lambda uf, t, theirs, ours: ours and not theirs and len(digits(t)) == 9),
    # No state issues "ISENTO", the word written for buyers who have no inscrição.
    ("pyie", "*", "isento", lambda uf, t, theirs, ours: theirs and not ours and t.strip().upper() == "ISENTO"),
    # validador-ie takes leading codes that the states do not issue: PA 76 to 79 (SEFA-PA:
    # 15, and 75 since October 2024) and MS 50 (SINTEGRA's MS page: 2 then 8). They may be
    # later numberings of those states, but no publication of theirs was found;
    # quiva_extra keeps to the published codes until one is.
    ("validador-ie", "*", "codes-beyond-the-pages", lambda uf, t, theirs, ours: theirs and not ours
     and (uf, digits(t)[:2]) in {("PA", "76"), ("PA", "77"), ("PA", "78"), ("PA", "79"), ("MS", "50")}),
    # Not a rule of a state but a reading: validador-ie puts back leading zeros that were
    # left out ("623079040081" for MG's 062.307.904/0081); quiva_extra's lenient reading
    # drops symbols but never invents a digit, as for every other document.
    ("validador-ie", "*", "zeros-put-back", lambda uf, t, theirs, ours: theirs and not ours
     and validador_ie.validar_ie(t, uf).zeros_completados > 0),
]


def explained(peer, uf, text, theirs, ours):
    return [name for p, u, name, fault in PEER_FAULTS
            if p == peer and u in (uf, "*") and fault(uf, text, theirs, ours)]


def check_agreement(peer, rows):
    theirs = PEERS[peer](rows)
    unexplained = []
    for (uf, text), verdict in zip(rows, theirs):
        ours = qx.ie_is_valid(text, uf)
        if verdict != ours and not explained(peer, uf, text, verdict, ours):
            unexplained.append((uf, text, verdict, ours))
    assert unexplained == [], f"{peer} disagrees (uf, text, theirs, ours): {unexplained[:10]}"


# ---------------------------------------------------------------------------------
# The values.

def completions(rng, uf, mask, count, prefix):
    """A number of the form with random digits (half the time its leading code, where it
    has one alone), and every choice of its last digit: one or more are valid, the others
    are one-digit mutations of them."""
    body = [str(rng.randrange(10)) for _ in range(count)]
    code = prefix if prefix.isdigit() and rng.random() < 0.5 else ""
    body[:len(code)] = code
    letters = "P" if mask.startswith("P") else ""
    return [(uf, letters + "".join(body[:-1]) + d) for d in "0123456789"]


def form_rows(seed, per_form):
    rng = random.Random(seed)
    rows = []
    for uf, mask, count, prefix in SHAPES:
        for _ in range(per_form):
            rows += completions(rng, uf, mask, count, prefix)
    return rows


@pytest.mark.parametrize("peer", PEERS)
def test_on_quiva_extras_generated_values(peer):
    needs(peer)
    rows = [(uf, qx.ie_generate(uf)) for uf in STATES for _ in range(100)]
    check_agreement(peer, rows)
    check_agreement(peer, [(uf, qx.ie_format(text, uf)) for uf, text in rows[::5]])


@pytest.mark.parametrize("peer", PEERS)
def test_on_every_completion_of_each_form(peer):
    needs(peer)
    check_agreement(peer, form_rows(seed=2026, per_form=40))


SETTINGS = settings(max_examples=300, derandomize=True, database=None, deadline=None,
                    suppress_health_check=[HealthCheck.too_slow])


# Drawn beforehand from quiva_extra's own source, which hypothesis does not steer: the
# strategy picks among them, so its runs replay.
GENERATED = [(uf, qx.ie_generate(uf)) for uf in STATES for _ in range(40)]


@st.composite
def mutated_generated(draw):
    uf, value = draw(st.sampled_from(GENERATED))
    index = draw(st.integers(0, len(value) - 1))
    return uf, value[:index] + draw(st.sampled_from("0123456789")) + value[index + 1:]


def test_validador_ie_on_mutations():
    @SETTINGS
    @given(mutated_generated())
    def run(row):
        check_agreement("validador-ie", [row])

    run()


def test_pyie_on_mutations():
    needs("pyie")
    # One batch for the one subprocess: hypothesis draws the whole list.
    @settings(max_examples=3, derandomize=True, database=None, deadline=None,
              suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])
    @given(st.lists(mutated_generated(), min_size=300, max_size=300))
    def run(rows):
        check_agreement("pyie", rows)

    run()


# ---------------------------------------------------------------------------------
# Each peer fault shown by a value: the peer's verdict, ours.
DISAGREEMENTS = [
    ("pyie", "GO", "20.000.000-4", False, True),
    ("pyie", "GO", "10.103.105-0", False, True),       # remainder 1, in the earlier rule's range
    ("pyie", "GO", "11.094.402-1", False, True),
    ("pyie", "RN", "20.040.040-1", False, True),       # SINTEGRA's own RN example
    ("pyie", "TO", "29.022.783-6", False, True),
    ("pyie", "SP", "P-11100424.4/002", False, True),
    ("pyie", "PE", "33.7.451.4418006-0", False, True),  # sum 188, remainder 1
    ("pyie", "SP", "ISENTO", True, False),
    ("validador-ie", "MG", "623079040081", True, False),
    ("validador-ie", "PA", "76-999999-9", True, False),
    ("pyie", "PA", "75-999999-6", False, True),
    ("pyie", "DF", "08034551001-07", False, True),
    ("pyie", "MT", "13000001-9", False, True),          # SINTEGRA's 0013000001-9 without its zeros
    ("validador-ie", "MS", "50.000.000-0", True, False),
    ("pyie", "RN", "21.0.040.040-1", True, False),
]


@pytest.mark.parametrize("peer, uf, text, theirs, ours", DISAGREEMENTS,
                         ids=[f"{p}-{u}-{t}" for p, u, t, _, _ in DISAGREEMENTS])
def test_each_peer_fault_by_a_value(peer, uf, text, theirs, ours):
    needs(peer)
    assert PEERS[peer]([(uf, text)]) == [theirs]
    assert qx.ie_is_valid(text, uf) is ours
    assert len(explained(peer, uf, text, theirs, ours)) == 1


def test_every_peer_fault_is_shown_by_a_value():
    shown = {(p, u, name) for p, u, name, fault in PEER_FAULTS for peer, uf, text, theirs, ours in DISAGREEMENTS
             if p == peer and u in (uf, "*") and fault(uf, text, theirs, ours)}
    assert shown == {(p, u, name) for p, u, name, _ in PEER_FAULTS}
