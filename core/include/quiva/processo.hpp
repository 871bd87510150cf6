// Processo judicial in the CNJ's single numbering, NNNNNNN-DD.AAAA.J.TR.OOOO: a
// 7-digit sequence, 2 check digits, the year of filing, the segment of the judiciary
// (1 STF, 2 CNJ, 3 STJ, 4 federal, 5 labour, 6 electoral, 7 federal military, 8 state,
// 9 state military), the court and the originating unit; 20 digits in all.
//
// The check digits follow ISO 7064 MOD 97-10: DD = 98 - (N A J TR O 00 mod 97), so
// the number read as N A J TR O DD leaves 1 modulo 97. Only the check digits are
// checked: the CNJ's tables of courts and units change, and a number with leading
// zeros of its sequence hidden must be written out whole (20 digits) to be read.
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

namespace quiva::processo {

enum class ProcessoError : std::uint8_t {
  InvalidLength,
  InvalidCharacters,
  InvalidFormat,
  InvalidCheckDigits,
};
[[nodiscard]] std::string_view message(ProcessoError error) noexcept;

// The fields of a number, as written in it.
struct ProcessoFields {
  std::uint32_t sequencial;  // NNNNNNN
  std::uint8_t check_digits;  // DD
  std::uint16_t ano;          // AAAA
  std::uint8_t segmento;      // J
  std::uint8_t tribunal;      // TR
  std::uint16_t origem;       // OOOO

  friend bool operator==(const ProcessoFields&, const ProcessoFields&) = default;
};

// A validated number: 20 ASCII digits with correct check digits.
class Processo {
 public:
  [[nodiscard]] std::string_view as_str() const noexcept { return {digits_.data(), digits_.size()}; }
  [[nodiscard]] std::string formatted() const;  // NNNNNNN-DD.AAAA.J.TR.OOOO
  [[nodiscard]] ProcessoFields fields() const noexcept;

  friend bool operator==(const Processo&, const Processo&) = default;

 private:
  friend class ProcessoBuilder;
  explicit Processo(const std::array<char, 20>& digits) noexcept : digits_(digits) {}
  std::array<char, 20> digits_;
};

std::ostream& operator<<(std::ostream& out, const Processo& processo);  // the formatted form

[[nodiscard]] Result<Processo, ProcessoError> parse(std::string_view text) noexcept;
[[nodiscard]] bool is_valid(std::string_view text) noexcept;
[[nodiscard]] std::optional<ProcessoError> is_valid_strict(std::string_view text) noexcept;
// The fields of a leniently read, valid number; nothing for an invalid one.
[[nodiscard]] std::optional<ProcessoFields> fields(std::string_view text) noexcept;
[[nodiscard]] std::optional<std::string> format(std::string_view text);
// format without allocating: the NNNNNNN-DD.AAAA.J.TR.OOOO form written to `out`;
// false (and `out` unchanged) where format gives nothing.
[[nodiscard]] bool format_into(std::string_view text, std::span<char, 25> out) noexcept;
[[nodiscard]] std::string remove_symbols(std::string_view text);
// The check digits (2-98) of the other eighteen digits in their written order,
// NNNNNNN AAAA J TR OOOO (separators dropped); nothing when they are not eighteen.
[[nodiscard]] std::optional<std::uint8_t> compute_check_digits(std::string_view base) noexcept;

[[nodiscard]] Processo generate();
[[nodiscard]] std::string generate_string();
// Test data: every field uniform over its digits but the year, uniform over
// 2000-2029, and the segment, uniform over 1-9; then the check digits.
[[nodiscard]] Processo generate_from(RandomSource& source);

}  // namespace quiva::processo
