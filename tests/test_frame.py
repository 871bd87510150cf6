"""What the module frame adds on top of the core: registration, argument parsing and
conversion with their exact errors, and the class protocols."""
import gc
import importlib
import sys

import pytest

import quiva
from quiva import Region, State
from support import HAS_NOTES, Index, raises_exactly, raises_type_error

ALL_NAMES = [
    "Region", "State", "state_abbreviation", "state_name", "state_region",
    "state_from_abbreviation", "all_states",
    "FiscalRegion", "Cpf", "cpf_is_valid", "cpf_is_valid_strict", "cpf_format",
    "cpf_remove_symbols", "cpf_generate", "cpf_compute_check_digits",
    "CnpjKind", "EstablishmentType", "Cnpj", "cnpj_is_valid", "cnpj_is_valid_strict",
    "cnpj_format", "cnpj_remove_symbols", "cnpj_generate", "cnpj_compute_check_digits",
    "PostalRegion", "Cep", "cep_is_valid", "cep_is_valid_strict", "cep_format",
    "cep_remove_symbols", "cep_generate", "cep_generate_for_region", "cep_generate_for_state",
    "Rg", "rg_is_valid", "rg_is_valid_strict", "rg_format", "rg_remove_symbols",
    "rg_compute_check_digit", "rg_generate",
    "Municipio", "municipio_from_ibge_code", "municipio_capital_of", "municipios_by_state",
    "municipio_search_by_name", "municipio_count",
]
CLASSES = [name for name in ALL_NAMES if name[0].isupper()]
ENUM_CLASSES = ["Region", "State", "FiscalRegion", "CnpjKind", "EstablishmentType", "PostalRegion"]
FUNCTIONS = [name for name in ALL_NAMES if not name[0].isupper()]


def test_all_lists_the_46_names_in_registration_order():
    assert quiva.__all__ == ALL_NAMES
    assert len(quiva.__all__) == 46


def test_module_has_nothing_but_its_names():
    interpreter_added = {"__name__", "__doc__", "__package__", "__loader__", "__spec__", "__file__"}
    assert set(vars(quiva)) - interpreter_added == set(ALL_NAMES) | {"__all__"}
    assert quiva.__doc__ == ""


@pytest.mark.parametrize("name", FUNCTIONS)
def test_functions_belong_to_the_module(name):
    function = getattr(quiva, name)
    assert function.__module__ == "quiva"
    assert function.__self__ is quiva
    assert function.__name__ == name


@pytest.mark.parametrize("name", CLASSES)
def test_class_identity(name):
    cls = getattr(quiva, name)
    assert cls.__module__ == "builtins"
    assert cls.__name__ == cls.__qualname__ == name
    assert cls.__doc__ is None
    assert repr(cls) == f"<class 'builtins.{name}'>"


@pytest.mark.parametrize("name", CLASSES)
def test_classes_have_no_constructor(name):
    cls = getattr(quiva, name)
    for args, kwargs in [((), {}), ((1,), {}), ((), {"x": 1})]:
        raises_type_error(lambda: cls(*args, **kwargs), f"cannot create 'builtins.{name}' instances")


@pytest.mark.parametrize("name", CLASSES)
def test_classes_cannot_be_subclassed(name):
    with pytest.raises(TypeError):
        type("Sub", (getattr(quiva, name),), {})


def test_docstrings_carry_text_signatures():
    assert quiva.state_name.__text_signature__ == "(state)"
    assert quiva.all_states.__text_signature__ == "()"
    assert quiva.all_states.__doc__ == "Returns all 27 Brazilian states."
    assert quiva.Cpf.as_str.__text_signature__ == "($self)"
    assert quiva.Cep.parse.__text_signature__ == "(raw)"
    assert quiva.rg_is_valid.__doc__ is None
    assert quiva.rg_is_valid.__text_signature__ == "(rg, uf)"


@pytest.mark.parametrize(
    "call, text",
    [
        (lambda: quiva.state_name(), "state_name() missing 1 required positional argument: 'state'"),
        (lambda: quiva.rg_format(), "rg_format() missing 2 required positional arguments: 'rg' and 'uf'"),
        (lambda: quiva.rg_format(uf=State.SP), "rg_format() missing 1 required positional argument: 'rg'"),
        (lambda: quiva.state_name(State.SP, 1), "state_name() takes 1 positional arguments but 2 were given"),
        (lambda: quiva.rg_format("1", State.SP, 3),
         "rg_format() takes 2 positional arguments but 3 were given"),
        (lambda: quiva.Cep.parse("01310-100", "x"), "Cep.parse() takes 1 positional arguments but 2 were given"),
        (lambda: quiva.Cep.parse(), "Cep.parse() missing 1 required positional argument: 'raw'"),
        (lambda: quiva.state_name(State.SP, state=State.SP),
         "state_name() got multiple values for argument 'state'"),
        (lambda: quiva.state_name(st=State.SP), "state_name() got an unexpected keyword argument 'st'"),
        (lambda: quiva.state_name(State.SP, st=1), "state_name() got an unexpected keyword argument 'st'"),
        (lambda: quiva.Rg.parse("1", State.SP, bad=1), "Rg.parse() got an unexpected keyword argument 'bad'"),
    ],
    ids=["missing-one", "missing-two", "missing-first", "too-many", "too-many-two",
         "static-too-many", "static-missing", "multiple", "unexpected", "unexpected-after-positional",
         "static-unexpected"],
)
def test_argument_parsing_errors(call, text):
    error = raises_type_error(call, text)
    assert not getattr(error, "__notes__", None)


def test_keywords_fill_parameters():
    assert quiva.state_name(state=State.SP) == "São Paulo"
    assert quiva.rg_is_valid(uf=State.SP, rg="12.345.678-2") is True


@pytest.mark.parametrize(
    "call, text, parameter",
    [
        (lambda: quiva.state_name("SP"), "'str' object is not an instance of 'State'", "state"),
        (lambda: quiva.state_name(None), "'None' is not an instance of 'State'", "state"),
        (lambda: quiva.state_name(25), "'int' object is not an instance of 'State'", "state"),
        (lambda: quiva.state_name(Region.Norte), "'Region' object is not an instance of 'State'", "state"),
        (lambda: quiva.cpf_is_valid(123), "'int' object is not an instance of 'str'", "cpf"),
        (lambda: quiva.cpf_is_valid(b"123"), "'bytes' object is not an instance of 'str'", "cpf"),
        (lambda: quiva.state_from_abbreviation(25), "'int' object is not an instance of 'str'", "abbr"),
        (lambda: quiva.rg_is_valid(1, "SP"), "'int' object is not an instance of 'str'", "rg"),
        (lambda: quiva.rg_is_valid("1", "SP"), "'str' object is not an instance of 'State'", "uf"),
    ],
)
def test_argument_conversion_errors_name_the_parameter(call, text, parameter):
    raises_type_error(call, text, parameter)


def test_notes_only_where_the_interpreter_has_them():
    with pytest.raises(TypeError) as info:
        quiva.state_name("SP")
    assert hasattr(info.value, "__notes__") == HAS_NOTES


def test_type_name_of_a_nested_class_is_its_qualname():
    class Outer:
        class Inner:
            pass

    raises_type_error(lambda: quiva.cpf_is_valid(Outer.Inner()),
                      "'test_type_name_of_a_nested_class_is_its_qualname.<locals>.Outer.Inner' "
                      "object is not an instance of 'str'", "cpf")


def test_str_subclass_is_accepted():
    class Text(str):
        pass

    assert quiva.state_from_abbreviation(Text("sp")) is State.SP


def test_unpaired_surrogate_is_the_interpreters_encode_error():
    with pytest.raises(UnicodeEncodeError) as info:
        quiva.state_from_abbreviation("\ud800")
    if HAS_NOTES:
        assert info.value.__notes__ == ["while processing 'abbr'"]


def test_functions_without_parameters_refuse_arguments():
    with pytest.raises(TypeError, match="takes no arguments"):
        quiva.all_states(1)


@pytest.mark.parametrize(
    "left, right, equal",
    [
        (State.SP, 25, True),
        (State.AC, 0, True),
        (State.AC, False, True),
        (State.SP, State.SP, True),
        (State.SP, State.TO, False),
        (State.AC, Region.Norte, False),
        (State.SP, 2**70, False),
        (State.SP, -(2**70), False),
        (State.SP, "SP", False),
        (State.SP, 25.0, False),
        (State.SP, None, False),
        (State.SP, Index(25), True),
        (State.SP, Index(ValueError("boom")), False),
        (Region.Sul, 4, True),
    ],
)
def test_enumeration_equality(left, right, equal):
    assert (left == right) is equal
    assert (left != right) is (not equal)
    assert (right == left) is equal


@pytest.mark.parametrize("other", [State.TO, 26, None])
def test_enumerations_are_not_ordered(other):
    for compare in (lambda: State.SP < other, lambda: State.SP <= other,
                    lambda: State.SP > other, lambda: State.SP >= other):
        with pytest.raises(TypeError):
            compare()


class Interrupt(BaseException):
    """A BaseException of the caller's own, as quiva's internal failure is one."""


# Reading the other operand as an integer may fail. Only an ordinary error (an
# Exception other than MemoryError: no __index__, beyond 64 bits, whatever __index__
# raised) means "not comparable"; interrupts, exits, running out of memory and
# failures that are not Exceptions reach the caller.
@pytest.mark.parametrize(
    "error, propagates",
    [
        (ValueError("boom"), False),
        (TypeError("no"), False),
        (OverflowError("big"), False),
        (ZeroDivisionError(), False),
        (KeyboardInterrupt(), True),
        (SystemExit(3), True),
        (MemoryError(), True),
        (Interrupt("stop"), True),
        (GeneratorExit(), True),
    ],
    ids=lambda value: type(value).__name__ if isinstance(value, BaseException) else str(value),
)
def test_enumeration_equality_with_a_failing_index(error, propagates):
    # (comparison, its answer when the operand is merely not an integer)
    for compare, unequal in ((lambda: State.SP == Index(error), False), (lambda: State.SP != Index(error), True),
                             (lambda: Index(error) == State.SP, False)):
        if propagates:
            with pytest.raises(type(error)) as info:
                compare()
            assert info.value is error
        else:
            assert compare() is unequal


class CountingIndex:
    """An integer only through __index__, counting how often it is read."""

    def __init__(self, value):
        self.value = value
        self.reads = 0

    def __index__(self):
        self.reads += 1
        return self.value


# Ordering reads the other operand once, as equality does, before it answers
# NotImplemented; so a failing __index__ surfaces from an ordering too.
@pytest.mark.parametrize("compare", ["<", "<=", ">", ">="])
def test_enumeration_ordering_reads_the_operand_once(compare):
    other = CountingIndex(3)
    with pytest.raises(TypeError):
        eval(f"State.SP {compare} other")
    # the reflected comparison of `other` (an object without ordering) reads nothing
    assert other.reads == 1
    with pytest.raises(KeyboardInterrupt):
        eval(f"State.SP {compare} Index(KeyboardInterrupt())")


def test_enumerations_are_unhashable_and_always_true():
    with pytest.raises(TypeError):
        hash(State.SP)
    with pytest.raises(TypeError):
        {State.SP}
    assert State.__hash__ is None
    assert bool(State.AC) is True
    assert int(Region.Sul) == 4
    assert not hasattr(State.SP, "__index__")
    with pytest.raises(TypeError):
        [1, 2, 3][Region.Nordeste]


def test_value_instances_compare_by_identity():
    first = quiva.Cpf.parse("123.456.789-09")
    second = quiva.Cpf.parse("123.456.789-09")
    assert first is not second
    assert first != second
    assert first == first
    assert {first: 1}[first] == 1
    assert hash(first) == hash(first)


def test_value_instances_are_immutable():
    cpf = quiva.Cpf.parse("123.456.789-09")
    with pytest.raises(AttributeError):
        cpf.check_digits = (1, 2)
    with pytest.raises(AttributeError):
        cpf.anything = 1


def test_reimport_registers_the_same_classes():
    saved = sys.modules.pop("quiva")
    try:
        again = importlib.import_module("quiva")
        assert again is not saved
        assert again.State is saved.State
        assert again.State.SP is saved.State.SP
        assert again.__all__ == saved.__all__
    finally:
        sys.modules["quiva"] = saved


def test_error_paths_do_not_leak_references():
    shared = [State, State.SP, Region, Region.Sul, quiva.Cpf]
    calls = [
        lambda: quiva.state_name("SP"),
        lambda: quiva.state_name(None),
        lambda: quiva.state_name(),
        lambda: quiva.state_name(State.SP, 1),
        lambda: quiva.state_name(State.SP, state=State.SP),
        lambda: quiva.state_name(st=State.SP),
        lambda: quiva.state_from_abbreviation("\ud800"),
        lambda: quiva.Cpf.parse("00000000000"),
        lambda: State(),
    ]
    for call in calls:  # warm up caches the interpreter fills on first use
        with pytest.raises(Exception):
            call()
    gc.collect()
    before = [sys.getrefcount(obj) for obj in shared]
    for _ in range(2000):
        for call in calls:
            try:
                call()
            except Exception:
                pass
        quiva.state_region(State.SP)
        quiva.all_states()
    gc.collect()
    assert [sys.getrefcount(obj) for obj in shared] == before


def test_value_error_is_plain():
    error = raises_exactly(ValueError, lambda: quiva.Cpf.parse("12345678900"), "CPF check digits are invalid")
    assert error.args == ("CPF check digits are invalid",)
