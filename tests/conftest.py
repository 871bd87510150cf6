import os
import re

import pytest

import quiva

try:
    from hypothesis import HealthCheck, settings
except ImportError:  # the Django and oldest-release environments draw no examples
    settings = None

# The fault-point suite needs the test-only build of the module; tools/run-faults builds
# it and names its directory.
collect_ignore = [] if os.environ.get("QUIVA_FAULTS_MODULE_DIR") else ["faults"]
# The Django project runs in its own phase (tools/run-django), each Django release in an
# environment of its own.
if not os.environ.get("QUIVA_DJANGO"):
    collect_ignore.append("django")

CI = os.environ.get("CI", "").lower() in ("1", "true")

# Every property runs on a fixed seed with no example database, so that a failure replays
# the same anywhere; the profiles differ only in how many examples a property draws. The
# test command picks one per loop (--hypothesis-profile): "fast" for the edit-and-test
# loop, "dev" for a full run, "ci" for CI, which has the time for more.
if settings is not None:
    _REPLAYABLE = dict(
        derandomize=True,
        database=None,
        deadline=None,
        suppress_health_check=[HealthCheck.too_slow, HealthCheck.filter_too_much, HealthCheck.data_too_large],
    )
    settings.register_profile("fast", max_examples=25, **_REPLAYABLE)
    settings.register_profile("dev", max_examples=300, **_REPLAYABLE)
    settings.register_profile("ci", max_examples=600, **_REPLAYABLE)
    settings.load_profile("ci" if CI else "dev")


def pytest_report_header(config):
    return f"quiva: {quiva.__file__}"


def pytest_sessionstart(session):
    # The runner puts one build on PYTHONPATH for every interpreter; make sure that is
    # the file this interpreter loaded.
    expected = os.environ.get("QUIVA_EXPECTED_MODULE")
    if expected and os.path.realpath(quiva.__file__) != os.path.realpath(expected):
        raise pytest.UsageError(f"loaded {quiva.__file__}, expected {expected}")


def pytest_collection_modifyitems(config, items):
    engines = os.path.join(os.path.dirname(os.path.abspath(__file__)), "engines", "")
    for item in items:
        if str(item.path).startswith(engines):
            item.add_marker(pytest.mark.engines)


# The column tests skip themselves where pyarrow, pandas or polars does not import, so
# that a machine without one still runs the rest. CI installs all three: there a missing
# one means the column tests did not run, which must fail rather than pass as skipped.
_MISSING_CONTAINER = re.compile(r"could not import '(pyarrow|pandas|polars)[.']")


def _fail_missing_container(report):
    if not CI or not report.skipped:
        return
    reason = report.longrepr[2] if isinstance(report.longrepr, tuple) else str(report.longrepr)
    if _MISSING_CONTAINER.search(reason):
        report.outcome = "failed"
        report.longrepr = f"{reason}\n(CI=true: the column containers must be installed, not skipped)"


@pytest.hookimpl(hookwrapper=True)
def pytest_make_collect_report(collector):
    outcome = yield
    _fail_missing_container(outcome.get_result())


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    _fail_missing_container(outcome.get_result())
