"""The validity of a test's result: nulls at every position of a 64-row word, columns
sliced to start mid-byte, in every text layout, against the per-call function."""
from __future__ import annotations

import random

import pyarrow as pa
import pytest
import quiva
import quiva_columns as qc

SEED = 27


def values(rows: int, null_every: int) -> list:
    rng = random.Random(SEED)
    out = []
    for i in range(rows):
        if null_every and i % null_every == 3:
            out.append(None)
            continue
        cpf = quiva.cpf_generate()
        out.append(rng.choice([cpf, quiva.cpf_format(cpf), cpf[:-1] + "x", f" {cpf} ", ""]))
    return out


def per_call(name: str, text: str) -> bool:
    """The lenient test's answer, or whether the strict one passes (it raises otherwise)."""
    if name == "cpf_is_valid":
        return quiva.cpf_is_valid(text)
    try:
        return quiva.cpf_is_valid_strict(text) is None
    except ValueError:
        return False


LAYOUTS = {
    "string": lambda v: pa.array(v, pa.string()),
    "large_string": lambda v: pa.array(v, pa.large_string()),
    "string_view": lambda v: pa.array(v, pa.string_view()),
    "dictionary": lambda v: pa.array(v, pa.string()).dictionary_encode(),
}


@pytest.mark.parametrize("layout", LAYOUTS, ids=list(LAYOUTS))
@pytest.mark.parametrize(("rows", "null_every", "start"), [
    (200, 0, 0), (200, 0, 5), (200, 7, 0), (200, 7, 3), (130, 1, 0), (64, 2, 1), (1, 0, 0),
], ids=["no-nulls", "no-nulls-sliced", "nulls", "nulls-sliced", "all-null-rows", "one-word-sliced", "one-row"])
@pytest.mark.parametrize("name", ["cpf_is_valid", "cpf_is_valid_strict"])
def test_bool_results_match_the_per_call_function(layout, rows, null_every, start, name):
    data = values(rows + start, null_every)
    column = LAYOUTS[layout](data).slice(start)
    expected = [None if v is None else per_call(name, v) for v in data[start:]]
    result = getattr(qc, name)(column)
    assert result.to_pylist() == expected
    assert result.null_count == expected.count(None)
