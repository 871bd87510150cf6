// Reading and writing the fixed layouts of the all-digit documents: a canonical mask
// in which '#' stands for a digit and any other byte for that very separator.
// Internal to the core; document.hpp maps LayoutError to each document's own error enum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "quiva/text.hpp"

namespace quiva::layout {

enum class LayoutError : std::uint8_t { Length, Format, Characters };

// The strict reading: the bare digits or the full mask, nothing else. Separators are
// checked before characters, so "123-456" in a mask of dots is a format error even
// where a digit is also wrong.
template <std::size_t N>
[[nodiscard]] constexpr std::optional<LayoutError> read_strict(std::string_view text, std::string_view mask,
                                                               std::array<char, N>& digits) noexcept {
  if (text.size() == N) {
    for (std::size_t i = 0; i < N; ++i) {
      if (!is_ascii_digit(text[i])) return LayoutError::Characters;
      digits[i] = text[i];
    }
    return std::nullopt;
  }
  if (text.size() != mask.size() || mask.size() == N) {
    // The document's digits in another layout (other separators, spaces around
    // them): the layout is at fault, not the length; beside a letter or a byte
    // outside ASCII, the characters are.
    std::size_t count = 0;
    bool separators_only = true;
    for (const char c : text) {
      if (is_ascii_digit(c)) ++count;
      else separators_only = separators_only && static_cast<unsigned char>(c) < 0x80 && !is_ascii_upper(c) &&
                             !is_ascii_lower(c);
    }
    if (count != N) return LayoutError::Length;
    return separators_only ? LayoutError::Format : LayoutError::Characters;
  }
  for (std::size_t i = 0; i < mask.size(); ++i)
    if (mask[i] != '#' && text[i] != mask[i]) return LayoutError::Format;
  std::size_t at = 0;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] != '#') continue;
    if (!is_ascii_digit(text[i])) return LayoutError::Characters;
    digits[at++] = text[i];
  }
  return std::nullopt;
}

// The digits laid out in the mask; out.size() must be mask.size().
template <std::size_t N>
constexpr void write_masked(const std::array<char, N>& digits, std::string_view mask, std::span<char> out) noexcept {
  std::size_t at = 0;
  for (std::size_t i = 0; i < mask.size(); ++i) out[i] = mask[i] == '#' ? digits[at++] : mask[i];
}

// The number of '#' in a mask, for static checks that a mask fits its document.
[[nodiscard]] constexpr std::size_t digit_slots(std::string_view mask) noexcept {
  std::size_t count = 0;
  for (const char c : mask) count += c == '#' ? 1 : 0;
  return count;
}

[[nodiscard]] constexpr std::uint8_t digit_value(char c) noexcept { return static_cast<std::uint8_t>(c - '0'); }
[[nodiscard]] constexpr char digit_char(std::uint32_t d) noexcept { return static_cast<char>('0' + d); }

// The first N digits, each times its weight: the sum the mod-11 check digits start from.
template <std::size_t N, std::size_t M>
[[nodiscard]] constexpr std::uint32_t weighted_sum(const std::array<char, M>& digits,
                                                   const std::array<std::uint32_t, N>& weights) noexcept {
  static_assert(M >= N);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < N; ++i) sum += digit_value(digits[i]) * weights[i];
  return sum;
}

template <std::size_t N>
[[nodiscard]] constexpr bool all_equal(const std::array<char, N>& digits) noexcept {
  for (const char c : digits)
    if (c != digits[0]) return false;
  return true;
}

}  // namespace quiva::layout
