"""The CPF and CNPJ column tests answer many rows at once where the processor allows (the
11-digit and ###.###.###-## layouts, the 14-character and XX.XXX.XXX/XXXX-DD ones, of a
utf8 or large_utf8 column) and leave the others to the row-at-a-time test: on columns
long enough to fill their groups, mostly of numbers in both layouts with their near
misses, they give what quiva.cpf_is_valid and quiva.cnpj_is_valid give per call."""
from __future__ import annotations

from hypothesis import given, settings
from hypothesis import strategies as st
import pytest

import quiva
import quiva_columns as qc

pa = pytest.importorskip("pyarrow")

SETTINGS = settings(max_examples=max(20, settings.default.max_examples // 2))


def check_digits(base):
    digits = list(base)
    for n in (10, 11):
        total = sum(d * w for d, w in zip(digits, range(n, 1, -1)))
        digits.append(total * 10 % 11 % 10)
    return "".join(map(str, digits))


BARE = st.lists(st.integers(0, 9), min_size=9, max_size=9).map(check_digits)
# Repeated digits pass the check digits and fail the rule.
REPEATED = st.integers(0, 9).map(lambda d: str(d) * 11)


def formatted(d):
    return f"{d[:3]}.{d[3:6]}.{d[6:9]}-{d[9:]}"


@st.composite
def changed(draw, text):
    """One character replaced, dropped or added: a wrong digit, a separator out of place,
    a letter, a space, a byte of a wider character."""
    i = draw(st.integers(0, len(text)))
    c = draw(st.sampled_from("0123456789.-/ xZ\t\u00e9\u00b7"))
    how = draw(st.sampled_from(["replace", "drop", "add"]))
    if how == "replace":
        return text[:i] + c + text[i + 1:]
    if how == "drop":
        return text[:i] + text[i + 1:]
    return text[:i] + c + text[i:]


CPF = st.one_of(BARE, REPEATED).flatmap(lambda d: st.sampled_from([d, formatted(d), f" {d} ", f"{formatted(d)}  "]))
ELEMENT = st.one_of(CPF, CPF.flatmap(changed), st.none(), st.text(st.sampled_from("0123456789.- "), max_size=18))
COLUMN = st.lists(ELEMENT, max_size=300)


@SETTINGS
@given(column=COLUMN, start=st.integers(0, 40))
def test_batched_cpf_test_matches_the_scalar_one(column, start):
    want = [None if v is None else quiva.cpf_is_valid(v) for v in column]
    padded = ["123.456.789-09"] * start + column
    for array in (pa.array(column, pa.string()),
                  pa.array(padded, pa.string()).slice(start),
                  pa.array(padded, pa.large_string()).slice(start)):
        assert qc.cpf_is_valid(array).to_pylist() == want


# The CNPJ's: twelve digits or letters, two check digits, in the 14-character and
# XX.XXX.XXX/XXXX-DD layouts, letters in either case.
CNPJ_CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def cnpj_check_digits(base):
    values = [ord(c) - 48 for c in base]
    for weights in ((5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2), (6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2)):
        r = sum(v * w for v, w in zip(values, weights)) % 11
        values.append(0 if r < 2 else 11 - r)
    return base + "".join(str(v) for v in values[12:])


CNPJ_BASE = st.one_of(
    st.text(st.sampled_from("0123456789"), min_size=12, max_size=12),
    st.text(st.sampled_from(CNPJ_CHARS), min_size=12, max_size=12),
    st.sampled_from(CNPJ_CHARS).map(lambda c: c * 12),  # the check digits pass, the rule does not
)


def cnpj_formatted(c):
    return f"{c[:2]}.{c[2:5]}.{c[5:8]}/{c[8:12]}-{c[12:]}"


CNPJ = CNPJ_BASE.map(cnpj_check_digits).flatmap(
    lambda c: st.sampled_from([c, cnpj_formatted(c), c.lower(), cnpj_formatted(c).lower(), f" {c}", f"{cnpj_formatted(c)} "]))
CNPJ_ELEMENT = st.one_of(CNPJ, CNPJ.flatmap(changed), st.none(),
                         st.text(st.sampled_from("0123456789AZaz./- "), max_size=20))


@SETTINGS
@given(column=st.lists(CNPJ_ELEMENT, max_size=300), start=st.integers(0, 40))
def test_batched_cnpj_test_matches_the_scalar_one(column, start):
    want = [None if v is None else quiva.cnpj_is_valid(v) for v in column]
    padded = ["12.ABC.345/01DE-35"] * start + column
    for array in (pa.array(column, pa.string()),
                  pa.array(padded, pa.string()).slice(start),
                  pa.array(padded, pa.large_string()).slice(start)):
        assert qc.cnpj_is_valid(array).to_pylist() == want


# A format of fixed width (the CPF's 14 bytes, the CNPJ's 18) is written straight into the
# result, and cut to the rows that have one.
@SETTINGS
@given(cpfs=st.lists(ELEMENT, max_size=200), cnpjs=st.lists(CNPJ_ELEMENT, max_size=200), start=st.integers(0, 40))
def test_formats_written_in_place_match_the_scalar_ones(cpfs, cnpjs, start):
    for column, per_call, kernel, pad in ((cpfs, quiva.cpf_format, qc.cpf_format, "123.456.789-09"),
                                          (cnpjs, quiva.cnpj_format, qc.cnpj_format, "12.ABC.345/01DE-35")):
        want = [None if v is None else per_call(v) for v in column]
        padded = [pad] * start + column
        for array in (pa.array(column, pa.string()), pa.array(padded, pa.large_string()).slice(start)):
            assert kernel(array).to_pylist() == want
