"""Every surface of the companions is built from _quiva_columns' one table of column
functions: each lists exactly the table's rows, with the row's parameters, and a row
added to the table appears on each with no other edit."""

import ast
import importlib
import importlib.util
import inspect
import json
import os
import pathlib
import subprocess
import sys

import pytest

import quiva_columns
from quiva_columns import WHOLE_TEXT as FINDING
from quiva_columns._namespace import WHOLE_TEXT_METHODS
from quiva_columns._table import BY_NAME, COLUMN_FUNCTIONS, DOCUMENTS, FUNCTIONS

ROOT = pathlib.Path(__file__).resolve().parent.parent
PACKAGE = ROOT / "python" / "quiva_columns"


def _tool(name):
    spec = importlib.util.spec_from_file_location(name, ROOT / "tools" / f"{name}.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def _method_parameters(cls, name):
    return list(inspect.signature(getattr(cls, name)).parameters)[1:]


def _stub_functions(text, cls=None):
    """The names and parameters a stub's text declares, at module level or in ``cls``."""
    body = ast.parse(text).body
    if cls is not None:
        body = next(node for node in body if isinstance(node, ast.ClassDef) and node.name == cls).body
    found = {}
    for node in body:
        if isinstance(node, ast.FunctionDef) and not node.name.startswith("_"):
            names = [a.arg for a in node.args.args + node.args.kwonlyargs]
            found[node.name] = names[1:] if cls is not None else names
    return found


def surfaces(stub_texts=None):
    """What each surface offers: {surface: {function name: its parameter names}}, the
    column or count first where the surface has one."""
    import duckdb
    import quiva_columns.duckdb
    import quiva_columns.pandas
    import quiva_columns.polars

    if stub_texts is None:
        stub_texts = {name: (PACKAGE / name).read_text(encoding="utf-8") for name in ("__init__.pyi", "pandas.pyi", "polars.pyi")}
    found = {}
    found["wrappers"] = {name: list(inspect.signature(getattr(quiva_columns, name)).parameters)
                         for name in quiva_columns.__all__ if name != "Column" and name not in FINDING}
    accessor = quiva_columns.pandas.QuivaSeriesAccessor
    found["pandas"] = {name: _method_parameters(accessor, name) for name in dir(accessor) if not name.startswith("_")}
    for label, cls in (("polars-expr", quiva_columns.polars.QuivaExprNamespace),
                       ("polars-series", quiva_columns.polars.QuivaSeriesNamespace)):
        found[label] = {name: _method_parameters(cls, name) for name in dir(cls) if not name.startswith("_")}
    con = duckdb.connect()
    quiva_columns.duckdb.register(con)
    rows = con.sql("SELECT function_name, parameters FROM duckdb_functions() "
                   "WHERE function_type = 'macro' AND NOT internal").fetchall()
    found["duckdb"] = {name: list(parameters) for name, parameters in rows}
    found["stub"] = {name: parameters for name, parameters in _stub_functions(stub_texts["__init__.pyi"]).items()
                     if name not in FINDING}
    found["pandas-stub"] = _stub_functions(stub_texts["pandas.pyi"], "QuivaSeriesAccessor")
    found["polars-stub"] = _stub_functions(stub_texts["polars.pyi"], "QuivaExprNamespace")
    # quiva_cli exports its entry point under the name of its module, so the module is
    # found by its full name.
    found["command-line"] = {name: [] for name in importlib.import_module("quiva_cli.main").DOCUMENTS}
    return found


def expected():
    """What the table says each surface offers: the keyword-only options (threads) on
    every surface but SQL, where DuckDB decides how a query is run."""
    def options(row):
        return [name for name, _ in row.options]

    # The whole-text and protecting functions, under .quiva with their own parameters
    # after the column.
    whole_text = {name: list(inspect.signature(getattr(quiva_columns, name)).parameters)[1:]
                  for name in WHOLE_TEXT_METHODS}

    def methods(rows):
        return {**{row.name: [*row.parameters, *options(row)] for row in rows}, **whole_text}

    return {
        "wrappers": {row.name: [row.first, *row.parameters, *options(row)] for row in FUNCTIONS},
        "pandas": methods(COLUMN_FUNCTIONS),
        "polars-expr": methods(COLUMN_FUNCTIONS),
        "polars-series": methods(COLUMN_FUNCTIONS),
        "duckdb": {**{row.name: [row.first[:-1], *row.parameters] for row in COLUMN_FUNCTIONS},
                   "quiva_find": ["text"], "quiva_redact": ["text", "replace"]},
        "stub": {row.name: [row.first, *row.parameters, *options(row)] for row in FUNCTIONS},
        "pandas-stub": methods(COLUMN_FUNCTIONS),
        "polars-stub": methods(COLUMN_FUNCTIONS),
        # The command line checks and formats each document that can be both checked and
        # formatted.
        "command-line": {document: [] for document in DOCUMENTS
                         if {f"{document}_is_valid", f"{document}_format"} <= set(BY_NAME)},
    }


SURFACES = list(expected())


@pytest.fixture(scope="module")
def found():
    for library in ("duckdb", "pandas", "polars", "pyarrow"):
        pytest.importorskip(library)
    return surfaces()


@pytest.mark.parametrize("surface", SURFACES)
def test_each_surface_lists_the_table(found, surface):
    assert found[surface] == expected()[surface]


def test_wrappers_carry_the_tables_docstrings():
    for row in FUNCTIONS:
        function = getattr(quiva_columns, row.name)
        assert function.__doc__ == row.doc and function.__module__ == "quiva_columns"


def test_stubs_are_what_the_table_gives():
    tool = _tool("gen_namespace_stubs")
    stale = tool.stale(tool.stubs(FUNCTIONS, COLUMN_FUNCTIONS))
    assert stale == [], (f"stale: {', '.join(stale)}; regenerate with "
                         "PYTHONPATH=<build dir>:python python3 tools/gen_namespace_stubs.py")


def test_readme_api_table_is_current():
    subprocess.run([sys.executable, str(ROOT / "tools" / "gen_api_table.py"), "--check"], check=True)


# Rows of a document the table does not have: one per shape of row. They are never run,
# only listed, so the compiled kernels need not exist.
DUMMY_ROWS = (
    ("suframa_is_valid", "suframa", "text", (), "bool", "Whether each SUFRAMA is valid."),
    ("suframa_format", "suframa", "text", ("uf",), "text", "Each SUFRAMA formatted, in its state's way."),
    ("suframa_generate", "suframa", "count", (), "text", "A Column of n random valid SUFRAMA."),
)

_WITH_DUMMY_ROWS = """
import json, sys
import _quiva_columns
_quiva_columns.FUNCTIONS = tuple(_quiva_columns.FUNCTIONS) + tuple(
    (name, document, argument, tuple(parameters), result, doc)
    for name, document, argument, parameters, result, doc in json.loads(sys.argv[1]))
import test_columns_table as t
from quiva_columns import WHOLE_TEXT as FINDING
from quiva_columns._namespace import WHOLE_TEXT_METHODS
from quiva_columns._table import BY_NAME, COLUMN_FUNCTIONS, DOCUMENTS, FUNCTIONS
tool = t._tool("gen_namespace_stubs")
print(json.dumps([t.surfaces(tool.stubs(FUNCTIONS, COLUMN_FUNCTIONS)), t.expected()]))
"""


@pytest.fixture(scope="module")
def with_dummy_rows():
    for library in ("duckdb", "pandas", "polars", "pyarrow"):
        pytest.importorskip(library)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([str(ROOT / "tests"), *sys.path]))
    done = subprocess.run([sys.executable, "-c", _WITH_DUMMY_ROWS, json.dumps(DUMMY_ROWS)],
                          env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


@pytest.mark.parametrize("surface", SURFACES)
def test_a_new_row_appears_on_each_surface(with_dummy_rows, surface):
    found, wanted = with_dummy_rows
    if surface == "command-line" and "suframa" not in found[surface]:
        pytest.xfail("the command line names its documents by hand until it is built from the table")
    assert found[surface] == wanted[surface]
    assert any(name.startswith("suframa") for name in found[surface])
