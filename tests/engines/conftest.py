"""The engines phase: the command line in a subprocess on real files, DuckDB over
Parquet, Dask on a local cluster with worker processes, Spark in local mode.

These are heavy, so the per-interpreter suite skips this directory; ``tools/run-engines``
runs it (QUIVA_ENGINES=1) once, under python3, and the fast loop the command line's
(QUIVA_ENGINES=cli).
"""

import os
import sys

import pytest

# QUIVA_ENGINES=1 collects every engine's tests; a list such as QUIVA_ENGINES=cli collects
# those engines' only, each engine's files being test_<engine>.py and test_<engine>_*.py
# (the fast loop takes the command line's, not the clusters').
_engines = os.environ.get("QUIVA_ENGINES", "")
if _engines != "1":
    _wanted = [name for name in _engines.split(",") if name]
    collect_ignore = [name for name in os.listdir(os.path.dirname(os.path.abspath(__file__)))
                      if name.startswith("test_") and name.endswith(".py")
                      and not any(name == f"test_{engine}.py" or name.startswith(f"test_{engine}_")
                                  for engine in _wanted)]


@pytest.fixture
def english(monkeypatch):
    """An environment whose locale names no language of its own, so that the command
    line speaks English whatever the locale of the person running the tests (its
    subprocesses inherit it)."""
    for name in ("LC_ALL", "LC_MESSAGES"):
        monkeypatch.delenv(name, raising=False)
    monkeypatch.setenv("LANG", "C.UTF-8")


@pytest.fixture(scope="session")
def spark():
    """One Spark session for the whole phase: starting the JVM is the slow part."""
    pyspark_sql = pytest.importorskip("pyspark.sql")
    # The Python workers Spark starts must be this interpreter, with this PYTHONPATH
    # (the build tree's quiva and quiva_columns), which they inherit from the JVM.
    os.environ["PYSPARK_PYTHON"] = sys.executable
    os.environ["PYSPARK_DRIVER_PYTHON"] = sys.executable
    session = (
        pyspark_sql.SparkSession.builder.master("local[2]")
        .appName("quiva-engines")
        .config("spark.ui.enabled", "false")
        .config("spark.sql.shuffle.partitions", "4")
        .config("spark.sql.execution.arrow.pyspark.enabled", "true")
        .config("spark.driver.memory", "1g")
        .getOrCreate()
    )
    session.sparkContext.setLogLevel("ERROR")
    yield session
    session.stop()


@pytest.fixture(scope="session")
def dask_client():
    """A real cluster: two worker processes, so every function travels by pickle."""
    distributed = pytest.importorskip("distributed")
    cluster = distributed.LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None, memory_limit="1GiB"
    )
    client = distributed.Client(cluster)
    yield client
    client.close()
    cluster.close()


# The cases shared with the per-interpreter suite live one directory up.
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
