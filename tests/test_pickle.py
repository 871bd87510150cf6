"""Module functions pickle by reference, so they work in process pools."""
import concurrent.futures
import multiprocessing
import pickle

import pytest

import quiva


@pytest.mark.parametrize("name", [n for n in quiva.__all__ if not n[0].isupper()])
def test_functions_pickle_by_reference(name):
    function = getattr(quiva, name)
    assert pickle.loads(pickle.dumps(function)) is function


def test_process_pool_validates_cpfs():
    cpfs = [quiva.cpf_generate() for _ in range(50)] + ["123.456.789-00", "111.111.111-11", "not a cpf"]
    expected = [quiva.cpf_is_valid(cpf) for cpf in cpfs]
    assert expected.count(True) == 50
    # spawn: the workers import quiva afresh, as they would on macOS and Windows.
    context = multiprocessing.get_context("spawn")
    with concurrent.futures.ProcessPoolExecutor(max_workers=2, mp_context=context) as pool:
        assert list(pool.map(quiva.cpf_is_valid, cpfs, chunksize=10)) == expected
