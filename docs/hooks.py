"""MkDocs hook: the API reference is read from the stubs shipped in the wheel. The reader
takes a compiled module's stubs only as a package under the module's name, so quiva's
stub-only package (stubs/quiva-stubs) and quiva_extra's stub file are copied so into the
build directory."""
from __future__ import annotations

import pathlib
import re
import shutil

ROOT = pathlib.Path(__file__).resolve().parent.parent
STUBS = ROOT / "_build" / "docs-stubs"

# Copied when the configuration loads this hook, before the reader is set up with its paths.
for module, stub in [("quiva", ROOT / "stubs" / "quiva-stubs" / "__init__.pyi"),
                     ("quiva_extra", ROOT / "python" / "quiva_extra.pyi")]:
    (STUBS / module).mkdir(parents=True, exist_ok=True)
    shutil.copyfile(stub, STUBS / module / "__init__.pyi")


# The language plugin points each page's <link rel="alternate"> at that page in the other
# language; Material's script fetches "sitemap.xml" beside every such link, which is there
# only at the site's roots, so each page load logged two 404s. The language switcher's own
# links (in the header) still lead to the same page in the other language.
ALTERNATE = re.compile(r'\s*<link rel="alternate" href="[^"]*" hreflang="[^"]*">')


def on_post_page(output, page, config):
    return ALTERNATE.sub("", output)
