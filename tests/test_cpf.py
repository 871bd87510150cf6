"""Cpf, FiscalRegion and the cpf_ functions as Python sees them."""
import os
import warnings

import pytest

import quiva
from quiva import CnpjKind, Cpf, FiscalRegion, PostalRegion
from support import raises_encode_error, raises_exactly, raises_type_error

FISCAL_REGIONS = ["Rs", "DfGoMsMtTo", "AcAmApPaRoRr", "CeMaPi", "AlPbPeRn", "BaSe", "Mg", "EsRj", "Sp", "PrSc"]

# Texts the lenient functions must answer without raising: empty, non-ASCII letters,
# digits of other scripts (Arabic-Indic, fullwidth), embedded NULs and a huge text.
ODD_TEXTS = ["", "ção", "١٢٣٤٥٦٧٨٩٠٩", "１２３４５６７８９０９", "\x00" * 11, "\U0001f600", "9" * 10**6]
ODD_IDS = ["empty", "accented", "arabic-indic-digits", "fullwidth-digits", "nuls", "emoji", "huge"]


def test_fiscal_region_variants():
    assert [name for name in vars(FiscalRegion) if not name.startswith("__")] == FISCAL_REGIONS
    for digit, name in enumerate(FISCAL_REGIONS):
        variant = getattr(FiscalRegion, name)
        assert int(variant) == digit
        assert repr(variant) == str(variant) == f"FiscalRegion.{name}"


def test_members_in_registration_order():
    assert [name for name in vars(Cpf) if not name.startswith("__")] == [
        "parse", "generate", "generate_for_region", "as_str", "formatted", "masked",
        "fiscal_region", "check_digits"]


@pytest.mark.parametrize(
    "callable_, signature, doc",
    [
        (Cpf.parse, "(raw)", "Parse a CPF string (accepts `###.###.###-##` or `###########`)."),
        (Cpf.generate, "()", "Generate a random valid CPF."),
        (Cpf.generate_for_region, "(region)", "Generate a random valid CPF for a specific fiscal region."),
        (Cpf.as_str, "($self)", "Unformatted 11-digit string."),
        (Cpf.formatted, "($self)", "Formatted as `###.###.###-##`."),
        (Cpf.masked, "($self)", "Masked as `XXX.***.***-XX`."),
        (quiva.cpf_is_valid, "(cpf)", "Lenient CPF validation (strips non-digit characters first)."),
        (quiva.cpf_is_valid_strict, "(cpf)",
         "Strict CPF validation (accepts only `###.###.###-##` or `###########`)."),
        (quiva.cpf_format, "(cpf)",
         "Format a CPF string as `###.###.###-##`.\n"
         "Returns `None` if the input doesn't contain exactly 11 digits."),
        (quiva.cpf_remove_symbols, "(cpf)", "Remove all non-digit characters from a CPF string."),
        (quiva.cpf_generate, "()", "Generate a random valid CPF as an 11-digit string."),
        (quiva.cpf_compute_check_digits, "(base)",
         "Compute check digits for a 9-digit CPF base.\nReturns `None` if the input is invalid."),
    ],
    ids=lambda value: value.__name__ if callable(value) else None,
)
def test_docstrings(callable_, signature, doc):
    assert callable_.__text_signature__ == signature
    assert callable_.__doc__ == doc


def test_property_docstrings():
    assert Cpf.fiscal_region.__doc__ == "Fiscal region derived from the 9th digit."
    assert Cpf.check_digits.__doc__ == "The two check digits as `(d1, d2)`."


def test_parsed_value():
    cpf = Cpf.parse("123.456.789-09")
    assert cpf.as_str() == "12345678909"
    assert cpf.formatted() == str(cpf) == "123.456.789-09"
    assert cpf.masked() == "123.***.***-09"
    assert repr(cpf) == "Cpf('123.456.789-09')"
    assert type(cpf.check_digits) is tuple and cpf.check_digits == (0, 9)
    assert all(type(digit) is int for digit in cpf.check_digits)
    assert cpf.fiscal_region is FiscalRegion.PrSc


def test_bare_digits_parse_to_the_same_value_and_keywords_work():
    assert Cpf.parse(raw="12345678909").formatted() == "123.456.789-09"
    # A static method can be reached through an instance as well.
    assert Cpf.parse("12345678909").parse("529.982.247-25").as_str() == "52998224725"


@pytest.mark.parametrize(
    "text, message",
    [
        ("123.456.789-0", "CPF must contain exactly 11 digits"),
        ("1234567890é", "CPF must contain exactly 11 digits"),  # 11 characters, 12 bytes
        ("12345678909\x00", "CPF must contain exactly 11 digits"),  # the NUL reaches the core
        ("1234567890a", "CPF contains invalid characters"),
        ("123.456.78a-09", "CPF contains invalid characters"),
        ("123-456-789.09", "CPF format must be ###.###.###-## or 11 digits"),
        ("11111111111", "CPF with all equal digits is invalid"),
        ("111.111.111-11", "CPF with all equal digits is invalid"),
        ("12345678900", "CPF check digits are invalid"),
        ("11111111112", "CPF check digits are invalid"),  # only the base repeats
    ],
    ids=["length", "length-in-bytes", "embedded-nul", "characters", "characters-formatted", "format",
         "repeated", "repeated-formatted", "check-digits", "base-repeated-check-digits-not"],
)
def test_strict_errors(text, message):
    error = raises_exactly(ValueError, lambda: Cpf.parse(text), message)
    assert error.args == (message,)
    raises_exactly(ValueError, lambda: quiva.cpf_is_valid_strict(text), message)


@pytest.mark.parametrize("text", ["123.456.789-09", "12345678909"])
def test_is_valid_strict_accepts_both_forms(text):
    assert quiva.cpf_is_valid_strict(text) is None
    assert quiva.cpf_is_valid_strict(cpf=text) is None


@pytest.mark.parametrize(
    "call, text, parameter",
    [
        (lambda: Cpf.parse(12345678909), "'int' object is not an instance of 'str'", "raw"),
        (lambda: Cpf.parse(None), "'None' is not an instance of 'str'", "raw"),
        (lambda: Cpf.generate_for_region(8), "'int' object is not an instance of 'FiscalRegion'", "region"),
        (lambda: Cpf.generate_for_region("Sp"), "'str' object is not an instance of 'FiscalRegion'", "region"),
        (lambda: Cpf.generate_for_region(PostalRegion.PrSc),
         "'PostalRegion' object is not an instance of 'FiscalRegion'", "region"),
        (lambda: quiva.cpf_is_valid(b"12345678909"), "'bytes' object is not an instance of 'str'", "cpf"),
        (lambda: quiva.cpf_is_valid_strict(None), "'None' is not an instance of 'str'", "cpf"),
        (lambda: quiva.cpf_format(12345678909), "'int' object is not an instance of 'str'", "cpf"),
        (lambda: quiva.cpf_remove_symbols(["1"]), "'list' object is not an instance of 'str'", "cpf"),
        (lambda: quiva.cpf_compute_check_digits(123456789), "'int' object is not an instance of 'str'", "base"),
    ],
    ids=["parse-int", "parse-none", "region-int", "region-str", "region-other-enum", "is_valid",
         "is_valid_strict", "format", "remove_symbols", "compute_check_digits"],
)
def test_argument_errors_name_the_parameter(call, text, parameter):
    raises_type_error(call, text, parameter)


@pytest.mark.parametrize(
    "call, parameter",
    [
        (lambda: Cpf.parse("\ud800"), "raw"),
        (lambda: quiva.cpf_is_valid("123\udfff"), "cpf"),
        (lambda: quiva.cpf_is_valid_strict("\ud800"), "cpf"),
        (lambda: quiva.cpf_format("\ud800"), "cpf"),
        (lambda: quiva.cpf_remove_symbols("\ud800"), "cpf"),
        (lambda: quiva.cpf_compute_check_digits("\ud800"), "base"),
    ],
    ids=["parse", "is_valid", "is_valid_strict", "format", "remove_symbols", "compute_check_digits"],
)
def test_unpaired_surrogate_is_an_encode_error(call, parameter):
    raises_encode_error(call, parameter)


@pytest.mark.parametrize(
    "text, valid, formatted, digits",
    [
        ("123.456.789-09", True, "123.456.789-09", "12345678909"),
        ("123-456-789.09", True, "123.456.789-09", "12345678909"),
        ("CPF: 123.456.789-09!", True, "123.456.789-09", "12345678909"),
        ("12345678900", False, "123.456.789-00", "12345678900"),
        ("11111111111", False, "111.111.111-11", "11111111111"),
        ("123456789091", False, None, "123456789091"),
        ("123", False, None, "123"),
        ("abc", False, None, ""),
    ],
)
def test_lenient_functions(text, valid, formatted, digits):
    assert quiva.cpf_is_valid(text) is valid
    assert quiva.cpf_format(text) == formatted
    assert quiva.cpf_remove_symbols(text) == digits


@pytest.mark.parametrize(
    "base, digits",
    [("123456789", (0, 9)), ("123.456.789", (0, 9)), ("000000000", None), ("12345678", None), ("", None)],
)
def test_compute_check_digits(base, digits):
    result = quiva.cpf_compute_check_digits(base)
    assert result == digits
    if digits is not None:
        assert type(result) is tuple and all(type(digit) is int for digit in result)


@pytest.mark.parametrize("text", ODD_TEXTS, ids=ODD_IDS)
def test_lenient_functions_never_raise(text):
    assert quiva.cpf_is_valid(text) is False
    assert quiva.cpf_format(text) is None
    assert quiva.cpf_compute_check_digits(text) is None
    assert quiva.cpf_remove_symbols(text) == "".join(c for c in text if c in "0123456789")


def test_generate():
    values = [quiva.cpf_generate() for _ in range(200)]
    for value in values:
        assert type(value) is str and len(value) == 11 and value.isascii() and value.isdigit()
        assert Cpf.parse(value).as_str() == value
    assert len(set(values)) > 190  # a repeat has odds of about one in a billion per pair
    for _ in range(50):
        cpf = Cpf.generate()
        assert type(cpf) is Cpf
        assert Cpf.parse(cpf.as_str()).as_str() == cpf.as_str()


@pytest.mark.parametrize("name", FISCAL_REGIONS)
def test_generate_for_region(name):
    region = getattr(FiscalRegion, name)
    for _ in range(20):
        cpf = Cpf.generate_for_region(region)
        assert cpf.fiscal_region is region
        assert cpf.as_str()[8] == str(int(region))
        assert quiva.cpf_is_valid(cpf.as_str())
    assert Cpf.generate_for_region(region=region).fiscal_region is region


@pytest.mark.skipif(not hasattr(os, "fork"), reason="needs os.fork")
def test_forked_child_draws_other_values_than_its_parent():
    def draw():
        return [quiva.cpf_generate() for _ in range(5)] + [quiva.cnpj_generate(CnpjKind.Alphanumeric)]

    draw()  # the seed source of this thread holds its key before the fork
    read_end, write_end = os.pipe()
    with warnings.catch_warnings():
        # 3.12+ warns about forking a process that has threads; the child only draws.
        warnings.simplefilter("ignore", DeprecationWarning)
        pid = os.fork()
    if pid == 0:
        status = 1
        try:
            os.close(read_end)
            os.write(write_end, " ".join(draw()).encode())
            status = 0
        finally:
            os._exit(status)
    os.close(write_end)
    parent = draw()
    with os.fdopen(read_end, "rb") as pipe:
        child = pipe.read().decode().split()
    _, status = os.waitpid(pid, 0)
    assert status == 0
    assert len(child) == len(parent)
    assert set(child).isdisjoint(parent)
