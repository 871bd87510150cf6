// Processo judicial in the CNJ's single numbering, NNNNNNN-DD.AAAA.J.TR.OOOO: a
// 7-digit sequence, 2 check digits, the year of filing, the segment of the judiciary
// (1 STF, 2 CNJ, 3 STJ, 4 federal, 5 labour, 6 electoral, 7 federal military, 8 state,
// 9 state military), the court and the originating unit; 20 digits in all.
//
// The check digits follow ISO 7064 MOD 97-10: DD = 98 - (N A J TR O 00 mod 97), so
// the number read as N A J TR O DD leaves 1 modulo 97. Beyond them, J must be one of
// the nine segments and TR one of its segment's courts (CNJ Resolução 65/2008, art. 1º
// §§ 4-5 and annexes I-VII; TRF6 added by Resolução CNJ 477/2022), and a superior
// court's or a council's own number (TR 00 or 90) has the origin 0000. The units of
// origin are each court's own table and change: any OOOO is taken elsewhere.
//
// The sequence's leading zeros may be hidden (art. 1º § 1º): the lenient readings take
// 58967-77.2016.8.19.0000 as 0058967-77.2016.8.19.0000, when the sequence stands as a
// group of its own (a non-digit after it); format writes the zeros back. The strict
// reading takes the 20 digits or the full mask only.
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

namespace quiva::processo {

// The rules in the order the strict reading checks them: the layout, the segment, its
// court (one reason per segment, naming the courts it has), the origin, the check digits.
enum class ProcessoError : std::uint8_t {
  InvalidLength,
  InvalidCharacters,
  InvalidFormat,
  InvalidSegment,
  InvalidCourtStf,
  InvalidCourtCnj,
  InvalidCourtStj,
  InvalidCourtFederal,
  InvalidCourtLabour,
  InvalidCourtElectoral,
  InvalidCourtMilitary,
  InvalidCourtState,
  InvalidCourtStateMilitary,
  InvalidOrigin,
  InvalidCheckDigits,
};
[[nodiscard]] std::string_view message(ProcessoError error) noexcept;

// The fields of a number, as written in it, and the names of its segment and court.
struct ProcessoFields {
  std::uint32_t sequencial;  // NNNNNNN
  std::uint8_t check_digits;  // DD
  std::uint16_t ano;          // AAAA
  std::uint8_t segmento;      // J
  std::uint8_t tribunal;      // TR
  std::uint16_t origem;       // OOOO
  std::string_view segmento_nome;  // "Justiça Federal", "Supremo Tribunal Federal"...
  std::string_view tribunal_sigla;  // "TRF6", "TJSP", "TRE-RJ", "1ª CJM", "TJMMG"...

  friend bool operator==(const ProcessoFields&, const ProcessoFields&) = default;
};

// The name of a segment 1-9 and the abbreviation of one of its courts; nothing for a
// segment or court that does not exist.
[[nodiscard]] std::optional<std::string_view> segment_name(std::uint8_t segmento) noexcept;
[[nodiscard]] std::optional<std::string_view> court_abbreviation(std::uint8_t segmento,
                                                                 std::uint8_t tribunal) noexcept;

// A validated number: 20 ASCII digits, a segment, court and origin that exist together,
// and correct check digits.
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
// Test data: a segment uniform over 1-9, one of its courts uniformly, the origin 0000
// where the court is a superior court or council (else uniform), a year uniform over
// 2000 to `last_year`, a uniform sequence; then the check digits.
[[nodiscard]] Processo generate_until(RandomSource& source, std::uint16_t last_year);
// generate_until with the current year of the system clock: no number from the future.
[[nodiscard]] Processo generate_from(RandomSource& source);

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules RULES{
    .document = "processo",
    .body = "CNJ",
    .source = "Resolução CNJ 65/2008, art. 1º and annexes I–VII; Resolução CNJ 477/2022 (TRF6)",
    .shape = "`NNNNNNN-DD.AAAA.J.TR.OOOO`, 20 digits",
    .check = "ISO 7064 MOD 97-10",
    .constraints = "J 1–9; TR in J's table (1, 2, 3: 00; 4: 01–06, 90; 5: 00, 01–24, 90; 6: 00, 01–27; 7: "
        "00, 01–12; 8: 01–27; 9: 13, 21, 26); TR 00 or 90 has origin 0000",
    .silent = "origin codes and year not checked (each court's table changes); `processo_generate` "
        "draws years 2000 to the current one",
    .leading_zeros = "the sequence's hidden zeros (art. 1º § 1º) read leniently when the sequence is its own "
        "group; format writes them back",
};

}  // namespace quiva::processo
