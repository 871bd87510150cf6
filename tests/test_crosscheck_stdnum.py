"""Cross-check of the lenient CPF and CNPJ validation against python-stdnum, used only
as an independent oracle, on a few thousand texts drawn with a fixed seed: random
digit strings, valid numbers (built from drawn bases and taken from quiva's
generators), their formatted forms, and single-character corruptions of both.

The two libraries agree on every text except where one of the rules below says why
they may not. Each rule is narrow, and the test checks that every rule is reached by
the sample, so that no rule can silently excuse everything."""
import random
import string

import pytest

import quiva
from quiva import Cnpj, CnpjKind

stdnum_cpf = pytest.importorskip("stdnum.br.cpf")
stdnum_cnpj = pytest.importorskip("stdnum.br.cnpj")

SEED = 20240607
SAMPLES = 1500

CPF_SIGNIFICANT = string.digits
CNPJ_SIGNIFICANT = string.digits + string.ascii_letters
# The separators both libraries ignore wherever they stand. Beyond these, stdnum
# ignores only Unicode lookalikes of them and whitespace around the whole text, while
# quiva's lenient validation ignores every character that is not significant.
CPF_SEPARATORS = " .-"
CNPJ_SEPARATORS = " .-/"

# Characters a corruption may put into a text: significant ones, the shared
# separators, whitespace, Unicode lookalikes (no-break space, en dash, ideographic
# space, full-width digit and letter) and plain noise.
CORRUPTIONS = (string.digits * 3 + string.ascii_letters + " .-/" * 3
               + "\t\n\u00a0\u2013\u3000\uff11\uff21" + "x*#_,:é٣")

# A valid alphanumeric CNPJ: an installed stdnum that rejects it predates that kind.
STDNUM_HAS_ALPHANUMERIC = stdnum_cnpj.is_valid("12ABC34501DE35")


def significant(text, alphabet):
    return "".join(c for c in text if c in alphabet)


def corrupt(rng, text):
    """One character replaced, inserted or deleted, or two neighbours swapped."""
    at = rng.randrange(len(text))
    how = rng.choice("rids")
    if how == "r":
        return text[:at] + rng.choice(CORRUPTIONS) + text[at + 1:]
    if how == "i":
        return text[:at] + rng.choice(CORRUPTIONS) + text[at:]
    if how == "d":
        return text[:at] + text[at + 1:]
    at = min(at, len(text) - 2)
    return text[:at] + text[at + 1] + text[at] + text[at + 2:]


def random_digits(rng, lengths):
    return "".join(rng.choice(string.digits) for _ in range(rng.choice(lengths)))


def cnpj_check_digits(twelve):
    # Only for bases quiva refuses to compute (twelve equal characters).
    def digit(values, weights):
        r = sum(v * w for v, w in zip(values, weights)) % 11
        return 0 if r < 2 else 11 - r
    values = [ord(c) - 48 for c in twelve]
    d1 = digit(values, [5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2])
    return f"{d1}{digit(values + [d1], [6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2])}"


# ---------------------------------------------------------------------------------
# Samples


def cpf_samples():
    rng = random.Random(SEED)
    # All-equal digits: for every digit but 0 these even carry correct check digits.
    texts = [d * 11 for d in string.digits] + [f"{d * 3}.{d * 3}.{d * 3}-{d * 2}" for d in string.digits]
    valid = []
    for _ in range(SAMPLES):
        texts.append(random_digits(rng, [9, 10, 11, 11, 11, 11, 12, 13]))
        base = random_digits(rng, [9])
        digits = quiva.cpf_compute_check_digits(base)
        if digits is not None:
            valid.append(base + "%d%d" % digits)
    valid += [quiva.cpf_generate() for _ in range(SAMPLES // 5)]
    for number in valid:
        formatted = quiva.cpf_format(number)
        texts += [number, formatted, corrupt(rng, number), corrupt(rng, formatted)]
    return texts, valid


def cnpj_samples():
    rng = random.Random(SEED)
    texts = [d * 14 for d in string.digits] + [d * 12 + cnpj_check_digits(d * 12) for d in string.digits]
    valid = []
    alphabets = [string.digits, string.digits, string.digits + string.ascii_uppercase]
    for _ in range(SAMPLES):
        texts.append(random_digits(rng, [12, 13, 14, 14, 14, 14, 15, 16]))
        base = "".join(rng.choice(rng.choice(alphabets)) for _ in range(12))
        digits = quiva.cnpj_compute_check_digits(base)
        if digits is not None:
            valid.append(base + "%d%d" % digits)
    for kind in (CnpjKind.Numeric, CnpjKind.Alphanumeric):
        valid += [quiva.cnpj_generate(kind) for _ in range(SAMPLES // 10)]
        valid += [Cnpj.generate_matriz(kind).as_str() for _ in range(SAMPLES // 10)]
    for number in valid:
        formatted = quiva.cnpj_format(number)
        texts += [number, formatted, number.lower(), corrupt(rng, number), corrupt(rng, formatted)]
    return texts, valid


# ---------------------------------------------------------------------------------
# The rules


def expected_difference(text, ours, theirs, *, significant_chars, separators, base_length):
    """The name of the rule that explains a text on which the libraries may disagree,
    after checking what that rule promises; None when they must agree."""
    kept = significant(text, significant_chars)

    # Repeated characters: quiva refuses a number whose base (CPF: all 11 digits,
    # CNPJ: the first 12 characters) is one character repeated; stdnum accepts such a
    # number when its check digits are right (every digit but 0).
    if len(kept) == base_length + 2 and len(set(kept[:base_length].upper())) == 1 \
            and (base_length == 12 or len(set(kept)) == 1):
        assert ours is False, text
        return "repeated"

    # Foreign characters: quiva drops every character that is not significant; stdnum
    # drops only the shared separators, their Unicode lookalikes and whitespace at
    # either end, refuses other characters, and reads full-width digits and letters
    # as ASCII ones. On such a text stdnum is asked about what quiva kept.
    if any(c not in significant_chars + separators for c in text):
        return "foreign"

    # Alphanumeric CNPJ, where the installed stdnum knows only numeric ones.
    if base_length == 12 and not STDNUM_HAS_ALPHANUMERIC and not kept.isdigit():
        assert theirs is False, text
        return "alphanumeric"
    return None


def cross_check(texts, ours_of, theirs_of, **shape):
    mismatches, reached = [], set()
    for text in texts:
        ours, theirs = ours_of(text), theirs_of(text)
        assert type(ours) is bool
        rule = expected_difference(text, ours, bool(theirs), **shape)
        reached.add(rule)
        if rule == "foreign":
            theirs = theirs_of(significant(text, shape["significant_chars"]))
        if rule in (None, "foreign") and ours != bool(theirs):
            mismatches.append((text, ours, bool(theirs)))
    assert mismatches == [], f"{len(mismatches)} disagreements, first: {mismatches[:10]}"
    return reached


def test_cpf_agrees_with_stdnum():
    texts, valid = cpf_samples()
    assert len(texts) > 4 * SAMPLES
    for number in valid:
        assert stdnum_cpf.is_valid(number), number
    reached = cross_check(texts, quiva.cpf_is_valid, stdnum_cpf.is_valid,
                          significant_chars=CPF_SIGNIFICANT, separators=CPF_SEPARATORS, base_length=9)
    assert reached == {None, "repeated", "foreign"}


def test_cnpj_agrees_with_stdnum():
    texts, valid = cnpj_samples()
    assert len(texts) > 4 * SAMPLES
    for number in valid:
        if STDNUM_HAS_ALPHANUMERIC or number.isdigit():
            assert stdnum_cnpj.is_valid(number), number
    reached = cross_check(texts, quiva.cnpj_is_valid, stdnum_cnpj.is_valid,
                          significant_chars=CNPJ_SIGNIFICANT, separators=CNPJ_SEPARATORS, base_length=12)
    assert reached >= {None, "repeated", "foreign"}
    assert ("alphanumeric" in reached) == (not STDNUM_HAS_ALPHANUMERIC)


@pytest.mark.parametrize("text, ours, theirs", [
    ("11111111111", False, True),
    ("111.111.111-11", False, True),
    ("00000000000", False, False),
    ("123.456.789-09", True, True),
    ("123.456.789/09", True, False),
    ("CPF 123.456.789-09", True, False),
    ("\uff11\uff12\uff13\uff14\uff15\uff16\uff17\uff18\uff19\uff10\uff19", False, True),
    ("123\u00a0456\u00a0789\u201309", True, True),
], ids=["repeated", "repeated-formatted", "zeros", "formatted", "slash", "label", "full-width", "lookalikes"])
def test_cpf_documented_differences(text, ours, theirs):
    # The rules above, on the examples that showed them.
    assert quiva.cpf_is_valid(text) is ours
    assert bool(stdnum_cpf.is_valid(text)) is theirs


@pytest.mark.parametrize("text, ours, theirs", [
    ("11111111111180", False, True),
    ("00000000000000", False, False),
    ("11.222.333/0001-81", True, True),
    ("11.222.333/0001-81".lower(), True, True),
    ("CNPJ: 11.222.333/0001-81", False, False),
    ("#11.222.333/0001-81", True, False),
    ("12.abc.345/01de-35", True, STDNUM_HAS_ALPHANUMERIC),
], ids=["repeated", "zeros", "formatted", "lowercase", "label-letters", "symbol", "alphanumeric"])
def test_cnpj_documented_differences(text, ours, theirs):
    assert quiva.cnpj_is_valid(text) is ours
    assert bool(stdnum_cnpj.is_valid(text)) is theirs
