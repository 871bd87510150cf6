// CNH, the 11-digit Registro Nacional of a driving licence: nine digits and two mod-11
// check digits. The first weighs the nine 9 down to 1; the second weighs them 1 up to
// 9 and, where the first remainder was 10, is lowered by 2 (wrapping below 0 by adding
// 11). A remainder of 10 or more gives 0.
//
// All-equal digits are refused: every one of them passes the check digits (both sums
// are 45 times the digit, which is the digit modulo 11), and none is issued. There is
// no mask: the canonical form is the 11 digits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "quiva/rand.hpp"
#include "quiva/result.hpp"
#include "quiva/rules.hpp"

namespace quiva::cnh {

enum class CnhError : std::uint8_t {
  InvalidLength,
  InvalidCharacters,
  InvalidFormat,  // the 11 digits with separators: CNH is written without them
  RepeatedDigits,
  InvalidCheckDigits,
};
[[nodiscard]] std::string_view message(CnhError error) noexcept;

using CheckDigits = std::pair<std::uint8_t, std::uint8_t>;

// A validated CNH: 11 ASCII digits, not all equal, with correct check digits.
class Cnh {
 public:
  [[nodiscard]] std::string_view as_str() const noexcept { return {digits_.data(), digits_.size()}; }
  [[nodiscard]] CheckDigits check_digits() const noexcept;

  friend bool operator==(const Cnh&, const Cnh&) = default;

 private:
  friend class CnhBuilder;
  explicit Cnh(const std::array<char, 11>& digits) noexcept : digits_(digits) {}
  std::array<char, 11> digits_;
};

std::ostream& operator<<(std::ostream& out, const Cnh& cnh);  // the 11 digits

[[nodiscard]] Result<Cnh, CnhError> parse(std::string_view text) noexcept;
[[nodiscard]] bool is_valid(std::string_view text) noexcept;
[[nodiscard]] std::optional<CnhError> is_valid_strict(std::string_view text) noexcept;
// The 11 digits of a text holding exactly 11.
[[nodiscard]] std::optional<std::string> format(std::string_view text);
[[nodiscard]] bool format_into(std::string_view text, std::span<char, 11> out) noexcept;
[[nodiscard]] std::string remove_symbols(std::string_view text);
// The check digits of nine digits (separators dropped); nothing when they are not
// nine or are all equal.
[[nodiscard]] std::optional<CheckDigits> compute_check_digits(std::string_view base) noexcept;

[[nodiscard]] Cnh generate();
[[nodiscard]] std::string generate_string();
// Nine uniform digits, not all equal, and their check digits.
[[nodiscard]] Cnh generate_from(RandomSource& source);

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules RULES{
    .document = "CNH",
    .body = "SENATRAN (formerly DENATRAN), through the DETRANs",
    .source = "the Registro Nacional (RENACH) rule SENATRAN gives the DETRANs; the CNH's model, "
        "Resolução CONTRAN 598/2016",
    .shape = "11 digits, no mask",
    .check = "two mod-11 digits: weights 9–1, then 1–9 lowered by 2 where the first remainder was 10",
    .constraints = "none published",
    .silent = "all-equal digits refused (each passes the check digits; none is issued)",
    .leading_zeros = "refused: 11 digits",
};

}  // namespace quiva::cnh
