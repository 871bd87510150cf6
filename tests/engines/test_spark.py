"""quiva_columns in a local-mode Spark session, through Arrow: the results equal one
call on the whole column in this process."""

import pytest

import quiva
import quiva_columns

pa = pytest.importorskip("pyarrow")
pd = pytest.importorskip("pandas")

CPFS = ["529.982.247-25", "52998224725", "529.982.247-26", "", None, "abc", "111.444.777-35"]
CNPJS = ["11.222.333/0001-81", "11222333000181", "12ABC34501DE35", "11222333000182", None, "x", "00"]
UFS = ["SP", "SP", "RJ", None, "SP", "XX", "MG"]
ROWS = 7 * 2000


@pytest.fixture(scope="module")
def table():
    rgs = [quiva.rg_generate(quiva.State.SP) if i % 3 else "12.345.678-0" for i in range(ROWS)]
    return pa.table(
        {
            "id": pa.array(range(ROWS), pa.int64()),
            "cpf": CPFS * (ROWS // 7),
            "cnpj": CNPJS * (ROWS // 7),
            "rg": rgs,
            "uf": UFS * (ROWS // 7),
        }
    )


def _single_process(table):
    return {
        "id": table.column("id").to_pylist(),
        "cpf_valid": quiva_columns.cpf_is_valid(table.column("cpf")).to_pylist(),
        "cnpj_formatted": quiva_columns.cnpj_format(table.column("cnpj")).to_pylist(),
        "rg_valid": quiva_columns.rg_is_valid(table.column("rg"), table.column("uf")).to_pylist(),
    }


def _columns_of(rows, names):
    rows = sorted(rows, key=lambda r: r["id"])
    return {name: [r[name] for r in rows] for name in names}


def test_map_in_arrow(spark, table):
    def check(batches):
        import pyarrow as pa

        import quiva_columns

        for batch in batches:
            yield pa.RecordBatch.from_arrays(
                [
                    batch.column("id"),
                    quiva_columns.cpf_is_valid(batch.column("cpf")),
                    quiva_columns.cnpj_format(batch.column("cnpj")),
                    quiva_columns.rg_is_valid(batch.column("rg"), batch.column("uf")),
                ],
                names=["id", "cpf_valid", "cnpj_formatted", "rg_valid"],
            )

    frame = spark.createDataFrame(table.to_pandas()).repartition(4)
    out = frame.mapInArrow(check, "id long, cpf_valid boolean, cnpj_formatted string, rg_valid boolean")
    want = _single_process(table)
    assert _columns_of([r.asDict() for r in out.collect()], want) == want


def test_pandas_udf(spark, table):
    from pyspark.sql.functions import col, pandas_udf

    @pandas_udf("boolean")
    def cpf_is_valid(values: pd.Series) -> pd.Series:
        return quiva_columns.cpf_is_valid(values)

    @pandas_udf("string")
    def cnpj_format(values: pd.Series) -> pd.Series:
        import quiva_columns.pandas  # noqa: F401  (registers .quiva in the worker)

        return values.quiva.cnpj_format()

    @pandas_udf("boolean")
    def rg_is_valid(values: pd.Series, ufs: pd.Series) -> pd.Series:
        return quiva_columns.rg_is_valid(values, ufs)

    frame = spark.createDataFrame(table.to_pandas()).repartition(4)
    out = frame.select(
        "id",
        cpf_is_valid(col("cpf")).alias("cpf_valid"),
        cnpj_format(col("cnpj")).alias("cnpj_formatted"),
        rg_is_valid(col("rg"), col("uf")).alias("rg_valid"),
    )
    want = _single_process(table)
    assert _columns_of([r.asDict() for r in out.collect()], want) == want


def test_redact_and_pseudonymize_in_map_in_arrow(spark):
    # Free text redacted and a CPF column pseudonymised on the executors, the key shipped
    # to them inside the function's closure (as a broadcast would): the same as one call here.
    from test_protect import HAS_LIBCRYPTO

    notes = ["Inscrito no CPF sob o nº 529.982.247-25, tel. (11) 98765-4321.", None, "nada aqui"] * 400
    cpfs = ["529.982.247-25", None, "11144477735"] * 400
    table = pa.table({"id": pa.array(range(len(notes)), pa.int64()), "obs": notes, "cpf": cpfs})
    key = bytes(range(32))

    def protect(batches):
        import pyarrow as pa

        import quiva_columns

        for batch in batches:
            pseudonyms = (quiva_columns.pseudonymize(batch.column("cpf"), "cpf", key=key, tweak=b"t")
                          if HAS_LIBCRYPTO else batch.column("cpf"))
            yield pa.RecordBatch.from_arrays(
                [batch.column("id"), quiva_columns.redact(batch.column("obs"), replace="mask"), pseudonyms],
                names=["id", "obs", "cpf"])

    frame = spark.createDataFrame(table.to_pandas()).repartition(3)
    rows = sorted((r.asDict() for r in frame.mapInArrow(protect, "id long, obs string, cpf string").collect()),
                  key=lambda r: r["id"])
    assert [r["obs"] for r in rows] == quiva_columns.redact(notes, replace="mask")
    if HAS_LIBCRYPTO:
        assert [r["cpf"] for r in rows] == quiva_columns.pseudonymize(cpfs, "cpf", key=key, tweak=b"t")
