// The CNPJ rule and the reader of the two layouts nearly every column holds (fourteen
// characters, XX.XXX.XXX/XXXX-DD), for callers that run them over many rows (the column
// kernels): defined here so that they are inlined where they are called, with the
// general collector, for every other text, out of line. cnpj::is_valid is this same test.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "quiva/cnpj.hpp"
#include "quiva/inline.hpp"
#include "quiva/text.hpp"

namespace quiva::cnpj {

namespace rule {

inline constexpr std::size_t BASE_LENGTH = 12;
inline constexpr std::size_t LENGTH = 14;
inline constexpr std::size_t FORMATTED_LENGTH = 18;

using Chars = std::array<char, LENGTH>;
using Base = std::span<const char, BASE_LENGTH>;

inline constexpr std::array<std::uint32_t, 12> FIRST_DIGIT_WEIGHTS = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
inline constexpr std::array<std::uint32_t, 13> SECOND_DIGIT_WEIGHTS = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};

// Where each of the fourteen characters stands in XX.XXX.XXX/XXXX-DD, and the
// separators that fill the other four places.
inline constexpr std::array<std::size_t, LENGTH> FORMATTED_POSITIONS = {0, 1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 14, 16, 17};
struct Separator {
  std::size_t position;
  char symbol;
};
inline constexpr std::array<Separator, 4> SEPARATORS = {{{2, '.'}, {6, '.'}, {10, '/'}, {15, '-'}}};

// Digits have the values 0-9, capital letters 17 (A) to 42 (Z).
constexpr std::uint32_t char_value(char c) noexcept { return static_cast<std::uint32_t>(c - '0'); }

constexpr std::uint8_t digit_from_sum(std::uint32_t sum) noexcept {
  const std::uint32_t r = sum % 11;
  return r < 2 ? 0 : static_cast<std::uint8_t>(11 - r);
}

// Both check digits of a base in one pass; the second also weighs the first.
constexpr CheckDigits check_digits_of(Base base) noexcept {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  for (std::size_t i = 0; i < BASE_LENGTH; ++i) {
    first += char_value(base[i]) * FIRST_DIGIT_WEIGHTS[i];
    second += char_value(base[i]) * SECOND_DIGIT_WEIGHTS[i];
  }
  const std::uint8_t d1 = digit_from_sum(first);
  second += d1 * SECOND_DIGIT_WEIGHTS[BASE_LENGTH];
  return {d1, digit_from_sum(second)};
}

constexpr Base base_of(const Chars& chars) noexcept { return Base(chars.data(), BASE_LENGTH); }

constexpr bool all_equal(Base base) noexcept {
  return std::all_of(base.begin(), base.end(), [&](char c) { return c == base[0]; });
}

constexpr bool check_digits_are_digits(const Chars& chars) noexcept {
  return is_ascii_digit(chars[12]) && is_ascii_digit(chars[13]);
}

constexpr bool check_digits_match(const Chars& chars) noexcept {
  const auto [d1, d2] = check_digits_of(base_of(chars));
  return chars[12] == '0' + d1 && chars[13] == '0' + d2;
}

// The lenient rule on the fourteen characters read, letters upper-cased.
constexpr bool is_valid(const Chars& chars) noexcept {
  return check_digits_are_digits(chars) && !all_equal(base_of(chars)) && check_digits_match(chars);
}

static_assert(check_digits_of(Base("112223330001", BASE_LENGTH)) == CheckDigits{8, 1});
static_assert(check_digits_of(Base("12ABC34501DE", BASE_LENGTH)) == CheckDigits{3, 5});

// One character of the common layouts: a digit is kept, a letter is kept upper-cased
// (as the general collector does); anything else makes the layout not apply.
QUIVA_ALWAYS_INLINE char read_alphanumeric(char c, unsigned& bad) noexcept {
  const bool digit = static_cast<unsigned char>(c - '0') <= 9;
  const char upper = static_cast<char>(c & ~0x20);
  const bool letter = static_cast<unsigned char>(upper - 'A') < 26;
  bad |= (digit || letter) ? 0u : 1u;
  return digit ? c : upper;
}

// The two common layouts, read with no branch per byte. Either yields exactly the
// characters the general collector would; any other text answers false and goes to
// the collector.
QUIVA_ALWAYS_INLINE bool read_common_layout(std::string_view text, Chars& chars) noexcept {
  unsigned bad = 0;
  if (text.size() == LENGTH) {
    for (std::size_t i = 0; i < LENGTH; ++i) chars[i] = read_alphanumeric(text[i], bad);
    return bad == 0;
  }
  if (text.size() != FORMATTED_LENGTH) return false;
  for (std::size_t i = 0; i < LENGTH; ++i) chars[i] = read_alphanumeric(text[FORMATTED_POSITIONS[i]], bad);
  for (const Separator& separator : SEPARATORS) bad |= text[separator.position] != separator.symbol ? 1u : 0u;
  return bad == 0;
}

}  // namespace rule

// The lenient test of a text in neither common layout: its ASCII letters and digits
// collected, wherever they stand.
[[nodiscard]] bool is_valid_general(std::string_view text) noexcept;

// cnpj::is_valid, inlined. Spaces around a CNPJ are common in hand-kept data and hold
// no character of it: the layouts are read without them.
[[nodiscard]] QUIVA_ALWAYS_INLINE bool is_valid_inline(std::string_view text) noexcept {
  std::string_view trimmed = text;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  rule::Chars chars{};
  if (rule::read_common_layout(trimmed, chars)) return rule::is_valid(chars);
  return is_valid_general(text);
}

}  // namespace quiva::cnpj
