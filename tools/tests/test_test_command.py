"""The test command: the Contributing page lists the phases noxfile.py runs, in their order, and each
phase is skipped by its QUIVA_SKIP_<PHASE> variable."""
from __future__ import annotations

import json
import os
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
NOXFILE = ROOT / "noxfile.py"


def nox(*args: str, env: dict[str, str] | None = None) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, "-m", "nox", "-f", str(NOXFILE), *args], cwd=ROOT,
                          capture_output=True, text=True, env=env)


def full_run() -> list[str]:
    """The sessions a plain `nox` runs, in order: all but the edit-and-test loop's."""
    listed = nox("--list", "--json")
    assert listed.returncode == 0, listed.stderr
    return [session["session"] for session in json.loads(listed.stdout) if "fast" not in session["tags"]]


def listed_phases() -> list[str]:
    """The names heading each item of docs/contributing.md's numbered list of phases."""
    text = (ROOT / "docs" / "contributing.md").read_text(encoding="utf-8")
    section = text[text.index("## Run every test"):]
    section = section[:section.index("\n## ", 1)]
    heads = re.findall(r"^\d+\. (.*?) — ", section, flags=re.M)
    return [name for head in heads for name in re.findall(r"`([^`]+)`", head)]


def test_the_contributing_page_lists_the_phases_in_the_order_they_run():
    assert listed_phases() == full_run()


def test_each_phase_is_skipped_by_its_variable():
    phases = full_run()
    variables = {f"QUIVA_SKIP_{name.upper().replace('-', '_')}": "1" for name in phases}
    ran = nox("--no-dependencies", "--sessions", *phases, env={**os.environ, **variables})
    assert ran.returncode == 0, ran.stderr
    for name, variable in zip(phases, variables):
        assert f"Session {name} skipped: {variable}=1" in ran.stderr
