"""Reference counts and memory over many calls of every entry point: each success path
and each error path (every TypeError kind, ValueError, OverflowError,
UnicodeEncodeError) leaves the shared class and variant objects with the reference
count it found, and repeating all of them does not make memory grow."""
import gc
import os
import sys
import tracemalloc

import pytest

import quiva
from quiva import (Cep, Cnpj, CnpjKind, Cpf, EstablishmentType, FiscalRegion, Municipio, PostalRegion, Region,
                   Rg, State)

# ---------------------------------------------------------------------------------
# The objects whose reference counts must come back

ENUM_CLASSES = [Region, State, FiscalRegion, CnpjKind, EstablishmentType, PostalRegion]
VALUE_CLASSES = [Cpf, Cnpj, Cep, Rg, Municipio]


def shared_objects():
    objects = list(ENUM_CLASSES) + list(VALUE_CLASSES) + quiva.all_states()
    for cls in ENUM_CLASSES:
        objects += [value for name, value in vars(cls).items() if type(value) is cls]
    return objects


SHARED = shared_objects()


def reference_counts():
    return [sys.getrefcount(obj) for obj in SHARED]


# None, True, False and NotImplemented are immortal from 3.12 on: their counts say
# nothing there. Before, a stray reference to one of them shows in its count.
SINGLETONS = [None, True, False, NotImplemented] if sys.version_info < (3, 12) else []
FunctionType = type(lambda: None)


def argument_objects(call):
    """The objects a call hands to the module, built once with the test module: the
    constants of its code (texts, floats, big integers; small integers are shared by
    the whole interpreter) and the module-level values it names (CPF, LONG_TEXT, ...)."""
    code = call.__code__
    objects = [value for value in code.co_consts
               if not isinstance(value, (type(code), bool, type(None)))
               and not (isinstance(value, int) and -5 <= value <= 256)]
    for name in code.co_names:
        value = call.__globals__.get(name)
        if value is not None and not isinstance(value, (type(sys), type, FunctionType)) and value not in SHARED:
            objects.append(value)
    return objects


def watched_counts(objects):
    return [sys.getrefcount(obj) for obj in objects]


# ---------------------------------------------------------------------------------
# Every entry point, each way it can end


class IndexRaises:
    def __index__(self):
        raise ZeroDivisionError("no index")


class IndexNotInt:
    def __index__(self):
        return "3550308"


class BigIndex:
    def __index__(self):
        return 2 ** 40


CPF = Cpf.parse("12345678909")
CNPJ = Cnpj.parse("12ABC34501DE35")
CEP = Cep.parse("01310-100")
CEP_NOWHERE = Cep.parse("00999999")
RG_SP = Rg.parse("24.681.357-X", State.SP)
RG_RJ = Rg.parse("1234567", State.RJ)
SAO_PAULO = quiva.municipio_from_ibge_code(3550308)
SURROGATE = "123\ud800"
LONG_TEXT = "0123456789.-/ " * 200  # a bigger argument, so a leaked copy would show


def set_property(obj, name):
    setattr(obj, name, None)


# (id, call, exception it must raise or None, repetitions)
CALLS = [
    # argument parsing, shared by every function and static method
    ("too-many-positional", lambda: quiva.state_name(State.SP, 1), TypeError),
    ("unexpected-keyword", lambda: quiva.state_name(st=State.SP), TypeError),
    ("multiple-values", lambda: quiva.state_name(State.SP, state=State.SP), TypeError),
    ("missing-one", lambda: quiva.state_name(), TypeError),
    ("missing-two", lambda: quiva.rg_format(), TypeError),
    ("keyword-success", lambda: quiva.rg_format(rg="123456782", uf=State.SP), None),
    ("static-too-many", lambda: Cep.parse("01310100", 1), TypeError),
    ("no-arguments-given-some", lambda: quiva.all_states(1), TypeError),
    ("no-arguments-static-given-some", lambda: Cpf.generate(1), TypeError),
    ("text-wrong-type", lambda: quiva.cpf_is_valid(123), TypeError),
    ("text-none", lambda: quiva.cpf_is_valid(None), TypeError),
    ("text-bytes", lambda: quiva.cep_format(b"01310100"), TypeError),
    ("text-surrogate", lambda: quiva.cpf_is_valid(SURROGATE), UnicodeEncodeError),
    ("text-surrogate-static", lambda: Rg.parse(SURROGATE, State.SP), UnicodeEncodeError),
    ("enum-wrong-type", lambda: quiva.state_name(25), TypeError),
    ("enum-other-enum", lambda: quiva.state_name(Region.Sul), TypeError),
    ("enum-none", lambda: quiva.municipio_capital_of(None), TypeError),
    ("second-argument-wrong", lambda: quiva.rg_is_valid("123456782", "SP"), TypeError),
    ("first-argument-wrong-too", lambda: quiva.rg_is_valid(1, "SP"), TypeError),
    # states and regions
    ("state_abbreviation", lambda: quiva.state_abbreviation(State.SP), None),
    ("state_name", lambda: quiva.state_name(State.AP), None),
    ("state_region", lambda: quiva.state_region(State.DF), None),
    ("state_from_abbreviation", lambda: quiva.state_from_abbreviation("sp"), None),
    ("state_from_abbreviation-none", lambda: quiva.state_from_abbreviation("XX"), None),
    ("state_from_abbreviation-surrogate", lambda: quiva.state_from_abbreviation("\udc80"), UnicodeEncodeError),
    ("all_states", lambda: quiva.all_states(), None),
    ("enum-repr", lambda: repr(State.SP), None),
    ("enum-str", lambda: str(Region.CentroOeste), None),
    ("enum-int", lambda: int(PostalRegion.Rs), None),
    ("enum-eq-same", lambda: State.SP == State.SP, None),
    ("enum-ne-int", lambda: State.SP != 25, None),
    ("enum-eq-index-object", lambda: State.SP == BigIndex(), None),
    ("enum-eq-huge-int", lambda: State.SP == 2 ** 70, None),
    ("enum-eq-other-class", lambda: State.AC == Region.Norte, None),
    ("enum-eq-str", lambda: State.SP == "SP", None),
    ("enum-eq-index-raises", lambda: State.SP == IndexRaises(), None),
    ("enum-order", lambda: State.SP < State.TO, TypeError),
    ("enum-order-int", lambda: State.SP < 3, TypeError),
    ("enum-hash", lambda: hash(State.SP), TypeError),
    ("enum-construct", lambda: State(), TypeError),
    ("value-construct", lambda: Cpf("12345678909"), TypeError),
    ("municipio-construct", lambda: Municipio(), TypeError),
    ("enum-eq-variant", lambda: CNPJ.establishment_type == EstablishmentType.Filial, None),
    # CPF
    ("Cpf.parse", lambda: Cpf.parse("123.456.789-09"), None),
    ("Cpf.parse-error", lambda: Cpf.parse("123.456.789-00"), ValueError),
    ("Cpf.generate", lambda: Cpf.generate(), None),
    ("Cpf.generate_for_region", lambda: Cpf.generate_for_region(FiscalRegion.Sp), None),
    ("Cpf.generate_for_region-wrong", lambda: Cpf.generate_for_region(8), TypeError),
    ("Cpf.as_str", lambda: CPF.as_str(), None),
    ("Cpf.formatted", lambda: CPF.formatted(), None),
    ("Cpf.masked", lambda: CPF.masked(), None),
    ("Cpf.method-with-argument", lambda: CPF.masked(1), TypeError),
    ("Cpf.fiscal_region", lambda: CPF.fiscal_region, None),
    ("Cpf.check_digits", lambda: CPF.check_digits, None),
    ("Cpf.set-property", lambda: set_property(CPF, "check_digits"), AttributeError),
    ("Cpf.str-repr", lambda: (str(CPF), repr(CPF)), None),
    ("cpf_is_valid", lambda: quiva.cpf_is_valid("CPF: 123.456.789-09"), None),
    ("cpf_is_valid-long", lambda: quiva.cpf_is_valid(LONG_TEXT), None),
    ("cpf_is_valid_strict", lambda: quiva.cpf_is_valid_strict("12345678909"), None),
    ("cpf_is_valid_strict-error", lambda: quiva.cpf_is_valid_strict("11111111111"), ValueError),
    ("cpf_format", lambda: quiva.cpf_format("12345678909"), None),
    ("cpf_format-none", lambda: quiva.cpf_format("123"), None),
    ("cpf_remove_symbols", lambda: quiva.cpf_remove_symbols("123.456.789-09"), None),
    ("cpf_remove_symbols-long", lambda: quiva.cpf_remove_symbols(LONG_TEXT), None),
    ("cpf_generate", lambda: quiva.cpf_generate(), None),
    ("cpf_compute_check_digits", lambda: quiva.cpf_compute_check_digits("123456789"), None),
    ("cpf_compute_check_digits-none", lambda: quiva.cpf_compute_check_digits("111111111"), None),
    # CNPJ
    ("Cnpj.parse", lambda: Cnpj.parse("11.222.333/0001-81"), None),
    ("Cnpj.parse-error", lambda: Cnpj.parse("11.222.333/0001-82"), ValueError),
    ("Cnpj.generate", lambda: Cnpj.generate(CnpjKind.Alphanumeric), None),
    ("Cnpj.generate-wrong", lambda: Cnpj.generate(1), TypeError),
    ("Cnpj.generate_matriz", lambda: Cnpj.generate_matriz(CnpjKind.Numeric), None),
    ("Cnpj.methods", lambda: (CNPJ.as_str(), CNPJ.formatted(), CNPJ.masked(), CNPJ.raiz(), CNPJ.ordem()), None),
    ("Cnpj.properties", lambda: (CNPJ.kind, CNPJ.establishment_type, CNPJ.check_digits), None),
    ("Cnpj.str-repr", lambda: (str(CNPJ), repr(CNPJ)), None),
    ("cnpj_is_valid", lambda: quiva.cnpj_is_valid("12.abc.345/01de-35"), None),
    ("cnpj_is_valid_strict", lambda: quiva.cnpj_is_valid_strict("11222333000181"), None),
    ("cnpj_is_valid_strict-error", lambda: quiva.cnpj_is_valid_strict("11.222.333/0001.81"), ValueError),
    ("cnpj_format", lambda: quiva.cnpj_format("11222333000181"), None),
    ("cnpj_format-none", lambda: quiva.cnpj_format("1122233300018A"), None),
    ("cnpj_remove_symbols", lambda: quiva.cnpj_remove_symbols(LONG_TEXT), None),
    ("cnpj_generate", lambda: quiva.cnpj_generate(CnpjKind.Numeric), None),
    ("cnpj_compute_check_digits", lambda: quiva.cnpj_compute_check_digits("12.ABC.345/01DE"), None),
    ("cnpj_compute_check_digits-none", lambda: quiva.cnpj_compute_check_digits("AAAAAAAAAAAA"), None),
    # CEP
    ("Cep.parse", lambda: Cep.parse("01310-100"), None),
    ("Cep.parse-error", lambda: Cep.parse("0131-0100"), ValueError),
    ("Cep.generate", lambda: Cep.generate(), None),
    ("Cep.generate_for_region", lambda: Cep.generate_for_region(PostalRegion.Rs), None),
    ("Cep.generate_for_state", lambda: Cep.generate_for_state(State.DF), None),
    ("Cep.generate_for_state-wrong", lambda: Cep.generate_for_state(PostalRegion.Rs), TypeError),
    ("Cep.methods", lambda: (CEP.as_str(), CEP.formatted(), CEP.masked()), None),
    ("Cep.properties", lambda: (CEP.postal_region, CEP.state, CEP_NOWHERE.state), None),
    ("Cep.str-repr", lambda: (str(CEP), repr(CEP)), None),
    ("cep_is_valid", lambda: quiva.cep_is_valid("CEP 01.310-100"), None),
    ("cep_is_valid_strict", lambda: quiva.cep_is_valid_strict("01310100"), None),
    ("cep_is_valid_strict-error", lambda: quiva.cep_is_valid_strict(""), ValueError),
    ("cep_format", lambda: quiva.cep_format("01310100"), None),
    ("cep_format-none", lambda: quiva.cep_format("abc"), None),
    ("cep_remove_symbols", lambda: quiva.cep_remove_symbols("01.310-100"), None),
    ("cep_generate", lambda: quiva.cep_generate(), None),
    ("cep_generate_for_region", lambda: quiva.cep_generate_for_region(PostalRegion.GranSaoPaulo), None),
    ("cep_generate_for_state", lambda: quiva.cep_generate_for_state(State.AM), None),
    # RG
    ("Rg.parse", lambda: Rg.parse("12.345.678-2", State.SP), None),
    ("Rg.parse-error", lambda: Rg.parse("12.345.678-3", State.SP), ValueError),
    ("Rg.parse-wrong-uf", lambda: Rg.parse("123456782", "SP"), TypeError),
    ("Rg.generate", lambda: Rg.generate(State.SP), None),
    ("Rg.generate-error", lambda: Rg.generate(State.RJ), ValueError),
    ("Rg.methods", lambda: (RG_SP.as_str(), RG_SP.formatted(), RG_SP.masked(), RG_SP.body()), None),
    ("Rg.properties", lambda: (RG_SP.uf, RG_SP.check_digit, RG_RJ.uf, RG_RJ.check_digit), None),
    ("Rg.str-repr", lambda: (str(RG_SP), repr(RG_RJ)), None),
    ("rg_is_valid", lambda: quiva.rg_is_valid("RG 12.345.678-2", State.SP), None),
    ("rg_is_valid_strict", lambda: quiva.rg_is_valid_strict("123456782", State.SP), None),
    ("rg_is_valid_strict-error", lambda: quiva.rg_is_valid_strict("1234", State.BA), ValueError),
    ("rg_format", lambda: quiva.rg_format("12.345-6", State.BA), None),
    ("rg_format-none", lambda: quiva.rg_format("1234", State.BA), None),
    ("rg_remove_symbols", lambda: quiva.rg_remove_symbols("24.681.357-x", State.SP), None),
    ("rg_compute_check_digit", lambda: quiva.rg_compute_check_digit("24681357", State.SP), None),
    ("rg_compute_check_digit-none", lambda: quiva.rg_compute_check_digit("24681357", State.MG), None),
    ("rg_generate", lambda: quiva.rg_generate(State.SP), None),
    ("rg_generate-error", lambda: quiva.rg_generate(State.MG), ValueError),
    # municipalities
    ("municipio_from_ibge_code", lambda: quiva.municipio_from_ibge_code(3550308), None),
    ("municipio_from_ibge_code-none", lambda: quiva.municipio_from_ibge_code(355030), None),
    ("municipio_from_ibge_code-bool", lambda: quiva.municipio_from_ibge_code(True), None),
    ("municipio_from_ibge_code-index", lambda: quiva.municipio_from_ibge_code(BigIndex()), OverflowError),
    ("municipio_from_ibge_code-negative", lambda: quiva.municipio_from_ibge_code(-1), OverflowError),
    ("municipio_from_ibge_code-2**32", lambda: quiva.municipio_from_ibge_code(2 ** 32), OverflowError),
    ("municipio_from_ibge_code-2**70", lambda: quiva.municipio_from_ibge_code(2 ** 70), OverflowError),
    ("municipio_from_ibge_code-float", lambda: quiva.municipio_from_ibge_code(3550308.0), TypeError),
    ("municipio_from_ibge_code-str", lambda: quiva.municipio_from_ibge_code("3550308"), TypeError),
    ("municipio_from_ibge_code-index-raises", lambda: quiva.municipio_from_ibge_code(IndexRaises()),
     ZeroDivisionError),
    ("municipio_from_ibge_code-index-not-int", lambda: quiva.municipio_from_ibge_code(IndexNotInt()), TypeError),
    ("municipio_capital_of", lambda: quiva.municipio_capital_of(State.TO), None),
    ("municipios_by_state", lambda: quiva.municipios_by_state(State.AC), None),
    ("municipio_search_by_name", lambda: quiva.municipio_search_by_name("SÃO PAULO"), None),
    ("municipio_search_by_name-empty-result", lambda: quiva.municipio_search_by_name("sao"), None),
    ("municipio_count", lambda: quiva.municipio_count(), None),
    ("Municipio.properties", lambda: (SAO_PAULO.ibge_code, SAO_PAULO.name, SAO_PAULO.state, SAO_PAULO.is_capital),
     None),
    ("Municipio.str-repr", lambda: (str(SAO_PAULO), repr(SAO_PAULO)), None),
    ("Municipio.set-property", lambda: set_property(SAO_PAULO, "name"), AttributeError),
]
# Calls that walk the whole table or build hundreds of objects run fewer times.
EXPENSIVE = {"municipio_search_by_name", "municipio_search_by_name-empty-result"}
EXPENSIVE_LISTS = [
    ("municipios_by_state-SP", lambda: quiva.municipios_by_state(State.SP), None),
    ("municipio_search_by_name-everything", lambda: quiva.municipio_search_by_name(""), None),
]

REPETITIONS = 500
EXPENSIVE_REPETITIONS = 40


def repetitions(name):
    if name in EXPENSIVE:
        return EXPENSIVE_REPETITIONS * 5
    if any(name == entry[0] for entry in EXPENSIVE_LISTS):
        return EXPENSIVE_REPETITIONS
    return REPETITIONS


def run(call, expected, times):
    for _ in range(times):
        try:
            call()
        except Exception as error:  # noqa: BLE001 - checked below
            if type(error) is not expected:
                raise


def test_every_name_is_exercised():
    used = set()
    for _, call, _ in CALLS + EXPENSIVE_LISTS:
        used.update(call.__code__.co_names)
    assert set(quiva.__all__) - used == set()


# A leak of even one small object per call grows the traced memory by kilobytes over
# the repetitions, on every run. The interpreter's own free lists, caches and dict
# resizes also grow it now and then, once; a run that stays under the limit tells
# the two apart, so a call gets up to three runs.
ALLOCATION_LIMIT = 8 * 1024
RUNS = 3


def traced_growth(call, expected, times):
    before = tracemalloc.get_traced_memory()[0]
    run(call, expected, times)
    return tracemalloc.get_traced_memory()[0] - before


@pytest.mark.parametrize("name, call, expected", CALLS + EXPENSIVE_LISTS, ids=[c[0] for c in CALLS + EXPENSIVE_LISTS])
def test_repeated_calls_leave_no_references_or_allocations(name, call, expected):
    if expected is None:
        call()
    else:
        with pytest.raises(expected) as info:
            call()
        assert type(info.value) is expected
    times = repetitions(name)
    # With the cycle collector off, a call that only ever makes reference cycles would
    # count as growing too: the module's objects hold no references of their own.
    gc.collect()
    gc.disable()
    tracemalloc.start()
    try:
        run(call, expected, times // 5)
        watched = SINGLETONS + argument_objects(call)
        before, watched_before = reference_counts(), watched_counts(watched)
        for _ in range(RUNS):
            growth = traced_growth(call, expected, times)
            if growth <= ALLOCATION_LIMIT:
                break
        after, watched_after = reference_counts(), watched_counts(watched)
    finally:
        tracemalloc.stop()
        gc.enable()
    assert [(repr(obj), b, a) for obj, b, a in zip(SHARED, before, after) if a != b] == []
    # A stray reference to an argument or a singleton allocates nothing, so only its
    # count shows it: a reference taken or dropped on every call moves the count by at
    # least `times`. The interpreter itself moves None's count by one now and then (a
    # cached exception state let go), which is no fault of the call.
    moved = [(repr(obj)[:40], b, a) for obj, b, a in zip(watched, watched_before, watched_after)
             if abs(a - b) >= times // 2]
    assert moved == []
    assert growth <= ALLOCATION_LIMIT, f"{growth} bytes still allocated after {times} calls"


def run_everything(scale):
    for name, call, expected in CALLS + EXPENSIVE_LISTS:
        run(call, expected, max(1, repetitions(name) // scale))


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


@pytest.mark.skipif(not os.path.exists("/proc/self/statm"), reason="resident memory is read from /proc")
def test_resident_memory_does_not_grow():
    run_everything(2)
    gc.collect()
    start = resident_bytes()
    run_everything(1)
    gc.collect()
    grown = resident_bytes() - start
    assert grown < 2 * 1024 * 1024, f"resident memory grew by {grown} bytes"
