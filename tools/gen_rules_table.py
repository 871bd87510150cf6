"""Writes the documents' rules from the core's own rows: each document's header in
core/include/quiva/ holds one `inline constexpr DocumentRules` row (quiva/rules.hpp) of
plain string literals, read here and written as the table of docs/documents/index.md
(between its two marker lines), as one page per document (docs/documents/<name>.md, with
the functions each surface defines for it) and as the site's list of those pages
(mkdocs.yml, between its marker lines).

    python tools/gen_rules_table.py          rewrite the table, the pages and the list
    python tools/gen_rules_table.py --check  exit 1 if any of them is not current

It needs no build: the generators phase checks the table without the extension.
"""
from __future__ import annotations

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
PAGE = ROOT / "docs" / "documents" / "index.md"
MKDOCS = ROOT / "mkdocs.yml"
NAV_BEGIN = "      # documents: begin (tools/gen_rules_table.py writes this list)"
NAV_END = "      # documents: end"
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

# The rows in the table's order: quiva's four documents, then quiva_extra's. Every row
# found in the headers must be named here and every name must be found.
ORDER = [
    ("cpf", "RULES"), ("cnpj", "RULES"), ("cep", "RULES"), ("rg", "RULES"),
    ("pis", "RULES"), ("cnh", "RULES"), ("titulo", "RULES"), ("renavam", "RULES"),
    ("cns", "RULES"), ("certidao", "RULES"), ("placa", "RULES"), ("telefone", "RULES"),
    ("processo", "RULES"), ("chave", "RULES"), ("boleto", "RULES"), ("ie", "RULES"),
    ("pix", "KEY_RULES"), ("pix", "BRCODE_RULES"),
]
# Each row's page, named by the prefix its functions share.
PAGE_NAMES = {("pix", "BRCODE_RULES"): "brcode"}
SURFACES = [
    ("quiva", ROOT / "stubs" / "quiva-stubs" / "__init__.pyi"),
    ("quiva_extra", ROOT / "python" / "quiva_extra.pyi"),
    ("quiva_columns", ROOT / "python" / "quiva_columns" / "__init__.pyi"),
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
    return [row for _, row in named_rows(headers)]


def named_rows(headers: pathlib.Path = HEADERS) -> list[tuple[str, dict[str, str]]]:
    found: dict[tuple[str, str], dict[str, str]] = {}
    for header in sorted(headers.glob("*.hpp")):
        for match in ROW.finditer(header.read_text(encoding="utf-8")):
            key = (header.stem, match.group(1))
            found[key] = parse_row(f"{header.name}: {match.group(1)}", match.group(2))
    if set(found) != set(ORDER):
        missing = sorted(set(ORDER) - set(found))
        unlisted = sorted(set(found) - set(ORDER))
        raise RowError(f"rows missing from the headers: {missing}; rows not in ORDER: {unlisted}")
    return [(PAGE_NAMES.get(key, key[0]), found[key]) for key in ORDER]


def table(headers: pathlib.Path = HEADERS) -> str:
    lines = ["| " + " | ".join(title for _, title in COLUMNS) + " |",
             "|" + "---|" * len(COLUMNS)]
    for row in rows(headers):
        lines.append("| " + " | ".join(row[name] for name, _ in COLUMNS) + " |")
    return "\n".join(lines)


def render(text: str, headers: pathlib.Path = HEADERS) -> str:
    start, end = text.index(BEGIN) + len(BEGIN), text.index(END)
    return text[:start] + "\n" + table(headers) + "\n" + text[end:]


def _defined(path: pathlib.Path, pattern: str) -> list[str]:
    return sorted(set(re.findall(pattern, path.read_text(encoding="utf-8"), flags=re.M)))


def document_page(name: str, row: dict[str, str]) -> str:
    lines = ["<!-- written by tools/gen_rules_table.py from the core's rules row: edit the row, not this page -->",
             f"# {row['document']}", "", "| | |", "|---|---|"]
    lines += [f"| {title} | {row[field]} |" for field, title in COLUMNS if field != "document"]
    lines += ["", "## In every surface", ""]
    for module, path in SURFACES:
        classes = [found for found in _defined(path, r"^class (\w+)") if found.lower().startswith(name)]
        functions = _defined(path, rf"^def ({name}_\w+)\(")
        if classes or functions:
            lines.append(f"- `{module}`: " + ", ".join(f"`{found}`" for found in classes + functions))
    django = [found for found in _defined(ROOT / "python" / "quiva_django" / "fields.py", r"^class (\w+)Field\(")
              if found.lower() == name]
    if django:
        lines.append(f"- Django: `quiva_django.fields.{django[0]}Field`, with its form and serializer fields "
                     "([Web](../web.md))")
    pydantic = [found for found in _defined(ROOT / "python" / "quiva_pydantic" / "__init__.py",
                                            r"^(\w+) = Annotated\[") if found.lower().startswith(name)]
    if pydantic:
        lines.append(f"- Pydantic: `quiva_pydantic.{pydantic[0]}` ([Web](../web.md))")
    lines += ["", "Every document's rules side by side: [Documents](index.md)."]
    return "\n".join(lines) + "\n"


def nav(names: list[str], text: str) -> str:
    start, end = text.index(NAV_BEGIN) + len(NAV_BEGIN), text.index(NAV_END)
    listed = "".join(f"\n      - documents/{name}.md" for name in names)
    return text[:start] + listed + "\n" + text[end:]


def main(argv: list[str]) -> int:
    page = PAGE
    if "--page" in argv:
        page = pathlib.Path(argv[argv.index("--page") + 1])
    headers = HEADERS
    if "--headers" in argv:
        headers = pathlib.Path(argv[argv.index("--headers") + 1])
    try:
        named = named_rows(headers)
        wanted = {page: render(page.read_text(encoding="utf-8"), headers)}
    except RowError as error:
        print(f"gen_rules_table.py: {error}", file=sys.stderr)
        return 2
    if page == PAGE:
        for name, row in named:
            wanted[page.parent / f"{name}.md"] = document_page(name, row)
        wanted[MKDOCS] = nav([name for name, _ in named], MKDOCS.read_text(encoding="utf-8"))
    stale = [path for path, text in wanted.items()
             if not path.exists() or path.read_text(encoding="utf-8") != text]
    if "--check" in argv:
        if stale:
            print(f"not current: {', '.join(str(path.relative_to(ROOT)) for path in stale)}: run python "
                  "tools/gen_rules_table.py", file=sys.stderr)
            return 1
        return 0
    for path in stale:
        path.write_text(wanted[path], encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
