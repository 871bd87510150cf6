"""The ``quiva`` command line: check, format and generate Brazilian documents in CSV,
Parquet and JSON lines files (``pip install "quiva[cli]"``).

The work is done by ``quiva_columns`` one batch at a time, so memory stays bounded by a
batch whatever the file's size.
"""

import importlib.util
import sys
from typing import List, Optional

__all__ = ["main"]

# What the command line needs beyond quiva itself: the cli extra's packages.
NEEDS = ("click", "rich", "pyarrow")


def _missing() -> List[str]:
    missing = []
    for name in NEEDS:
        try:
            found = importlib.util.find_spec(name) is not None and sys.modules.get(name, True) is not None
        except (ImportError, ValueError):
            found = False
        if not found:
            missing.append(name)
    return missing


def main(argv: Optional[List[str]] = None) -> int:
    """The command, or one line naming the extra to install when its packages are missing
    (``pip install .`` installs quiva without them)."""
    missing = _missing()
    if missing:
        from quiva_cli.texts import say

        sys.stderr.write(say("error", prog="quiva", message=say("missing_extra", modules=", ".join(missing))) + "\n")
        return 2
    from quiva_cli.main import main as run

    return run(argv)
