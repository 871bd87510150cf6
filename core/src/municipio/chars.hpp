// UTF-8 reading and writing shared by the municipality name operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quiva {

// What a lead byte promises: the length of its sequence and the range its second byte
// must fall in. The narrowed second-byte ranges exclude overlong forms (E0, F0),
// surrogates (ED) and code points above U+10FFFF (F4); size 0 marks a byte that
// cannot start a sequence.
struct LeadByte {
  std::uint8_t size;
  std::uint8_t second_min;
  std::uint8_t second_max;
};

constexpr LeadByte lead_byte(unsigned char byte) noexcept {
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

struct Decoded {
  char32_t code_point;
  std::size_t size;  // 0: no well-formed character starts here
};

// The well-formed multi-byte character at text[at], reading only bytes inside text.
inline Decoded decode(std::string_view text, std::size_t at) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const LeadByte lead = lead_byte(byte(0));
  if (lead.size == 0 || text.size() - at < lead.size) return {0, 0};
  if (byte(1) < lead.second_min || byte(1) > lead.second_max) return {0, 0};
  char32_t code_point = byte(0) & (0x7Fu >> lead.size);
  for (std::size_t i = 1; i < lead.size; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return {0, 0};
    code_point = (code_point << 6) | (byte(i) & 0x3Fu);
  }
  return {code_point, lead.size};
}

inline void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// The one-to-one lowercase mapping of a code point, or the code point itself (U+0130,
// whose lowercase form is two code points, maps to itself).
[[nodiscard]] char32_t lower_code_point(char32_t code_point) noexcept;

}  // namespace quiva
