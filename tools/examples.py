"""The documentation's Python examples show what they print as comments: the lines starting
"# " right under the code that prints (a heading comment stands after a blank line). This
cuts an example into pieces that each end with such shown output, so the pieces can be run
in turn and what each printed compared with what it shows (docs/conftest.py and
tools/check_readme.py)."""
from __future__ import annotations

from typing import List, NamedTuple


class Piece(NamedTuple):
    first_line: int      # 0-based, within the example
    code: str
    shown: List[str]     # the output the piece shows, in order; [] when it shows none


def pieces(source: str) -> List[Piece]:
    lines = source.splitlines()
    found: List[Piece] = []
    start = 0
    index = 0
    while index < len(lines):
        line = lines[index]
        previous = lines[index - 1] if index else ""
        follows_code = bool(previous.strip()) and not previous.startswith("#")
        printed = any("print(" in code for code in lines[start:index])
        if line.startswith("#") and follows_code and printed:
            end = index
            while end < len(lines) and lines[end].startswith("#"):
                end += 1
            shown = [comment[2:] if comment.startswith("# ") else comment[1:] for comment in lines[index:end]]
            found.append(Piece(start, "\n".join(lines[start:index]) + "\n", shown))
            start = index = end
            continue
        index += 1
    if start < len(lines):
        found.append(Piece(start, "\n".join(lines[start:]) + "\n", []))
    return found


def mismatch(printed: str, shown: List[str]) -> str | None:
    """What differs between a piece's output and what it shows (the output may begin with
    lines the example does not show, such as a random value), or None."""
    lines = [line.rstrip() for line in printed.splitlines()]
    if not shown or lines[-len(shown):] == [line.rstrip() for line in shown]:
        return None
    # A long line may be shown wrapped, the pieces of the line in turn.
    if lines and lines[-1] == "".join(shown).rstrip():
        return None
    return "printed:\n" + "\n".join(lines) + "\nthe example shows:\n" + "\n".join(shown)
