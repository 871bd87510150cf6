"""The summary a command ends with: a table for a person, one JSON object for a script,
and the exit status both mean."""

import json
import sys
from typing import Dict, List, Optional

from quiva_cli.texts import say


class Report:
    """The counts of one run, in the order they are shown (rows first), with the time it
    took and the files it read and wrote."""

    def __init__(self, title: str, input: Optional[str], output: Optional[str] = None) -> None:
        self.title = title
        self.input = input
        self.output = output
        self.counts: Dict[str, int] = {}
        self.seconds = 0.0
        # Set when the user asked for status 1 on invalid rows.
        self.fail_on: Optional[str] = None
        # For a CSV input: whether its first row was taken for a header.
        self.header: Optional[bool] = None

    def add(self, **counts: int) -> None:
        for name, value in counts.items():
            self.counts[name] = self.counts.get(name, 0) + int(value)

    @property
    def exit_code(self) -> int:
        """1 when the run found what the user asked to fail on; 0 otherwise."""
        return 1 if self.fail_on is not None and self.counts.get(self.fail_on, 0) > 0 else 0

    def as_json(self) -> str:
        fields = {**self.counts, "seconds": round(self.seconds, 6), "input": self.input, "output": self.output}
        if self.header is not None:
            fields["header"] = self.header
        return json.dumps(fields, ensure_ascii=False, allow_nan=False) + "\n"

    def as_table(self) -> str:
        from rich.console import Console
        from rich.markup import escape
        from rich.table import Table

        table = Table(title=escape(self.title))
        if self.header is not None:
            table.caption = escape(say("with_header" if self.header else "without_header"))
        # The headings in the user's language; the JSON keys stay as they are, for scripts.
        columns: List[str] = [*(say(name) for name in self.counts), say("rate")]
        for name in columns:
            table.add_column(name, justify="right")
        rows = self.counts.get("rows", 0)
        rate = rows / self.seconds if self.seconds > 0 else float(rows)
        table.add_row(*(f"{value:,}" for value in self.counts.values()), f"{rate:,.0f}")
        out = Console(soft_wrap=True)
        with out.capture() as summary:
            out.print(table)
        return summary.get()

    def render(self, as_json: bool) -> str:
        """The summary, drawn before the outputs are committed so that nothing can fail
        once they are."""
        return self.as_json() if as_json else self.as_table()

    @staticmethod
    def show(text: str, to_stderr: bool = False) -> None:
        stream = sys.stderr if to_stderr else sys.stdout
        stream.write(text)
        stream.flush()
