"""The Data work page's first quiva_columns example runs under every interpreter and prints
what it shows (the docs phase runs every block of the pages under one). It uses pandas,
polars, pyarrow and DuckDB, which have no type information for mypy --strict, so it is
fenced as `py`, which tools/check_readme.py leaves out."""
from __future__ import annotations

import contextlib
import io
import pathlib
import re

import pytest

PAGE = pathlib.Path(__file__).resolve().parent.parent / "docs" / "data.md"


def test_columns_examples_print_what_they_show():
    for library in ("duckdb", "pandas", "polars", "pyarrow"):
        pytest.importorskip(library)
    blocks = re.findall(r"```py\n(.*?)```", PAGE.read_text(encoding="utf-8"), flags=re.S)
    assert blocks
    for code in blocks[:1]:
        shown = "\n".join(line[2:] for line in code.splitlines() if line.startswith("# "))
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            exec(compile(code, str(PAGE), "exec"), {})
        assert out.getvalue().strip() == shown.strip()
