import os
import pytest

import quiva

# The fault-point suite needs the test-only build of the module; tools/run-faults builds
# it and names its directory.
collect_ignore = [] if os.environ.get("QUIVA_FAULTS_MODULE_DIR") else ["faults"]
# The Django project runs in its own phase (tools/run-django), each Django release in an
# environment of its own.
if not os.environ.get("QUIVA_DJANGO"):
    collect_ignore.append("django")


def pytest_report_header(config):
    return f"quiva: {quiva.__file__}"


def pytest_sessionstart(session):
    # The runner puts one build on PYTHONPATH for every interpreter; make sure that is
    # the file this interpreter loaded.
    expected = os.environ.get("QUIVA_EXPECTED_MODULE")
    if expected and os.path.realpath(quiva.__file__) != os.path.realpath(expected):
        raise pytest.UsageError(f"loaded {quiva.__file__}, expected {expected}")
