"""Cep, PostalRegion and the cep_ functions as Python sees them."""

import pytest

import quiva
from quiva import Cep, FiscalRegion, PostalRegion, State
from support import raises_encode_error, raises_exactly, raises_type_error

POSTAL_REGIONS = ["GranSaoPaulo", "InteriorSaoPaulo", "RjEs", "Mg", "BaSe", "PeAlPbRn", "CePiMaPaAmAcApRr",
                  "DfGoToMtMsRo", "PrSc", "Rs"]

# Texts the lenient functions must answer without raising: empty, non-ASCII letters,
# digits of other scripts (Arabic-Indic, fullwidth), NULs and a huge text.
ODD_TEXTS = ["", "ção", "٠١٣١٠١٠٠", "０１３１０１００", "\x00" * 8, "\U0001f600", "0" * 10**6]
ODD_IDS = ["empty", "accented", "arabic-indic-digits", "fullwidth-digits", "nuls", "emoji", "huge"]


def test_postal_region_variants():
    assert [name for name in vars(PostalRegion) if not name.startswith("__")] == POSTAL_REGIONS
    for digit, name in enumerate(POSTAL_REGIONS):
        variant = getattr(PostalRegion, name)
        assert int(variant) == digit
        assert repr(variant) == str(variant) == f"PostalRegion.{name}"


def test_members_in_registration_order():
    assert [name for name in vars(Cep) if not name.startswith("__")] == [
        "parse", "generate", "generate_for_region", "generate_for_state", "as_str", "formatted", "masked",
        "postal_region", "state"]


@pytest.mark.parametrize(
    "callable_, signature, doc",
    [
        (Cep.parse, "(raw)", "Parse a CEP string (accepts `#####-###` or `########`)."),
        (Cep.generate, "()", "Generate a random valid CEP."),
        (Cep.generate_for_region, "(region)", "Generate a random CEP for a given postal region."),
        (Cep.generate_for_state, "(state)", "Generate a random CEP within the range of a given state."),
        (Cep.as_str, "($self)", "Unformatted 8-digit string."),
        (Cep.formatted, "($self)", "Formatted as `#####-###`."),
        (Cep.masked, "($self)", "Masked as `#####-***`."),
        (quiva.cep_is_valid, "(cep)", "Lenient CEP validation (strips non-digit characters first)."),
        (quiva.cep_is_valid_strict, "(cep)", "Strict CEP validation (accepts only `#####-###` or `########`)."),
        (quiva.cep_format, "(cep)",
         "Format a CEP string as `#####-###`.\nReturns `None` if the input doesn't contain exactly 8 digits."),
        (quiva.cep_remove_symbols, "(cep)", "Remove all non-digit characters from a CEP string."),
        (quiva.cep_generate, "()", "Generate a random valid CEP as an 8-digit string."),
        (quiva.cep_generate_for_region, "(region)", "Generate a random CEP for a given postal region."),
        (quiva.cep_generate_for_state, "(state)", "Generate a random CEP within the range of a given state."),
    ],
    ids=lambda value: value.__name__ if callable(value) else None,
)
def test_docstrings(callable_, signature, doc):
    assert callable_.__text_signature__ == signature
    assert callable_.__doc__ == doc


def test_property_docstrings():
    assert Cep.postal_region.__doc__ == "Postal region derived from the 1st digit."
    assert Cep.state.__doc__ == "State lookup by CEP range."


def test_parsed_value():
    cep = Cep.parse("01310-100")
    assert cep.as_str() == "01310100"
    assert cep.formatted() == str(cep) == "01310-100"
    assert cep.masked() == "01310-***"
    assert repr(cep) == "Cep('01310-100')"
    assert cep.postal_region is PostalRegion.GranSaoPaulo
    assert cep.state is State.SP


def test_both_forms_give_distinct_objects():
    dashed, bare = Cep.parse("01310-100"), Cep.parse(raw="01310100")
    assert dashed.as_str() == bare.as_str() == "01310100"
    assert dashed is not bare and dashed != bare
    assert dashed == dashed and bare == bare
    # A static method can be reached through an instance as well.
    assert bare.parse("20040-020").state is State.RJ


@pytest.mark.parametrize(
    "text, state",
    [
        ("20040-020", State.RJ), ("00000-000", None), ("00999999", None), ("01000000", State.SP),
        ("69300000", State.RR), ("69400000", State.AM), ("73000000", State.DF), ("73700000", State.GO),
        ("78900000", None), ("99999999", State.RS),
    ],
    ids=lambda value: repr(value) if type(value) is State else None,
)
def test_state_is_the_shared_object_or_none(text, state):
    assert Cep.parse(text).state is state


def test_postal_region_is_the_shared_object():
    region = Cep.parse("20040-020").postal_region
    assert region is PostalRegion.RjEs and int(region) == 2
    assert Cep.parse("90000-000").postal_region is PostalRegion.Rs


@pytest.mark.parametrize(
    "text, message",
    [
        ("", "CEP must contain exactly 8 digits"),
        ("1234567", "CEP must contain exactly 8 digits"),
        ("01310-1000", "CEP must contain exactly 8 digits"),
        ("0131010é", "CEP format must be #####-### or 8 digits"),  # 8 characters, 9 bytes
        ("0131-0100", "CEP format must be #####-### or 8 digits"),
        ("01310 100", "CEP format must be #####-### or 8 digits"),
        ("01310-10a", "CEP contains invalid characters"),
        ("0131010a", "CEP contains invalid characters"),
        ("01310-1é", "CEP contains invalid characters"),  # 9 bytes with the dash in place
        ("0131\x00100", "CEP contains invalid characters"),  # the NUL reaches the core
    ],
    ids=["empty", "short", "long", "length-in-bytes", "misplaced-dash", "space", "letter-dashed", "letter-bare",
         "accented-dashed", "embedded-nul"],
)
def test_strict_errors(text, message):
    error = raises_exactly(ValueError, lambda: Cep.parse(text), message)
    assert error.args == (message,)
    raises_exactly(ValueError, lambda: quiva.cep_is_valid_strict(text), message)


@pytest.mark.parametrize("text", ["01310-100", "01310100", "00000000"])
def test_is_valid_strict_accepts(text):
    assert quiva.cep_is_valid_strict(text) is None
    assert quiva.cep_is_valid_strict(cep=text) is None


@pytest.mark.parametrize(
    "call, text, parameter",
    [
        (lambda: Cep.parse(1310100), "'int' object is not an instance of 'str'", "raw"),
        (lambda: Cep.parse(None), "'None' is not an instance of 'str'", "raw"),
        (lambda: Cep.generate_for_region(3), "'int' object is not an instance of 'PostalRegion'", "region"),
        (lambda: Cep.generate_for_region(FiscalRegion.Mg),
         "'FiscalRegion' object is not an instance of 'PostalRegion'", "region"),
        (lambda: Cep.generate_for_state(25), "'int' object is not an instance of 'State'", "state"),
        (lambda: Cep.generate_for_state("SP"), "'str' object is not an instance of 'State'", "state"),
        (lambda: quiva.cep_generate_for_region(3), "'int' object is not an instance of 'PostalRegion'", "region"),
        (lambda: quiva.cep_generate_for_state(25), "'int' object is not an instance of 'State'", "state"),
        (lambda: quiva.cep_generate_for_state(None), "'None' is not an instance of 'State'", "state"),
        (lambda: quiva.cep_is_valid(1310100), "'int' object is not an instance of 'str'", "cep"),
        (lambda: quiva.cep_is_valid_strict(b"01310100"), "'bytes' object is not an instance of 'str'", "cep"),
        (lambda: quiva.cep_format(None), "'None' is not an instance of 'str'", "cep"),
        (lambda: quiva.cep_remove_symbols(State.SP), "'State' object is not an instance of 'str'", "cep"),
    ],
    ids=["parse-int", "parse-none", "region-int", "region-other-enum", "state-int", "state-str",
         "cep_generate_for_region-int", "cep_generate_for_state-int", "cep_generate_for_state-none",
         "is_valid", "is_valid_strict", "format", "remove_symbols"],
)
def test_argument_errors_name_the_parameter(call, text, parameter):
    raises_type_error(call, text, parameter)


@pytest.mark.parametrize(
    "call, parameter",
    [
        (lambda: Cep.parse("\ud800"), "raw"),
        (lambda: quiva.cep_is_valid("01\udfff"), "cep"),
        (lambda: quiva.cep_is_valid_strict("\ud800"), "cep"),
        (lambda: quiva.cep_format("\ud800"), "cep"),
        (lambda: quiva.cep_remove_symbols("\ud800"), "cep"),
    ],
    ids=["parse", "is_valid", "is_valid_strict", "format", "remove_symbols"],
)
def test_unpaired_surrogate_is_an_encode_error(call, parameter):
    raises_encode_error(call, parameter)


@pytest.mark.parametrize(
    "text, valid, formatted, digits",
    [
        ("CEP: 01310-100", True, "01310-100", "01310100"),
        ("01.310-100", True, "01310-100", "01310100"),
        ("0131-0100", True, "01310-100", "01310100"),
        ("013101001", False, None, "013101001"),
        ("12", False, None, "12"),
        ("abc", False, None, ""),
    ],
)
def test_lenient_functions(text, valid, formatted, digits):
    assert quiva.cep_is_valid(text) is valid
    assert quiva.cep_format(text) == formatted
    assert quiva.cep_remove_symbols(text) == digits


@pytest.mark.parametrize("text", ODD_TEXTS, ids=ODD_IDS)
def test_lenient_functions_never_raise(text):
    assert quiva.cep_is_valid(text) is False
    assert quiva.cep_format(text) is None
    assert quiva.cep_remove_symbols(text) == "".join(c for c in text if c in "0123456789")


def _assert_digits(text):
    assert type(text) is str and len(text) == 8 and text.isascii() and text.isdigit()


def test_generate():
    values = [quiva.cep_generate() for _ in range(200)]
    for text in values:
        _assert_digits(text)
        assert Cep.parse(text).as_str() == text
    assert len(set(values)) > 190
    for _ in range(50):
        cep = Cep.generate()
        assert type(cep) is Cep
        _assert_digits(cep.as_str())


@pytest.mark.parametrize("name", POSTAL_REGIONS)
def test_generate_for_region(name):
    region = getattr(PostalRegion, name)
    for _ in range(20):
        cep = Cep.generate_for_region(region)
        assert cep.postal_region is region
        text = quiva.cep_generate_for_region(region)
        _assert_digits(text)
        assert text[0] == str(int(region))
    assert Cep.generate_for_region(region=region).postal_region is region
    assert quiva.cep_generate_for_region(region=region)[0] == str(int(region))


@pytest.mark.parametrize("state", quiva.all_states(), ids=repr)
def test_generate_for_state(state):
    for _ in range(10):
        assert Cep.generate_for_state(state).state is state
        text = quiva.cep_generate_for_state(state)
        _assert_digits(text)
        assert Cep.parse(text).state is state
    assert Cep.generate_for_state(state=state).state is state
    assert Cep.parse(quiva.cep_generate_for_state(state=state)).state is state
