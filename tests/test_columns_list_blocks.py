"""A long list, or a pandas column of Python strings, is read block by block: every
row answers what the same values answer as one Arrow column, across the blocks'
edges, with nulls and per-row states on either side of an edge, and a text that comes
out as it went in answered with the caller's own str."""
from __future__ import annotations

import random

import pytest

import _quiva_columns
import quiva_columns as qc

pa = pytest.importorskip("pyarrow")
pd = pytest.importorskip("pandas")

BLOCK = _quiva_columns.LIST_BLOCK_ROWS

POOL = [
    "529.982.247-25", "52998224725", "111.444.777-35", "529.982.247-26", "11111111111",
    "  529.982.247-25 ", "529982247", "", "abc", "São Paulo", "santa barbara d oeste",
    "24.678.131-4", "246781314", None,
]
STATES = ["SP", "RJ", "MG", None, "XX"]

FUNCTIONS = [
    pytest.param(qc.cpf_is_valid, False, id="cpf_is_valid"),
    pytest.param(qc.cpf_format, False, id="cpf_format"),
    pytest.param(qc.rg_format, True, id="rg_format-uf_column"),
    pytest.param(qc.municipio_code, True, id="municipio_code-uf_column"),
]

SIZES = [BLOCK - 1, BLOCK, BLOCK + 1, 2 * BLOCK + 5]


def column(rows: int) -> list:
    rng = random.Random(rows)
    values = [rng.choice(POOL) for _ in range(rows)]
    # Nulls on both sides of the first edge, and a valid row on each side of the second.
    for i in range(BLOCK - 3, min(rows, BLOCK + 3)):
        values[i] = None
    return values


def states(rows: int) -> list:
    rng = random.Random(rows + 1)
    return [rng.choice(STATES) for _ in range(rows)]


@pytest.mark.parametrize("rows", SIZES)
@pytest.mark.parametrize("function, uf_column", FUNCTIONS)
def test_a_long_list_answers_what_its_arrow_column_does(function, uf_column, rows):
    values = column(rows)
    extra = (states(rows),) if uf_column else ()
    want = function(pa.array(values), *(pa.array(e) for e in extra)).to_pylist()
    assert function(values, *extra) == want
    assert function(tuple(values), *extra) == want
    series = pd.Series(values, dtype=object)
    got = function(series, *(pd.Series(e, dtype=object) for e in extra))
    assert [None if v is pd.NA else v for v in got.tolist()] == want


def test_a_text_that_comes_out_as_it_went_in_is_the_callers_str():
    values = column(2 * BLOCK + 5)
    answered = qc.cpf_format(values)
    same = [i for i, (a, b) in enumerate(zip(values, answered)) if a is not None and a == b]
    assert same and any(i >= BLOCK for i in same)
    assert all(answered[i] is values[i] for i in same)


def test_an_element_of_the_wrong_type_in_a_later_block_is_named_by_its_row():
    values = ["52998224725"] * (BLOCK + 10)
    values[BLOCK + 7] = 5.0  # an int is a document's digits; a float is nothing
    with pytest.raises(TypeError, match=f"element {BLOCK + 7} is of type 'float'"):
        qc.cpf_is_valid(values)


def test_a_list_another_thread_changes_meanwhile_is_answered_or_refused_never_misread():
    # A bool result reads each block from the list as it is gathered: another thread
    # writing rows between blocks changes what later blocks read (as Python's own loop
    # would see it), and one resizing the list makes the call fail, not read past it.
    import threading

    rows = 3 * BLOCK
    values = ["52998224725"] * rows
    stop = threading.Event()
    outcomes = set()

    def churn():
        while not stop.is_set():
            values.append("x")
            values.pop()

    thread = threading.Thread(target=churn)
    thread.start()
    try:
        for _ in range(20):
            try:
                result = qc.cpf_is_valid(values)
            except RuntimeError as error:
                assert str(error) == "the list changed size while it was read"
                outcomes.add("refused")
            else:
                assert len(result) in (rows, rows + 1) and set(result) <= {True, False}
                outcomes.add("answered")
    finally:
        stop.set()
        thread.join()
    assert outcomes


@pytest.mark.parametrize("function, uf_column", FUNCTIONS)
def test_a_pandas_column_whose_values_are_strided(function, uf_column):
    # A stepped slice's values are a NumPy view with a stride: read through a list of them.
    values = column(2 * BLOCK + 10)
    series = pd.Series(values, dtype=object)[::2]
    assert not series.to_numpy().flags.c_contiguous
    extra = (pd.Series(states(len(values)), dtype=object)[::2],) if uf_column else ()
    want = function(values[::2], *(list(e) for e in extra))
    got = function(series, *extra)
    assert [None if v is pd.NA else v for v in got.tolist()] == want
