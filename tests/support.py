"""Helpers shared by the Python tests."""
import os
import select
import sys

import pytest

HAS_NOTES = sys.version_info >= (3, 11)

# The module's own text for an IBGE code outside 0..4294967295.
OUT_OF_RANGE = "out of range integral type conversion attempted"


class Index:
    """An object that is an integer only through __index__; given an exception, its
    __index__ raises it."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        if isinstance(self.value, BaseException):
            raise self.value
        return self.value


def raises_exactly(exception, call, text, note=None):
    """Calls `call`, checks it raises exactly exception(text) and, where the
    interpreter has notes, that the note names the parameter."""
    with pytest.raises(exception) as info:
        call()
    assert type(info.value) is exception
    assert str(info.value) == text
    if note is not None and HAS_NOTES:
        assert info.value.__notes__ == [f"while processing '{note}'"]
    return info.value


def raises_type_error(call, text, note=None):
    return raises_exactly(TypeError, call, text, note)


def raises_encode_error(call, parameter):
    """Calls `call` with a str holding an unpaired surrogate: the interpreter's own
    UnicodeEncodeError, noting the parameter where the interpreter has notes."""
    with pytest.raises(UnicodeEncodeError) as info:
        call()
    if HAS_NOTES:
        assert info.value.__notes__ == [f"while processing '{parameter}'"]


def cli_runner():
    """click's test runner with standard error kept apart from standard output, as click
    8.2 and later always keep it (8.1 mixes them unless told)."""
    from click.testing import CliRunner

    try:
        return CliRunner(mix_stderr=False)
    except TypeError:  # click 8.2 and later: no such argument
        return CliRunner()


def read_terminal(controller: int) -> bytes:
    """Everything a process writes to the pseudo-terminal whose controlling side is
    `controller`, until it closes (or is silent for a minute)."""
    seen = b""
    while True:
        ready, _, _ = select.select([controller], [], [], 60)
        if not ready:
            return seen
        try:
            chunk = os.read(controller, 4096)
        except OSError:  # the terminal closed with the process
            return seen
        if not chunk:
            return seen
        seen += chunk
