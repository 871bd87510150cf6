"""Every example of the documentation runs (`pytest docs`, in the docs phase).

Each page is one test module: its ```python and ```py blocks run in order in one namespace,
its ```console blocks run each `$ command` under bash, both in a scratch directory of the
page's own, so a page can write the files its commands read. A Python block shows what it
prints as the "# " comments right under the printing code (tools/examples.py), compared
exactly. The lines after a command are what it prints (standard output, then standard
error), compared exactly; a command shown without output must exit 0. A block that does not run says why: a sybil
`<!-- skip: next "why" -->` before a Python block, `<!-- not run: why -->` before any other
(test_blocks.py holds every page to that).

quiva's build must be importable (the build directory and python/ on PYTHONPATH), and the
command line's extra installed.
"""
from __future__ import annotations

import contextlib
import io
import os
import pathlib
import subprocess
import sys
import tempfile

from sybil import Sybil
from sybil.parsers.markdown import CodeBlockParser, SkipParser

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tools"))
from examples import mismatch, pieces  # noqa: E402

# The `quiva` the pages call: this interpreter's command line, whatever is on PATH.
COMMAND = '#!/bin/sh\nexec "{python}" -m quiva_cli "$@"\n'


def run_python(example) -> str | None:
    line = example.line + example.parsed.line_offset
    for piece in pieces(str(example.parsed)):
        code = compile("\n" * (line + piece.first_line) + piece.code, example.path, "exec")
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            exec(code, example.namespace)
        different = mismatch(printed.getvalue(), piece.shown)
        if different:
            return f"the example from line {line + piece.first_line + 1}: {different}"
    return None


def run_console(example) -> str | None:
    directory = example.namespace["__directory__"]
    env = dict(os.environ, PATH=f"{directory}/.bin{os.pathsep}{os.environ['PATH']}", COLUMNS="100",
               LC_ALL="", LC_MESSAGES="", LANG="C.UTF-8")
    commands: list[tuple[str, list[str]]] = []
    for line in example.parsed.splitlines():
        if line.startswith("$ "):
            commands.append((line[2:], []))
        elif commands:
            commands[-1][1].append(line.rstrip())
    for command, shown in commands:
        ran = subprocess.run(["bash", "-c", command], cwd=directory, env=env, capture_output=True, text=True,
                             timeout=120)
        printed = [line.rstrip() for line in (ran.stdout + ran.stderr).splitlines()]
        if shown:
            if printed != shown:
                return f"$ {command}\nprinted:\n" + "\n".join(printed) + "\nthe page shows:\n" + "\n".join(shown)
        elif ran.returncode != 0:
            return f"$ {command}\nexited {ran.returncode}:\n{ran.stdout}{ran.stderr}"
    return None


def setup(namespace: dict) -> None:
    directory = tempfile.mkdtemp(prefix="quiva-docs-")
    os.makedirs(f"{directory}/.bin")
    with open(f"{directory}/.bin/quiva", "w", encoding="utf-8") as command:
        command.write(COMMAND.format(python=sys.executable))
    os.chmod(f"{directory}/.bin/quiva", 0o755)
    namespace["__directory__"] = directory
    namespace["__previous__"] = os.getcwd()
    os.chdir(directory)


def teardown(namespace: dict) -> None:
    os.chdir(namespace["__previous__"])


pytest_collect_file = Sybil(
    parsers=[CodeBlockParser("python", evaluator=run_python), CodeBlockParser("py", evaluator=run_python), SkipParser(),
             CodeBlockParser("console", evaluator=run_console)],
    patterns=["*.md"],
    setup=setup,
    teardown=teardown,
).pytest()
