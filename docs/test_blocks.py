"""Every code block of the documentation runs, or says why it does not."""
import pathlib
import re

import pytest

DOCS = pathlib.Path(__file__).resolve().parent
# Run by this directory's conftest.py; a ```python title="shop/..." block is the Django
# project's example, run by tools/run-django (tests/django/test_readme.py).
RUN = re.compile(r'(python|py|console|python title="shop/[^"]*")')
FENCE = re.compile(r"^[ \t]*```(\S.*)?$", re.M)


def blocks_not_saying_why(text: str) -> list[str]:
    found = []
    opening = True
    for match in FENCE.finditer(text):
        if opening:
            info = match.group(1) or ""
            before = text[:match.start()].rstrip("\n").rsplit("\n", 1)[-1].strip()
            if not RUN.fullmatch(info) and not re.fullmatch(r"<!-- not run: .+ -->", before):
                line = text.count("\n", 0, match.start()) + 1
                found.append(f"line {line}: ```{info}")
        opening = not opening
    return found


@pytest.mark.parametrize("page", sorted(DOCS.rglob("*.md")), ids=lambda page: str(page.relative_to(DOCS)))
def test_every_block_runs_or_says_why(page):
    assert blocks_not_saying_why(page.read_text(encoding="utf-8")) == []


def test_a_block_without_a_reason_is_found():
    assert blocks_not_saying_why("text\n\n```sh\npip install .\n```\n") == ["line 3: ```sh"]
    assert blocks_not_saying_why("<!-- not run: builds for minutes -->\n```sh\npip install .\n```\n") == []


def test_a_command_printing_other_text_fails(tmp_path):
    from types import SimpleNamespace

    from conftest import run_console

    example = SimpleNamespace(namespace={"__directory__": str(tmp_path)}, parsed="$ echo hi\nho\n")
    assert "the page shows:\nho" in run_console(example)
    example.parsed = "$ echo hi\nhi\n$ false\n"
    assert "exited 1" in run_console(example)
