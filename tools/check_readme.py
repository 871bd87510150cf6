#!/usr/bin/env python3
"""Checks README.md's Python examples: they type-check under `mypy --strict` against the
shipped stubs, and they run. Also checks that the README's API table is current.

quiva must be importable (installed, or its build directory on PYTHONPATH).
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent


def examples():
    text = (ROOT / "README.md").read_text(encoding="utf-8")
    return re.findall(r"```python\n(.*?)```", text, flags=re.S)


def main():
    blocks = examples()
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
        for number, code in enumerate(blocks):
            path = pathlib.Path(tmp, f"readme_example_{number}.py")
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
            print(f"README examples do not type-check:\n{typed.stdout}{typed.stderr}", file=sys.stderr)
            status = 1
        path_env = os.pathsep.join(filter(None, [os.environ.get("PYTHONPATH"), str(ROOT / "python")]))
        for number, path in enumerate(paths):
            ran = subprocess.run([sys.executable, str(path)], capture_output=True, text=True,
                                 env=dict(os.environ, PYTHONPATH=path_env))
            if ran.returncode != 0:
                print(f"README example {number} fails:\n{ran.stderr}", file=sys.stderr)
                status = 1
    table = subprocess.run([sys.executable, str(ROOT / "tools" / "gen_api_table.py"), "--check"])
    return status or table.returncode


if __name__ == "__main__":
    sys.exit(main())
