"""quiva_columns: one state given by its abbreviation (which pickles, where a quiva.State
does not), and pandas results of one dtype whatever the data, chosen by the input's
dtype family."""
from __future__ import annotations

import concurrent.futures
import functools
import multiprocessing

import pytest

import quiva
import quiva_columns as qc

NAMES = ["SAO PAULO", "campinas", "Santos", "nowhere"]
CODES = [3550308, 3509502, 3548500, None]


@pytest.mark.parametrize("uf", ["SP", "sp", "Sp", quiva.State.SP], ids=["upper", "lower", "mixed", "state"])
def test_one_state_by_its_abbreviation(uf):
    assert qc.municipio_code(NAMES, uf) == CODES
    assert qc.rg_format(["246781314"], uf) == [quiva.rg_format("246781314", quiva.State.SP)]


@pytest.mark.parametrize("uf, error, text", [
    ("XX", ValueError, "uf must be a state abbreviation such as 'SP', got 'XX'"),
    ("", ValueError, "uf must be a state abbreviation such as 'SP', got ''"),
    (" SP", ValueError, "uf must be a state abbreviation such as 'SP', got ' SP'"),
    (b"SP", TypeError, "expected a column"),
], ids=["unknown", "empty", "padded", "bytes"])
def test_one_state_abbreviation_errors(uf, error, text):
    with pytest.raises(error, match=text):
        qc.rg_is_valid(["1"], uf)


def test_partial_with_an_abbreviation_runs_in_another_process():
    check = functools.partial(qc.rg_is_valid, uf="SP")
    rgs = ["24.678.131-4", "24.678.131-5", None]
    context = multiprocessing.get_context("spawn")
    with concurrent.futures.ProcessPoolExecutor(max_workers=1, mp_context=context) as pool:
        assert pool.submit(check, rgs).result() == qc.rg_is_valid(rgs, quiva.State.SP)


# -- pandas dtypes -----------------------------------------------------------------------

pa = pytest.importorskip("pyarrow")
pd = pytest.importorskip("pandas")

TEXTS = ["111.444.777-35", "111.444.777-36", "SAO PAULO"]


def _arrow(arrow_type):
    return pd.ArrowDtype(arrow_type)


# (id, input dtype, whether the column holds codes, expected dtype of a bool, a code and a
# text result); None where the function of that result takes no such input.
FAMILIES = [
    ("object", object, False, "boolean", "Int32", "string"),
    ("category", "category", False, "boolean", "Int32", "string"),
    # pandas 3's default text dtype, a StringDtype; before pandas 3, "str" means object.
    ("str", "str", False, "boolean", "Int32", "input's if a string dtype"),
    ("string-python", "string[python]", False, "boolean", "Int32", "string[python]"),
    ("string-pyarrow", "string[pyarrow]", False, "boolean", "Int32", "string[pyarrow]"),
    ("arrow-string", _arrow(pa.string()), False, _arrow(pa.bool_()), _arrow(pa.int32()), _arrow(pa.string())),
    ("arrow-large-string", _arrow(pa.large_string()), False,
     _arrow(pa.bool_()), _arrow(pa.int32()), _arrow(pa.large_string())),
    ("int64", "int64", True, None, None, "string"),
    ("Int64", "Int64", True, None, None, "string"),
    ("float64", "float64", True, None, None, "string"),
    ("arrow-int64", _arrow(pa.int64()), True, None, None, _arrow(pa.string())),
]


def _series(dtype, codes, with_null):
    if codes:
        values = [3550308, 3304557, 1]
        if with_null:
            values[2] = None
        if dtype == "int64" and with_null:
            pytest.skip("a NumPy int64 column holds no null")
    else:
        values = list(TEXTS)
        if with_null:
            values[2] = None
    return pd.Series(values, index=[5, 6, 7], name="v", dtype=dtype)


@pytest.mark.parametrize("with_null", [False, True], ids=["no-null", "a-null"])
@pytest.mark.parametrize("family, dtype, codes, bool_dtype, code_dtype, text_dtype",
                         FAMILIES, ids=[f[0] for f in FAMILIES])
def test_pandas_result_dtype_is_the_input_familys(family, dtype, codes, bool_dtype, code_dtype, text_dtype, with_null):
    series = _series(dtype, codes, with_null)
    if codes:
        results = [(qc.municipio_name(series), text_dtype)]
    else:
        results = [(qc.cpf_is_valid(series), bool_dtype), (qc.cpf_format(series), text_dtype),
                   (qc.municipio_code(series, "SP"), code_dtype)]
    for result, wanted in results:
        if wanted == "input's if a string dtype":
            wanted = series.dtype if isinstance(series.dtype, pd.StringDtype) else "string"
        assert result.dtype == pd.api.types.pandas_dtype(wanted)
        assert list(result.index) == [5, 6, 7] and result.name == "v"
    # The last row is null in, or not a municipality code or a CPF: null out either way.
    first = results[0][0]
    assert pd.isna(first.iloc[2]) == (with_null or codes) and not pd.isna(first.iloc[0])


def test_pandas_boolean_mask_with_nulls_still_filters():
    frame = pd.DataFrame({"cpf": ["111.444.777-35", None, "000"], "n": [1, 2, 3]})
    valid = qc.cpf_is_valid(frame["cpf"])
    assert valid.dtype == "boolean"
    assert frame[valid.fillna(False)]["n"].tolist() == [1]


def test_namespaces_take_one_state_by_its_abbreviation():
    pl = pytest.importorskip("polars")
    import quiva_columns.pandas  # noqa: F401
    import quiva_columns.polars  # noqa: F401

    expected = qc.municipio_code(NAMES, quiva.State.SP)
    assert pd.Series(NAMES).quiva.municipio_code(uf="sp").tolist()[:3] == expected[:3]
    frame = pl.DataFrame({"name": NAMES})
    assert frame.select(pl.col("name").quiva.municipio_code("sp"))["name"].to_list() == expected
    assert frame.lazy().select(pl.col("name").quiva.municipio_code(uf="SP")).collect()["name"].to_list() == expected
