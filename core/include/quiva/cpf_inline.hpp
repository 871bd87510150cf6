// The CPF test and format of the two layouts nearly every column holds, for callers
// that run them over many rows (the column kernels): defined here so that they are
// inlined where they are called, with the general reader, for every other text, out of
// line. cpf::is_valid and cpf::format_into are these same functions.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "quiva/inline.hpp"
#include "quiva/text.hpp"

namespace quiva::cpf {

namespace packed {

inline constexpr std::size_t LENGTH = 11;
inline constexpr std::size_t FORMATTED_LENGTH = 14;

// The two layouts, eleven digits or ###.###.###-##, are read a machine word at a time.
// `head` holds the first eight digits as ASCII, the first in its lowest byte; `tail`
// the last three. Any other text (or a big-endian machine) goes to the general
// collector, which reads the same digits from these layouts.
inline constexpr std::uint64_t ONES = 0x0101010101010101ULL;
inline constexpr std::uint64_t ZEROS = 0x3030303030303030ULL;  // '0' in every byte
inline constexpr std::uint64_t HIGH_NIBBLES = 0xF0F0F0F0F0F0F0F0ULL;
inline constexpr std::uint64_t EVEN_BYTES = 0x00FF00FF00FF00FFULL;

struct Packed {
  std::uint64_t head;
  std::array<char, 3> tail;
};

inline std::uint64_t load8(const char* at) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Every byte is 0-9: its high nibble is 3 and adding 6 does not carry out of its low
// nibble (no byte that passes the first test can carry into the next byte).
constexpr bool eight_digits(std::uint64_t word) noexcept {
  return (word & HIGH_NIBBLES) == ZEROS && ((word + 6 * ONES) & HIGH_NIBBLES) == ZEROS;
}

QUIVA_ALWAYS_INLINE bool read_common_layout(std::string_view text, Packed& packed) noexcept {
  if constexpr (std::endian::native != std::endian::little) return false;
  // Spaces around a CPF are common in hand-kept data and hold no digits.
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const char* p = text.data();
  if (text.size() == LENGTH) {
    packed = {load8(p), {p[8], p[9], p[10]}};
  } else if (text.size() == FORMATTED_LENGTH) {
    if (p[3] != '.' || p[7] != '.' || p[11] != '-') return false;
    // ddd.ddd.dd and d.ddd-dd: keep bytes 0-2, 4-6 and 8-9 of the text, in order.
    const std::uint64_t a = load8(p);
    const std::uint64_t b = load8(p + 6);
    packed = {(a & 0x0000'0000'00FF'FFFFULL) | ((a >> 8) & 0x0000'FFFF'FF00'0000ULL) |
                  ((b << 32) & 0xFFFF'0000'0000'0000ULL),
              {p[10], p[12], p[13]}};
  } else {
    return false;
  }
  return eight_digits(packed.head) && is_ascii_digit(packed.tail[0]) && is_ascii_digit(packed.tail[1]) &&
         is_ascii_digit(packed.tail[2]);
}

constexpr std::uint32_t digit_value(char c) noexcept { return static_cast<std::uint32_t>(c - '0'); }

// The weighted sum times ten, modulo eleven; a remainder of 10 gives 0.
constexpr std::uint32_t digit_from_sum(std::uint32_t sum) noexcept {
  const std::uint32_t r = (sum * 10) % 11;
  return r == 10 ? 0 : r;
}

// The CPF rule on packed digits. The first weighted sum (weights 10 down to 2) is
// taken in 16-bit lanes: even and odd digits apart, each multiplied by a word of
// weights so that the top lane collects the sum; the second sum is the first plus
// the plain sum of the nine digits plus twice the first check digit.
constexpr bool is_valid(const Packed& packed) noexcept {
  const std::uint64_t values = packed.head - ZEROS;
  const std::uint32_t d8 = digit_value(packed.tail[0]);
  const std::uint64_t even = values & EVEN_BYTES;        // digits 0, 2, 4, 6
  const std::uint64_t odd = (values >> 8) & EVEN_BYTES;  // digits 1, 3, 5, 7
  constexpr std::uint64_t EVEN_WEIGHTS = 4 | 6ULL << 16 | 8ULL << 32 | 10ULL << 48;
  constexpr std::uint64_t ODD_WEIGHTS = 3 | 5ULL << 16 | 7ULL << 32 | 9ULL << 48;
  const auto first = static_cast<std::uint32_t>(((even * EVEN_WEIGHTS) >> 48) + ((odd * ODD_WEIGHTS) >> 48) + 2 * d8);
  const auto sum = static_cast<std::uint32_t>(((values * ONES) >> 56) + d8);
  const std::uint32_t d1 = digit_from_sum(first);
  const std::uint32_t d2 = digit_from_sum(first + sum + 2u * d1);
  const char c0 = static_cast<char>(packed.head & 0xFF);
  const bool all_equal = packed.head == (packed.head & 0xFF) * ONES && packed.tail[0] == c0 &&
                         packed.tail[1] == c0 && packed.tail[2] == c0;
  return !all_equal && digit_value(packed.tail[1]) == d1 && digit_value(packed.tail[2]) == d2;
}

// The packed form answers as the general one: "123456789" has check digits 0 and 9.
constexpr Packed packed_of(std::string_view digits) noexcept {
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < 8; ++i) head |= static_cast<std::uint64_t>(static_cast<unsigned char>(digits[i])) << (8 * i);
  return {head, {digits[8], digits[9], digits[10]}};
}
static_assert(is_valid(packed_of("12345678909")));
static_assert(!is_valid(packed_of("12345678908")));
static_assert(!is_valid(packed_of("11111111111")));
static_assert(is_valid(packed_of("11144477735")));

}  // namespace packed

// The lenient test of a text that is in neither common layout (or is, but fails the
// quick reading): its ASCII digits collected, wherever they stand.
[[nodiscard]] bool is_valid_general(std::string_view text) noexcept;

// cpf::is_valid, inlined.
[[nodiscard]] QUIVA_ALWAYS_INLINE bool is_valid_inline(std::string_view text) noexcept {
  packed::Packed digits{};
  if (packed::read_common_layout(text, digits)) return packed::is_valid(digits);
  return is_valid_general(text);
}

// The format of a text that is in neither common layout (or is, but fails the quick
// reading): its ASCII digits collected, wherever they stand.
[[nodiscard]] bool format_into_general(std::string_view text, std::span<char, 14> out) noexcept;

// cpf::format_into, inlined: a text in a common layout written as two words, the
// digits moved into place around the separators.
[[nodiscard]] QUIVA_ALWAYS_INLINE bool format_into_inline(std::string_view text, std::span<char, 14> out) noexcept {
  packed::Packed digits{};
  if (!packed::read_common_layout(text, digits)) return format_into_general(text, out);
  const std::uint64_t head = digits.head;  // digit i in byte i
  // ddd.ddd. and dd d-dd: digits 0-2, '.', 3-5, '.'; then 6-7, 8, '-', 9-10.
  const std::uint64_t first = (head & 0x0000'0000'00FF'FFFFULL) | (std::uint64_t{'.'} << 24) |
                              ((head & 0x0000'FFFF'FF00'0000ULL) << 8) | (std::uint64_t{'.'} << 56);
  const std::uint64_t second = (head >> 48) | (std::uint64_t{static_cast<unsigned char>(digits.tail[0])} << 16) |
                               (std::uint64_t{'-'} << 24) |
                               (std::uint64_t{static_cast<unsigned char>(digits.tail[1])} << 32) |
                               (std::uint64_t{static_cast<unsigned char>(digits.tail[2])} << 40);
  std::memcpy(out.data(), &first, sizeof first);
  std::memcpy(out.data() + sizeof first, &second, 6);
  return true;
}

}  // namespace quiva::cpf
