"""Municipio and the municipio_ functions as Python sees them."""

import pytest

import quiva
from quiva import Municipio, Region, State
from support import HAS_NOTES, Index, OUT_OF_RANGE, raises_encode_error, raises_exactly, raises_type_error

class Code(int):
    pass


def test_members_in_registration_order():
    assert [name for name in vars(Municipio) if not name.startswith("__")] == [
        "ibge_code", "name", "state", "is_capital"]


@pytest.mark.parametrize(
    "callable_, signature, doc",
    [
        (quiva.municipio_from_ibge_code, "(code)", "Find a municipality by its IBGE code."),
        (quiva.municipio_capital_of, "(state)", "Get the capital of a given state."),
        (quiva.municipios_by_state, "(state)", "Returns all municipalities in a given state."),
        (quiva.municipio_search_by_name, "(query)",
         "Find municipalities whose name contains the given substring (case-insensitive)."),
        (quiva.municipio_count, "()", "Total number of municipalities."),
    ],
    ids=lambda value: value.__name__ if callable(value) else None,
)
def test_docstrings(callable_, signature, doc):
    assert callable_.__text_signature__ == signature
    assert callable_.__doc__ == doc


def test_property_docstrings():
    assert Municipio.ibge_code.__doc__ == "IBGE 7-digit code."
    assert Municipio.name.__doc__ == "Municipality name."
    assert Municipio.state.__doc__ == "State this municipality belongs to."
    assert Municipio.is_capital.__doc__ == "Whether this municipality is a state capital."


def test_sao_paulo():
    city = quiva.municipio_from_ibge_code(3550308)
    assert type(city) is Municipio
    assert type(city.ibge_code) is int and city.ibge_code == 3550308
    assert city.name == "São Paulo"
    assert city.state is State.SP
    assert city.is_capital is True
    assert str(city) == "São Paulo/SP"
    assert repr(city) == "Municipio(3550308, 'São Paulo')"


def test_repr_keeps_an_apostrophe_unescaped():
    city = quiva.municipio_from_ibge_code(code=2510402)
    assert repr(city) == "Municipio(2510402, 'Olho d'Água')"
    assert str(city) == "Olho d'Água/PB"
    assert city.is_capital is False


@pytest.mark.parametrize(
    "code, state, capital",
    [(4117602, State.PR, False), (1721000, State.TO, True), (5300108, State.DF, True)],
)
def test_lookup_by_code(code, state, capital):
    city = quiva.municipio_from_ibge_code(code)
    assert city.ibge_code == code and city.state is state and city.is_capital is capital


def test_each_call_gives_a_distinct_object():
    first, second = quiva.municipio_from_ibge_code(3550308), quiva.municipio_from_ibge_code(3550308)
    assert first is not second
    assert first != second and not (first == second)
    assert first == first
    assert first.ibge_code == second.ibge_code
    assert hash(first) == hash(first)
    assert quiva.municipio_capital_of(State.SP) is not quiva.municipio_capital_of(State.SP)


@pytest.mark.parametrize("name", ["ibge_code", "name", "state", "is_capital", "other"])
def test_instances_are_read_only(name):
    city = quiva.municipio_from_ibge_code(3550308)
    with pytest.raises(AttributeError):
        setattr(city, name, 1)
    with pytest.raises(AttributeError):
        delattr(city, name)
    assert city.name == "São Paulo"


@pytest.mark.parametrize(
    "code, ibge_code",
    [
        (3550308, 3550308),
        (Code(3550308), 3550308),
        (Index(3550308), 3550308),
        (355030, None),
        (0, None),
        (99999999, None),
        (4294967295, None),
        (True, None),  # bool is an int: the lookup of 1
        (False, None),
        (Index(4294967295), None),
    ],
    ids=["int", "int-subclass", "index", "six-digits", "zero", "eight-digits",
         "largest", "true", "false", "index-largest"],
)
def test_code_conversion(code, ibge_code):
    city = quiva.municipio_from_ibge_code(code)
    assert (city.ibge_code if city is not None else None) == ibge_code


@pytest.mark.parametrize(
    "code", [-1, 4294967296, -(2**63), 2**63 - 1, Index(-1), Index(4294967296)],
    ids=["minus-one", "two-to-the-32", "smallest-64-bit", "largest-64-bit", "index-minus-one",
         "index-two-to-the-32"],
)
def test_code_out_of_the_unsigned_32_bit_range(code):
    raises_exactly(OverflowError, lambda: quiva.municipio_from_ibge_code(code), OUT_OF_RANGE, "code")


@pytest.mark.parametrize("code", [2**70, -(2**70), 2**64, Index(2**70)],
                         ids=["two-to-the-70", "minus-two-to-the-70", "two-to-the-64", "index-two-to-the-70"])
def test_code_beyond_64_bits_is_the_interpreters_overflow_error(code):
    with pytest.raises(OverflowError) as info:
        quiva.municipio_from_ibge_code(code)
    assert type(info.value) is OverflowError
    assert str(info.value) != OUT_OF_RANGE
    if HAS_NOTES:
        assert info.value.__notes__ == ["while processing 'code'"]


@pytest.mark.parametrize("code", [3550308.0, "3550308", None, b"3550308", State.SP, Index("3550308")],
                         ids=["float", "str", "none", "bytes", "state", "index-giving-str"])
def test_code_that_is_no_integer_is_a_type_error(code):
    with pytest.raises(TypeError) as info:
        quiva.municipio_from_ibge_code(code)
    assert type(info.value) is TypeError
    if HAS_NOTES:
        assert info.value.__notes__ == ["while processing 'code'"]


@pytest.mark.parametrize("error", [ValueError("boom"), KeyError("boom"), ZeroDivisionError()],
                         ids=["value-error", "key-error", "zero-division"])
def test_index_that_raises_gives_that_exception(error):
    with pytest.raises(type(error)) as info:
        quiva.municipio_from_ibge_code(Index(error))
    assert info.value is error
    if HAS_NOTES:
        assert info.value.__notes__ == ["while processing 'code'"]


@pytest.mark.parametrize(
    "call, text, parameter",
    [
        (lambda: quiva.municipio_capital_of(6), "'int' object is not an instance of 'State'", "state"),
        (lambda: quiva.municipio_capital_of("DF"), "'str' object is not an instance of 'State'", "state"),
        (lambda: quiva.municipio_capital_of(Region.CentroOeste), "'Region' object is not an instance of 'State'",
         "state"),
        (lambda: quiva.municipios_by_state(25), "'int' object is not an instance of 'State'", "state"),
        (lambda: quiva.municipios_by_state(None), "'None' is not an instance of 'State'", "state"),
        (lambda: quiva.municipio_search_by_name(None), "'None' is not an instance of 'str'", "query"),
        (lambda: quiva.municipio_search_by_name(b"sao"), "'bytes' object is not an instance of 'str'", "query"),
        (lambda: quiva.municipio_search_by_name(3550308), "'int' object is not an instance of 'str'", "query"),
    ],
    ids=["capital-int", "capital-str", "capital-region", "by_state-int", "by_state-none", "search-none",
         "search-bytes", "search-int"],
)
def test_argument_errors_name_the_parameter(call, text, parameter):
    raises_type_error(call, text, parameter)


def test_capital_of_refuses_the_integer_that_equals_its_state():
    assert State.DF == 6
    raises_type_error(lambda: quiva.municipio_capital_of(6), "'int' object is not an instance of 'State'", "state")


def test_unpaired_surrogate_is_an_encode_error():
    raises_encode_error(lambda: quiva.municipio_search_by_name("s\ud800"), "query")


def test_brasilia_is_all_of_df():
    capital = quiva.municipio_capital_of(State.DF)
    assert (capital.ibge_code, capital.name, capital.is_capital) == (5300108, "Brasília", True)
    cities = quiva.municipios_by_state(state=State.DF)
    assert type(cities) is list and len(cities) == 1
    assert cities[0].ibge_code == 5300108 and cities[0].state is State.DF


def test_sao_paulo_state():
    cities = quiva.municipios_by_state(State.SP)
    assert len(cities) == 645
    assert cities[0].name == "Adamantina" and cities[0].ibge_code == 3500105
    assert cities[-1].name == "Óleo" and cities[-1].ibge_code == 3533809
    assert all(city.state is State.SP for city in cities)


@pytest.mark.parametrize("state", quiva.all_states(), ids=repr)
def test_capital_and_members_of_each_state(state):
    capital = quiva.municipio_capital_of(state=state)
    assert capital.state is state and capital.is_capital is True
    cities = quiva.municipios_by_state(state)
    assert all(city.state is state for city in cities)
    assert [city.ibge_code for city in cities if city.is_capital] == [capital.ibge_code]


def test_count_is_the_sum_of_the_states():
    count = quiva.municipio_count()
    assert type(count) is int and count == 5571
    assert sum(len(quiva.municipios_by_state(state)) for state in quiva.all_states()) == count


@pytest.mark.parametrize("query", ["SÃO PAULO", "são paulo", "São Paulo"])
def test_search_ignores_case(query):
    found = quiva.municipio_search_by_name(query)
    assert [(city.name, city.state) for city in found] == [
        ("São Paulo de Olivença", State.AM), ("São Paulo do Potengi", State.RN),
        ("São Paulo das Missões", State.RS), ("São Paulo", State.SP)]


@pytest.mark.parametrize("query", ["sao", "١٢٣", "\x00", "ção" * 20, "x" * 10**6])
def test_search_without_match_is_an_empty_list(query):
    assert quiva.municipio_search_by_name(query) == []


def test_empty_query_gives_the_whole_table_in_order():
    found = quiva.municipio_search_by_name(query="")
    assert len(found) == 5571
    by_state = [city.ibge_code for state in quiva.all_states() for city in quiva.municipios_by_state(state)]
    assert [city.ibge_code for city in found] == by_state
    assert found[0].name == "Acrelândia" and found[-1].name == "Xambioá"


def test_lists_are_new_on_every_call():
    first = quiva.municipios_by_state(State.AC)
    first.clear()
    assert len(quiva.municipios_by_state(State.AC)) == 22
    found = quiva.municipio_search_by_name("rio branco")
    again = quiva.municipio_search_by_name("rio branco")
    assert found is not again and all(a is not b for a, b in zip(found, again))
    assert [str(city) for city in found] == [str(city) for city in again]
