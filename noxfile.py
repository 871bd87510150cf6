"""quiva's test command: one nox session per phase.

    nox -l                       the phases, in the order a full run takes them
    nox                          every phase (tools/run-tests runs this, after --setup)
    nox -t fast                  the edit-and-test loop: an incremental build, the core's
                                 tests, and the Python suite (the command line's tests
                                 included) without the tests marked slow, few examples
    nox -s tests-3.12 -- -k cpf  one phase; what follows -- goes to pytest

Run it from the tools' environment that `tools/run-tests --setup` makes
(_build/tools-<interpreter>/bin/nox): the CMake, Ninja, scikit-build-core, mypy, pyright,
abi3audit, uv and pytest there are the ones the phases use. nox makes no environment of
its own: each CPython under test has its packages from --setup as well.

QUIVA_SKIP_<PHASE>=1 skips a phase, PHASE being the session's name in capitals with
"-" as "_" (QUIVA_SKIP_ENGINES=1, QUIVA_SKIP_SANITIZERS_COLUMNS=1, ...); CI skips none.
QUIVA_JOBS (default 2) is the parallelism of builds and of the suites run side by side.

Side by side (`--parallel`, as tools/run-tests runs them) go the sessions that write no
build directory another one writes: all but two. fuzz shares the sanitizers' build
(_build/sanitize), so it runs alone, after them; faults, which runs every interpreter
against the fault-point module, runs alone too. An exclusive session starts when nothing
else runs, so those two come last.
"""
from __future__ import annotations

import functools
import hashlib
import os
import pathlib
import resource
import shutil
import subprocess
import sys

import nox

ROOT = pathlib.Path(__file__).resolve().parent
TOOLS_BIN = pathlib.Path(sys.executable).parent
JOBS = os.environ.get("QUIVA_JOBS", "2")
CI = os.environ.get("CI", "").lower() in ("1", "true")
# The interpreters the Python suite runs under, one session each.
PYTHONS = ["3.9", "3.10", "3.11", "3.12", "3.13"]

nox.options.default_venv_backend = "none"
nox.options.envdir = str(ROOT / "_build" / "nox")
nox.options.stop_on_first_error = True
nox.options.download_python = "never"

# The tools' own programs (cmake, ctest, uv, ...) before anything of the same name, as
# when the environment is activated; the phases' scripts and builds call them by name.
os.environ["PATH"] = os.pathsep.join([str(TOOLS_BIN), os.environ.get("PATH", "")])
os.environ.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", JOBS)

# A name for an interpreter, its version and where it lives; tools/run-tests computes the
# same, so a build directory is shared by both ways in.
KEY = 'import hashlib, sys; print("%d.%d cp%d%d-%s" % (*sys.version_info[:2], *sys.version_info[:2], ' \
      'hashlib.sha1((sys.base_prefix + sys.version).encode()).hexdigest()[:8]))'
TOOLS_VERSION = "%d.%d" % sys.version_info[:2]
TOOLS_KEY = "cp%d%d-%s" % (*sys.version_info[:2], hashlib.sha1((sys.base_prefix + sys.version).encode()).hexdigest()[:8])
BUILD = pathlib.Path(os.environ.get("QUIVA_BUILD_DIR") or ROOT / "_build" / f"test-{TOOLS_KEY}")
DIST = ROOT / "_build" / "dist"
SOURCES = os.pathsep.join([str(BUILD), str(ROOT / "python")])
# Hypothesis' profile for the full phases (tests/conftest.py defines them); the fast loop
# takes "fast".
PROFILE = "ci" if CI else "dev"


def phase(name: str | None = None, *, also_skipped_by: tuple[str, ...] = (), **options):
    """A nox session that QUIVA_SKIP_<NAME>=1 skips, and that says how much CPU time its
    commands took: on a shared machine the wall time depends on what else runs."""
    def decorate(function):
        session_name = name or function.__name__
        variables = [f"QUIVA_SKIP_{session_name.upper().replace('-', '_')}",
                     *(f"QUIVA_SKIP_{other}" for other in also_skipped_by)]

        @functools.wraps(function)
        def run(session: nox.Session) -> None:
            for variable in variables:
                if os.environ.get(variable) == "1":
                    session.skip(f"{variable}=1")
            before = cpu_seconds()
            try:
                function(session)
            finally:
                session.log(f"{cpu_seconds() - before:.0f} s of CPU")

        return nox.session(name=session_name, **options)(run)
    return decorate


def cpu_seconds() -> float:
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    return used.ru_utime + used.ru_stime


@functools.lru_cache(maxsize=None)
def interpreters() -> dict[str, str]:
    """Each CPython that tools/run-tests finds, by version: the interpreter to run the suite
    with (the virtual environment --setup made for it when it is externally managed)."""
    found = subprocess.run([str(ROOT / "tools" / "run-tests"), "--pythons"], capture_output=True, text=True,
                           check=True).stdout.split()
    chosen = {}
    for python in found:
        version, key = subprocess.run([python, "-c", KEY], capture_output=True, text=True,
                                      check=True).stdout.split()
        venv = ROOT / "_build" / f"venv-{key}" / "bin" / "python"
        chosen[version] = str(venv) if venv.exists() else python
    return chosen


def built_module(session: nox.Session) -> str:
    found = sorted(BUILD.glob("quiva.*so")) + sorted(BUILD.glob("quiva.*pyd"))
    if not found:
        session.error(f"no quiva extension in {BUILD}: run the build session")
    return str(found[0])


def the_wheel(session: nox.Session) -> str:
    wheels = sorted(DIST.glob("*.whl"))
    if len(wheels) != 1:
        session.error(f"expected one wheel in {DIST}, found {len(wheels)}: run the build session")
    return str(wheels[0])


def pytest_arguments(session: nox.Session, profile: str, *paths: pathlib.Path) -> list[str]:
    return ["-m", "pytest", "-q", f"--hypothesis-profile={profile}", *map(str, paths), *session.posargs]


# ---------------------------------------------------------------------------------------
# The edit-and-test loop: nox -t fast


@phase("compile", tags=["fast"], default=False)
def compile_changes(session: nox.Session) -> None:
    """Incremental build, then the core's GoogleTest suite.

    Rebuilds what changed in the build directory; the first time, it is the build phase."""
    if not (BUILD / "CMakeCache.txt").exists():
        build_wheel(session)
    else:
        session.run("cmake", "--build", str(BUILD), "-j", JOBS)
    session.run("ctest", "--test-dir", str(BUILD), "--output-on-failure", "-j", JOBS)


@phase(tags=["fast"], default=False, requires=["compile"])
def quick(session: nox.Session) -> None:
    """The Python suite and the command line's tests, without those marked slow.

    Under the tools' Python, against the build, with hypothesis' "fast" profile."""
    session.run(sys.executable, *pytest_arguments(session, "fast", ROOT / "tests"),
                "-m", "not slow", env={"PYTHONPATH": SOURCES, "QUIVA_ENGINES": "cli"})


# ---------------------------------------------------------------------------------------
# The phases of a full run, in order


def build_wheel(session: nox.Session) -> None:
    # The wheel's own build, in a directory kept between runs so a second run rebuilds only
    # what changed. The GoogleTest suite, the floor and the module with fault points are
    # built there too, with the same compiler flags; none is installed into the wheel.
    shutil.rmtree(DIST, ignore_errors=True)
    session.run(sys.executable, "-m", "pip", "wheel", "-q", "--disable-pip-version-check", "--no-build-isolation",
                "--no-deps", "-w", str(DIST), str(ROOT), f"--config-settings=build-dir={BUILD}",
                "--config-settings=cmake.define.QUIVA_BUILD_TESTS=ON",
                "--config-settings=cmake.define.QUIVA_BUILD_BENCH_FLOOR=ON",
                "--config-settings=cmake.define.QUIVA_FAULT_POINTS=ON")


@phase(tags=["suite"])
def build(session: nox.Session) -> None:
    """The wheel and the core's GoogleTest suite, in one build directory.

    scikit-build-core builds the wheel in Release, with the GoogleTest suite, the
    benchmark's floor and the test-only module with fault points beside it; CTest runs
    the GoogleTest suite."""
    build_wheel(session)
    session.run("ctest", "--test-dir", str(BUILD), "--output-on-failure", "-j", JOBS)


def suite_under(version: str):
    def tests(session: nox.Session) -> None:
        python = interpreters().get(version)
        if python is None:
            message = f"no CPython {version} found (set QUIVA_PYTHONS)"
            if CI:
                session.error(message)
            session.skip(message)
        if version == TOOLS_VERSION and os.environ.get("QUIVA_SUITE_IN_WHEEL") == "1":
            session.skip("the wheel phase runs the suite under this version, against the installed wheel")
        session.run(python, "--version")
        session.run(python, *pytest_arguments(session, PROFILE, ROOT / "tests"),
                    env={"PYTHONPATH": SOURCES, "QUIVA_EXPECTED_MODULE": built_module(session)})
    tests.__doc__ = f"The Python suite under CPython {version}, against the build's quiva.abi3.so."
    return tests


# One session per interpreter (`nox -t tests` takes them all), each against the same
# quiva.abi3.so, which proves the abi3 claim; QUIVA_JOBS of them side by side under
# `nox -j`.
for _version in PYTHONS:
    phase(f"tests-{_version}", tags=["suite", "tests"], requires=["build"], allow_parallel=True)(suite_under(_version))


@phase(tags=["suite"], requires=["build"])
def faults(session: nox.Session) -> None:
    """The failure paths no input reaches, through the fault points, under every Python."""
    session.run(str(ROOT / "tools" / "run-faults"), env={"QUIVA_BUILD_DIR": str(BUILD)})


@phase(tags=["suite"], allow_parallel=True)
def generators(session: nox.Session) -> None:
    """The tests of tools/: generated tables and pages current, these phases listed in order.

    The Contributing page lists the phases in the order they are declared here."""
    session.run(sys.executable, "-m", "pytest", "-q", str(ROOT / "tools" / "tests"), *session.posargs)


@phase(tags=["suite"], requires=["build"], allow_parallel=True)
def typing(session: nox.Session) -> None:
    """Stubs, the README's and the pages' examples, the API table, quiva_pydantic typed.

    mypy.stubtest checks the stubs against the build; the README's examples type-check
    under mypy --strict and run; quiva_pydantic and a sample of its use pass mypy
    --strict and pyright --strict."""
    stubs = ROOT / "_build" / "stubs" / "quiva"
    stubs.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(ROOT / "stubs" / "quiva-stubs" / "__init__.pyi", stubs / "__init__.pyi")
    session.run(sys.executable, "-m", "mypy.stubtest", "quiva",
                env={"PYTHONPATH": str(BUILD), "MYPYPATH": str(stubs.parent)})
    session.run(sys.executable, "-m", "mypy.stubtest", "quiva_columns", "_quiva_columns",
                env={"PYTHONPATH": SOURCES, "MYPYPATH": os.pathsep.join([str(stubs.parent), str(ROOT / "python")])})
    # quiva_extra's stubs (python/quiva_extra.pyi) name quiva's.
    session.run(sys.executable, "-m", "mypy.stubtest", "quiva_extra",
                env={"PYTHONPATH": str(BUILD), "MYPYPATH": os.pathsep.join([str(stubs.parent), str(ROOT / "python")])})
    session.run(sys.executable, str(ROOT / "tools" / "check_readme.py"), env={"PYTHONPATH": SOURCES})
    session.run(str(ROOT / "tools" / "check-pydantic-typing"), str(BUILD))


@phase(requires=["build"], allow_parallel=True)
def wheel(session: nox.Session) -> None:
    """The wheel: contents, metadata, abi3audit, and the suite against it installed.

    The wheel of the build phase is installed into a fresh environment, where the Python
    suite and stubtest run against the installed package."""
    session.run(str(ROOT / "tools" / "check-wheel"), the_wheel(session), env={"PYTHON": sys.executable})


@phase(allow_parallel=True)
def sanitizers(session: nox.Session) -> None:
    """The core's GoogleTest suite under AddressSanitizer and UndefinedBehaviorSanitizer."""
    session.run(str(ROOT / "tools" / "run-sanitizers"))


@phase(name="sanitizers-columns", allow_parallel=True)
def sanitizers_columns(session: nox.Session) -> None:
    """Both extensions under the sanitizers, against quiva_columns' malformed-input tests."""
    session.run(str(ROOT / "tools" / "run-sanitizers-columns"))


@phase(also_skipped_by=("SANITIZERS",))
def fuzz(session: nox.Session) -> None:
    """Each libFuzzer target, under the sanitizers, for a bounded time."""
    session.run(str(ROOT / "tools" / "run-fuzz"))


@phase(requires=["build"], allow_parallel=True)
def bench(session: nox.Session) -> None:
    """The benchmark in smoke mode, so that it keeps running; its numbers mean nothing."""
    session.run(str(ROOT / "bench" / "run"), "--quick", "--module-dir", str(BUILD), env={"PYTHON": sys.executable})


@phase(requires=["build"], allow_parallel=True)
def docs(session: nox.Session) -> None:
    """The documentation site: built strict, every example run, searched in a browser.

    `mkdocs build --strict` writes the site into _build/site (a broken link, a missing page
    or a stale reference fails); pytest runs every page's examples (docs/conftest.py), holds
    each block to running or saying why, and drives Debian's chromium over the built site
    (docs/test_site.py)."""
    session.run(sys.executable, "-m", "mkdocs", "build", "--strict", "--quiet", "-f", str(ROOT / "mkdocs.yml"),
                env={"NO_MKDOCS_2_WARNING": "1"})
    session.run(sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", str(ROOT / "docs"), *session.posargs,
                env={"PYTHONPATH": SOURCES})


@phase(requires=["build"], allow_parallel=True)
def engines(session: nox.Session) -> None:
    """The command line on real files, DuckDB over Parquet, a Dask cluster and Spark."""
    session.run(str(ROOT / "tools" / "run-engines"), str(BUILD))


@phase(allow_parallel=True)
def platforms(session: nox.Session) -> None:
    """Windows under wine, aarch64 under qemu, macOS compiled."""
    session.run(str(ROOT / "tools" / "run-platforms"))


@phase(requires=["build"], allow_parallel=True)
def lowest(session: nox.Session) -> None:
    """The companions against the oldest releases their extras allow (3.9 and the newest)."""
    session.run(str(ROOT / "tools" / "run-lowest"), str(BUILD))


@phase(requires=["build"], allow_parallel=True)
def django(session: nox.Session) -> None:
    """quiva_django in a real project on SQLite and PostgreSQL, Django 4.2, 5.2 and 6.x."""
    session.run(str(ROOT / "tools" / "run-django"), str(BUILD))
