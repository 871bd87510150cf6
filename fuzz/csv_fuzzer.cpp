// The command line's CSV scanner on any bytes: every span inside the block and in order,
// every kept text no longer than its field as written, and the file read in two blocks
// cut anywhere (the way the command reads it) giving the records of the whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "columns/csv_scan.hpp"
#include "fuzz_check.hpp"

namespace csv = quiva::columns::csv;

namespace {

void check_spans(const csv::Scan& found, std::size_t size) {
  FUZZ_REQUIRE(found.consumed <= size);
  FUZZ_REQUIRE(found.lead <= found.consumed);
  FUZZ_REQUIRE(found.starts.size() == found.ends.size());
  std::int64_t last = static_cast<std::int64_t>(found.lead);
  for (std::size_t r = 0; r < found.starts.size(); ++r) {
    FUZZ_REQUIRE(found.starts[r] >= last);
    FUZZ_REQUIRE(found.ends[r] >= found.starts[r]);
    last = found.ends[r];
  }
  if (found.problem == csv::Problem::None) FUZZ_REQUIRE(last <= static_cast<std::int64_t>(found.consumed));
  for (const csv::ColumnText& column : found.columns) {
    FUZZ_REQUIRE(column.begins.size() == found.starts.size());
    FUZZ_REQUIRE(column.offsets.size() == column.begins.size() + 1);
    for (std::size_t r = 0; r < column.begins.size(); ++r) {
      FUZZ_REQUIRE(column.begins[r] >= found.starts[r] && column.ends[r] <= found.ends[r]);
      const std::int64_t text = column.offsets[r + 1] - column.offsets[r];
      FUZZ_REQUIRE(text >= 0 && text <= column.ends[r] - column.begins[r]);
    }
    FUZZ_REQUIRE(static_cast<std::size_t>(column.offsets.back()) == column.bytes.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static constexpr char delimiters[] = {',', ';', '\t', '|'};
  const char delimiter = delimiters[data[0] % 4];
  const std::size_t cut_at = data[1];
  const std::string_view text = quiva_fuzz::as_text(data + 2, size - 2);
  const std::vector<std::size_t> wanted{0, 1, 2};

  const csv::Scan all = csv::scan(text, csv::Options{delimiter, '"', 0, true, 0}, wanted);
  check_spans(all, text.size());
  if (all.problem != csv::Problem::None) return 0;
  FUZZ_REQUIRE(all.consumed == text.size());

  // The same bytes in two blocks: the first cut anywhere, the rest with what it left.
  const std::size_t cut = text.empty() ? 0 : cut_at % (text.size() + 1);
  const csv::Scan head = csv::scan(text.substr(0, cut), csv::Options{delimiter, '"', 0, false, 0}, wanted);
  check_spans(head, cut);
  FUZZ_REQUIRE(head.problem == csv::Problem::None);
  const csv::Scan rest = csv::scan(text.substr(head.consumed), csv::Options{delimiter, '"', 0, true, 0}, wanted);
  check_spans(rest, text.size() - head.consumed);
  FUZZ_REQUIRE(head.starts.size() + rest.starts.size() == all.starts.size());
  FUZZ_REQUIRE(head.lines + rest.lines == all.lines);
  for (std::size_t c = 0; c < wanted.size(); ++c) {
    FUZZ_REQUIRE(head.columns[c].bytes + rest.columns[c].bytes == all.columns[c].bytes);
    FUZZ_REQUIRE(head.columns[c].null_count + rest.columns[c].null_count == all.columns[c].null_count);
  }
  return 0;
}
