"""The ``quiva`` command line: check, format and generate Brazilian documents in CSV,
Parquet and JSON lines files (``pip install "quiva[cli]"``).

The work is done by ``quiva_columns`` one batch at a time, so memory stays bounded by a
batch whatever the file's size.
"""

from quiva_cli.main import main

__all__ = ["main"]
