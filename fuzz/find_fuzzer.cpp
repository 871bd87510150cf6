// Fuzzes the finder with arbitrary bytes, malformed UTF-8 included.
//
// Whatever the text: matches come in order, never overlap and lie inside it; each one's
// text is the bytes at its span; its code-point offsets count what an independent count gives; its bare
// value is digits and capitals only; a redaction with labels replaces exactly the valid
// matches, and no label is read as part of a match. Asking for one document finds no
// other.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.hpp"
#include "quiva/find.hpp"

namespace {

std::size_t code_points(std::string_view text) noexcept {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quiva::find;
  const std::string_view text = quiva_fuzz::as_text(data, size);
  const std::vector<Match> found = find(text);
  std::size_t previous_end = 0;
  for (const Match& match : found) {
    FUZZ_REQUIRE(match.begin >= previous_end && match.begin < match.end && match.end <= text.size());
    FUZZ_REQUIRE(match.text == text.substr(match.begin, match.end - match.begin));
    FUZZ_REQUIRE(match.char_begin == code_points(text.substr(0, match.begin)));
    FUZZ_REQUIRE(match.char_end - match.char_begin == code_points(match.text));
    FUZZ_REQUIRE(!match.value.empty() && match.value.size() <= match.text.size());
    FUZZ_REQUIRE(match.confidence > 0 && match.confidence < 1);
    FUZZ_REQUIRE((match.alternatives & bit(match.document)) == 0);
    for (const char c : match.value) FUZZ_REQUIRE(quiva_fuzz::is_digit(c) || quiva_fuzz::is_upper(c));
    previous_end = match.end;
  }
  // The redaction replaces exactly the valid matches, and a label is never read as (a
  // part of) a document. (A text may hold more once redacted: "432+55 11 98765-4321"
  // hides a phone glued to the digits before it, which a label in their place frees.)
  std::vector<Match> valid;
  for (const Match& match : found)
    if (match.valid) valid.push_back(match);
  std::vector<std::string> labels;
  for (const Match& match : valid) labels.emplace_back(label(match.document));
  const std::string redacted = redact(text, ALL_DOCUMENTS, Replacement::Label, false);
  FUZZ_REQUIRE(redacted == splice(text, valid, labels));
  std::vector<std::pair<std::size_t, std::size_t>> label_spans;
  std::size_t shift = 0;
  for (std::size_t k = 0; k < valid.size(); ++k) {
    const std::size_t at = valid[k].begin + shift;
    label_spans.emplace_back(at, at + labels[k].size());
    shift += labels[k].size();
    shift -= valid[k].end - valid[k].begin;
  }
  for (const Match& match : find(redacted))
    for (const auto& [begin, end] : label_spans) FUZZ_REQUIRE(match.end <= begin || match.begin >= end);
  for (const Match& match : find(text, bit(Document::Cpf))) FUZZ_REQUIRE(match.document == Document::Cpf);
  return 0;
}
