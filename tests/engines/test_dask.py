"""quiva_columns on a Dask cluster of worker processes: the functions travel by pickle
and the results equal one call on the whole column in this process."""

import os

import pytest

import quiva
import quiva_columns

pd = pytest.importorskip("pandas")
dd = pytest.importorskip("dask.dataframe")

CPFS = ["529.982.247-25", "52998224725", "529.982.247-26", "", None, "abc", "111.444.777-35"]
CNPJS = ["11.222.333/0001-81", "11222333000181", "12ABC34501DE35", "11222333000182", None, "x", "00"]
UFS = ["SP", "SP", "RJ", None, "SP", "XX", "MG"]


@pytest.fixture(scope="module")
def frame():
    rows = 7 * 3000
    rgs = [quiva.rg_generate(quiva.State.SP) if i % 3 else "12.345.678-0" for i in range(rows)]
    return pd.DataFrame(
        {
            "cpf": CPFS * (rows // 7),
            "cnpj": CNPJS * (rows // 7),
            "rg": rgs,
            "uf": UFS * (rows // 7),
        }
    )


def test_map_partitions_runs_on_the_workers(dask_client, frame):
    ddf = dd.from_pandas(frame, npartitions=6)
    whole = ddf.compute()
    pids = ddf["cpf"].map_partitions(
        lambda s: pd.Series(os.getpid(), index=s.index), meta=("cpf", "int64")
    ).compute()
    workers = set(dask_client.run(os.getpid).values())
    assert set(pids) <= workers and os.getpid() not in workers

    single = quiva_columns.cpf_is_valid(whole["cpf"])
    spread = ddf["cpf"].map_partitions(quiva_columns.cpf_is_valid, meta=("cpf", single.dtype)).compute()
    pd.testing.assert_series_equal(spread, single)


def test_pandas_namespace_inside_partitions(dask_client, frame):
    ddf = dd.from_pandas(frame, npartitions=6)
    whole = ddf.compute()

    def cnpj_format(part):
        import quiva_columns.pandas  # noqa: F401  (registers .quiva in the worker)

        return part.quiva.cnpj_format()

    def rg_is_valid(part):
        import quiva_columns.pandas  # noqa: F401

        return part["rg"].quiva.rg_is_valid(uf=part["uf"])

    single_format = quiva_columns.cnpj_format(whole["cnpj"])
    spread_format = ddf["cnpj"].map_partitions(cnpj_format, meta=("cnpj", single_format.dtype)).compute()
    pd.testing.assert_series_equal(spread_format, single_format)

    single_rg = quiva_columns.rg_is_valid(whole["rg"], whole["uf"])
    spread_rg = ddf.map_partitions(rg_is_valid, meta=("rg", single_rg.dtype)).compute()
    pd.testing.assert_series_equal(spread_rg, single_rg)
