"""Threads and processes: many threads calling generators, parsers and searches at
once get valid results and no exception; a first import raced from several threads in
a fresh interpreter finishes, with every thread seeing the same class and variant
objects; and a forked child does not repeat its parent's random numbers."""
import os
import subprocess
import sys
import textwrap
import threading

import pytest

import quiva
from quiva import Cep, Cnpj, CnpjKind, Cpf, FiscalRegion, PostalRegion, Rg, State

THREADS = 8
ROUNDS = 300


def one_round(index, i):
    """A mix of calls; every result is checked, so a corrupted result fails the round."""
    state = quiva.all_states()[(index + i) % 27]
    cpf = Cpf.parse(quiva.cpf_generate())
    assert quiva.cpf_is_valid(cpf.formatted())
    assert Cpf.generate_for_region(FiscalRegion.Sp).fiscal_region is FiscalRegion.Sp
    for kind in (CnpjKind.Numeric, CnpjKind.Alphanumeric):
        cnpj = Cnpj.parse(quiva.cnpj_generate(kind))
        assert cnpj.kind is kind
        assert Cnpj.generate_matriz(kind).ordem() == "0001"
    assert Cep.parse(quiva.cep_generate_for_state(state)).state is state
    assert Cep.generate_for_region(PostalRegion.Mg).as_str()[0] == "3"
    rg = Rg.parse(quiva.rg_generate(State.SP), State.SP)
    assert quiva.rg_is_valid(rg.formatted(), State.SP) and rg.uf is State.SP
    assert Cep.parse("01310-100").state is State.SP
    assert quiva.cnpj_is_valid_strict("12.ABC.345/01DE-35") is None
    capital = quiva.municipio_capital_of(state)
    assert capital.state is state and capital.is_capital
    assert [m.ibge_code for m in quiva.municipio_search_by_name("SÃO PAULO")] == [1303908, 2412609, 4319307, 3550308]
    if i % 10 == 0:
        assert len(quiva.municipios_by_state(state)) > 0
        assert len(quiva.municipio_search_by_name("")) == 5571


def test_threads_calling_at_once_get_valid_results():
    barrier = threading.Barrier(THREADS)
    failures = []
    finished = []

    def work(index):
        try:
            barrier.wait(timeout=30)
            for i in range(ROUNDS):
                one_round(index, i)
            finished.append(index)
        except BaseException as error:  # noqa: BLE001 - reported below
            failures.append((index, repr(error)))

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)  # switch threads as often as the interpreter allows
    try:
        threads = [threading.Thread(target=work, args=(index,)) for index in range(THREADS)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(timeout=120)
    finally:
        sys.setswitchinterval(interval)
    assert not any(thread.is_alive() for thread in threads)
    assert failures == []
    assert sorted(finished) == list(range(THREADS))


RACED_IMPORT = textwrap.dedent("""
    import sys
    import threading

    THREADS = 8
    sys.setswitchinterval(1e-6)

    def race():
        barrier = threading.Barrier(THREADS)
        seen, failures = [None] * THREADS, []

        def work(index):
            try:
                barrier.wait(timeout=30)
                import quiva
                sp = quiva.State.SP
                assert quiva.state_from_abbreviation("sp") is sp
                assert quiva.Cep.generate_for_state(sp).state is sp
                assert quiva.Cpf.parse(quiva.cpf_generate()).as_str().isdigit()
                seen[index] = tuple(id(x) for x in (
                    quiva.State, quiva.Cpf, quiva.Cep, quiva.Municipio, sp, quiva.all_states()[0],
                    quiva.Region.Sul, quiva.CnpjKind.Alphanumeric, quiva.PostalRegion.Rs))
            except BaseException as error:
                failures.append(repr(error))

        threads = [threading.Thread(target=work, args=(i,)) for i in range(THREADS)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        assert failures == [], failures
        assert len(set(seen)) == 1, seen
        return seen[0]

    first = race()
    # Executing the module again makes a new module object around the same classes.
    del sys.modules["quiva"]
    second = race()
    assert first == second, (first, second)
    print("same objects in every thread")
""")


def test_first_import_raced_from_threads():
    env = dict(os.environ)
    build = os.path.dirname(os.path.abspath(quiva.__file__))
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [build, env.get("PYTHONPATH")]))
    done = subprocess.run([sys.executable, "-c", RACED_IMPORT], env=env, capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "same objects in every thread"


def draw_numbers():
    return [quiva.cpf_generate(), quiva.cnpj_generate(CnpjKind.Numeric), quiva.cep_generate(),
            quiva.rg_generate(State.SP)]


@pytest.mark.skipif(not hasattr(os, "fork"), reason="needs fork()")
def test_forked_child_draws_other_numbers_than_its_parent():
    draw_numbers()  # the parent's seed source is in use before the fork
    reader, writer = os.pipe()
    child = os.fork()
    if child == 0:
        try:
            os.write(writer, " ".join(draw_numbers()).encode())
        finally:
            os._exit(0)
    os.close(writer)
    with os.fdopen(reader, "rb") as pipe:
        theirs = pipe.read().decode().split()
    os.waitpid(child, 0)
    ours = draw_numbers()
    assert len(theirs) == len(ours)
    # Equal draws of all four by chance are out of the question; one could repeat
    # (a CEP is one draw among 10**8), so at most one may.
    assert sum(a == b for a, b in zip(ours, theirs)) <= 1
