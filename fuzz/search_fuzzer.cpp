// Fuzzes quiva::lowercase_chars and Municipio::search_by_name with arbitrary bytes,
// malformed UTF-8 included.
//
// lowercase_chars works one character at a time and copies malformed bytes unchanged,
// so lowercasing the whole text must equal lowercasing its pieces one by one, where a
// piece is a well-formed UTF-8 sequence or a single byte that starts none. The pieces
// are found here by an independent decoder. The search must return exactly the
// records whose lowercased name contains the lowercased query, in table order.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "quiva/municipio.hpp"

namespace {

// Length of the well-formed UTF-8 sequence at the start of the text, or 0 when the
// first byte starts none (continuation byte, C0/C1, F5-FF, overlong, surrogate,
// above U+10FFFF, or cut short).
std::size_t well_formed_length(std::string_view text) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_min = 0xA0;
    if (lead == 0xED) second_max = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_min = 0x90;
    if (lead == 0xF4) second_max = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < second_min || byte(1) > second_max) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

bool is_well_formed(std::string_view text) noexcept {
  while (!text.empty()) {
    const std::size_t length = well_formed_length(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

void check_lowercase(std::string_view text, const std::string& lowered) {
  std::string pieces;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t length = well_formed_length(rest);
    const std::string_view piece = rest.substr(0, length == 0 ? 1 : length);
    const std::string piece_lowered = quiva::lowercase_chars(piece);
    if (length == 0) {
      FUZZ_REQUIRE(piece_lowered == piece);
    } else if (length == 1) {
      const char c = piece[0];
      FUZZ_REQUIRE(piece_lowered == std::string(1, c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c));
    } else {
      // A character lowercases to well-formed text: one character, or two for U+0130.
      FUZZ_REQUIRE(!piece_lowered.empty() && is_well_formed(piece_lowered));
      FUZZ_REQUIRE(piece == "\xC4\xB0" ? piece_lowered == "i\xCC\x87" : well_formed_length(piece_lowered) == piece_lowered.size());
    }
    pieces += piece_lowered;
    rest.remove_prefix(piece.size());
  }
  FUZZ_REQUIRE(lowered == pieces);
  // A lowercase character has no other lowercase form.
  FUZZ_REQUIRE(quiva::lowercase_chars(lowered) == lowered);
}

const std::vector<std::string>& lowered_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> lowered;
    for (const quiva::Municipio& municipio : quiva::municipios()) lowered.push_back(quiva::lowercase_chars(municipio.name));
    return lowered;
  }();
  return names;
}

void check_search(std::string_view query, const std::string& lowered_query) {
  const std::span<const quiva::Municipio> table = quiva::municipios();
  const std::vector<std::string>& names = lowered_names();
  const std::vector<const quiva::Municipio*> found = quiva::Municipio::search_by_name(query);

  // Walk the table once: every record either is the next result or does not match.
  std::size_t next = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const bool matches = names[i].find(lowered_query) != std::string::npos;
    const bool returned = next < found.size() && found[next] == &table[i];
    FUZZ_REQUIRE(matches == returned);
    if (returned) ++next;
  }
  // Anything left over points outside the table or breaks table order.
  FUZZ_REQUIRE(next == found.size());
}

void check_code_lookup(std::string_view text) {
  if (text.size() < 4) return;
  std::uint32_t code = 0;
  std::memcpy(&code, text.data(), sizeof code);
  const quiva::Municipio* municipio = quiva::Municipio::from_ibge_code(code);
  if (municipio != nullptr) {
    FUZZ_REQUIRE(municipio->ibge_code == code);
    FUZZ_REQUIRE(quiva_fuzz::streamed(*municipio) == municipio->text());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = quiva_fuzz::as_text(data, size);
  const std::string lowered = quiva::lowercase_chars(text);
  check_lowercase(text, lowered);
  check_search(text, lowered);
  check_code_lookup(text);
  return 0;
}
