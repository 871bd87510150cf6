#!/usr/bin/env python3
"""Checks the Python examples of README.md and of the English documentation pages (their
```python blocks): they type-check under `mypy --strict` against the shipped stubs. The
README's also run here and print what they show (the pages' run in the docs phase, by
docs/conftest.py). Also checks that the reference's API table is current.

quiva must be importable (installed, or its build directory on PYTHONPATH).
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools"))
from examples import mismatch, pieces  # noqa: E402

# The Portuguese pages hold the same examples as the English ones.
PAGES = [ROOT / "README.md", *sorted(path for path in (ROOT / "docs").rglob("*.md") if not path.stem.endswith(".pt"))]
# A block after this comment is left unrun by the pages' test; mypy leaves it too.
SKIPPED = "<!-- skip: next"


def examples(path=ROOT / "README.md"):
    text = path.read_text(encoding="utf-8")
    return [match.group(2) for match in re.finditer(r"(^[^\n]*\n)?```python\n(.*?)```", text, flags=re.S | re.M)
            if not (match.group(1) or "").startswith(SKIPPED)]


def main():
    blocks = examples()
    # A page's blocks run in one namespace, so they are checked as one file.
    typed_blocks = [code for code in ("".join(examples(page)) for page in PAGES) if code]
    if not blocks:
        print("README.md has no Python examples", file=sys.stderr)
        return 1
    status = 0
    with tempfile.TemporaryDirectory() as tmp:
        # The stub-only package is found by mypy in site-packages; from the source tree
        # it is put on MYPYPATH under the module's own name.
        stub_path = pathlib.Path(tmp, "stubs", "quiva")
        stub_path.mkdir(parents=True)
        stub_path.joinpath("__init__.pyi").write_bytes((ROOT / "stubs" / "quiva-stubs" / "__init__.pyi").read_bytes())
        paths = []
        for number, code in enumerate(typed_blocks):
            path = pathlib.Path(tmp, f"example_{number}.py")
            path.write_text(code, encoding="utf-8")
            paths.append(path)
        # One mypy run for every example: its start-up (reading the standard library's
        # stubs) costs more than the examples themselves. The pure-Python packages
        # (quiva_pydantic) come from the source tree.
        env = dict(os.environ, MYPYPATH=os.pathsep.join([str(stub_path.parent), str(ROOT / "python")]))
        typed = subprocess.run(
            [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir", os.devnull,
             *map(str, paths)],
            env=env, capture_output=True, text=True)
        if typed.returncode != 0:
            print(f"examples do not type-check:\n{typed.stdout}{typed.stderr}", file=sys.stderr)
            status = 1
        path_env = os.pathsep.join(filter(None, [os.environ.get("PYTHONPATH"), str(ROOT / "python")]))
        for number, code in enumerate(blocks):
            path = pathlib.Path(tmp, f"readme_example_{number}.py")
            path.write_text(code, encoding="utf-8")
            ran = subprocess.run([sys.executable, str(path)], capture_output=True, text=True,
                                 env=dict(os.environ, PYTHONPATH=path_env))
            if ran.returncode != 0:
                print(f"README example {number} fails:\n{ran.stderr}", file=sys.stderr)
                status = 1
            shown = [line for piece in pieces(code) for line in piece.shown]
            different = mismatch(ran.stdout, shown)
            if different:
                print(f"README example {number}: {different}", file=sys.stderr)
                status = 1
    table = subprocess.run([sys.executable, str(ROOT / "tools" / "gen_api_table.py"), "--check"])
    return status or table.returncode


if __name__ == "__main__":
    sys.exit(main())
