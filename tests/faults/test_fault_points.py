"""The failure paths no input reaches, made to happen on purpose through the fault
points of the test-only build (faults/quiva.abi3.so, see tools/run-faults): the error
each raises, its text, and that the module works correctly afterwards. Each case runs
in a fresh interpreter, with QUIVA_FAULT naming the point and the pass that fails."""
import os
import subprocess
import sys
import textwrap

import pytest

import quiva

FAULTS_DIR = os.environ["QUIVA_FAULTS_MODULE_DIR"]

# Checks, in the child, that every class and variant of the module is consistent: each
# variant is an instance of the class it is reached through, the functions accept it,
# and only one class of each name is alive.
CONSISTENT = textwrap.dedent("""
    import gc
    ENUMS = [quiva.Region, quiva.State, quiva.FiscalRegion, quiva.CnpjKind, quiva.EstablishmentType,
             quiva.PostalRegion]
    for cls in ENUMS:
        variants = [value for name, value in vars(cls).items() if not name.startswith("_")]
        assert variants and all(type(value) is cls for value in variants), cls
    assert type(quiva.State.SP) is quiva.State
    assert quiva.state_name(quiva.State.SP) == "S\\u00e3o Paulo"
    assert quiva.all_states()[25] is quiva.State.SP
    assert quiva.Cpf.parse("12345678909").fiscal_region is quiva.FiscalRegion.PrSc
    assert quiva.Cep.parse("01310100").state is quiva.State.SP
    assert quiva.municipio_from_ibge_code(3550308).state is quiva.State.SP
    gc.collect()
    names = [cls.__qualname__ for cls in ENUMS + [quiva.Cpf, quiva.Cnpj, quiva.Cep, quiva.Rg, quiva.Municipio]]
    alive = [obj.__qualname__ for obj in gc.get_objects() if isinstance(obj, type) and obj.__module__ == "builtins"
             and obj.__qualname__ in names]
    assert sorted(alive) == sorted(names), alive
""")


def run_child(fault, *parts):
    """Runs the code `parts` in a fresh interpreter loading the fault-point build with
    `fault` armed; returns its standard output."""
    environment = dict(os.environ, PYTHONPATH=FAULTS_DIR, QUIVA_FAULT=fault)
    code = "".join(textwrap.dedent(part) for part in parts)
    result = subprocess.run([sys.executable, "-c", code], env=environment,
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    return result.stdout


# Import order of the classes: the pass of the "type" point at which each is created.
CLASS_ORDER = ["Region", "State", "FiscalRegion", "Cpf", "CnpjKind", "EstablishmentType", "Cnpj",
               "PostalRegion", "Cep", "Rg", "Municipio"]

IMPORT_FAILURES = [
    *[(f"type:{i}", f"An error occurred while initializing class {name}")
      for i, name in enumerate(CLASS_ORDER, start=1)],
    # Region has 5 variants, so the 31st variant made is State.SP (index 25).
    ("variant:1", "An error occurred while initializing `Region.Norte`"),
    ("variant:31", "An error occurred while initializing `State.SP`"),
    # The 32nd variant set on its class is State.TO: State.SP was made and set before
    # the failure, the variant a retried import used to hand out with a new class.
    ("variant_attribute:32", "An error occurred while initializing `State.__dict__`"),
    ("variant_attribute:5", "An error occurred while initializing `Region.__dict__`"),
]


@pytest.mark.parametrize("fault, text", IMPORT_FAILURES, ids=[case[0] for case in IMPORT_FAILURES])
def test_failed_import_raises_and_a_retry_gives_consistent_classes(fault, text):
    output = run_child(fault, """
        import sys
        try:
            import quiva
        except RuntimeError as error:
            assert type(error) is RuntimeError
            print(error)
            assert type(error.__cause__) is MemoryError, repr(error.__cause__)
        else:
            raise AssertionError("the import did not fail")
        assert "quiva" not in sys.modules
        import quiva
    """, CONSISTENT)
    assert output.splitlines() == [text]


def test_a_retried_state_class_owns_its_variants():
    # The failure as it was reported: after a failed first import the second succeeded
    # but type(State.SP) is State was False and state_name(State.SP) raised TypeError.
    run_child("variant_attribute:32", """
        try:
            import quiva
        except RuntimeError:
            pass
        import quiva
        assert type(quiva.State.SP) is quiva.State
        assert quiva.state_name(quiva.State.SP) == "S\\u00e3o Paulo"
        assert quiva.state_from_abbreviation("sp") is quiva.State.SP
    """)


# (fault, exception class name, text): a C++ exception out of a core operation.
ENTRY_FAILURES = [
    ("internal_failure:1", "InternalError", "fault point: internal failure"),
    ("std_exception:1", "InternalError", "fault point: a standard exception"),
    ("unknown_exception:1", "InternalError", "unexpected C++ exception"),
    ("bad_alloc:1", "MemoryError", ""),
]


@pytest.mark.parametrize("fault, name, text", ENTRY_FAILURES, ids=[case[0] for case in ENTRY_FAILURES])
@pytest.mark.parametrize("call", ["quiva.cpf_is_valid('12345678909')", "quiva.cpf_generate()",
                                  "quiva.Cep.parse('01310100')"])
def test_a_cpp_exception_becomes_a_python_exception(fault, name, text, call):
    output = run_child(fault, f"""
        import quiva
        try:
            try:
                {call}
            except Exception as error:
                assert type(error) is MemoryError, repr(error)
                raise
        except BaseException as error:
            print(type(error).__name__, type(error).__module__, issubclass(type(error), Exception))
            print(str(error))
        else:
            raise AssertionError("no exception")
        # one failure, then the module goes on working
        assert quiva.cpf_is_valid("12345678909") is True
        assert quiva.Cep.parse("01310100").state is quiva.State.SP
    """, CONSISTENT)
    if name == "InternalError":
        # Not an Exception: `except Exception` lets a broken invariant through.
        assert output.splitlines() == ["InternalError quiva False", text]
    else:
        assert output.splitlines() == ["MemoryError builtins True", text]


def test_the_internal_failure_class_is_one_class():
    run_child("internal_failure:1", """
        import quiva
        caught = []
        for _ in range(2):
            try:
                quiva.cpf_is_valid("x")
                break
            except BaseException as error:
                caught.append(type(error))
        assert len(caught) == 1 and caught[0].__mro__[1] is BaseException, caught
        assert caught[0].__doc__.startswith("A broken invariant inside quiva")
    """)


def test_no_fault_point_in_the_module_that_ships():
    # The shipped module is built from the same sources without QUIVA_FAULT_POINTS: the
    # points compile to nothing, so the variable they read is not in the file.
    with open(quiva.__file__, "rb") as shipped:
        assert b"QUIVA_FAULT" not in shipped.read()
    faults = [name for name in os.listdir(FAULTS_DIR) if name.startswith("quiva")]
    assert len(faults) == 1
    with open(os.path.join(FAULTS_DIR, faults[0]), "rb") as test_only:
        assert b"QUIVA_FAULT" in test_only.read()
