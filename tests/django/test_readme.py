"""The README's Django example (its ```python django block, which tools/check_readme.py
leaves to this phase) runs in the project and prints what its comments say."""
import contextlib
import io
import pathlib
import re
import sys
import types

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"


def test_readme_django_example_prints_what_it_says():
    [code] = re.findall(r"```python django\n(.*?)```", README.read_text(encoding="utf-8"), flags=re.S)
    expected = [line[2:] for line in code.splitlines()
                if line.startswith("# ") and not line.startswith("# shop/")]
    # A module of the shop app, so that its model belongs to that app.
    module = types.ModuleType("shop.readme_example")
    sys.modules[module.__name__] = module
    printed = io.StringIO()
    try:
        with contextlib.redirect_stdout(printed):
            exec(compile(code, str(README), "exec"), module.__dict__)
    finally:
        del sys.modules[module.__name__]
    assert printed.getvalue().splitlines() == expected
