// CNS, the 15-digit Cartão Nacional de Saúde number, written ### #### #### #### as on
// the card (the 16th digit printed there is the card's issue, not part of the number).
//
// A number beginning with 1 or 2 is definitive: the Ministry of Health derives it from
// the worker's PIS in its first eleven digits, followed by 000 and a check digit, or by
// 001 and a check digit where the first would have been 10. It is checked by that
// derivation, which also makes its digits weighted 15 down to 1 sum to a multiple of
// 11. A number beginning with 7, 8 or 9 is provisional: that weighted sum must be a
// multiple of 11. Other first digits are not issued. No rule of repeated digits is
// needed: no all-equal number passes either rule.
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

namespace quiva::cns {

enum class CnsError : std::uint8_t {
  InvalidLength,
  InvalidCharacters,
  InvalidFormat,
  InvalidFirstDigit,
  InvalidCheckDigits,
};
[[nodiscard]] std::string_view message(CnsError error) noexcept;

enum class CnsKind : std::uint8_t { Definitivo, Provisorio };
[[nodiscard]] std::string_view name(CnsKind kind) noexcept;  // "definitivo", "provisorio"

// A validated CNS: 15 ASCII digits satisfying its kind's rule.
class Cns {
 public:
  [[nodiscard]] std::string_view as_str() const noexcept { return {digits_.data(), digits_.size()}; }
  [[nodiscard]] std::string formatted() const;  // ### #### #### ####
  [[nodiscard]] CnsKind kind() const noexcept;

  friend bool operator==(const Cns&, const Cns&) = default;

 private:
  friend class CnsBuilder;
  explicit Cns(const std::array<char, 15>& digits) noexcept : digits_(digits) {}
  std::array<char, 15> digits_;
};

std::ostream& operator<<(std::ostream& out, const Cns& cns);  // the formatted form

[[nodiscard]] Result<Cns, CnsError> parse(std::string_view text) noexcept;
[[nodiscard]] bool is_valid(std::string_view text) noexcept;
[[nodiscard]] std::optional<CnsError> is_valid_strict(std::string_view text) noexcept;
// The kind of a leniently read, valid CNS; nothing for an invalid one.
[[nodiscard]] std::optional<CnsKind> kind(std::string_view text) noexcept;
[[nodiscard]] std::optional<std::string> format(std::string_view text);
// format without allocating: the ### #### #### #### form written to `out`; false (and
// `out` unchanged) where format gives nothing.
[[nodiscard]] bool format_into(std::string_view text, std::span<char, 18> out) noexcept;
[[nodiscard]] std::string remove_symbols(std::string_view text);
// The last four digits of the definitive CNS derived from a PIS: eleven digits
// (separators dropped) beginning with 1 or 2; nothing otherwise.
[[nodiscard]] std::optional<std::array<char, 4>> compute_check_digits(std::string_view pis) noexcept;

[[nodiscard]] Cns generate();
[[nodiscard]] std::string generate_string();
// The first digit uniform over 1, 2, 7, 8, 9, then a valid number of that kind.
[[nodiscard]] Cns generate_from(RandomSource& source);
// Definitive: ten uniform digits after a 1 or 2, and the derived tail. Provisional:
// thirteen uniform digits after a 7, 8 or 9, and the last digit that makes the
// weighted sum a multiple of 11 (drawn again where it would have to be 10).
[[nodiscard]] Cns generate_for_kind_from(RandomSource& source, CnsKind kind);

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules RULES{
    .document = "CNS",
    .body = "Ministério da Saúde (DATASUS)",
    .source = "the Ministry's validation routine for the Cartão Nacional de Saúde",
    .shape = "`### #### #### ####`, 15 digits (the card's 16th digit is its issue)",
    .check = "first digit 1 or 2: the PIS, 000 or 001 and a mod-11 digit; 7, 8 or 9: the digits "
        "weighted 15–1 sum to a multiple of 11",
    .constraints = "first digit 1, 2, 7, 8 or 9",
    .silent = "no repeated-digit rule (no all-equal number passes)",
    .leading_zeros = "none can be dropped: no CNS starts with 0",
};

}  // namespace quiva::cns
