#!/usr/bin/env python3
"""Writes quiva_django's gettext catalogue for Brazilian Portuguese from the message
table (python/quiva_messages):

    python/quiva_django/locale/pt_BR/LC_MESSAGES/django.po   (read by translators)
    python/quiva_django/locale/pt_BR/LC_MESSAGES/django.mo   (read by Django)

    tools/gen_messages.py            write both
    tools/gen_messages.py --check    exit 1 unless both are current

Needs Babel, at the release pinned in tests/django/requirements.txt (its name is in
the header).
"""
import datetime
import io
import pathlib
import sys

from babel.messages.catalog import Catalog
from babel.messages.mofile import write_mo
from babel.messages.pofile import write_po

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "python"))
from quiva_messages import MESSAGES  # noqa: E402

TARGET = ROOT / "python" / "quiva_django" / "locale" / "pt_BR" / "LC_MESSAGES"
COMMAND_LINE = "cli."

# A fixed date, so that the files change only when the table does.
DATE = datetime.datetime(2026, 1, 1, tzinfo=datetime.timezone.utc)


def catalogue() -> Catalog:
    catalog = Catalog(locale="pt_BR", domain="django", project="quiva", version="",
                      creation_date=DATE, revision_date=DATE, charset="utf-8",
                      fuzzy=False, language_team="quiva", last_translator="quiva")
    catalog.header_comment = (
        "# quiva's messages in Brazilian Portuguese, written by tools/gen_messages.py from\n"
        "# the table in python/quiva_messages: edit the table, then run the tool.")
    for key, message in MESSAGES.items():
        # The command line's own texts are not Django's, and in a project's merged
        # catalogue its short words ("valid", "rows") would translate other apps' texts.
        if not key.startswith(COMMAND_LINE):
            catalog.add(message.en, message.pt_br, auto_comments=[key])
    return catalog


def files() -> dict:
    po, mo = io.BytesIO(), io.BytesIO()
    write_po(po, catalogue(), width=0, omit_header=False, sort_output=False,
             include_previous=False, include_lineno=False)
    write_mo(mo, catalogue())
    return {"django.po": po.getvalue(), "django.mo": mo.getvalue()}


def main(argv: list) -> int:
    check = argv[1:] == ["--check"]
    stale = []
    for name, content in files().items():
        path = TARGET / name
        if check:
            if not path.exists() or path.read_bytes() != content:
                stale.append(str(path.relative_to(ROOT)))
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(content)
    if stale:
        print("stale, run tools/gen_messages.py: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
