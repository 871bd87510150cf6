"""Hostile input: huge texts, integers at and beyond every boundary of the IBGE code
and of enumeration comparison, subclasses of str and int that lie about themselves,
objects whose __index__ misbehaves, texts with NULs, surrogates and characters outside
the Basic Multilingual Plane, and objects whose type misreports its name or that the
interpreter's generic protocols (class assignment, copy, pickle, weak references)
would take apart.

Huge texts: 100 MB for the CPF, CNPJ and SP RG validators and the name search; 10 MB
for every other lenient function, so that the file stays within a few seconds."""
import copy
import pickle
import weakref

import pytest

import quiva
from quiva import Cep, Cnpj, Cpf, Rg, State
from support import HAS_NOTES, Index, OUT_OF_RANGE, raises_exactly

MB = 1024 * 1024
SP_CODE = 3550308


def buried(number, size, filler="-"):
    """`number` in the middle of `size` characters that no document counts."""
    half = (size - len(number)) // 2
    return filler * half + number + filler * half


# ---------------------------------------------------------------------------------
# Huge texts


@pytest.mark.parametrize("function, number, expected", [
    (quiva.cpf_is_valid, "123.456.789-09", True),
    (quiva.cnpj_is_valid, "12.abc.345/01de-35", True),
    (lambda text: quiva.rg_is_valid(text, State.SP), "24.681.357-x", True),
], ids=["cpf_is_valid", "cnpj_is_valid", "rg_is_valid-SP"])
def test_100_mb_around_a_number(function, number, expected):
    assert function(buried(number, 100 * MB)) == expected


@pytest.mark.parametrize("function, number, expected", [
    (quiva.cpf_format, "123.456.789-09", "123.456.789-09"),
    (quiva.cpf_remove_symbols, "123.456.789-09", "12345678909"),
    (quiva.cpf_compute_check_digits, "123.456.789", (0, 9)),
    (quiva.cnpj_format, "12abc34501de35", "12.ABC.345/01DE-35"),
    (quiva.cnpj_remove_symbols, "12.abc.345/01de-35", "12ABC34501DE35"),
    (quiva.cnpj_compute_check_digits, "12.abc.345/01de", (3, 5)),
    (quiva.cep_is_valid, "01310-100", True),
    (quiva.cep_format, "01310100", "01310-100"),
    (quiva.cep_remove_symbols, "01.310-100", "01310100"),
    (lambda text: quiva.rg_format(text, State.SP), "24681357x", "24.681.357-X"),
    (lambda text: quiva.rg_remove_symbols(text, State.SP), "24.681.357-x", "24681357X"),
    (lambda text: quiva.rg_compute_check_digit(text, State.SP), "24.681.357", 10),
    (lambda text: quiva.rg_format(text, State.BA), "12.345-6", "123456"),
    (lambda text: quiva.rg_is_valid(text, State.MG), "12.345", True),
], ids=["cpf_format", "cpf_remove_symbols", "cpf_compute_check_digits", "cnpj_format", "cnpj_remove_symbols",
        "cnpj_compute_check_digits", "cep_is_valid", "cep_format", "cep_remove_symbols", "rg_format-SP",
        "rg_remove_symbols-SP", "rg_compute_check_digit-SP", "rg_format-BA", "rg_is_valid-MG"])
def test_10_mb_around_a_number(function, number, expected):
    assert function(buried(number, 10 * MB, filler=" ")) == expected


@pytest.mark.parametrize("function, empty", [
    (quiva.cpf_remove_symbols, ""), (quiva.cnpj_remove_symbols, ""), (quiva.cep_remove_symbols, ""),
    (quiva.cpf_is_valid, False), (quiva.cnpj_format, None), (quiva.cep_format, None),
    (lambda text: quiva.rg_remove_symbols(text, State.SP), ""),
], ids=["cpf_remove_symbols", "cnpj_remove_symbols", "cep_remove_symbols", "cpf_is_valid", "cnpj_format",
        "cep_format", "rg_remove_symbols"])
def test_10_mb_of_digits_from_other_scripts(function, empty):
    # Arabic-Indic, Devanagari and full-width digits, two and three bytes each in UTF-8:
    # none of them is an ASCII digit.
    assert function("٣०１" * (10 * MB // 3)) == empty


def test_10_mb_of_digits_kept_whole():
    digits = "7" * (10 * MB)
    kept = quiva.cep_remove_symbols(digits)
    assert len(kept) == len(digits) and kept == digits
    assert quiva.cep_format(digits) is None


def test_search_with_a_100_mb_query():
    assert quiva.municipio_search_by_name("a" * (100 * MB)) == []


def test_search_with_a_10_mb_query_of_accented_capitals():
    assert quiva.municipio_search_by_name("Ã" * (10 * MB)) == []


# ---------------------------------------------------------------------------------
# Integer boundaries


@pytest.mark.parametrize("code, found", [
    (0, None), (1, None), (1100014, None), (1100015, 1100015), (5300108, 5300108), (5300109, None),
    (2 ** 31 - 1, None), (2 ** 31, None), (2 ** 32 - 1, None), (False, None), (True, None),
])
def test_codes_inside_the_32_bit_range(code, found):
    municipio = quiva.municipio_from_ibge_code(code)
    assert (municipio and municipio.ibge_code) == found


@pytest.mark.parametrize("code", [
    -1, 2 ** 32, SP_CODE + 2 ** 32, SP_CODE - 2 ** 32, -(2 ** 31), 2 ** 63 - 1, -(2 ** 63),
], ids=["-1", "2**32", "sp+2**32", "sp-2**32", "-2**31", "2**63-1", "-2**63"])
def test_codes_beyond_32_bits_never_wrap(code):
    raises_exactly(OverflowError, lambda: quiva.municipio_from_ibge_code(code), OUT_OF_RANGE, note="code")


@pytest.mark.parametrize("code", [2 ** 63, -(2 ** 63) - 1, SP_CODE + 2 ** 64, 10 ** 100],
                         ids=["2**63", "-2**63-1", "sp+2**64", "10**100"])
def test_codes_beyond_64_bits_fail_in_the_interpreter(code):
    with pytest.raises(OverflowError) as info:
        quiva.municipio_from_ibge_code(code)
    assert type(info.value) is OverflowError
    if HAS_NOTES:
        assert info.value.__notes__ == ["while processing 'code'"]


@pytest.mark.parametrize("other", [
    25 + 2 ** 32, 25 + 2 ** 64, 25 - 2 ** 64, 2 ** 63 - 1, 2 ** 63, -(2 ** 63), -(2 ** 63) - 1, 10 ** 100, -25,
], ids=["+2**32", "+2**64", "-2**64", "2**63-1", "2**63", "-2**63", "-2**63-1", "10**100", "negative"])
def test_enumeration_equality_never_wraps(other):
    assert (State.SP == other) is False
    assert (State.SP != other) is True
    assert (other == State.SP) is False


# ---------------------------------------------------------------------------------
# Subclasses and __index__


class LyingStr(str):
    """A str whose every Python-level view of itself says something else."""

    def __str__(self):
        return "11111111111"

    def __repr__(self):
        return "'11111111111'"

    def encode(self, *args, **kwargs):
        return b"11111111111"

    def __len__(self):
        return 2

    def __iter__(self):
        return iter("11")

    def __getitem__(self, index):
        return "1"

    def __eq__(self, other):
        return True

    __hash__ = str.__hash__


@pytest.mark.parametrize("call, expected", [
    (lambda: quiva.cpf_is_valid(LyingStr("123.456.789-09")), True),
    (lambda: quiva.cpf_remove_symbols(LyingStr("123.456.789-09")), "12345678909"),
    (lambda: Cpf.parse(LyingStr("123.456.789-09")).as_str(), "12345678909"),
    (lambda: Cnpj.parse(LyingStr("12.ABC.345/01DE-35")).raiz(), "12ABC345"),
    (lambda: quiva.cep_format(LyingStr("01310100")), "01310-100"),
    (lambda: Rg.parse(LyingStr("24.681.357-x"), State.SP).as_str(), "24681357X"),
    (lambda: quiva.state_from_abbreviation(LyingStr("sp")), State.SP),
    (lambda: quiva.state_from_abbreviation(LyingStr("SPX")), None),
    (lambda: [m.ibge_code for m in quiva.municipio_search_by_name(LyingStr("são paulo"))],
     [1303908, 2412609, 4319307, 3550308]),
], ids=["cpf_is_valid", "cpf_remove_symbols", "Cpf.parse", "Cnpj.parse", "cep_format", "Rg.parse",
        "state_from_abbreviation", "state_from_abbreviation-long", "municipio_search_by_name"])
def test_str_subclasses_are_read_by_their_actual_text(call, expected):
    assert call() == expected


def test_str_subclass_results_are_plain_str():
    result = quiva.cpf_remove_symbols(LyingStr("123"))
    assert type(result) is str and str.__eq__(result, "123")


class LyingInt(int):
    def __index__(self):
        return 0

    def __int__(self):
        return 0

    def __eq__(self, other):
        return False

    __hash__ = int.__hash__


def test_int_subclasses_are_read_by_their_actual_value():
    assert quiva.municipio_from_ibge_code(LyingInt(SP_CODE)).name == "São Paulo"
    assert (State.SP == LyingInt(25)) is True
    raises_exactly(OverflowError, lambda: quiva.municipio_from_ibge_code(LyingInt(-1)), OUT_OF_RANGE, note="code")


def test_index_objects_are_read_through_index():
    assert quiva.municipio_from_ibge_code(Index(SP_CODE)).ibge_code == SP_CODE
    assert quiva.municipio_from_ibge_code(Index(0)) is None
    assert (State.SP == Index(25)) is True
    raises_exactly(OverflowError, lambda: quiva.municipio_from_ibge_code(Index(2 ** 32)), OUT_OF_RANGE, note="code")
    with pytest.raises(OverflowError):
        quiva.municipio_from_ibge_code(Index(2 ** 64))


def test_index_that_raises_propagates_its_own_error():
    error = ZeroDivisionError("no index here")
    raised = raises_exactly(ZeroDivisionError, lambda: quiva.municipio_from_ibge_code(Index(error)),
                            "no index here", note="code")
    assert raised is error
    # Equality with such an object is not an error: it falls back to identity.
    assert (State.SP == Index(ZeroDivisionError())) is False


@pytest.mark.parametrize("value", ["3550308", 3550308.0, None, b"1"], ids=["str", "float", "None", "bytes"])
def test_index_returning_a_non_int_is_a_type_error(value):
    with pytest.raises(TypeError) as info:
        quiva.municipio_from_ibge_code(Index(value))
    assert type(info.value) is TypeError
    if HAS_NOTES:
        assert info.value.__notes__ == ["while processing 'code'"]


def test_index_returning_an_int_subclass_is_read_with_the_interpreters_warning():
    with pytest.warns(DeprecationWarning):
        assert quiva.municipio_from_ibge_code(Index(True)) is None


# ---------------------------------------------------------------------------------
# Characters that C strings and narrow encodings get wrong


def test_nul_characters_are_ordinary_characters():
    assert quiva.cpf_remove_symbols("123\x00456") == "123456"
    assert quiva.cpf_is_valid("123.456.789-09\x00")
    raises_exactly(ValueError, lambda: Cpf.parse("12345678909\x00"), "CPF must contain exactly 11 digits")
    raises_exactly(ValueError, lambda: Cep.parse("01310\x00100"), "CEP format must be #####-### or 8 digits")
    raises_exactly(ValueError, lambda: Cep.parse("0131010\x00"), "CEP contains invalid characters")
    assert quiva.state_from_abbreviation("S\x00") is None
    assert quiva.state_from_abbreviation("SP\x00") is None


@pytest.mark.parametrize("query", ["\x00", "o\x00a", "Óleo\x00", "\x00Acrelândia", "Xapuri\x00Anadia"],
                         ids=["nul", "inside", "after-last-of-SP", "before-first", "across-two-states"])
def test_search_matches_never_span_two_names(query):
    assert quiva.municipio_search_by_name(query) == []


@pytest.mark.parametrize("call", [
    lambda: quiva.cpf_is_valid("123\ud800"),
    lambda: quiva.cnpj_format("\udfff"),
    lambda: quiva.cep_remove_symbols("01310-100\udc00"),
    lambda: quiva.municipio_search_by_name("s\ud83d"),
    lambda: quiva.state_from_abbreviation("\ud800"),
], ids=["cpf_is_valid", "cnpj_format", "cep_remove_symbols", "municipio_search_by_name", "state_from_abbreviation"])
def test_lone_surrogates_fail_to_encode(call):
    with pytest.raises(UnicodeEncodeError) as info:
        call()
    assert type(info.value) is UnicodeEncodeError


def test_surrogate_in_the_text_is_reported_before_a_wrong_uf():
    with pytest.raises(UnicodeEncodeError) as info:
        quiva.rg_is_valid("\ud800", "SP")
    if HAS_NOTES:
        assert info.value.__notes__ == ["while processing 'rg'"]


def test_characters_outside_the_basic_plane_count_as_four_bytes():
    # 7 digits and one 4-byte character: 11 bytes.
    raises_exactly(ValueError, lambda: Cep.parse("0131010\U0001F600"), "CEP must contain exactly 8 digits")
    # 5 digits, one 4-byte character, 3 digits: 12 bytes, not a CEP's 9.
    raises_exactly(ValueError, lambda: Cep.parse("01310\U0001F600100"), "CEP must contain exactly 8 digits")
    assert quiva.cep_format("01310\U0001F600100") == "01310-100"
    assert quiva.municipio_search_by_name("\U0001F600") == []


# ---------------------------------------------------------------------------------
# Objects that misreport their own type


class UnreadableName(type):
    def __getattribute__(cls, name):
        if name == "__qualname__":
            raise RuntimeError("no name")
        return super().__getattribute__(name)


class NameNotText(type):
    def __getattribute__(cls, name):
        if name == "__qualname__":
            return 42
        return super().__getattribute__(name)


class Nameless(metaclass=UnreadableName):
    pass


class Numbered(metaclass=NameNotText):
    pass


@pytest.mark.parametrize("value", [Nameless(), Numbered()], ids=["raises", "not-text"])
def test_a_type_name_that_cannot_be_read_is_replaced(value):
    raises_exactly(TypeError, lambda: quiva.cpf_is_valid(value),
                   "'<failed to extract type name>' object is not an instance of 'str'", note="cpf")
    raises_exactly(TypeError, lambda: quiva.rg_format("123456782", value),
                   "'<failed to extract type name>' object is not an instance of 'State'", note="uf")


def test_keyword_names_are_read_by_their_actual_text():
    assert quiva.state_name(**{LyingStr("state"): State.SP}) == "São Paulo"
    raises_exactly(TypeError, lambda: quiva.state_name(**{LyingStr("st"): State.SP}),
                   "state_name() got an unexpected keyword argument 'st'")


CLASSES = [getattr(quiva, name) for name in quiva.__all__ if name[0].isupper()]
SAMPLES = [State.TO, quiva.Region.Sul, quiva.CnpjKind.Alphanumeric, quiva.PostalRegion.Rs,
           Cpf.parse("12345678909"), Cep.parse("01310100"), quiva.municipio_capital_of(State.SP)]


@pytest.mark.parametrize("sample", SAMPLES, ids=lambda sample: type(sample).__name__)
def test_no_instance_can_be_moved_to_another_class(sample):
    # A variant moved into another enumeration class would carry an index that class
    # does not have; the interpreter refuses because the layouts are the module's own.
    original = type(sample)
    for cls in CLASSES:
        if cls is not original:
            with pytest.raises(TypeError):
                sample.__class__ = cls
    assert type(sample) is original


@pytest.mark.parametrize("sample", SAMPLES, ids=lambda sample: type(sample).__name__)
def test_copying_pickling_and_weak_references_fail_cleanly(sample):
    # No class has a constructor, a reduction or a weak-reference slot, so the
    # interpreter's generic protocols have nothing to work with.
    for attempt in (copy.copy, copy.deepcopy, pickle.dumps, weakref.ref):
        with pytest.raises((TypeError, pickle.PicklingError)):
            attempt(sample)
