"""The Django example of docs/web.md (its ```python title="shop/..." block, which the
documentation's own test leaves to this phase) runs in the project and prints what its
comments say."""
import contextlib
import io
import pathlib
import re
import sys
import types

PAGE = pathlib.Path(__file__).resolve().parents[2] / "docs" / "web.md"


def test_docs_django_example_prints_what_it_says():
    [code] = re.findall(r'```python title="shop/[^"]*"\n(.*?)```', PAGE.read_text(encoding="utf-8"), flags=re.S)
    expected = [line[2:] for line in code.splitlines() if line.startswith("# ")]
    # A module of the shop app, so that its model belongs to that app.
    module = types.ModuleType("shop.readme_example")
    sys.modules[module.__name__] = module
    printed = io.StringIO()
    try:
        with contextlib.redirect_stdout(printed):
            exec(compile(code, str(PAGE), "exec"), module.__dict__)
    finally:
        del sys.modules[module.__name__]
    assert printed.getvalue().splitlines() == expected
