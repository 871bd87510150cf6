"""Writes the Documents page's table of the inscrição estadual forms of the 27 states from the
core's own table (quiva_extra._ie_shapes()), between its two marker lines.

    python tools/ie_shapes.py          rewrite docs/documents/index.md's table
    python tools/ie_shapes.py --check  exit 1 if that table is not current
"""
import pathlib
import sys

import quiva
import quiva_extra

PAGE = pathlib.Path(__file__).resolve().parent.parent / "docs" / "documents" / "index.md"
BEGIN = "<!-- ie-shapes: begin (tools/ie_shapes.py writes this table) -->"
END = "<!-- ie-shapes: end -->"


def table() -> str:
    rows = ["| UF | digits | mask | leading codes |", "|---|---|---|---|"]
    for shape in quiva_extra._ie_shapes():
        uf = quiva.state_abbreviation(shape["uf"])
        prefix = shape["prefix"] or "—"
        rows.append(f"| {uf} | {shape['digits']} | `{shape['mask']}` | {prefix} |")
    return "\n".join(rows)


def render(text: str) -> str:
    start, end = text.index(BEGIN) + len(BEGIN), text.index(END)
    return text[:start] + "\n" + table() + "\n" + text[end:]


def main(argv: list) -> int:
    text = PAGE.read_text(encoding="utf-8")
    wanted = render(text)
    if "--check" in argv:
        if wanted != text:
            print("docs/documents/index.md's IE table is not current: run python tools/ie_shapes.py", file=sys.stderr)
            return 1
        return 0
    PAGE.write_text(wanted, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
