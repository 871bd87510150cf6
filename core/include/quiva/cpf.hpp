// CPF, the 11-digit individual taxpayer number.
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

namespace quiva::cpf {

enum class CpfError : std::uint8_t {
  InvalidLength,
  InvalidCharacters,
  InvalidFormat,
  RepeatedDigits,
  InvalidCheckDigits,
};
[[nodiscard]] std::string_view message(CpfError error) noexcept;

// The fiscal region named by the 9th digit; the value is the digit.
enum class FiscalRegion : std::uint8_t {
  Rs, DfGoMsMtTo, AcAmApPaRoRr, CeMaPi, AlPbPeRn, BaSe, Mg, EsRj, Sp, PrSc,
};
inline constexpr std::uint8_t FISCAL_REGION_COUNT = 10;
// digit > 9 is an internal failure ("digit must be 0..=9").
[[nodiscard]] FiscalRegion from_digit(std::uint8_t digit);
[[nodiscard]] constexpr std::uint8_t digit(FiscalRegion region) noexcept {
  return static_cast<std::uint8_t>(region);
}

using CheckDigits = std::pair<std::uint8_t, std::uint8_t>;

// A validated CPF: 11 ASCII digits, not all equal, with correct check digits.
class Cpf {
 public:
  [[nodiscard]] std::string_view as_str() const noexcept { return {digits_.data(), digits_.size()}; }
  [[nodiscard]] std::string formatted() const;  // ###.###.###-##
  [[nodiscard]] std::string masked() const;     // ###.***.***-##
  // Not noexcept: a ninth character outside 0-9 is a broken invariant and raises.
  [[nodiscard]] FiscalRegion fiscal_region() const;
  [[nodiscard]] CheckDigits check_digits() const noexcept;

  friend bool operator==(const Cpf&, const Cpf&) = default;

 private:
  friend class CpfBuilder;
  explicit Cpf(const std::array<char, 11>& digits) noexcept : digits_(digits) {}
  std::array<char, 11> digits_;
};

std::ostream& operator<<(std::ostream& out, const Cpf& cpf);  // the formatted form

[[nodiscard]] Result<Cpf, CpfError> parse(std::string_view text) noexcept;
[[nodiscard]] bool is_valid(std::string_view text) noexcept;
[[nodiscard]] std::optional<CpfError> is_valid_strict(std::string_view text) noexcept;
[[nodiscard]] std::optional<std::string> format(std::string_view text);
// format without allocating: the ###.###.###-## form written to `out`; false (and `out`
// unchanged) where format gives nothing.
[[nodiscard]] bool format_into(std::string_view text, std::span<char, 14> out) noexcept;
[[nodiscard]] std::string remove_symbols(std::string_view text);
[[nodiscard]] std::optional<CheckDigits> compute_check_digits(std::string_view base) noexcept;

// Each generator seeds a fresh RandomSource; the *_from forms draw from a given one.
[[nodiscard]] Cpf generate();
[[nodiscard]] Cpf generate_for_region(FiscalRegion region);
[[nodiscard]] std::string generate_string();
[[nodiscard]] Cpf generate_from(RandomSource& source);
[[nodiscard]] Cpf generate_for_region_from(RandomSource& source, FiscalRegion region);
// Fills `out` (a multiple of 11 bytes) with CPFs of 11 digits each, with the
// distribution of generate_from (nine uniform digits, not all equal) but the nine
// taken from one draw: a column of test data at a few nanoseconds per CPF.
void generate_many_from(RandomSource& source, std::span<char> out);

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules RULES{
    .document = "CPF",
    .body = "Receita Federal",
    .source = "IN RFB 1.548/2015 (the CPF: nine digits, the ninth the fiscal region, and two check digits)",
    .shape = "`###.###.###-##`, 11 digits",
    .check = "two mod-11 digits, weights 10–2 and 11–2; a remainder of 10 gives 0",
    .constraints = "all-equal digits refused",
    .silent = "the ninth digit's fiscal region is not checked (every digit names one)",
    .leading_zeros = "exact: 11 digits, none put back",
};

}  // namespace quiva::cpf
