"""quiva_extra as a module: its surface and docstrings, argument errors in quiva's
texts, the State objects it shares with quiva whichever module is imported first,
its refusal of sub-interpreters, threads calling at once, and repeated calls that
leave no references or allocations behind."""
import gc
import os
import subprocess
import sys
import textwrap
import threading
import tracemalloc
from decimal import Decimal

import pytest

import quiva
import quiva_extra as qx

DOCUMENTS = ["pis", "cnh", "titulo", "renavam", "cns", "certidao", "placa", "telefone", "processo"]
HELPERS = {
    "titulo": ["uf"], "cns": ["kind"], "certidao": ["fields"], "placa": ["kind", "to_mercosul"],
    "telefone": ["kind", "state", "e164"], "processo": ["fields"],
}
COMMON = ["is_valid", "is_valid_strict", "format", "remove_symbols", "generate"]
# The documents whose rule depends on the state, read under a `uf` as well.
BY_STATE = ["ie"]

# The payment documents, registered after the nine, each with its own parameters.
PAYMENTS = {
    "chave_is_valid": "(chave)", "chave_is_valid_strict": "(chave)", "chave_format": "(chave)",
    "chave_remove_symbols": "(chave)", "chave_fields": "(chave)", "chave_generate": "(model=55)",
    "boleto_is_valid": "(boleto)", "boleto_is_valid_strict": "(boleto)", "boleto_format": "(boleto)",
    "boleto_remove_symbols": "(boleto)", "boleto_to_barcode": "(boleto)", "boleto_to_linha": "(boleto)",
    "boleto_fields": "(boleto)",
    "pix_key_kind": "(key)", "pix_key_is_valid": "(key)", "pix_key_normalize": "(key)",
    "brcode_is_valid": "(payload)", "brcode_parse": "(payload)",
    "brcode_build": "(key, *, amount=None, name, city, txid='***')",
}
# Municipality names as people write them, registered after the payment documents.
MUNICIPIOS = {"municipio_code": "(name, uf=None)", "municipio_suggest": "(name, uf=None, limit=3)"}
# Finding them in free text: the Match class and two functions.
FINDING = {"find": "(text, *, documents=None)",
           "redact": "(text, *, documents=None, replace='label', invalid=False)"}
# Protecting them, registered after: pseudonyms and tokens.
PROTECTING = {"pseudonymize": "(value, document, *, key, tweak=b'')",
              "reidentify": "(value, document, *, key, tweak=b'')",
              "token": "(value, *, key, length=16)"}


def test_surface_is_the_documents_functions_in_order():
    expected = [f"{d}_{op}" for d in DOCUMENTS + BY_STATE for op in COMMON + HELPERS.get(d, [])]
    assert qx.__all__ == expected + list(PAYMENTS) + list(MUNICIPIOS) + ["Match"] + list(FINDING) + list(PROTECTING)
    assert callable(qx._ie_shapes)  # the companions' helper, set but not exported
    assert not any(name in vars(qx) for name in quiva.__all__)  # State and the rest stay quiva's


@pytest.mark.parametrize("name", [name for name in qx.__all__ if name != "Match"])
def test_docstrings_and_signatures(name):
    function = getattr(qx, name)
    parameter = name.split("_")[0]
    signature = "()" if name.endswith("_generate") else f"({parameter})"
    if parameter in BY_STATE:
        signature = "(uf)" if name.endswith("_generate") else f"({parameter}, uf)"
    signature = {**PAYMENTS, **MUNICIPIOS, **FINDING, **PROTECTING}.get(name, signature)
    assert function.__text_signature__ == signature
    assert function.__doc__ and not function.__doc__.startswith(name)
    assert function.__module__ == "quiva_extra"


@pytest.mark.parametrize("document", DOCUMENTS)
def test_argument_errors_in_quivas_texts(document):
    is_valid = getattr(qx, f"{document}_is_valid")
    for value, type_name in ((123, "int"), (b"123", "bytes"), (None, None)):
        with pytest.raises(TypeError) as raised:
            is_valid(value)
        expected = ("'None' is not an instance of 'str'" if value is None
                    else f"'{type_name}' object is not an instance of 'str'")
        assert str(raised.value) == expected
    assert is_valid(**{document: ""}) is False
    with pytest.raises(TypeError):
        is_valid()
    with pytest.raises(TypeError):
        is_valid("", "")
    with pytest.raises(TypeError):
        getattr(qx, f"{document}_generate")("")
    # A text that cannot be encoded is an error of the argument, not a verdict.
    with pytest.raises(UnicodeEncodeError):
        is_valid("\ud800")


# quiva_extra finds quiva's State on first need: imported first or second, it hands
# out the very objects quiva.State holds, and loads quiva itself when nobody has.
STATE_CHILD = textwrap.dedent("""
    import sys
    first = sys.argv[1]
    if first == "extra":
        import quiva_extra
        assert "quiva" not in sys.modules
        sc = quiva_extra.titulo_uf("004356870906")
        import quiva
    else:
        import quiva, quiva_extra
        sc = quiva_extra.titulo_uf("004356870906")
    assert sc is quiva.State.SC and type(sc) is quiva.State
    assert quiva_extra.telefone_state("(61) 3123-4567") is quiva.State.DF
    assert quiva.state_name(sc) == "Santa Catarina"
    print("same objects")
""")


@pytest.mark.parametrize("first", ["extra", "quiva"])
def test_states_are_quivas_whichever_module_is_imported_first(first):
    env = dict(os.environ)
    paths = {os.path.dirname(os.path.abspath(m.__file__)) for m in (quiva, qx)}
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [*paths, env.get("PYTHONPATH")]))
    done = subprocess.run([sys.executable, "-c", STATE_CHILD, first], env=env, capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "same objects"


SUB_CHILD = textwrap.dedent("""
    try:
        import _interpreters as interpreters
        interpreter = interpreters.create("legacy")
        run = lambda script: interpreters.exec(interpreter, script)
    except ImportError:
        import _xxsubinterpreters as interpreters
        interpreter = interpreters.create()
        run = lambda script: interpreters.run_string(interpreter, script)
    run('''
    try:
        import quiva_extra
    except ImportError as error:
        print("refused|" + str(error), flush=True)
    ''')
    import quiva_extra
    assert quiva_extra.pis_is_valid("123.45678.91-9")
    print("main|works", flush=True)
""")


def test_sub_interpreters_are_refused():
    pytest.importorskip("_interpreters" if sys.version_info >= (3, 13) else "_xxsubinterpreters")
    env = dict(os.environ)
    paths = {os.path.dirname(os.path.abspath(m.__file__)) for m in (quiva, qx)}
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [*paths, env.get("PYTHONPATH")]))
    done = subprocess.run([sys.executable, "-c", SUB_CHILD], env=env, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    # 3.12's _xxsubinterpreters makes only isolated interpreters, which CPython itself
    # closes to a module that does not declare it supports them; the others are legacy
    # ones, where quiva_extra refuses in its own words.
    refusal = ("module quiva_extra does not support loading in subinterpreters" if sys.version_info[:2] == (3, 12)
               else "quiva_extra does not support sub-interpreters; import it in the main interpreter")
    assert done.stdout.splitlines() == ["refused|" + refusal, "main|works"]


def one_round(i):
    for document in DOCUMENTS:
        value = getattr(qx, f"{document}_generate")()
        assert getattr(qx, f"{document}_is_valid")(value)
        assert getattr(qx, f"{document}_is_valid_strict")(getattr(qx, f"{document}_format")(value)) is None
    state = qx.titulo_uf(qx.titulo_generate())
    assert state is None or type(state) is quiva.State
    assert type(qx.telefone_state(qx.telefone_generate())) is quiva.State
    assert qx.certidao_fields(qx.certidao_generate())["servico"] == 55
    assert qx.processo_fields(qx.processo_generate())["ano"] >= 2000
    uf = quiva.all_states()[i % 27]
    assert qx.ie_is_valid_strict(qx.ie_format(qx.ie_generate(uf), uf), uf) is None


def test_threads_calling_at_once_get_valid_results():
    threads_count, rounds = 8, 100
    barrier = threading.Barrier(threads_count)
    failures = []

    def work():
        try:
            barrier.wait(timeout=30)
            for i in range(rounds):
                one_round(i)
        except BaseException as error:  # noqa: BLE001 - reported below
            failures.append(repr(error))

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    try:
        threads = [threading.Thread(target=work) for _ in range(threads_count)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(timeout=120)
    finally:
        sys.setswitchinterval(interval)
    assert failures == []


# One call per path: success, each kind of error, each kind of helper result.
LEAK_CALLS = [
    ("valid", lambda: qx.pis_is_valid("123.45678.91-9"), None),
    ("strict-error", lambda: qx.cns_is_valid_strict("898000000043209"), ValueError),
    ("type-error", lambda: qx.cnh_is_valid(123), TypeError),
    ("keyword-error", lambda: qx.cnh_is_valid(cpf="1"), TypeError),
    ("format", lambda: qx.certidao_format("10453901552013100012021000012321"), None),
    ("generate", lambda: qx.processo_generate(), None),
    ("state", lambda: qx.titulo_uf("004356870906"), None),
    ("dict", lambda: qx.certidao_fields("10453901552013100012021000012321"), None),
    ("kind", lambda: qx.telefone_kind("(11) 91234-5678"), None),
    ("none", lambda: qx.placa_to_mercosul("ABC12D3"), None),
    ("decimal-and-date", lambda: qx.boleto_fields("00190000090222222222222222222170910000000010000"), None),
    ("record-state", lambda: qx.chave_fields("52060433009911002506550120000007800267301615"), None),
    ("optional-argument", lambda: qx.chave_generate(), None),
    ("optional-error", lambda: qx.chave_generate(56), ValueError),
    ("amount-argument", lambda: qx.brcode_build("fulano@example.com", amount=Decimal("1.50"), name="A", city="B"),
     None),
    ("amount-error", lambda: qx.brcode_build("fulano@example.com", amount="1,50", name="A", city="B"), ValueError),
    ("amount-type", lambda: qx.brcode_build("fulano@example.com", amount=1.5, name="A", city="B"), TypeError),
    ("keyword-only-missing", lambda: qx.brcode_build("fulano@example.com", name="A"), TypeError),
    ("brcode-error", lambda: qx.brcode_parse("000201"), ValueError),
    ("uf-name", lambda: qx.ie_is_valid("110.042.490.114", "sp"), None),
    ("uf-unknown", lambda: qx.ie_is_valid("110.042.490.114", "XX"), ValueError),
    ("uf-type", lambda: qx.ie_is_valid("110.042.490.114", 25), TypeError),
]


def call_repeatedly(call, expected, times):
    for _ in range(times):
        try:
            call()
        except Exception as error:  # noqa: BLE001 - checked below
            if type(error) is not expected:
                raise


@pytest.mark.parametrize("name, call, expected", LEAK_CALLS, ids=[c[0] for c in LEAK_CALLS])
def test_repeated_calls_leave_no_references_or_allocations(name, call, expected):
    shared = [quiva.State, *quiva.all_states()]
    call_repeatedly(call, expected, 2000)
    gc.collect()
    gc.disable()
    tracemalloc.start()
    try:
        counts = [sys.getrefcount(obj) for obj in shared]
        for _ in range(3):  # the interpreter's own caches grow now and then, once
            before = tracemalloc.get_traced_memory()[0]
            call_repeatedly(call, expected, 20000)
            growth = tracemalloc.get_traced_memory()[0] - before
            if growth <= 8 * 1024:
                break
        after = [sys.getrefcount(obj) for obj in shared]
    finally:
        tracemalloc.stop()
        gc.enable()
    assert [(repr(o), b, a) for o, b, a in zip(shared, counts, after) if a != b] == []
    assert growth <= 8 * 1024, f"{growth} bytes still allocated"
