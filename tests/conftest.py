import os
import pytest

import quiva


def pytest_report_header(config):
    return f"quiva: {quiva.__file__}"


def pytest_sessionstart(session):
    # The runner puts one build on PYTHONPATH for every interpreter; make sure that is
    # the file this interpreter loaded.
    expected = os.environ.get("QUIVA_EXPECTED_MODULE")
    if expected and os.path.realpath(quiva.__file__) != os.path.realpath(expected):
        raise pytest.UsageError(f"loaded {quiva.__file__}, expected {expected}")
