"""In CI a column test whose container (pyarrow, pandas, polars) does not import fails
instead of skipping; elsewhere it skips, and so does any other missing library.

Each case runs pytest in a subprocess with this suite's conftest as a plugin, on a test
file that makes its library unimportable first."""
import os
import subprocess
import sys

import pytest

TESTS = os.path.dirname(os.path.abspath(__file__))

AT_IMPORT = """
import sys
import pytest
sys.modules[{library!r}.split(".")[0]] = None  # as on a machine without it
found = pytest.importorskip({library!r})

def test_uses_it():
    pass
"""
IN_TEST = """
import sys
import pytest

def test_uses_it():
    sys.modules[{library!r}.split(".")[0]] = None  # as on a machine without it
    pytest.importorskip({library!r})
"""


@pytest.mark.slow
@pytest.mark.parametrize(
    ("source", "library", "ci", "outcome"),
    [
        (AT_IMPORT, "polars", "true", "1 error"),
        (AT_IMPORT, "polars", None, "1 skipped"),
        (IN_TEST, "pyarrow.parquet", "true", "1 failed"),
        (IN_TEST, "nanoarrow", "true", "1 skipped"),
    ],
    ids=["container-at-import-ci", "container-at-import-elsewhere", "container-in-test-ci", "other-library-ci"],
)
def test_missing_container(tmp_path, source, library, ci, outcome):
    test_file = tmp_path / "test_needs_it.py"
    test_file.write_text(source.format(library=library), encoding="utf-8")
    env = {key: value for key, value in os.environ.items() if key != "CI"}
    if ci is not None:
        env["CI"] = ci
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [TESTS, env.get("PYTHONPATH")]))
    ran = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "conftest", "-p", "no:cacheprovider",
                          str(test_file)], cwd=tmp_path, env=env, capture_output=True, text=True)
    summary = ran.stdout.strip().splitlines()[-1]
    assert outcome in summary, ran.stdout + ran.stderr
    if outcome.endswith("skipped"):
        assert ran.returncode in (0, 5), ran.stdout  # 5: a skipped module leaves no test
    else:
        assert ran.returncode in (1, 2) and "must be installed" in ran.stdout, ran.stdout
