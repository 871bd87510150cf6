// Text helpers shared by the document units. They take UTF-8 text, never fail and
// never change their input.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quiva {

[[nodiscard]] constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }
[[nodiscard]] constexpr bool is_ascii_upper(char c) noexcept { return c >= 'A' && c <= 'Z'; }
[[nodiscard]] constexpr bool is_ascii_lower(char c) noexcept { return c >= 'a' && c <= 'z'; }

// The characters 0-9 of the text, in order; everything else (non-ASCII digits included) dropped.
[[nodiscard]] std::string keep_ascii_digits(std::string_view text);

// The ASCII letters and digits of the text, in order, a-z turned into A-Z.
[[nodiscard]] std::string keep_ascii_alphanumerics_upper(std::string_view text);

// True when every byte is 0-9; true for the empty text.
[[nodiscard]] bool all_ascii_digits(std::string_view text) noexcept;

// Allocation-free forms for the lenient validators: copy the first out.size() kept
// characters into `out` and return how many the text holds, counting at most
// out.size() + 1 (the scan stops there, since the caller only needs "too many").
[[nodiscard]] std::size_t collect_ascii_digits(std::string_view text, std::span<char> out) noexcept;
[[nodiscard]] std::size_t collect_ascii_alphanumerics_upper(std::string_view text,
                                                            std::span<char> out) noexcept;

}  // namespace quiva
