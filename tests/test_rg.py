"""Rg and the rg_ functions as Python sees them; the UF is always a State."""

import pytest

import quiva
from quiva import Region, Rg, State
from support import raises_encode_error, raises_exactly, raises_type_error

NOT_SP = [state for state in quiva.all_states() if state is not State.SP]
UNSUPPORTED = "RG generation is not supported for this UF (no verified algorithm)"

# Texts the lenient functions must answer without raising: empty, non-ASCII letters,
# digits of other scripts (Arabic-Indic, fullwidth), NULs and a huge text.
ODD_TEXTS = ["", "ção", "١٢٣٤٥٦٧٨٢", "１２３４５６７８２", "\x00" * 9, "\U0001f600", "x" * 10**6]
ODD_IDS = ["empty", "accented", "arabic-indic-digits", "fullwidth-digits", "nuls", "emoji", "huge"]


def test_members_in_registration_order():
    assert [name for name in vars(Rg) if not name.startswith("__")] == [
        "parse", "generate", "as_str", "formatted", "masked", "body", "uf", "check_digit"]


@pytest.mark.parametrize(
    "callable_, signature, doc",
    [
        (Rg.parse, "(raw, uf)", "Parse an RG string for the given UF."),
        (Rg.generate, "(uf)", "Generate a random valid RG. Currently SP only; other UFs raise `ValueError`."),
        (Rg.as_str, "($self)", "Unformatted body."),
        (Rg.formatted, "($self)", "Formatted per the UF mask."),
        (Rg.masked, "($self)", "Masked representation \u2014 first 2 digits visible, rest masked."),
        (Rg.body, "($self)", "Body without check digit (SP: 8-digit base; others: full string)."),
        (quiva.rg_is_valid, "(rg, uf)", None),
        (quiva.rg_is_valid_strict, "(rg, uf)", None),
        (quiva.rg_format, "(rg, uf)", None),
        (quiva.rg_remove_symbols, "(rg, uf)", None),
        (quiva.rg_compute_check_digit, "(base, uf)", None),
        (quiva.rg_generate, "(uf)", None),
    ],
    ids=lambda value: value.__name__ if callable(value) else None,
)
def test_docstrings(callable_, signature, doc):
    assert callable_.__text_signature__ == signature
    assert callable_.__doc__ == doc


def test_masked_docstring_holds_an_em_dash():
    assert "representation \u2014 first" in Rg.masked.__doc__
    assert "-" not in Rg.masked.__doc__


def test_properties_have_no_docstring():
    assert Rg.uf.__doc__ is None
    assert Rg.check_digit.__doc__ is None


def test_parsed_sp_value():
    rg = Rg.parse("12.345.678-2", State.SP)
    assert rg.as_str() == "123456782"
    assert rg.formatted() == str(rg) == "12.345.678-2"
    assert rg.masked() == "12.***.***-*"
    assert rg.body() == "12345678"
    assert type(rg.check_digit) is int and rg.check_digit == 2
    assert rg.uf is State.SP
    assert repr(rg) == "Rg('12.345.678-2', SP)"


def test_parsed_sp_value_with_x():
    rg = Rg.parse("24.681.357-x", State.SP)
    assert rg.as_str() == "24681357X"
    assert repr(rg) == "Rg('24.681.357-X', SP)"
    assert rg.check_digit == 10


def test_parsed_value_of_another_uf():
    rg = Rg.parse(raw="1234567", uf=State.RJ)
    assert rg.as_str() == rg.formatted() == str(rg) == rg.body() == "1234567"
    assert rg.masked() == "12*****"
    assert rg.check_digit is None
    assert rg.uf is State.RJ
    assert repr(rg) == "Rg('1234567', RJ)"


def test_values_compare_by_identity():
    first, second = Rg.parse("123456782", State.SP), Rg.parse("123456782", State.SP)
    assert first is not second and first != second and first == first
    # A static method can be reached through an instance as well.
    assert first.parse("12345", State.MG).uf is State.MG


@pytest.mark.parametrize(
    "text, uf, message",
    [
        ("12345678", State.SP, "RG length is outside the accepted range for this UF"),
        ("1234567890", State.SP, "RG length is outside the accepted range for this UF"),
        ("12345678é", State.SP, "RG length is outside the accepted range for this UF"),  # 9 characters, 10 bytes
        ("1234", State.RJ, "RG length is outside the accepted range for this UF"),
        ("123456789012345", State.RJ, "RG length is outside the accepted range for this UF"),
        ("12.345.678-Z", State.SP, "RG contains invalid characters"),
        ("24681357x", State.SP, "RG contains invalid characters"),
        ("1234567\x002", State.SP, "RG contains invalid characters"),  # the NUL reaches the core
        ("12.345.678-2", State.RJ, "RG contains invalid characters"),
        ("12345678X", State.RJ, "RG contains invalid characters"),
        ("12-345.678-2", State.SP, "RG format does not match the canonical mask for this UF"),
        ("123456783", State.SP, "RG check digit is invalid"),
        ("12.345.678-3", State.SP, "RG check digit is invalid"),
    ],
    ids=["sp-short", "sp-long", "sp-length-in-bytes", "rj-short", "rj-long", "sp-letter", "sp-small-x",
         "sp-embedded-nul", "rj-separators", "rj-x", "sp-format", "sp-check-digit", "sp-check-digit-formatted"],
)
def test_strict_errors(text, uf, message):
    error = raises_exactly(ValueError, lambda: Rg.parse(text, uf), message)
    assert error.args == (message,)
    raises_exactly(ValueError, lambda: quiva.rg_is_valid_strict(text, uf), message)


@pytest.mark.parametrize(
    "text, uf",
    [("123456782", State.SP), ("12.345.678-2", State.SP), ("24.681.357-x", State.SP), ("12345", State.RJ),
     ("12345678901234", State.BA)],
    ids=lambda value: repr(value) if type(value) is State else None,
)
def test_is_valid_strict_accepts(text, uf):
    assert quiva.rg_is_valid_strict(text, uf) is None
    assert quiva.rg_is_valid_strict(rg=text, uf=uf) is None


@pytest.mark.parametrize("uf", NOT_SP, ids=repr)
def test_generation_is_refused_for_every_uf_but_sp(uf):
    raises_exactly(ValueError, lambda: Rg.generate(uf), UNSUPPORTED)
    raises_exactly(ValueError, lambda: quiva.rg_generate(uf), UNSUPPORTED)


@pytest.mark.parametrize(
    "call, text, parameter",
    [
        (lambda: Rg.parse(123456782, State.SP), "'int' object is not an instance of 'str'", "raw"),
        (lambda: Rg.parse("123456782", "SP"), "'str' object is not an instance of 'State'", "uf"),
        (lambda: Rg.parse("123456782", 25), "'int' object is not an instance of 'State'", "uf"),
        (lambda: Rg.parse(123456782, "SP"), "'int' object is not an instance of 'str'", "raw"),
        (lambda: Rg.generate("SP"), "'str' object is not an instance of 'State'", "uf"),
        (lambda: Rg.generate(None), "'None' is not an instance of 'State'", "uf"),
        (lambda: quiva.rg_generate(25), "'int' object is not an instance of 'State'", "uf"),
        (lambda: quiva.rg_is_valid(None, 25), "'None' is not an instance of 'str'", "rg"),
        (lambda: quiva.rg_is_valid_strict("123456782", Region.Sudeste),
         "'Region' object is not an instance of 'State'", "uf"),
        (lambda: quiva.rg_format(b"123456782", None), "'bytes' object is not an instance of 'str'", "rg"),
        (lambda: quiva.rg_remove_symbols("123456782", None), "'None' is not an instance of 'State'", "uf"),
        (lambda: quiva.rg_compute_check_digit(12345678, State.SP), "'int' object is not an instance of 'str'",
         "base"),
        (lambda: quiva.rg_compute_check_digit(12345678, 25), "'int' object is not an instance of 'str'", "base"),
        (lambda: quiva.rg_compute_check_digit(uf="SP", base="12345678"),
         "'str' object is not an instance of 'State'", "uf"),
    ],
    ids=["parse-raw", "parse-uf-str", "parse-uf-int", "parse-both-wrong", "generate-str", "generate-none",
         "rg_generate-int", "is_valid-both-wrong", "is_valid_strict-uf", "format-both-wrong", "remove_symbols-uf",
         "compute_check_digit-base", "compute_check_digit-both-wrong", "keywords-in-other-order"],
)
def test_argument_errors_name_the_parameter(call, text, parameter):
    raises_type_error(call, text, parameter)


@pytest.mark.parametrize(
    "call, parameter",
    [
        (lambda: Rg.parse("\ud800", State.SP), "raw"),
        (lambda: Rg.parse("\ud800", "SP"), "raw"),
        (lambda: quiva.rg_is_valid("12\udfff", State.SP), "rg"),
        (lambda: quiva.rg_is_valid_strict("\ud800", State.RJ), "rg"),
        (lambda: quiva.rg_format("\ud800", State.SP), "rg"),
        (lambda: quiva.rg_remove_symbols("\ud800", State.SP), "rg"),
        (lambda: quiva.rg_compute_check_digit("\ud800", State.SP), "base"),
    ],
    ids=["parse", "parse-before-uf", "is_valid", "is_valid_strict", "format", "remove_symbols",
         "compute_check_digit"],
)
def test_unpaired_surrogate_is_an_encode_error(call, parameter):
    raises_encode_error(call, parameter)


@pytest.mark.parametrize(
    "text, uf, valid, formatted, normalized",
    [
        ("RG 12.345.678-2", State.SP, True, "12.345.678-2", "123456782"),
        ("24.681.357-x", State.SP, True, "24.681.357-X", "24681357X"),
        ("24.681.357-x", State.RJ, True, "24681357", "24681357"),
        ("X12345678", State.SP, False, "X1.234.567-8", "X12345678"),
        ("123456789", State.SP, False, "12.345.678-9", "123456789"),
        ("12345678", State.SP, False, None, "12345678"),
        ("12.345", State.MG, True, "12345", "12345"),
        ("1.234", State.MG, False, None, "1234"),
        ("12.345-6", State.BA, True, "123456", "123456"),
        ("1234", State.BA, False, None, "1234"),
        ("RG", State.SP, False, None, ""),
    ],
    ids=lambda value: repr(value) if type(value) is State else None,
)
def test_lenient_functions(text, uf, valid, formatted, normalized):
    assert quiva.rg_is_valid(text, uf) is valid
    assert quiva.rg_format(text, uf) == formatted
    assert quiva.rg_remove_symbols(text, uf) == normalized


@pytest.mark.parametrize(
    "base, uf, digit",
    [("12.345.678", State.SP, 2), ("24681357", State.SP, 10), ("1234567", State.SP, None),
     ("24681357", State.MG, None), ("12345678", State.RJ, None)],
    ids=lambda value: repr(value) if type(value) is State else None,
)
def test_compute_check_digit(base, uf, digit):
    result = quiva.rg_compute_check_digit(base, uf)
    assert result == digit
    if digit is not None:
        assert type(result) is int


@pytest.mark.parametrize("uf", [State.SP, State.RJ], ids=repr)
@pytest.mark.parametrize("text", ODD_TEXTS, ids=ODD_IDS)
def test_lenient_functions_never_raise(text, uf):
    assert quiva.rg_is_valid(text, uf) is False
    assert quiva.rg_format(text, uf) is None
    assert quiva.rg_compute_check_digit(text, uf) is None
    kept = "0123456789" + ("Xx" if uf is State.SP else "")
    assert quiva.rg_remove_symbols(text, uf) == "".join(c for c in text if c in kept).upper()


def test_generate():
    for _ in range(200):
        rg = Rg.generate(State.SP)
        assert type(rg) is Rg
        assert rg.uf is State.SP
        assert type(rg.check_digit) is int and 0 <= rg.check_digit <= 10
        assert Rg.parse(rg.as_str(), State.SP).as_str() == rg.as_str()
    assert Rg.generate(uf=State.SP).uf is State.SP


def test_generate_string():
    values = [quiva.rg_generate(State.SP) for _ in range(200)]
    for text in values:
        assert type(text) is str and len(text) == 9 and text.isascii()
        assert text[:8].isdigit() and (text[8].isdigit() or text[8] == "X")
        assert quiva.rg_is_valid_strict(text, State.SP) is None
    assert len(set(values)) > 190
    assert len(quiva.rg_generate(uf=State.SP)) == 9
