#!/usr/bin/env python3
"""Generate core/src/municipio/municipios_data.cpp from core/src/municipio/municipios.tsv.

The output holds, as constant data that needs no work at load time:
  MUNICIPIOS         the records {code, name, state} in the file's order; the names are
                     views into one array holding all names;
  CAPITAL_CODES      the capital of each state, in State index order;
  SORTED_CODES /     the codes in ascending order with each one's record position,
  SORTED_POSITIONS   for a binary search by code;
  LOWER_NAMES /      every name lowercased as quiva::lowercase_chars does it, in table
  LOWER_NAME_STARTS  order, each followed by a NUL byte, in one buffer, with the offset
                     where each name starts, so a name search is one scan of one buffer.

The input is checked before anything is written; a bad line is reported with its
number and nothing is generated. --check regenerates in memory and fails if the
checked-in output differs.

Usage: python3 tools/gen_municipios.py [--check] [--input PATH] [--output PATH]
"""
from __future__ import annotations

import argparse
import sys
from pathlib import Path
from typing import NamedTuple

sys.path.insert(0, str(Path(__file__).resolve().parent))
from gen_lowercase import lowercase_chars  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
DEFAULT_INPUT = ROOT / "core" / "src" / "municipio" / "municipios.tsv"
DEFAULT_OUTPUT = ROOT / "core" / "src" / "municipio" / "municipios_data.cpp"
COMMAND = "python3 tools/gen_municipios.py"

HEADER = "ibge_code\tname\tuf"

# State abbreviations in State index order, with each state's IBGE code (the first two
# digits of its municipalities' codes) and the code of its capital.
STATES = [
    ("AC", 12, 1200401), ("AL", 27, 2704302), ("AM", 13, 1302603), ("AP", 16, 1600303),
    ("BA", 29, 2927408), ("CE", 23, 2304400), ("DF", 53, 5300108), ("ES", 32, 3205309),
    ("GO", 52, 5208707), ("MA", 21, 2111300), ("MG", 31, 3106200), ("MS", 50, 5002704),
    ("MT", 51, 5103403), ("PA", 15, 1501402), ("PB", 25, 2507507), ("PE", 26, 2611606),
    ("PI", 22, 2211001), ("PR", 41, 4106902), ("RJ", 33, 3304557), ("RN", 24, 2408102),
    ("RO", 11, 1100205), ("RR", 14, 1400100), ("RS", 43, 4314902), ("SC", 42, 4205407),
    ("SE", 28, 2800308), ("SP", 35, 3550308), ("TO", 17, 1721000),
]
STATE_INDEX = {abbreviation: index for index, (abbreviation, _, _) in enumerate(STATES)}

NAME_ALPHABET = frozenset(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz '-"
    "\u00c1\u00c2\u00c9\u00cd\u00d3"  # Á Â É Í Ó
    "\u00e1\u00e2\u00e3\u00e7\u00e9\u00ea\u00ed\u00f3\u00f4\u00f5\u00fa\u00fc"  # á â ã ç é ê í ó ô õ ú ü
)

# The separator after each lowercased name; it occurs in no name.
SEPARATOR = "\0"


class Record(NamedTuple):
    line: int
    code: int
    name: str
    state: int  # State index


class InputError(Exception):
    pass


def fail(line: int, message: str) -> InputError:
    return InputError(f"line {line}: {message}")


def parse(data: bytes) -> list[Record]:
    """The records of the TSV, or InputError naming the first bad line."""
    if data.startswith(b"\xef\xbb\xbf"):
        raise fail(1, "the file starts with a byte order mark")
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()  # the final line ending
    if not lines:
        raise fail(1, "the file is empty")

    records: list[Record] = []
    first_line_of_code: dict[int, int] = {}
    for number, raw in enumerate(lines, start=1):
        try:
            line = raw.decode("utf-8")
        except UnicodeDecodeError as error:
            raise fail(number, f"invalid UTF-8 at byte {error.start + 1}") from None
        if line.endswith("\r"):
            raise fail(number, "CR LF line ending (the file uses LF only)")
        if number == 1:
            if line != HEADER:
                raise fail(number, f"the header must be {HEADER!r}, found {line!r}")
            continue

        fields = line.split("\t")
        if len(fields) != 3:
            raise fail(number, f"expected 3 tab-separated columns, found {len(fields)}")
        code_text, name, abbreviation = fields

        if len(code_text) != 7 or not all("0" <= c <= "9" for c in code_text):
            raise fail(number, f"the code {code_text!r} is not 7 ASCII digits")
        code = int(code_text)
        if abbreviation not in STATE_INDEX:
            raise fail(number, f"unknown state {abbreviation!r}")
        state = STATE_INDEX[abbreviation]
        state_code = STATES[state][1]
        if code // 100000 != state_code:
            raise fail(number, f"the code {code} does not start with {state_code}, "
                               f"the IBGE code of {abbreviation}")

        if not name:
            raise fail(number, "the name is empty")
        for position, char in enumerate(name, start=1):
            if char not in NAME_ALPHABET:
                raise fail(number, f"the name {name!r} has U+{ord(char):04X} at character "
                                   f"{position}, which is not a letter of the names' alphabet")

        if code in first_line_of_code:
            raise fail(number, f"duplicate code {code} (first on line {first_line_of_code[code]})")
        first_line_of_code[code] = number

        if records:
            previous = records[-1]
            if state == previous.state and name == previous.name:
                raise fail(number, f"duplicate name {name!r} in {abbreviation} "
                                   f"(also on line {previous.line})")
            if (state, name.encode()) < (previous.state, previous.name.encode()):
                raise fail(number, f"out of order: {name!r} ({abbreviation}) must come before "
                                   f"{previous.name!r} ({STATES[previous.state][0]}) on line "
                                   f"{previous.line}; records go by state in index order, "
                                   "then by name in code point order")
        records.append(Record(number, code, name, state))

    if not records:
        raise fail(len(lines), "the file has no records")
    if len(records) > 0xFFFF:
        raise InputError(f"{len(records)} records do not fit the 16-bit record positions")
    return records


def capital_codes(records: list[Record]) -> list[int]:
    by_code = {record.code: record for record in records}
    for abbreviation, _, capital in STATES:
        record = by_code.get(capital)
        if record is None:
            raise InputError(f"the capital of {abbreviation}, {capital}, is not in the file")
        if STATES[record.state][0] != abbreviation:
            raise InputError(f"line {record.line}: the capital of {abbreviation}, {capital}, "
                             f"belongs to {STATES[record.state][0]}")
    return [capital for _, _, capital in STATES]


def c_chars(text: str) -> str:
    """The UTF-8 bytes of text as C++ character literals, followed by a comma. The
    buffers are written as braced lists rather than string literals because some
    compilers cap the length of a string literal at 64 KiB; bytes outside printable
    ASCII are octal escapes, so the source reads the same in any charset."""
    out = []
    for byte in text.encode("utf-8"):
        if 0x20 <= byte < 0x7F and byte not in (0x27, 0x5C):
            out.append(f"'{chr(byte)}'")
        else:
            out.append(f"'\\{byte:03o}'")
    return ", ".join(out) + ","


def columns(values: list[str], width: int = 10) -> list[str]:
    return ["    " + ", ".join(values[i:i + width]) + ","
            for i in range(0, len(values), width)]


def render(records: list[Record], capitals: list[int]) -> str:
    count = len(records)
    lines = [
        f"// Generated by tools/gen_municipios.py from core/src/municipio/municipios.tsv: {COMMAND}",
        "// Do not edit: change the TSV and run the command again.",
        '#include "municipios_data.hpp"',
        "",
        "namespace quiva::municipio_data {",
        "namespace {",
        "",
        "// Every name, in table order, back to back.",
        "constexpr char NAMES[] = {",
    ]
    name_offsets = []
    offset = 0
    for record in records:
        lines.append("    " + c_chars(record.name))
        size = len(record.name.encode("utf-8"))
        name_offsets.append((offset, size))
        offset += size
    lines.append("};")
    lines += [
        "",
        "constexpr std::string_view name(std::uint32_t offset, std::uint32_t size) noexcept {",
        "  return {NAMES + offset, size};",
        "}",
        "",
        f"constexpr Municipio RECORDS[{count}] = {{",
    ]
    for record, (offset, size) in zip(records, name_offsets):
        abbreviation = STATES[record.state][0]
        lines.append(f"    {{{record.code}, name({offset}, {size}), State::{abbreviation}}},"
                     f"  // {record.name}")
    lines += ["};", ""]

    lines += ["constexpr std::uint32_t CAPITALS[State::COUNT] = {"]
    lines += columns([str(code) for code in capitals], 9)
    lines += ["};", ""]

    by_code = sorted(range(count), key=lambda i: records[i].code)
    lines += [f"constexpr std::uint32_t CODES_ASCENDING[{count}] = {{"]
    lines += columns([str(records[i].code) for i in by_code])
    lines += ["};", "", f"constexpr std::uint16_t POSITIONS_BY_CODE[{count}] = {{"]
    lines += columns([str(i) for i in by_code], 12)
    lines += ["};", ""]

    lines += ["// Every name lowercased, in table order, each followed by a NUL byte.",
              "constexpr char LOWER_NAME_BYTES[] = {"]
    starts = []
    offset = 0
    for record in records:
        lowered = lowercase_chars(record.name) + SEPARATOR
        lines.append("    " + c_chars(lowered))
        starts.append(offset)
        offset += len(lowered.encode("utf-8"))
    starts.append(offset)
    lines.append("};")
    lines += ["", f"constexpr std::uint32_t LOWER_STARTS[{count + 1}] = {{"]
    lines += columns([str(start) for start in starts])
    lines += ["};", ""]

    counts = [0] * 256
    for record in records:
        for byte in (lowercase_chars(record.name) + SEPARATOR).encode("utf-8"):
            counts[byte] += 1
    lines += ["// How often each byte occurs in LOWER_NAME_BYTES.",
              "constexpr std::uint32_t LOWER_COUNTS[256] = {"]
    lines += columns([str(c) for c in counts], 16)
    lines += [
        "};",
        "",
        "}  // namespace",
        "",
        "constexpr std::span<const Municipio> MUNICIPIOS = RECORDS;",
        "constexpr std::span<const std::uint32_t, State::COUNT> CAPITAL_CODES = CAPITALS;",
        "constexpr std::span<const std::uint32_t> SORTED_CODES = CODES_ASCENDING;",
        "constexpr std::span<const std::uint16_t> SORTED_POSITIONS = POSITIONS_BY_CODE;",
        "constexpr std::string_view LOWER_NAMES{LOWER_NAME_BYTES, sizeof LOWER_NAME_BYTES};",
        "constexpr std::span<const std::uint32_t> LOWER_NAME_STARTS = LOWER_STARTS;",
        "constexpr std::span<const std::uint32_t, 256> LOWER_BYTE_COUNTS = LOWER_COUNTS;",
        "",
        "}  // namespace quiva::municipio_data",
        "",
    ]
    return "\n".join(lines)


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the existing output instead of writing it")
    parser.add_argument("--input", type=Path, default=DEFAULT_INPUT)
    parser.add_argument("--output", type=Path, default=DEFAULT_OUTPUT)
    args = parser.parse_args(argv)

    try:
        data = args.input.read_bytes()
    except OSError as error:
        print(f"error: cannot read {args.input}: {error.strerror}", file=sys.stderr)
        return 1
    try:
        records = parse(data)
        text = render(records, capital_codes(records))
    except InputError as error:
        print(f"error: {args.input}: {error}", file=sys.stderr)
        return 1

    if args.check:
        try:
            existing = args.output.read_text(encoding="utf-8")
        except OSError as error:
            print(f"error: cannot read {args.output}: {error.strerror}", file=sys.stderr)
            return 1
        if existing != text:
            print(f"error: {args.output} is out of date; run {COMMAND}", file=sys.stderr)
            return 1
        return 0

    args.output.write_bytes(text.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
