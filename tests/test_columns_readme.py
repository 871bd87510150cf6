"""The README's quiva_columns examples run and print what they show. They use pandas,
polars, pyarrow and DuckDB, which have no type information for mypy --strict, so they
are fenced as `py` and run here rather than by tools/check_readme.py."""
from __future__ import annotations

import contextlib
import io
import pathlib
import re

import pytest

README = pathlib.Path(__file__).resolve().parent.parent / "README.md"


def test_columns_examples_print_what_they_show():
    for library in ("duckdb", "pandas", "polars", "pyarrow"):
        pytest.importorskip(library)
    blocks = re.findall(r"```py\n(.*?)```", README.read_text(encoding="utf-8"), flags=re.S)
    assert blocks
    for code in blocks:
        shown = "\n".join(line[2:] for line in code.splitlines() if line.startswith("# "))
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            exec(compile(code, "README.md", "exec"), {})
        assert out.getvalue().strip() == shown.strip()
