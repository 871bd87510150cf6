"""State and Region classes and the state_ functions."""
import pytest

import quiva
from quiva import Region, State
from support import raises_type_error

ABBREVIATIONS = ("AC AL AM AP BA CE DF ES GO MA MG MS MT PA PB PE PI PR RJ RN RO RR RS SC SE SP TO").split()
REGIONS = ["Norte", "Nordeste", "CentroOeste", "Sudeste", "Sul"]


def test_region_variants():
    for index, name in enumerate(REGIONS):
        variant = getattr(Region, name)
        assert int(variant) == index
        assert repr(variant) == str(variant) == f"Region.{name}"


def test_state_variants_in_index_order():
    for index, abbreviation in enumerate(ABBREVIATIONS):
        variant = getattr(State, abbreviation)
        assert int(variant) == index
        assert repr(variant) == str(variant) == f"State.{abbreviation}"
        assert quiva.state_abbreviation(variant) == abbreviation


def test_class_attributes_are_the_variants_only():
    assert [name for name in vars(State) if not name.startswith("__")] == ABBREVIATIONS
    assert [name for name in vars(Region) if not name.startswith("__")] == REGIONS


@pytest.mark.parametrize(
    "state, name, region",
    [
        (State.SP, "São Paulo", Region.Sudeste),
        (State.DF, "Distrito Federal", Region.CentroOeste),
        (State.TO, "Tocantins", Region.Norte),
        (State.PR, "Paraná", Region.Sul),
        (State.MA, "Maranhão", Region.Nordeste),
        (State.MS, "Mato Grosso do Sul", Region.CentroOeste),
    ],
    ids=lambda value: repr(value),
)
def test_name_and_region(state, name, region):
    assert quiva.state_name(state) == name
    assert quiva.state_region(state) is region


def test_sao_paulo_has_nine_characters():
    assert len(quiva.state_name(State.SP)) == 9


@pytest.mark.parametrize("text", ["rj", "Rj", "rJ", "RJ"])
def test_from_abbreviation_ignores_ascii_case(text):
    assert quiva.state_from_abbreviation(text) is State.RJ
    assert quiva.state_from_abbreviation(abbr=text) is State.RJ


@pytest.mark.parametrize("text", ["", "RJ ", " rj", "XY", "São", "R", "RJX", "ＲＪ"])
def test_from_abbreviation_without_match_is_none(text):
    assert quiva.state_from_abbreviation(text) is None


def test_all_states():
    states = quiva.all_states()
    assert len(states) == 27
    assert states[0] is State.AC and states[25] is State.SP and states[-1] is State.TO
    assert [int(state) for state in states] == list(range(27))
    again = quiva.all_states()
    assert again is not states
    assert all(a is b for a, b in zip(states, again))
    states.clear()
    assert len(quiva.all_states()) == 27


def test_docstrings():
    assert quiva.state_abbreviation.__doc__ == 'Get the abbreviation of a state (e.g. "SP").'
    assert quiva.state_name.__doc__ == 'Get the full name of a state (e.g. "São Paulo").'
    assert quiva.state_region.__doc__ == "Get the geographic region of a state."
    assert quiva.state_from_abbreviation.__doc__ == (
        "Parse a state from its two-letter abbreviation (case-insensitive).")
    assert quiva.state_from_abbreviation.__text_signature__ == "(abbr)"


@pytest.mark.parametrize("function", [quiva.state_abbreviation, quiva.state_name, quiva.state_region])
def test_state_functions_refuse_integers_and_text(function):
    raises_type_error(lambda: function(25), "'int' object is not an instance of 'State'", "state")
    raises_type_error(lambda: function("SP"), "'str' object is not an instance of 'State'", "state")
