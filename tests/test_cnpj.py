"""Cnpj, CnpjKind, EstablishmentType and the cnpj_ functions as Python sees them."""
import string

import pytest

import quiva
from quiva import Cnpj, CnpjKind, EstablishmentType, FiscalRegion
from support import raises_encode_error, raises_exactly, raises_type_error

KINDS = [CnpjKind.Numeric, CnpjKind.Alphanumeric]

# Texts the lenient functions must answer without raising: empty, non-ASCII letters,
# digits and letters of other scripts (Arabic-Indic, fullwidth), NULs and a huge text.
ODD_TEXTS = ["", "ção", "١١٢٢٢٣٣٣٠٠٠١٨١", "１１２２２３３３０００１８１", "ＡＢＣ", "\x00" * 14, "\U0001f600",
             "A" * 10**6]
ODD_IDS = ["empty", "accented", "arabic-indic-digits", "fullwidth-digits", "fullwidth-letters", "nuls",
           "emoji", "huge"]


@pytest.mark.parametrize(
    "cls, names",
    [(CnpjKind, ["Numeric", "Alphanumeric"]), (EstablishmentType, ["Matriz", "Filial"])],
    ids=["CnpjKind", "EstablishmentType"],
)
def test_enumeration_variants(cls, names):
    assert [name for name in vars(cls) if not name.startswith("__")] == names
    for index, name in enumerate(names):
        variant = getattr(cls, name)
        assert int(variant) == index
        assert repr(variant) == str(variant) == f"{cls.__name__}.{name}"


def test_members_in_registration_order():
    assert [name for name in vars(Cnpj) if not name.startswith("__")] == [
        "parse", "generate", "generate_matriz", "as_str", "formatted", "masked", "raiz", "ordem",
        "kind", "establishment_type", "check_digits"]


@pytest.mark.parametrize(
    "callable_, signature, doc",
    [
        (Cnpj.parse, "(raw)", "Parse a CNPJ string (accepts `XX.XXX.XXX/XXXX-DD` or 14 raw characters)."),
        (Cnpj.generate, "(kind)", "Generate a random valid CNPJ."),
        (Cnpj.generate_matriz, "(kind)", 'Generate a random valid CNPJ with ordem "0001" (Matriz).'),
        (Cnpj.as_str, "($self)", "Unformatted 14-character string."),
        (Cnpj.formatted, "($self)", "Formatted as `XX.XXX.XXX/XXXX-DD`."),
        (Cnpj.masked, "($self)", "Masked as `XX.XXX.XXX/****-**`."),
        (Cnpj.raiz, "($self)", "Root (positions 1-8): identifies the company."),
        (Cnpj.ordem, "($self)", "Order (positions 9-12): identifies the establishment."),
        (quiva.cnpj_is_valid, "(cnpj)", "Lenient CNPJ validation (strips non-alphanumeric characters first)."),
        (quiva.cnpj_is_valid_strict, "(cnpj)",
         "Strict CNPJ validation (accepts only `XX.XXX.XXX/XXXX-DD` or 14 raw characters)."),
        (quiva.cnpj_format, "(cnpj)",
         "Format a CNPJ string as `XX.XXX.XXX/XXXX-DD`.\n"
         "Returns `None` if the input is not a valid 14-character CNPJ."),
        (quiva.cnpj_remove_symbols, "(cnpj)",
         "Remove all non-alphanumeric characters from a CNPJ string, uppercase."),
        (quiva.cnpj_generate, "(kind)", "Generate a random valid CNPJ as a 14-character string."),
        (quiva.cnpj_compute_check_digits, "(base)",
         "Compute check digits for a 12-character CNPJ base.\nReturns `None` if the input is invalid."),
    ],
    ids=lambda value: value.__name__ if callable(value) else None,
)
def test_docstrings(callable_, signature, doc):
    assert callable_.__text_signature__ == signature
    assert callable_.__doc__ == doc


def test_property_docstrings():
    assert Cnpj.kind.__doc__ == "Whether the CNPJ is numeric or alphanumeric."
    assert Cnpj.establishment_type.__doc__ == "Whether this is Matriz or Filial."
    assert Cnpj.check_digits.__doc__ == "The two check digits as `(d1, d2)`."


def test_parsed_numeric_value():
    cnpj = Cnpj.parse("11.222.333/0001-81")
    assert cnpj.as_str() == "11222333000181"
    assert cnpj.formatted() == str(cnpj) == "11.222.333/0001-81"
    assert cnpj.masked() == "11.222.333/****-**"
    assert repr(cnpj) == "Cnpj('11.222.333/0001-81')"
    assert cnpj.raiz() == "11222333"
    assert cnpj.ordem() == "0001"
    assert type(cnpj.check_digits) is tuple and cnpj.check_digits == (8, 1)
    assert all(type(digit) is int for digit in cnpj.check_digits)
    assert cnpj.kind is CnpjKind.Numeric
    assert cnpj.establishment_type is EstablishmentType.Matriz


def test_ordem_0000_is_a_filial():
    # Only 0001 is the Matriz; 0000 sorts below it and is still a Filial.
    cnpj = Cnpj.parse("11222333000009")
    assert cnpj.ordem() == "0000"
    assert cnpj.establishment_type is EstablishmentType.Filial


def test_parsed_alphanumeric_value():
    cnpj = Cnpj.parse(raw="12ABC34501DE35")
    assert repr(cnpj) == "Cnpj('12.ABC.345/01DE-35')"
    assert cnpj.kind is CnpjKind.Alphanumeric
    assert cnpj.establishment_type is EstablishmentType.Filial
    assert cnpj.check_digits == (3, 5)
    assert (cnpj.raiz(), cnpj.ordem()) == ("12ABC345", "01DE")


def test_values_compare_by_identity():
    first, second = Cnpj.parse("11222333000181"), Cnpj.parse("11222333000181")
    assert first is not second and first != second and first == first
    # A static method can be reached through an instance as well.
    assert first.parse("12.ABC.345/01DE-35").kind is CnpjKind.Alphanumeric


@pytest.mark.parametrize(
    "text, message",
    [
        ("1122233300018", "CNPJ must contain exactly 14 characters"),
        (" 11222333000181", "CNPJ must contain exactly 14 characters"),
        ("1122233300018é", "CNPJ must contain exactly 14 characters"),  # 14 characters, 15 bytes
        ("12.abc.345/01de-35", "CNPJ contains invalid characters"),
        ("11.222.333/0001-8A", "CNPJ contains invalid characters"),
        ("11222333\x0000181", "CNPJ contains invalid characters"),  # the NUL reaches the core
        ("11-222-333/0001.81", "CNPJ format must be XX.XXX.XXX/XXXX-DD or 14 characters"),
        ("00000000000000", "CNPJ with all equal characters is invalid"),
        ("11111111111100", "CNPJ with all equal characters is invalid"),
        ("11222333000182", "CNPJ check digits are invalid"),
    ],
    ids=["length", "leading-space", "length-in-bytes", "small-letters", "letter-in-check-digits", "embedded-nul",
         "format", "repeated", "repeated-base", "check-digits"],
)
def test_strict_errors(text, message):
    error = raises_exactly(ValueError, lambda: Cnpj.parse(text), message)
    assert error.args == (message,)
    raises_exactly(ValueError, lambda: quiva.cnpj_is_valid_strict(text), message)


@pytest.mark.parametrize("text", ["11222333000181", "11.222.333/0001-81", "12.ABC.345/01DE-35"])
def test_is_valid_strict_accepts(text):
    assert quiva.cnpj_is_valid_strict(text) is None
    assert quiva.cnpj_is_valid_strict(cnpj=text) is None


@pytest.mark.parametrize(
    "call, text, parameter",
    [
        (lambda: Cnpj.parse(11222333000181), "'int' object is not an instance of 'str'", "raw"),
        (lambda: Cnpj.generate(None), "'None' is not an instance of 'CnpjKind'", "kind"),
        (lambda: Cnpj.generate(0), "'int' object is not an instance of 'CnpjKind'", "kind"),
        (lambda: Cnpj.generate("Numeric"), "'str' object is not an instance of 'CnpjKind'", "kind"),
        (lambda: Cnpj.generate_matriz(EstablishmentType.Matriz),
         "'EstablishmentType' object is not an instance of 'CnpjKind'", "kind"),
        (lambda: Cnpj.generate_matriz(1), "'int' object is not an instance of 'CnpjKind'", "kind"),
        (lambda: quiva.cnpj_generate(0), "'int' object is not an instance of 'CnpjKind'", "kind"),
        (lambda: quiva.cnpj_generate(FiscalRegion.Rs), "'FiscalRegion' object is not an instance of 'CnpjKind'",
         "kind"),
        (lambda: quiva.cnpj_is_valid(None), "'None' is not an instance of 'str'", "cnpj"),
        (lambda: quiva.cnpj_is_valid_strict(b"11222333000181"), "'bytes' object is not an instance of 'str'",
         "cnpj"),
        (lambda: quiva.cnpj_format(11222333000181), "'int' object is not an instance of 'str'", "cnpj"),
        (lambda: quiva.cnpj_remove_symbols(1.5), "'float' object is not an instance of 'str'", "cnpj"),
        (lambda: quiva.cnpj_compute_check_digits(112223330001), "'int' object is not an instance of 'str'",
         "base"),
    ],
    ids=["parse", "generate-none", "generate-int", "generate-str", "generate_matriz-other-enum",
         "generate_matriz-int", "cnpj_generate-int", "cnpj_generate-other-enum", "is_valid", "is_valid_strict",
         "format", "remove_symbols", "compute_check_digits"],
)
def test_argument_errors_name_the_parameter(call, text, parameter):
    raises_type_error(call, text, parameter)


@pytest.mark.parametrize(
    "call, text",
    [
        (lambda: Cnpj.generate(), "Cnpj.generate() missing 1 required positional argument: 'kind'"),
        (lambda: Cnpj.generate_matriz(), "Cnpj.generate_matriz() missing 1 required positional argument: 'kind'"),
        (lambda: quiva.cnpj_generate(), "cnpj_generate() missing 1 required positional argument: 'kind'"),
    ],
    ids=["generate", "generate_matriz", "cnpj_generate"],
)
def test_kind_has_no_default(call, text):
    raises_type_error(call, text)


@pytest.mark.parametrize(
    "call, parameter",
    [
        (lambda: Cnpj.parse("\ud800"), "raw"),
        (lambda: quiva.cnpj_is_valid("11\udfff"), "cnpj"),
        (lambda: quiva.cnpj_is_valid_strict("\ud800"), "cnpj"),
        (lambda: quiva.cnpj_format("\ud800"), "cnpj"),
        (lambda: quiva.cnpj_remove_symbols("\ud800"), "cnpj"),
        (lambda: quiva.cnpj_compute_check_digits("\ud800"), "base"),
    ],
    ids=["parse", "is_valid", "is_valid_strict", "format", "remove_symbols", "compute_check_digits"],
)
def test_unpaired_surrogate_is_an_encode_error(call, parameter):
    raises_encode_error(call, parameter)


@pytest.mark.parametrize(
    "text, valid, formatted, stripped",
    [
        ("11.222.333/0001-81", True, "11.222.333/0001-81", "11222333000181"),
        ("11-222-333/0001.81", True, "11.222.333/0001-81", "11222333000181"),
        ("12.abc.345/01de-35", True, "12.ABC.345/01DE-35", "12ABC34501DE35"),
        ("11222333000182", False, "11.222.333/0001-82", "11222333000182"),
        ("1122233300018", False, None, "1122233300018"),
        ("112223330001AB", False, None, "112223330001AB"),
        ("CNPJ: -/.", False, None, "CNPJ"),
    ],
)
def test_lenient_functions(text, valid, formatted, stripped):
    assert quiva.cnpj_is_valid(text) is valid
    assert quiva.cnpj_format(text) == formatted
    assert quiva.cnpj_remove_symbols(text) == stripped


@pytest.mark.parametrize(
    "base, digits",
    [("112223330001", (8, 1)), ("12.ABC.345/01DE", (3, 5)), ("12abc34501de", (3, 5)), ("000000000000", None),
     ("AAAAAAAAAAAA", None), ("11222333000", None)],
)
def test_compute_check_digits(base, digits):
    result = quiva.cnpj_compute_check_digits(base)
    assert result == digits
    if digits is not None:
        assert type(result) is tuple and all(type(digit) is int for digit in result)


@pytest.mark.parametrize("text", ODD_TEXTS, ids=ODD_IDS)
def test_lenient_functions_never_raise(text):
    assert quiva.cnpj_is_valid(text) is False
    assert quiva.cnpj_format(text) is None
    assert quiva.cnpj_compute_check_digits(text) is None
    kept = string.ascii_letters + string.digits
    assert quiva.cnpj_remove_symbols(text) == "".join(c for c in text if c in kept).upper()


def _has_letter(text):
    return any(c in string.ascii_uppercase for c in text[:12])


@pytest.mark.parametrize("kind", KINDS, ids=repr)
def test_generate(kind):
    values = [Cnpj.generate(kind) for _ in range(100)]
    for cnpj in values:
        assert type(cnpj) is Cnpj
        assert cnpj.kind is kind
        assert Cnpj.parse(cnpj.as_str()).as_str() == cnpj.as_str()
        assert _has_letter(cnpj.as_str()) is (kind is CnpjKind.Alphanumeric)
    assert len({cnpj.as_str() for cnpj in values}) > 95
    assert Cnpj.generate(kind=kind).kind is kind


@pytest.mark.parametrize("kind", KINDS, ids=repr)
def test_generate_matriz(kind):
    for _ in range(100):
        cnpj = Cnpj.generate_matriz(kind)
        assert cnpj.ordem() == "0001"
        assert cnpj.establishment_type is EstablishmentType.Matriz
        assert cnpj.kind is kind
        assert quiva.cnpj_is_valid_strict(cnpj.as_str()) is None


@pytest.mark.parametrize("kind", KINDS, ids=repr)
def test_generate_string(kind):
    for _ in range(100):
        text = quiva.cnpj_generate(kind)
        assert type(text) is str and len(text) == 14 and text.isascii()
        assert Cnpj.parse(text).kind is kind
    assert len(quiva.cnpj_generate(kind=kind)) == 14
