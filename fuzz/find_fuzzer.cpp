// Fuzzes the finder with arbitrary bytes, malformed UTF-8 included.
//
// Whatever the text: matches come in order, never overlap and lie inside it; each one's
// text is the bytes at its span; its code-point offsets count what an independent count gives; its bare
// value is digits and capitals only; and a redaction with labels leaves no valid match
// behind. Asking for one document finds no other.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
  const std::string redacted = redact(text, ALL_DOCUMENTS, Replacement::Label, false);
  for (const Match& match : find(redacted)) FUZZ_REQUIRE(!match.valid);
  for (const Match& match : find(text, bit(Document::Cpf))) FUZZ_REQUIRE(match.document == Document::Cpf);
  return 0;
}
