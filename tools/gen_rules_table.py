"""Writes the README's rules table from the core's own rows: each document's header in
core/include/quiva/ holds one `inline constexpr DocumentRules` row (quiva/rules.hpp) of
plain string literals, read here and written between the table's two marker lines.

    python tools/gen_rules_table.py          rewrite README.md's table
    python tools/gen_rules_table.py --check  exit 1 if README.md's table is not current

It needs no build: the generators phase checks the table without the extension.
"""
from __future__ import annotations

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
README = ROOT / "README.md"
HEADERS = ROOT / "core" / "include" / "quiva"
BEGIN = "<!-- rules-table: begin (tools/gen_rules_table.py writes this table) -->"
END = "<!-- rules-table: end -->"

# The fields of quiva::DocumentRules, in order, and their columns.
COLUMNS = [
    ("document", "document"),
    ("body", "issuing body"),
    ("source", "published source"),
    ("shape", "shape"),
    ("check", "check"),
    ("constraints", "constraints beyond the check digits"),
    ("silent", "where the source is silent"),
    ("leading_zeros", "dropped leading zeros"),
]

# The rows in the README's order: quiva's four documents, then quiva_extra's. Every row
# found in the headers must be named here and every name must be found.
ORDER = [
    ("cpf", "RULES"), ("cnpj", "RULES"), ("cep", "RULES"), ("rg", "RULES"),
    ("pis", "RULES"), ("cnh", "RULES"), ("titulo", "RULES"), ("renavam", "RULES"),
    ("cns", "RULES"), ("certidao", "RULES"), ("placa", "RULES"), ("telefone", "RULES"),
    ("processo", "RULES"), ("chave", "RULES"), ("boleto", "RULES"), ("ie", "RULES"),
    ("pix", "KEY_RULES"), ("pix", "BRCODE_RULES"),
]

ROW = re.compile(r"^inline constexpr DocumentRules (\w+)\{\n(.*?)^\};", re.M | re.S)
FIELD = re.compile(r'\s*\.(\w+) = ((?:"[^"\\\n]*"\s*)+),')
LITERAL = re.compile(r'"([^"\\\n]*)"')


class RowError(Exception):
    pass


def parse_row(where: str, body: str) -> dict[str, str]:
    fields: dict[str, str] = {}
    position = 0
    while position < len(body.rstrip()):
        match = FIELD.match(body, position)
        if not match:
            raise RowError(f"{where}: not a field of plain string literals: {body[position:].strip()[:60]!r}")
        fields[match.group(1)] = "".join(LITERAL.findall(match.group(2)))
        position = match.end()
    names = [name for name, _ in COLUMNS]
    if list(fields) != names:
        raise RowError(f"{where}: fields {list(fields)}, expected {names}")
    for name, value in fields.items():
        if not value.strip():
            raise RowError(f"{where}: {name} is empty")
        if "|" in value:
            raise RowError(f"{where}: {name} holds '|', which would split the table's cell")
    return fields


def rows(headers: pathlib.Path = HEADERS) -> list[dict[str, str]]:
    found: dict[tuple[str, str], dict[str, str]] = {}
    for header in sorted(headers.glob("*.hpp")):
        for match in ROW.finditer(header.read_text(encoding="utf-8")):
            key = (header.stem, match.group(1))
            found[key] = parse_row(f"{header.name}: {match.group(1)}", match.group(2))
    if set(found) != set(ORDER):
        missing = sorted(set(ORDER) - set(found))
        unlisted = sorted(set(found) - set(ORDER))
        raise RowError(f"rows missing from the headers: {missing}; rows not in ORDER: {unlisted}")
    return [found[key] for key in ORDER]


def table(headers: pathlib.Path = HEADERS) -> str:
    lines = ["| " + " | ".join(title for _, title in COLUMNS) + " |",
             "|" + "---|" * len(COLUMNS)]
    for row in rows(headers):
        lines.append("| " + " | ".join(row[name] for name, _ in COLUMNS) + " |")
    return "\n".join(lines)


def render(text: str, headers: pathlib.Path = HEADERS) -> str:
    start, end = text.index(BEGIN) + len(BEGIN), text.index(END)
    return text[:start] + "\n" + table(headers) + "\n" + text[end:]


def main(argv: list[str]) -> int:
    readme = README
    if "--readme" in argv:
        readme = pathlib.Path(argv[argv.index("--readme") + 1])
    headers = HEADERS
    if "--headers" in argv:
        headers = pathlib.Path(argv[argv.index("--headers") + 1])
    text = readme.read_text(encoding="utf-8")
    try:
        wanted = render(text, headers)
    except RowError as error:
        print(f"gen_rules_table.py: {error}", file=sys.stderr)
        return 2
    if "--check" in argv:
        if wanted != text:
            print("README.md's rules table is not current: run python tools/gen_rules_table.py",
                  file=sys.stderr)
            return 1
        return 0
    readme.write_text(wanted, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
