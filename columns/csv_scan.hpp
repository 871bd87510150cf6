// The command line's CSV reader: one pass over a block of a file that finds where each
// record and each field of it starts and ends, and the text of the fields asked for.
//
// It reads CSV as RFC 4180 writes it and as Python's csv module and Arrow's reader take
// it: a quote opens a quoted field only as the field's first character; inside one, two
// quotes are one quote and everything else (delimiters, line breaks) is text; what
// follows the closing quote up to the next delimiter is text too. A line ends in a line
// feed, a carriage return or both; an empty line is no record. The spans let the command
// write a row back with only the fields it changed replaced, every other byte as it was.
//
// Plain C++, no Python: the extension's binding turns a scan into Arrow buffers, and the
// GoogleTest suite and a fuzz target drive it directly. The time is linear in the block
// and nothing is kept per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quiva::columns::csv {

// A field of one column asked for, over every record of the scan.
struct ColumnText {
  std::size_t index = 0;                 // the column's position in a record (0-based)
  std::vector<std::int64_t> begins;      // each record's field as written (quotes and all)
  std::vector<std::int64_t> ends;
  std::vector<std::int32_t> offsets{0};  // the field's text without its quoting, Arrow's layout
  std::string bytes;
  std::vector<std::uint8_t> valid;       // 0 for an empty unquoted field: no value
  std::size_t null_count = 0;
};

enum class Problem : std::uint8_t {
  None,
  // A record with another number of fields than the first: its line and count say which.
  Ragged,
  // A quote opened and never closed before the end of the file.
  UnclosedQuote,
  // The text of one column in one block outgrew Arrow's 32-bit offsets.
  TooLarge,
};

struct Scan {
  // Bytes of whole records: a record with its line end and the empty lines after it. A
  // block that ends inside a record (not the file's last block) stops before it.
  std::size_t consumed = 0;
  // Empty lines before the first record.
  std::size_t lead = 0;
  // Line ends in the consumed bytes (quoted ones included), for the next block's numbers.
  std::size_t lines = 0;
  std::vector<std::int64_t> starts;  // each record's first byte
  std::vector<std::int64_t> ends;    // where each record's last field ends, before its line end
  std::vector<ColumnText> columns;
  // The fields of every record: the first record's, or what the options said.
  std::size_t fields = 0;
  Problem problem = Problem::None;
  std::size_t problem_line = 0;      // 0-based, counted from the block's first byte
  std::size_t problem_fields = 0;    // the fields a ragged record has
};

struct Options {
  char delimiter = ',';
  char quote = '"';
  // The fields every record must have; 0 takes the first record's count.
  std::size_t fields = 0;
  // No more bytes follow: a record cut short by the end is the file's last.
  bool final = false;
  // Stop after this many records (0: no limit); the header is read alone this way.
  std::size_t max_records = 0;
};

// Scans `data` from its first byte; `wanted` are the columns whose text is kept.
[[nodiscard]] Scan scan(std::string_view data, const Options& options, const std::vector<std::size_t>& wanted);

}  // namespace quiva::columns::csv
