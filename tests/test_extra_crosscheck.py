"""Cross-check of quiva_extra against the pure-Python peers that implement the same
rules, validate-docbr and brutils: on each peer's generated values, on quiva_extra's,
on random digit strings and on one-character mutations of both. Every disagreement
must be one of those listed in PEER_FAULTS below, each shown by a row with its value
and the rule the peer breaks (or, for the trunk prefix of a telephone number, the
dialled form the peer does not read); anything else fails.

The peers need Python 3.10+ (tests/requirements-crosscheck.txt); without them the
cross-check is skipped, except under CI on 3.10+, where a missing peer is an error."""
import importlib
import os
import sys

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import quiva_extra as qx


def peer_module(name):
    try:
        return importlib.import_module(name)
    except ImportError:
        if os.environ.get("CI") and sys.version_info >= (3, 10):
            raise
        pytest.skip(f"{name} is not installed (tests/requirements-crosscheck.txt)", allow_module_level=True)


validate_docbr = peer_module("validate_docbr")
brutils = peer_module("brutils")

# ---------------------------------------------------------------------------------
# The published rules the peers break, written out plainly so a disagreement can be
# tied to one of them.

# ANATEL's national plan: the 67 DDDs in use. brutils also takes these 14, which are
# assigned to no area.
UNUSED_DDDS_BRUTILS_TAKES = {23, 25, 26, 29, 36, 39, 52, 56, 57, 58, 59, 72, 76, 78}


def digits(text):
    return "".join(c for c in text if c.isdigit())


def cnh_first_remainder(text):
    """The first CNH remainder: the nine digits weighted 9 down to 1, modulo 11. Where
    it is 10 the second check digit is lowered by 2, which brutils omits."""
    return sum(int(d) * w for d, w in zip(text[:9], range(9, 0, -1))) % 11


def cnh_without_decrement(text):
    """The CNH check digits as brutils computes them, without the lowering by 2."""
    first = cnh_first_remainder(text)
    second = sum(int(d) * w for d, w in zip(text[:9], range(1, 10))) % 11
    return text[9:] == f"{0 if first >= 10 else first}{0 if second >= 10 else second}"


def titulo_without_sp_mg_rule(text):
    """The título's check digits with a zero remainder giving 0 everywhere: the TSE
    gives 1 for SP (01) and MG (02), which validate-docbr omits."""
    first = sum(int(d) * w for d, w in zip(text[:8], range(2, 10))) % 11
    first = 0 if first >= 10 else first
    second = (int(text[8]) * 7 + int(text[9]) * 8 + first * 9) % 11
    second = 0 if second >= 10 else second
    return 1 <= int(text[8:10]) <= 28 and text[10:] == f"{first}{second}"


def processo_with_offset_97(text):
    """Whether the CNJ number's DD is 97 - (... mod 97), as brutils computes it, instead
    of ISO 7064 MOD 97-10's 98 - (... mod 97). Computed here from the digits alone: the
    court tables, which refuse numbers of either DD, are another rule."""
    number = digits(text)
    return int(number[7:9]) == 97 - int(number[:7] + number[9:] + "00") % 97


def strict_reason(document, text):
    """The key of the strict rules' reason for the digits of `text`, None if valid."""
    try:
        getattr(qx, f"{document}_is_valid_strict")(digits(text))
    except ValueError as error:
        from quiva_messages import key_of
        return key_of(str(error))
    return None


def certidao_field_refused(text):
    """Whether the matrícula has the right check digits but a field the CNJ's provimentos
    fix is wrong (serviço 55, acervo 01-99, tipo do livro 1-9), or its digits are all equal."""
    return strict_reason("certidao", text) in (
        "certidao.repeated", "certidao.acervo", "certidao.servico", "certidao.tipo_livro")


# Each peer fault: (peer, document, name, test) where test(text, peer_verdict,
# our_verdict) says whether the fault explains the disagreement on `text`.
PEER_FAULTS = [
    ("brutils", "pis", "accepts PIS 00000000000, whose all-equal digits no number has",
     lambda t, peer, ours: peer and digits(t) == "0" * 11),
    ("brutils", "cnh", "omits the lowering by 2 of the second CNH check digit where the first remainder is 10",
     lambda t, peer, ours: len(t) == 11 and len(set(t)) > 1 and cnh_first_remainder(t) == 10
     and peer == cnh_without_decrement(t)),
    ("brutils", "processo", "computes the CNJ check digits as 97 - (... mod 97) instead of ISO 7064 MOD 97-10's 98 -",
     lambda t, peer, ours: len(digits(t)) == 20 and peer == processo_with_offset_97(t)),
    ("brutils", "telefone", "accepts 14 DDDs that ANATEL assigns to no area",
     lambda t, peer, ours: peer and not ours and int(digits(t)[:2]) in UNUSED_DDDS_BRUTILS_TAKES),
    ("brutils", "telefone", "does not read the trunk prefix 0 (and a carrier code) before the DDD, as dialled",
     lambda t, peer, ours: ours and not peer and t.startswith("0")),
    ("validate-docbr", "titulo", "ignores the TSE rule that a zero remainder gives the check digit 1 for SP and MG",
     lambda t, peer, ours: len(t) == 12 and t[8:10] in ("01", "02") and peer == titulo_without_sp_mg_rule(t)),
    ("validate-docbr", "titulo", "refuses a título without its sequence's leading zeros, which the TSE drops on "
     "issue (Resolução TSE 21.538/2003, art. 12)",
     lambda t, peer, ours: ours and not peer and 5 <= len(digits(t)) < 12),
    ("brutils", "titulo", "refuses a título without its sequence's leading zeros, which the TSE drops on "
     "issue (Resolução TSE 21.538/2003, art. 12)",
     lambda t, peer, ours: ours and not peer and 5 <= len(digits(t)) < 12),
    ("validate-docbr", "certidao", "checks only the check digits, not the serviço 55, acervo 01-99 and tipo do "
     "livro 1-9 the CNJ's provimentos on the matrícula fix, nor all-equal digits",
     lambda t, peer, ours: peer and not ours and certidao_field_refused(t)),
    ("validate-docbr", "renavam", "accepts RENAVAM 00000000000, whose all-equal digits no code has",
     lambda t, peer, ours: peer and digits(t) == "0" * 11),
    ("brutils", "renavam", "refuses the 9-digit codes issued before 2013, which DENATRAN keeps with zeros added",
     lambda t, peer, ours: ours and len(digits(t)) == 9),
    ("validate-docbr", "renavam", "refuses the 9-digit codes issued before 2013, which DENATRAN keeps with zeros added",
     lambda t, peer, ours: ours and len(digits(t)) == 9),
]

# (peer, document): the peer's validator, its generator (or None) and the document's
# digit count (characters, for the plate).
VD = validate_docbr
PAIRS = {
    ("validate-docbr", "pis"): (VD.PIS().validate, VD.PIS().generate, 11),
    ("validate-docbr", "cnh"): (VD.CNH().validate, VD.CNH().generate, 11),
    ("validate-docbr", "titulo"): (VD.TituloEleitoral().validate, VD.TituloEleitoral().generate, 12),
    ("validate-docbr", "renavam"): (VD.RENAVAM().validate, VD.RENAVAM().generate, 11),
    ("validate-docbr", "cns"): (VD.CNS().validate, VD.CNS().generate, 15),
    ("validate-docbr", "certidao"): (VD.Certidao().validate, VD.Certidao().generate, 32),
    ("brutils", "pis"): (brutils.is_valid_pis, brutils.generate_pis, 11),
    ("brutils", "cnh"): (brutils.is_valid_cnh, None, 11),
    ("brutils", "titulo"): (brutils.is_valid_voter_id, brutils.generate_voter_id, 12),
    ("brutils", "renavam"): (brutils.is_valid_renavam, None, 11),
    ("brutils", "placa"): (brutils.is_valid_license_plate, brutils.generate_license_plate, 7),
    ("brutils", "telefone"): (brutils.is_valid_phone, brutils.generate_phone, 11),
    ("brutils", "processo"): (brutils.is_valid_legal_process, brutils.generate_legal_process, 20),
}
IDS = [f"{peer}-{document}" for peer, document in PAIRS]


def check_agreement(peer, document, text):
    peer_validate = PAIRS[peer, document][0]
    theirs = bool(peer_validate(text))
    ours = getattr(qx, f"{document}_is_valid")(text)
    if theirs == ours:
        return
    explained = [name for p, d, name, fault in PEER_FAULTS if (p, d) == (peer, document) and fault(text, theirs, ours)]
    assert explained, f"unexplained: {peer} says {theirs}, quiva_extra says {ours}, for {document} {text!r}"


SETTINGS = settings(max_examples=300, derandomize=True, database=None, deadline=None,
                    suppress_health_check=[HealthCheck.too_slow])


def alphabet(document):
    return "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ" if document == "placa" else "0123456789"


@st.composite
def mutated(draw, value, document):
    """`value` with one character replaced by another of the document's alphabet."""
    index = draw(st.integers(0, len(value) - 1))
    return value[:index] + draw(st.sampled_from(alphabet(document))) + value[index + 1:]


@pytest.mark.parametrize("peer, document", [p for p in PAIRS if PAIRS[p][1] is not None],
                         ids=[i for i, p in zip(IDS, PAIRS) if PAIRS[p][1] is not None])
def test_on_the_peers_generated_values(peer, document):
    generate = PAIRS[peer, document][1]

    # st.random_module() seeds the random module the peers draw from, so a failure replays.
    @SETTINGS
    @given(st.random_module(), st.data())
    def run(_, data):
        value = generate()
        check_agreement(peer, document, value)
        check_agreement(peer, document, data.draw(mutated(value, document)))

    run()


@pytest.mark.parametrize("peer, document", PAIRS, ids=IDS)
def test_on_quiva_extras_generated_values(peer, document):
    # Drawn from quiva_extra's own per-thread source, which hypothesis does not steer:
    # it picks among values made beforehand, so its runs stay consistent.
    values = [getattr(qx, f"{document}_generate")() for _ in range(1000)]
    for value in values:
        check_agreement(peer, document, value)

    @SETTINGS
    @given(st.data())
    def run(data):
        value = data.draw(st.sampled_from(values))
        check_agreement(peer, document, data.draw(mutated(value, document)))

    run()


@pytest.mark.parametrize("peer, document", PAIRS, ids=IDS)
def test_on_random_strings(peer, document):
    size = PAIRS[peer, document][2]
    texts = st.text(alphabet(document), min_size=size - 2, max_size=size + 1)

    @SETTINGS
    @given(texts)
    def run(text):
        check_agreement(peer, document, text)

    run()


# ---------------------------------------------------------------------------------
# Each peer fault shown by a value: the peer's verdict, ours, and the rule.
DISAGREEMENTS = [
    ("brutils", "pis", "00000000000", True, False),
    ("brutils", "cnh", "96244987203", False, True),
    ("brutils", "cnh", "13012133801", True, False),
    ("brutils", "processo", "0058967-77.2016.8.19.0000", False, True),   # a TJRJ number as published
    ("brutils", "processo", "0058967-76.2016.8.19.0000", True, False),
    # brutils' own draw: DD 37 by its 97 - (mod 97), where ISO 7064 gives 38; and the CNJ (J 2)
    # has only court 00 (Resolução CNJ 65/2008, annex)
    ("brutils", "processo", "0679215-37.2026.2.02.0000", True, False),
    *[("brutils", "telefone", f"{ddd}912345678", True, False) for ddd in sorted(UNUSED_DDDS_BRUTILS_TAKES)],
    ("brutils", "telefone", "01131234567", False, True),
    ("brutils", "telefone", "011912345678", False, True),
    ("brutils", "telefone", "02111912345678", False, True),    # a carrier code, 21
    ("validate-docbr", "titulo", "100000010116", False, True),   # SP, first remainder 0
    ("validate-docbr", "titulo", "100000010108", True, False),   # the same with 0 in its place
    ("validate-docbr", "titulo", "100000130141", False, True),   # SP, second remainder 0
    ("validate-docbr", "titulo", "100000080281", False, True),   # MG
    ("validate-docbr", "titulo", "4356870906", False, True),     # 0043 5687 0906 as issued
    ("brutils", "titulo", "4356870906", False, True),
    ("validate-docbr", "certidao", "0" * 32, True, False),
    ("validate-docbr", "certidao", "10453900552013100012021000012340", True, False),   # acervo 00
    ("validate-docbr", "certidao", "10453901002013100012021000012376", True, False),   # serviço 00
    ("validate-docbr", "certidao", "10453901552013000012021000012387", True, False),   # tipo 0
    ("validate-docbr", "renavam", "00000000000", True, False),
    ("brutils", "renavam", "639884962", False, True),
    ("validate-docbr", "renavam", "639884962", False, True),
]


@pytest.mark.parametrize("peer, document, text, theirs, ours", DISAGREEMENTS,
                         ids=[f"{p}-{d}-{t}" for p, d, t, _, _ in DISAGREEMENTS])
def test_each_peer_fault_by_a_value(peer, document, text, theirs, ours):
    assert bool(PAIRS[peer, document][0](text)) is theirs
    assert getattr(qx, f"{document}_is_valid")(text) is ours
    explained = [name for p, d, name, fault in PEER_FAULTS if (p, d) == (peer, document) and fault(text, theirs, ours)]
    assert len(explained) == 1, explained


def test_every_peer_fault_is_shown_by_a_value():
    shown = {(p, d, name) for p, d, name, fault in PEER_FAULTS
             for peer, document, text, theirs, ours in DISAGREEMENTS
             if (p, d) == (peer, document) and fault(text, theirs, ours)}
    assert shown == {(p, d, name) for p, d, name, _ in PEER_FAULTS}
