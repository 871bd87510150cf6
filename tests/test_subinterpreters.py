"""Sub-interpreters: quiva keeps its classes and variants in process-wide storage, so
it refuses to load anywhere but the main interpreter. An import in a sub-interpreter
(the legacy kind that shares the main interpreter's lock, and from CPython 3.12 on the
isolated kind with its own) fails with ImportError before and after the main
interpreter has imported quiva, and leaves the main interpreter's quiva working.

Everything runs in a child process, so that a crash fails the test instead of
ending the test run."""
import os
import subprocess
import sys
import textwrap

import pytest

import quiva

# CPython 3.13 has _interpreters, earlier versions _xxsubinterpreters (only the legacy
# kind before 3.12).
ISOLATED = sys.version_info >= (3, 12)
try:
    import _interpreters  # noqa: F401
except ImportError:
    pytest.importorskip("_xxsubinterpreters")

OWN_REFUSAL = "quiva does not support sub-interpreters; import it in the main interpreter"
# The interpreter's own refusal of a module that declares no support for isolated
# sub-interpreters.
INTERPRETER_REFUSAL = "module quiva does not support loading in subinterpreters"

CHILD = textwrap.dedent("""
    import sys

    KINDS = (True, False) if sys.version_info >= (3, 12) else (True,)
    try:
        import _interpreters as interpreters

        def create(legacy):
            return interpreters.create("legacy" if legacy else "isolated")

        def run(interpreter, script):
            failure = interpreters.exec(interpreter, script)
            assert failure is None, failure
    except ImportError:
        import _xxsubinterpreters as interpreters

        def create(legacy):
            if sys.version_info < (3, 12):
                return interpreters.create()
            return interpreters.create(isolated=not legacy)

        def run(interpreter, script):
            interpreters.run_string(interpreter, script)

    SUB = '''
    import sys
    try:
        import quiva
    except ImportError as error:
        outcome = type(error).__name__ + ": " + str(error)
    else:
        outcome = "imported"
    print("{label}|" + outcome + "|" + str("quiva" in sys.modules), flush=True)
    '''

    def in_sub_interpreters(when):
        for legacy in KINDS:
            label = when + (" legacy" if legacy else " isolated")
            interpreter = create(legacy)
            try:
                run(interpreter, SUB.format(label=label))
                # A second attempt in the same sub-interpreter fails the same way.
                run(interpreter, SUB.format(label=label + " again"))
            finally:
                interpreters.destroy(interpreter)

    def use_quiva():
        import quiva
        sp = quiva.State.SP
        assert quiva.state_from_abbreviation("sp") is sp
        assert quiva.Cep.generate_for_state(sp).state is sp
        assert quiva.Cpf.parse(quiva.cpf_generate()).fiscal_region is not None
        assert quiva.municipio_capital_of(sp).name == "São Paulo"
        assert len(quiva.__all__) == 46
        return quiva.State, sp

    in_sub_interpreters("before")
    first = use_quiva()
    in_sub_interpreters("after")
    assert use_quiva() == first
    del sys.modules["quiva"]
    assert use_quiva() == first
    in_sub_interpreters("reimported")
    assert use_quiva() == first
    print("main|works", flush=True)
""")


def run_child():
    env = dict(os.environ)
    build = os.path.dirname(os.path.abspath(quiva.__file__))
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [build, env.get("PYTHONPATH")]))
    return subprocess.run([sys.executable, "-c", CHILD], env=env, capture_output=True, text=True, timeout=120)


def test_sub_interpreters_are_refused_and_main_keeps_working():
    done = run_child()
    assert done.returncode == 0, done.stderr
    lines = [line.split("|") for line in done.stdout.splitlines()]
    assert lines[-1] == ["main", "works"]
    outcomes = {label: (outcome, in_modules) for label, outcome, in_modules in lines[:-1]}
    assert sorted(outcomes) == sorted(
        f"{when} {kind}{again}" for when in ("before", "after", "reimported")
        for kind in (("legacy", "isolated") if ISOLATED else ("legacy",)) for again in ("", " again"))
    for label, (outcome, in_modules) in outcomes.items():
        # A failed import leaves nothing behind in the sub-interpreter.
        assert in_modules == "False", label
        if "legacy" in label:
            # The interpreter lets a legacy sub-interpreter run the module, which refuses.
            assert outcome == f"ImportError: {OWN_REFUSAL}", label
        else:
            assert outcome in (f"ImportError: {OWN_REFUSAL}", f"ImportError: {INTERPRETER_REFUSAL}"), label
