// PIS/PASEP/NIT/NIS, the 11-digit worker and social-programme number: ten digits and
// one mod-11 check digit, written ###.#####.##-#.
//
// All-equal digits are refused as for the CPF: no such number is issued, and only
// 00000000000 would pass the check digit.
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

namespace quiva::pis {

enum class PisError : std::uint8_t {
  InvalidLength,
  InvalidCharacters,
  InvalidFormat,
  RepeatedDigits,
  InvalidCheckDigit,
};
[[nodiscard]] std::string_view message(PisError error) noexcept;

// A validated PIS: 11 ASCII digits, not all equal, with a correct check digit.
class Pis {
 public:
  [[nodiscard]] std::string_view as_str() const noexcept { return {digits_.data(), digits_.size()}; }
  [[nodiscard]] std::string formatted() const;  // ###.#####.##-#
  [[nodiscard]] std::uint8_t check_digit() const noexcept { return static_cast<std::uint8_t>(digits_[10] - '0'); }

  friend bool operator==(const Pis&, const Pis&) = default;

 private:
  friend class PisBuilder;
  explicit Pis(const std::array<char, 11>& digits) noexcept : digits_(digits) {}
  std::array<char, 11> digits_;
};

std::ostream& operator<<(std::ostream& out, const Pis& pis);  // the formatted form

[[nodiscard]] Result<Pis, PisError> parse(std::string_view text) noexcept;
[[nodiscard]] bool is_valid(std::string_view text) noexcept;
[[nodiscard]] std::optional<PisError> is_valid_strict(std::string_view text) noexcept;
[[nodiscard]] std::optional<std::string> format(std::string_view text);
// format without allocating: the ###.#####.##-# form written to `out`; false (and
// `out` unchanged) where format gives nothing.
[[nodiscard]] bool format_into(std::string_view text, std::span<char, 14> out) noexcept;
[[nodiscard]] std::string remove_symbols(std::string_view text);
// The check digit of ten digits (separators dropped); nothing when they are not ten,
// or are all zeros (the one base whose number has all-equal digits).
[[nodiscard]] std::optional<std::uint8_t> compute_check_digit(std::string_view base) noexcept;

[[nodiscard]] Pis generate();
[[nodiscard]] std::string generate_string();
// Ten uniform digits, not all zeros, and their check digit.
[[nodiscard]] Pis generate_from(RandomSource& source);

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules RULES{
    .document = "PIS/PASEP/NIT/NIS",
    .body = "Caixa (PIS, NIS), Banco do Brasil (PASEP), INSS (NIT)",
    .source = "Caixa's rule for the NIS check digit (one number for PIS, PASEP, NIT and NIS)",
    .shape = "`###.#####.##-#`, 11 digits",
    .check = "mod 11, weights 3 2 9 8 7 6 5 4 3 2; 10 and 11 give 0",
    .constraints = "none published",
    .silent = "all-equal digits refused, as for the CPF (none is issued)",
    .leading_zeros = "refused: 11 digits",
};

}  // namespace quiva::pis
