// RENAVAM, the 11-digit national vehicle registration code: ten digits and one mod-11
// check digit. Codes issued before April 2013 had 9 digits; DENATRAN keeps them by
// adding zeros on the left, with the same check digit, so a 9-digit text is read as
// that 11-digit code (strictly as well as leniently) and always written with 11.
//
// All-equal digits are refused: no such code is issued, and only 00000000000 would
// pass the check digit. There is no mask: the canonical form is the 11 digits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "quiva/rand.hpp"
#include "quiva/result.hpp"
#include "quiva/rules.hpp"

namespace quiva::renavam {

enum class RenavamError : std::uint8_t {
  InvalidLength,
  InvalidCharacters,
  RepeatedDigits,
  InvalidCheckDigit,
};
[[nodiscard]] std::string_view message(RenavamError error) noexcept;

// A validated RENAVAM: 11 ASCII digits, not all equal, with a correct check digit.
class Renavam {
 public:
  [[nodiscard]] std::string_view as_str() const noexcept { return {digits_.data(), digits_.size()}; }
  [[nodiscard]] std::uint8_t check_digit() const noexcept { return static_cast<std::uint8_t>(digits_[10] - '0'); }

  friend bool operator==(const Renavam&, const Renavam&) = default;

 private:
  friend class RenavamBuilder;
  explicit Renavam(const std::array<char, 11>& digits) noexcept : digits_(digits) {}
  std::array<char, 11> digits_;
};

std::ostream& operator<<(std::ostream& out, const Renavam& renavam);  // the 11 digits

[[nodiscard]] Result<Renavam, RenavamError> parse(std::string_view text) noexcept;
[[nodiscard]] bool is_valid(std::string_view text) noexcept;
[[nodiscard]] std::optional<RenavamError> is_valid_strict(std::string_view text) noexcept;
// The 11 digits of a text holding 11 or 9 of them (a legacy code gains its zeros).
[[nodiscard]] std::optional<std::string> format(std::string_view text);
[[nodiscard]] bool format_into(std::string_view text, std::span<char, 11> out) noexcept;
[[nodiscard]] std::string remove_symbols(std::string_view text);
// The check digit of ten digits, or of eight (a legacy code's, zeros added); nothing
// for other counts and for all zeros.
[[nodiscard]] std::optional<std::uint8_t> compute_check_digit(std::string_view base) noexcept;

[[nodiscard]] Renavam generate();
[[nodiscard]] std::string generate_string();
// Ten uniform digits, not all zeros, and their check digit.
[[nodiscard]] Renavam generate_from(RandomSource& source);

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules RULES{
    .document = "RENAVAM",
    .body = "SENATRAN (formerly DENATRAN)",
    .source = "the RENAVAM's mod-11 rule; DENATRAN's renumbering of April 2013 from 9 to 11 digits, two"
        " zeros added in front",
    .shape = "11 digits, no mask; 9 digits before April 2013",
    .check = "mod 11: weights 3 2 9 8 7 6 5 4 3 2, the sum times ten modulo 11, 10 giving 0",
    .constraints = "none published",
    .silent = "all-equal digits refused (none is issued)",
    .leading_zeros = "the 9-digit legacy code is read, strictly and leniently, as the 11-digit code with its "
        "two zeros; other counts refused",
};

}  // namespace quiva::renavam
