"""Inscrição estadual through quiva_extra: the state given as a State or its
abbreviation, the strict messages in quiva's order, the lenient reading, the masks,
remove_symbols, generate for every state, and the Documents page's table of the states'
shapes, which must be the one tools/ie_shapes.py writes from the core's table. The
states' rules themselves are tested in the core's GoogleTests."""
import pathlib
import subprocess
import sys

import pytest

import quiva
import quiva_extra as qx
from quiva import State

ROOT = pathlib.Path(__file__).resolve().parent.parent

LENGTH = "IE length is not accepted for this UF"
FORMAT = "IE format does not match a mask of this UF"
CHARACTERS = "IE contains invalid characters"
PREFIX = "IE prefix is not one this UF issues"
CHECK = "IE check digits are invalid"
EXEMPT = "IE is ISENTO (exempt)"

# (uf, text, the strict message or None), one per message, and both written forms.
STRICT_ROWS = [
    ("SP", "110.042.490.114", None),
    ("SP", "110042490114", None),
    ("SP", "P-01100424.3/002", None),
    ("SP", "P011004243002", None),
    ("SP", "ISENTO", EXEMPT),
    ("SP", "1100424901", LENGTH),
    # The right digits in the punctuation of another state, or another state's mask:
    # the layout is at fault, not the length.
    ("PB", "16.130.630-6", FORMAT),
    ("AL", "24.000.004-8", FORMAT),
    ("MA", "12.000.038-5", FORMAT),
    ("PI", "19.301.656-7", FORMAT),
    ("PR", "90258216-93", FORMAT),
    ("SP", "062.307.904/0081", FORMAT),
    ("SP", "86.663.46-5", FORMAT),
    ("SP", "110.042.490-114", FORMAT),
    ("SP", "11004249011x", CHARACTERS),
    ("SP", "110042490115", CHECK),
    ("GO", "12.987.654-7", PREFIX),
    ("GO", "10.987.654-7", None),
    ("BA", "1234567-48", None),
    ("BA", "123456-63", None),
    ("MG", "062.307.904/0081", None),
    ("MG", "062.307.904/0082", CHECK),
]


@pytest.mark.parametrize("uf, text, message", STRICT_ROWS,
                         ids=[f"{r[0]}-{r[1]}" for r in STRICT_ROWS])
def test_strict_messages(uf, text, message):
    for state in (uf, uf.lower(), getattr(State, uf)):
        if message is None:
            assert qx.ie_is_valid_strict(text, state) is None
            assert qx.ie_is_valid_strict(ie=text, uf=state) is None
        else:
            with pytest.raises(ValueError) as raised:
                qx.ie_is_valid_strict(text, state)
            assert type(raised.value) is ValueError and raised.value.args == (message,)


@pytest.mark.parametrize("state", quiva.all_states(), ids=repr)
@pytest.mark.parametrize("word", ["ISENTO", "isento", "Isento", "I S E N T O", " isento ", "ISENT\u00d3",
                                  "ise\u0301nto"],
                         ids=["upper", "lower", "title", "spaced", "padded", "accented", "combining"])
def test_isento_is_not_valid_but_its_own_reason(state, word):
    assert qx.ie_is_valid(word, state) is False
    assert qx.ie_format(word, state) is None
    with pytest.raises(ValueError) as raised:
        qx.ie_is_valid_strict(word, state)
    assert raised.value.args == (EXEMPT,)


@pytest.mark.parametrize("word", ["ISENTA", "ISENTOS", "NAO ISENTO", "I-SENTO", ""])
def test_other_words_are_not_isento(word):
    with pytest.raises(ValueError) as raised:
        qx.ie_is_valid_strict(word, "SP")
    assert raised.value.args != (EXEMPT,)


@pytest.mark.parametrize(
    "uf, error, text",
    [
        ("XX", ValueError, "'XX' is not a State"),
        ("S P", ValueError, "'S P' is not a State"),
        ("", ValueError, "'' is not a State"),
        (25, TypeError, "'int' object is not an instance of 'State' or 'str'"),
        (None, TypeError, "'None' is not an instance of 'State' or 'str'"),
        (b"SP", TypeError, "'bytes' object is not an instance of 'State' or 'str'"),
        (quiva.Region.Sudeste, TypeError, "'Region' object is not an instance of 'State' or 'str'"),
    ],
    ids=["unknown", "spaced", "empty", "int", "none", "bytes", "region"],
)
def test_uf_argument_errors(uf, error, text):
    for call in (lambda: qx.ie_is_valid("110042490114", uf), lambda: qx.ie_generate(uf),
                 lambda: qx.ie_format("110042490114", uf=uf)):
        with pytest.raises(error) as raised:
            call()
        assert str(raised.value) == text
        assert getattr(raised.value, "__notes__", ["while processing 'uf'"]) == ["while processing 'uf'"]


def test_the_text_is_checked_before_the_uf():
    with pytest.raises(TypeError, match="'int' object is not an instance of 'str'"):
        qx.ie_is_valid(110042490114, "XX")


def test_lenient_reading_format_and_remove_symbols():
    assert qx.ie_is_valid(" 110 042 490 114 ", "sp") is True
    assert qx.ie_is_valid("p-01100424.3/002", "SP") is True
    assert qx.ie_is_valid("011004243002", "SP") is False  # a producer's number without its P
    assert qx.ie_format("P011004243002", "SP") == "P-01100424.3/002"
    assert qx.ie_format("12345663", State.BA) == "123456-63"
    assert qx.ie_format("123456748", State.BA) == "1234567-48"
    assert qx.ie_format("1234", State.BA) is None
    assert qx.ie_remove_symbols("P-01100424.3/002", "SP") == "P011004243002"
    assert qx.ie_remove_symbols("P-01100424.3/002", "MG") == "011004243002"
    assert qx.ie_remove_symbols("", "AC") == ""


@pytest.mark.parametrize("state", quiva.all_states(), ids=repr)
def test_generate_every_state(state):
    for _ in range(20):
        value = qx.ie_generate(state)
        assert value.isdigit()
        assert qx.ie_is_valid_strict(value, state) is None
        written = qx.ie_format(value, state)
        assert qx.ie_is_valid_strict(written, quiva.state_abbreviation(state).lower()) is None
        assert qx.ie_remove_symbols(written, state) == value


def test_shapes_cover_every_state():
    shapes = qx._ie_shapes()
    assert {quiva.state_abbreviation(s["uf"]) for s in shapes} == {
        quiva.state_abbreviation(state) for state in quiva.all_states()}
    assert all(any(s["uf"] is state for state in quiva.all_states()) for s in shapes)
    for shape in shapes:
        assert shape["digits"] == shape["mask"].count("#")
    assert {"uf": State.SP, "mask": "P-########.#/###", "digits": 12, "prefix": ""} in shapes


def test_readme_table_is_current():
    result = subprocess.run([sys.executable, str(ROOT / "tools" / "ie_shapes.py"), "--check"],
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr
