"""Properties that hold for every text: the lenient functions never raise, the strict
ones raise only ValueError with their document's messages, a strictly valid text is
leniently valid and strips to its parsed form, a leniently valid text formats into a
strictly valid one, every generator's output parses strictly, and the name search
agrees with a plain-Python model of lowercase containment.

Check digits are recomputed here by small independent models, so a valid number built
by a strategy does not depend on the function under test."""
import string

import pytest
from hypothesis import event, given
from hypothesis import strategies as st

import quiva
from quiva import Cep, Cnpj, CnpjKind, Cpf, EstablishmentType, FiscalRegion, PostalRegion, Rg, State

# The seed (fixed), the example database (none) and the number of examples come from
# the hypothesis profile the test command selects (tests/conftest.py).

CPF_MESSAGES = {
    "CPF must contain exactly 11 digits",
    "CPF contains invalid characters",
    "CPF format must be ###.###.###-## or 11 digits",
    "CPF with all equal digits is invalid",
    "CPF check digits are invalid",
}
CNPJ_MESSAGES = {
    "CNPJ must contain exactly 14 characters",
    "CNPJ contains invalid characters",
    "CNPJ format must be XX.XXX.XXX/XXXX-DD or 14 characters",
    "CNPJ with all equal characters is invalid",
    "CNPJ check digits are invalid",
}
CEP_MESSAGES = {
    "CEP must contain exactly 8 digits",
    "CEP contains invalid characters",
    "CEP format must be #####-### or 8 digits",
}
RG_MESSAGES = {
    "RG length is outside the accepted range for this UF",
    "RG contains invalid characters",
    "RG format does not match the canonical mask for this UF",
    "RG check digit is invalid",
}
RG_UFS = [State.SP, State.RJ, State.MG, State.BA]

ALL_STATES = quiva.all_states()
POSTAL_REGIONS = [getattr(PostalRegion, name) for name in (
    "GranSaoPaulo", "InteriorSaoPaulo", "RjEs", "Mg", "BaSe", "PeAlPbRn", "CePiMaPaAmAcApRr",
    "DfGoToMtMsRo", "PrSc", "Rs")]
FISCAL_REGIONS = [getattr(FiscalRegion, name) for name in (
    "Rs", "DfGoMsMtTo", "AcAmApPaRoRr", "CeMaPi", "AlPbPeRn", "BaSe", "Mg", "EsRj", "Sp", "PrSc")]
KINDS = [CnpjKind.Numeric, CnpjKind.Alphanumeric]

# ---------------------------------------------------------------------------------
# Independent models of the check digits


def cpf_check_digits(nine):
    values = [int(c) for c in nine]
    d1 = sum(v * w for v, w in zip(values, range(10, 1, -1))) * 10 % 11 % 10
    d2 = sum(v * w for v, w in zip(values + [d1], range(11, 1, -1))) * 10 % 11 % 10
    return d1, d2


def cnpj_check_digit(values, weights):
    r = sum(v * w for v, w in zip(values, weights)) % 11
    return 0 if r < 2 else 11 - r


def cnpj_check_digits(twelve):
    values = [ord(c) - 48 for c in twelve]
    d1 = cnpj_check_digit(values, [5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2])
    d2 = cnpj_check_digit(values + [d1], [6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2])
    return d1, d2


def rg_sp_check(eight):
    return sum(int(c) * w for c, w in zip(eight, range(9, 1, -1))) % 11


def ascii_digits(text):
    return "".join(c for c in text if c in string.digits)


def ascii_alnum_upper(text):
    return "".join(c for c in text if c in string.ascii_letters + string.digits).upper()


# ---------------------------------------------------------------------------------
# Strategies

DIGITS = string.digits
SEPARATORS = ".-/ \t,:_"
# ASCII letters (x and X matter to the SP RG), accented letters, and digits of other
# scripts, which no document counts as digits.
LETTERS = string.ascii_letters + "ÁãçÉüß" + "٣०１߂"

# Any character that has a UTF-8 form: lone surrogates are a conversion error, not text.
any_char = st.characters(exclude_categories=["Cs"])
biased_char = st.one_of(
    st.sampled_from(DIGITS), st.sampled_from(DIGITS), st.sampled_from(SEPARATORS), st.sampled_from(LETTERS), any_char,
)
noisy_text = st.text(alphabet=biased_char, max_size=40)


def shaped(template):
    """Texts filling a template ('#' a digit, 'A' a digit or letter of either case,
    anything else literal), sometimes with one character replaced, inserted or removed."""
    fill = {"#": st.sampled_from(DIGITS), "A": st.sampled_from(string.digits + string.ascii_letters)}

    @st.composite
    def build(draw):
        text = "".join(draw(fill[c]) if c in fill else c for c in template)
        edit = draw(st.sampled_from(["none", "none", "replace", "insert", "delete"]))
        if edit == "none" or not text:
            return text
        at = draw(st.integers(0, len(text) - 1))
        if edit == "delete":
            return text[:at] + text[at + 1:]
        char = draw(biased_char)
        if edit == "insert":
            return text[:at] + char + text[at:]
        return text[:at] + char + text[at + 1:]

    return build()


# Free text around a number that adds no digit or letter to it.
filler = st.text(st.characters(exclude_categories=["Cs"], exclude_characters=string.ascii_letters + string.digits),
                 max_size=6)


def decorate(body):
    """A valid body written plain, in its formatted layout, or inside free text."""
    @st.composite
    def build(draw):
        layout = draw(st.sampled_from(["plain", "formatted", "surrounded"]))
        text = body(draw)
        if layout == "formatted":
            return text[1]
        if layout == "surrounded":
            return draw(filler) + text[draw(st.integers(0, 1))] + draw(filler)
        return text[0]
    return build()


def not_all_equal(text):
    # Changing the last character keeps a drawn base usable without a filter.
    return text if len(set(text)) > 1 else text[:-1] + ("1" if text[-1] != "1" else "2")


def cpf_body(draw):
    nine = not_all_equal(draw(st.text(DIGITS, min_size=9, max_size=9)))
    plain = nine + "".join(map(str, cpf_check_digits(nine)))
    return plain, f"{plain[:3]}.{plain[3:6]}.{plain[6:9]}-{plain[9:]}"


def cnpj_body(draw):
    alphabet = draw(st.sampled_from([DIGITS, DIGITS + string.ascii_uppercase]))
    twelve = not_all_equal(draw(st.text(alphabet, min_size=12, max_size=12)))
    plain = twelve + "".join(map(str, cnpj_check_digits(twelve)))
    if draw(st.booleans()):
        plain = plain.lower()
    return plain, f"{plain[:2]}.{plain[2:5]}.{plain[5:8]}/{plain[8:12]}-{plain[12:]}"


def cep_body(draw):
    plain = draw(st.text(DIGITS, min_size=8, max_size=8))
    return plain, f"{plain[:5]}-{plain[5:]}"


def rg_sp_body(draw):
    eight = draw(st.text(DIGITS, min_size=8, max_size=8))
    r = rg_sp_check(eight)
    plain = eight + ("X" if r == 10 else str(r))
    formatted = f"{plain[:2]}.{plain[2:5]}.{plain[5:8]}-{plain[8]}"
    if draw(st.booleans()):
        formatted = formatted.lower()
    return plain, formatted


def rg_other_body(draw):
    plain = draw(st.text(DIGITS, min_size=5, max_size=14))
    return plain, plain


def texts(body, *templates):
    """Valid numbers (weighted twice), filled templates, noise and arbitrary text."""
    return st.one_of(decorate(body), decorate(body), *map(shaped, templates), noisy_text, st.text())


CPF_TEXTS = texts(cpf_body, "###.###.###-##", "###########")
CNPJ_TEXTS = texts(cnpj_body, "AA.AAA.AAA/AAAA-##", "AAAAAAAAAAAA##", "##.###.###/####-##")
CEP_TEXTS = texts(cep_body, "#####-###", "########")
RG_SP_TEXTS = texts(rg_sp_body, "##.###.###-#", "##.###.###-X", "##.###.###-x", "#########", "########X")
RG_OTHER_TEXTS = texts(rg_other_body, "#####", "##############")


def strict_error(call, messages):
    """None when `call` succeeds; otherwise its message, after checking that it raised
    exactly ValueError with one of the document's messages."""
    try:
        call()
    except Exception as error:  # noqa: BLE001 - the type is what is checked
        assert type(error) is ValueError, repr(error)
        assert len(error.args) == 1 and error.args[0] in messages, error.args
        return error.args[0]
    return None


# ---------------------------------------------------------------------------------
# CPF


@given(CPF_TEXTS)
def test_cpf_properties(text):
    valid = quiva.cpf_is_valid(text)
    formatted = quiva.cpf_format(text)
    stripped = quiva.cpf_remove_symbols(text)
    assert type(valid) is bool
    assert stripped == ascii_digits(text)
    assert formatted is None or type(formatted) is str

    error = strict_error(lambda: Cpf.parse(text), CPF_MESSAGES)
    event(f"strict: {error}, lenient: {valid}")
    assert strict_error(lambda: quiva.cpf_is_valid_strict(text), CPF_MESSAGES) == error
    if error is None:
        assert quiva.cpf_is_valid_strict(text) is None
        assert valid
        assert stripped == Cpf.parse(text).as_str()

    # Lenient validity is exactly the strict validity of the stripped digits.
    assert valid == (strict_error(lambda: Cpf.parse(stripped), CPF_MESSAGES) is None)
    assert (formatted is not None) == (len(stripped) == 11)
    if valid:
        parsed = Cpf.parse(formatted)
        assert parsed.as_str() == stripped
        assert parsed.formatted() == formatted


@given(st.one_of(st.text(), noisy_text, shaped("###.###.###"), shaped("#########")))
def test_cpf_check_digits_of_any_base(base):
    digits = ascii_digits(base)
    result = quiva.cpf_compute_check_digits(base)
    if len(digits) != 9 or len(set(digits)) == 1:
        assert result is None
    else:
        assert result == cpf_check_digits(digits)
        assert quiva.cpf_is_valid(base + "%d%d" % result)


# ---------------------------------------------------------------------------------
# CNPJ


@given(CNPJ_TEXTS)
def test_cnpj_properties(text):
    valid = quiva.cnpj_is_valid(text)
    formatted = quiva.cnpj_format(text)
    stripped = quiva.cnpj_remove_symbols(text)
    assert type(valid) is bool
    assert stripped == ascii_alnum_upper(text)

    error = strict_error(lambda: Cnpj.parse(text), CNPJ_MESSAGES)
    event(f"strict: {error}, lenient: {valid}")
    assert strict_error(lambda: quiva.cnpj_is_valid_strict(text), CNPJ_MESSAGES) == error
    if error is None:
        assert quiva.cnpj_is_valid_strict(text) is None
        assert valid
        assert stripped == Cnpj.parse(text).as_str()

    assert valid == (strict_error(lambda: Cnpj.parse(stripped), CNPJ_MESSAGES) is None)
    assert (formatted is not None) == (len(stripped) == 14 and stripped[12:].isdigit())
    if valid:
        parsed = Cnpj.parse(formatted)
        assert parsed.as_str() == stripped
        assert parsed.formatted() == formatted


@given(st.one_of(st.text(), noisy_text, shaped("AA.AAA.AAA/AAAA"), shaped("AAAAAAAAAAAA")))
def test_cnpj_check_digits_of_any_base(base):
    twelve = ascii_alnum_upper(base)
    result = quiva.cnpj_compute_check_digits(base)
    if len(twelve) != 12 or len(set(twelve)) == 1:
        assert result is None
    else:
        assert result == cnpj_check_digits(twelve)
        assert quiva.cnpj_is_valid(base + "%d%d" % result)


# ---------------------------------------------------------------------------------
# CEP


@given(CEP_TEXTS)
def test_cep_properties(text):
    valid = quiva.cep_is_valid(text)
    formatted = quiva.cep_format(text)
    stripped = quiva.cep_remove_symbols(text)
    assert type(valid) is bool
    assert stripped == ascii_digits(text)

    error = strict_error(lambda: Cep.parse(text), CEP_MESSAGES)
    event(f"strict: {error}, lenient: {valid}")
    assert strict_error(lambda: quiva.cep_is_valid_strict(text), CEP_MESSAGES) == error
    if error is None:
        assert quiva.cep_is_valid_strict(text) is None
        assert valid
        assert stripped == Cep.parse(text).as_str()

    assert valid == (len(stripped) == 8)
    assert (formatted is not None) == valid
    if valid:
        parsed = Cep.parse(formatted)
        assert parsed.as_str() == stripped
        assert parsed.formatted() == formatted


# ---------------------------------------------------------------------------------
# RG


def check_rg(text, uf):
    valid = quiva.rg_is_valid(text, uf)
    formatted = quiva.rg_format(text, uf)
    stripped = quiva.rg_remove_symbols(text, uf)
    check = quiva.rg_compute_check_digit(text, uf)
    assert type(valid) is bool
    kept = string.digits + ("xX" if uf is State.SP else "")
    assert stripped == "".join(c for c in text if c in kept).upper()

    error = strict_error(lambda: Rg.parse(text, uf), RG_MESSAGES)
    event(f"strict: {error}, lenient: {valid}")
    assert strict_error(lambda: quiva.rg_is_valid_strict(text, uf), RG_MESSAGES) == error
    if error is None:
        assert quiva.rg_is_valid_strict(text, uf) is None
        assert valid
        assert stripped == Rg.parse(text, uf).as_str()

    assert valid == (strict_error(lambda: Rg.parse(stripped, uf), RG_MESSAGES) is None)
    if valid:
        parsed = Rg.parse(formatted, uf)
        assert parsed.as_str() == stripped
        assert parsed.formatted() == formatted
        assert parsed.uf is uf

    if uf is State.SP:
        digits = ascii_digits(text)
        assert check == (rg_sp_check(digits) if len(digits) == 8 else None)
    else:
        assert check is None


@given(RG_SP_TEXTS)
def test_rg_sp_properties(text):
    check_rg(text, State.SP)


@given(RG_OTHER_TEXTS, st.sampled_from(RG_UFS[1:]))
def test_rg_other_uf_properties(text, uf):
    check_rg(text, uf)


# ---------------------------------------------------------------------------------
# Generators: random draws, so plain loops with many calls rather than examples.

DRAWS = 200


def test_cpf_generators_yield_strictly_valid_numbers():
    for _ in range(DRAWS):
        text = quiva.cpf_generate()
        assert len(text) == 11 and Cpf.parse(text).as_str() == text
        assert Cpf.parse(Cpf.generate().as_str())
    for region in FISCAL_REGIONS:
        for _ in range(DRAWS // 4):
            cpf = Cpf.generate_for_region(region)
            text = cpf.as_str()
            assert Cpf.parse(text).as_str() == text
            assert text[8] == str(int(region))
            assert cpf.fiscal_region is region
            assert cpf.check_digits == cpf_check_digits(text[:9])


@pytest.mark.parametrize("kind", KINDS, ids=repr)
def test_cnpj_generators_yield_strictly_valid_numbers(kind):
    for _ in range(DRAWS):
        for cnpj in (Cnpj.parse(quiva.cnpj_generate(kind)), Cnpj.generate(kind), Cnpj.generate_matriz(kind)):
            text = cnpj.as_str()
            assert Cnpj.parse(text).as_str() == text
            assert cnpj.kind is kind
            assert cnpj.check_digits == cnpj_check_digits(text[:12])
            if kind is CnpjKind.Alphanumeric:
                assert any(c.isalpha() for c in text[:12])
            else:
                assert text.isdigit()
        matriz = Cnpj.generate_matriz(kind)
        assert matriz.ordem() == "0001"
        assert matriz.establishment_type is EstablishmentType.Matriz


def test_cep_generators_yield_strictly_valid_codes():
    for _ in range(DRAWS):
        assert Cep.parse(quiva.cep_generate()).as_str().isdigit()
        assert len(Cep.generate().as_str()) == 8
    for region in POSTAL_REGIONS:
        for _ in range(DRAWS // 4):
            for text in (quiva.cep_generate_for_region(region), Cep.generate_for_region(region).as_str()):
                cep = Cep.parse(text)
                assert text[0] == str(int(region))
                assert cep.postal_region is region
    for state in ALL_STATES:
        for _ in range(DRAWS // 4):
            for text in (quiva.cep_generate_for_state(state), Cep.generate_for_state(state).as_str()):
                assert Cep.parse(text).state is state


def test_rg_generator_yields_strictly_valid_sp_numbers():
    for _ in range(DRAWS):
        for rg in (Rg.parse(quiva.rg_generate(State.SP), State.SP), Rg.generate(State.SP)):
            body = rg.as_str()
            assert len(body) == 9 and body[:8].isdigit()
            assert rg.check_digit == rg_sp_check(body[:8])
            assert body[8] == ("X" if rg.check_digit == 10 else str(rg.check_digit))
            assert Rg.parse(rg.formatted(), State.SP).as_str() == body


# ---------------------------------------------------------------------------------
# Name search against a model


def lower_char(char):
    # One-to-one lowercase mappings only, plus the one expansion the search knows:
    # capital I with dot above becomes i and a combining dot above.
    if char == "\u0130":
        return "i\u0307"
    lowered = char.lower()
    return lowered if len(lowered) == 1 else char


def lower(text):
    return "".join(map(lower_char, text))


MUNICIPIOS = [(m.ibge_code, lower(m.name)) for state in ALL_STATES for m in quiva.municipios_by_state(state)]
NAMES = sorted({m.name for state in ALL_STATES for m in quiva.municipios_by_state(state)})


def model_search(query):
    q = lower(query)
    return [code for code, name in MUNICIPIOS if q in name]


# Capital I with dot above (expands), Kelvin sign (to k), capital sharp s (to ß),
# capital sigma (always σ), NUL, and the plain and combining forms around them.
SPECIAL = ["\u0130", "\u212a", "\u1e9e", "\u03a3", "\x00", "I", "i\u0307"]


def fragment_of_a_name():
    """A piece of a real name, with its case changed and sometimes a character the
    lowercase mapping treats specially added to it."""
    @st.composite
    def build(draw):
        name = draw(st.sampled_from(NAMES))
        start = draw(st.integers(0, len(name)))
        end = draw(st.integers(start, len(name)))
        piece = name[start:end]
        piece = draw(st.sampled_from([str, str.upper, str.lower, str.swapcase, str.title]))(piece)
        special = draw(st.sampled_from(["", "", "", ""] + SPECIAL))
        at = draw(st.integers(0, len(piece)))
        return piece[:at] + special + piece[at:]
    return build()


def straddling_two_names():
    """The end of one name, a NUL and the start of the next: no single name holds it."""
    @st.composite
    def build(draw):
        i = draw(st.integers(0, len(MUNICIPIOS) - 2))
        first, second = MUNICIPIOS[i][1], MUNICIPIOS[i + 1][1]
        return first[draw(st.integers(0, len(first) - 1)):] + draw(st.sampled_from(["\x00", "", " "])) + \
            second[:draw(st.integers(1, len(second)))]
    return build()


def test_search_model_sees_the_whole_table():
    assert len(MUNICIPIOS) == quiva.municipio_count() == 5571
    assert [m.ibge_code for m in quiva.municipio_search_by_name("")] == [code for code, _ in MUNICIPIOS]


@given(st.one_of(fragment_of_a_name(), straddling_two_names(), st.text(max_size=6), noisy_text))
def test_search_by_name_matches_the_model(query):
    expected = model_search(query)
    event("matches" if expected else "no match")
    assert [m.ibge_code for m in quiva.municipio_search_by_name(query)] == expected


@pytest.mark.parametrize("query, same_as", [
    ("\u212a", "k"), ("ÁGUA", "água"), ("Ü", "ü"), ("SÃO PAULO", "são paulo"), ("\u0130", "i\u0307"),
], ids=["kelvin-sign", "accented-capital", "diaeresis", "tilde", "dotted-capital-i"])
def test_search_folds_case_like_the_model(query, same_as):
    found = [m.ibge_code for m in quiva.municipio_search_by_name(query)]
    assert found == model_search(query) == model_search(same_as)
    assert found == [m.ibge_code for m in quiva.municipio_search_by_name(same_as)]
