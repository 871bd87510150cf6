"""quiva_columns gives, element by element, what the scalar quiva functions give: on
arbitrary text (hypothesis, fixed seed), on document-like text, on labelled cases built
from generated documents, and on every municipality of the registry."""
from __future__ import annotations

import random
import unicodedata

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import quiva
import quiva_columns as qc
from quiva import CnpjKind, State

pa = pytest.importorskip("pyarrow")

# Seed and database as the profile says (tests/conftest.py); an example here is a column
# of up to forty texts, each checked by every function, so it draws a fifth as many.
SETTINGS = settings(max_examples=max(10, settings.default.max_examples // 5))

# Surrogate-free text: a lone surrogate cannot be a Python str in an Arrow column.
TEXT = st.text(st.characters(blacklist_categories=("Cs",)), max_size=24)
DOCUMENT_LIKE = st.text(st.sampled_from("0123456789.-/ abcXYZ"), max_size=20)
ELEMENT = st.one_of(st.none(), TEXT, DOCUMENT_LIKE)
COLUMN = st.lists(ELEMENT, max_size=40)


def scalar_strict(function):
    def strict(text):
        try:
            function(text)
        except ValueError:
            return False
        return True
    return strict


def cep_state(text):
    formatted = quiva.cep_format(text)
    if formatted is None:
        return None
    try:
        state = quiva.Cep.parse(formatted).state
    except ValueError:
        return None
    return None if state is None else quiva.state_abbreviation(state)


SCALAR = {
    "cpf_is_valid": quiva.cpf_is_valid,
    "cpf_is_valid_strict": scalar_strict(quiva.cpf_is_valid_strict),
    "cpf_format": quiva.cpf_format,
    "cpf_remove_symbols": quiva.cpf_remove_symbols,
    "cnpj_is_valid": quiva.cnpj_is_valid,
    "cnpj_is_valid_strict": scalar_strict(quiva.cnpj_is_valid_strict),
    "cnpj_format": quiva.cnpj_format,
    "cnpj_remove_symbols": quiva.cnpj_remove_symbols,
    "cep_is_valid": quiva.cep_is_valid,
    "cep_is_valid_strict": scalar_strict(quiva.cep_is_valid_strict),
    "cep_format": quiva.cep_format,
    "cep_remove_symbols": quiva.cep_remove_symbols,
    "cep_state": cep_state,
}

RG = {
    "rg_is_valid": quiva.rg_is_valid,
    "rg_is_valid_strict": lambda t, uf: scalar_strict(lambda x: quiva.rg_is_valid_strict(x, uf))(t),
    "rg_format": quiva.rg_format,
    "rg_remove_symbols": quiva.rg_remove_symbols,
}


def expected(function, column):
    return [None if v is None else function(v) for v in column]


def as_arrow_kinds(column):
    """The same column as utf8, as a sliced large_utf8, and as utf8_view."""
    padded = ["pad"] + column + ["pad"]
    return [pa.array(column, pa.string()),
            pa.array(padded, pa.large_string()).slice(1, len(column)),
            pa.array(column, pa.string_view())]


@pytest.mark.parametrize("name", sorted(SCALAR))
@SETTINGS
@given(column=COLUMN)
def test_document_functions_match_the_scalar_ones(name, column):
    want = expected(SCALAR[name], column)
    function = getattr(qc, name)
    assert function(column) == want
    for array in as_arrow_kinds(column):
        assert function(array).to_pylist() == want


@pytest.mark.parametrize("name", sorted(RG))
@SETTINGS
@given(column=COLUMN, ufs=st.lists(st.sampled_from(quiva.all_states()), min_size=40, max_size=40))
def test_rg_functions_match_the_scalar_ones(name, column, ufs):
    ufs = ufs[:len(column)]
    scalar = RG[name]
    one = ufs[0] if ufs else State.SP
    assert getattr(qc, name)(column, one) == [None if v is None else scalar(v, one) for v in column]
    abbreviations = [quiva.state_abbreviation(s) for s in ufs]
    want = [None if v is None else scalar(v, s) for v, s in zip(column, ufs)]
    assert getattr(qc, name)(column, abbreviations) == want
    assert getattr(qc, name)(pa.array(column, pa.string_view()), pa.array(abbreviations, pa.string())).to_pylist() == want


def labelled_cases(seed=7, count=300):
    """Valid documents (bare and formatted) and one-character corruptions of them."""
    rng = random.Random(seed)
    texts = []
    for _ in range(count):
        for valid in (quiva.cpf_generate(), quiva.cnpj_generate(CnpjKind.Numeric),
                      quiva.cnpj_generate(CnpjKind.Alphanumeric), quiva.cep_generate()):
            formatted = quiva.cpf_format(valid) or quiva.cnpj_format(valid) or quiva.cep_format(valid)
            texts += [valid, formatted or valid]
            i = rng.randrange(len(valid))
            texts.append(valid[:i] + rng.choice("0123456789Xx.") + valid[i + 1:])
    return texts


@pytest.mark.parametrize("name", sorted(SCALAR))
def test_labelled_cases(name):
    texts = labelled_cases()
    assert getattr(qc, name)(pa.array(texts)).to_pylist() == expected(SCALAR[name], texts)


def test_municipio_name_and_state_for_every_code():
    everyone = [m for s in quiva.all_states() for m in quiva.municipios_by_state(s)]
    codes = [m.ibge_code for m in everyone] + [0, 1, 9999999, None, -5, 2**40]
    names = [m.name for m in everyone] + [None] * 6
    states = [quiva.state_abbreviation(m.state) for m in everyone] + [None] * 6
    assert qc.municipio_name(codes) == names
    assert qc.municipio_state(codes) == states
    for arrow_type in (pa.int32(), pa.int64(), pa.uint64()):
        usable = [c for c in codes if c is None or 0 <= c < 2**31]
        array = pa.array(usable, arrow_type)
        assert qc.municipio_name(array).to_pylist() == qc.municipio_name(usable)


def strip_accents(text):
    return "".join(c for c in unicodedata.normalize("NFD", text) if not unicodedata.combining(c))


@pytest.mark.parametrize("variant", [
    lambda n: n,
    lambda n: strip_accents(n).upper(),
    lambda n: "  " + strip_accents(n).lower().replace("'", " ").replace("-", " ") + " ",
    lambda n: unicodedata.normalize("NFD", n).replace(" ", " - ").replace("'", "\u2019"),
], ids=["as-registered", "upper-without-accents", "lower-apostrophes-spaced", "decomposed-dashes-quotes"])
def test_every_municipality_finds_its_own_code(variant):
    everyone = [m for s in quiva.all_states() for m in quiva.municipios_by_state(s)]
    assert len(everyone) == 5571
    names = [variant(m.name) for m in everyone]
    ufs = [quiva.state_abbreviation(m.state) for m in everyone]
    assert qc.municipio_code(names, ufs) == [m.ibge_code for m in everyone]


@pytest.mark.parametrize("name, uf, code", [
    ("SANTA BARBARA D OESTE", State.SP, 3545803),
    ("santa bárbara d'oeste", State.SP, 3545803),
    ("Santa-Bárbara  d´Oeste", State.SP, 3545803),
    ("Santa Bárbara d`Oeste", State.SP, 3545803),
    ("Santa Barbara d'Oeste", State.RJ, None),  # not in that state
    ("Santa Barbara", State.SP, None),  # no partial match
    ("Sao  Paulo.", State.SP, 3550308),
    ("\u00a0MOGI\u2013MIRIM\u2003", State.SP, 3530805),
    ("", State.SP, None),
    ("---", State.SP, None),
], ids=lambda v: v if isinstance(v, str) else None)
def test_municipio_code_examples(name, uf, code):
    assert qc.municipio_code([name], uf) == [code]


@SETTINGS
@given(st.lists(TEXT, max_size=20))
def test_municipio_code_of_arbitrary_text_never_fails(names):
    result = qc.municipio_code(pa.array(names, pa.string_view()), State.MG)
    assert result.to_pylist() == qc.municipio_code(names, State.MG)


@pytest.mark.parametrize("generate, check", [
    (lambda n: qc.cpf_generate(n), quiva.cpf_is_valid_strict),
    (lambda n: qc.cnpj_generate(n, CnpjKind.Numeric), quiva.cnpj_is_valid_strict),
    (lambda n: qc.cnpj_generate(n, CnpjKind.Alphanumeric), quiva.cnpj_is_valid_strict),
    (lambda n: qc.cep_generate(n), quiva.cep_is_valid_strict),
], ids=["cpf", "cnpj-numeric", "cnpj-alphanumeric", "cep"])
def test_generated_values_are_strictly_valid_and_distinct(generate, check):
    values = generate(2000).to_pylist()
    assert len(values) == 2000
    for value in values:
        assert check(value) is None
    assert len(set(values)) > 1900
    assert generate(0).to_pylist() == []
    assert len(set(generate(50).to_pylist()) & set(values)) < 5  # a fresh seed each call
