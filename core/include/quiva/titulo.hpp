// Título de eleitor, the 12-digit voter registration number: an 8-digit sequence, the
// 2-digit code of the unit of the federation where the voter enrolled (01-27 in the
// TSE's own order, 28 for voters enrolled abroad), and two mod-11 check digits, the
// first over the sequence and the second over the code and the first.
//
// Resolução TSE 21.538/2003, art. 12, sole paragraph: "até 12 algarismos", the
// sequence's leading zeros dropped on issue, the code of the unit of the federation,
// and two mod-11 check digits. A remainder of 10 gives 0; a remainder of 0 gives 1 for
// SP (01) and MG (02), 0 elsewhere. The numbers have at most 12 digits, so 13-digit
// texts are refused; the lenient readings take 5 to 11 digits as the number with its
// sequence's zeros written back (4356870906 is 0043 5687 0906); the strict reading takes
// the 12 digits or the card's form only. No rule of repeated digits is applied, since
// the TSE gives none (and no all-equal number has a valid code and check digits).
// Written #### #### #### as on the card.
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
#include "quiva/state.hpp"

namespace quiva::titulo {

enum class TituloError : std::uint8_t {
  InvalidLength,
  InvalidCharacters,
  InvalidFormat,
  InvalidUfCode,
  InvalidCheckDigits,
};
[[nodiscard]] std::string_view message(TituloError error) noexcept;

inline constexpr std::uint8_t UF_CODE_ABROAD = 28;
// The state of a TSE code 1-27; nothing for 28 (abroad) and for codes out of range.
[[nodiscard]] std::optional<State> state_of_uf_code(std::uint8_t code) noexcept;
// The TSE code of a state, 1-27.
[[nodiscard]] std::uint8_t uf_code_of(State state) noexcept;

using CheckDigits = std::pair<std::uint8_t, std::uint8_t>;

// A validated título: 12 ASCII digits, a code 01-28 and correct check digits.
class Titulo {
 public:
  [[nodiscard]] std::string_view as_str() const noexcept { return {digits_.data(), digits_.size()}; }
  [[nodiscard]] std::string formatted() const;  // #### #### ####
  [[nodiscard]] std::uint8_t uf_code() const noexcept;
  // The state of enrolment; nothing for a voter enrolled abroad.
  [[nodiscard]] std::optional<State> uf() const noexcept { return state_of_uf_code(uf_code()); }
  [[nodiscard]] CheckDigits check_digits() const noexcept;

  friend bool operator==(const Titulo&, const Titulo&) = default;

 private:
  friend class TituloBuilder;
  explicit Titulo(const std::array<char, 12>& digits) noexcept : digits_(digits) {}
  std::array<char, 12> digits_;
};

std::ostream& operator<<(std::ostream& out, const Titulo& titulo);  // the formatted form

[[nodiscard]] Result<Titulo, TituloError> parse(std::string_view text) noexcept;
[[nodiscard]] bool is_valid(std::string_view text) noexcept;
[[nodiscard]] std::optional<TituloError> is_valid_strict(std::string_view text) noexcept;
// The state of a leniently read, valid título; nothing for one enrolled abroad or invalid.
[[nodiscard]] std::optional<State> uf(std::string_view text) noexcept;
[[nodiscard]] std::optional<std::string> format(std::string_view text);
// format without allocating: the #### #### #### form written to `out`; false (and
// `out` unchanged) where format gives nothing.
[[nodiscard]] bool format_into(std::string_view text, std::span<char, 14> out) noexcept;
[[nodiscard]] std::string remove_symbols(std::string_view text);
// The check digits of the sequence and code (ten digits, separators dropped);
// nothing when they are not ten or the code is not 01-28.
[[nodiscard]] std::optional<CheckDigits> compute_check_digits(std::string_view base) noexcept;

[[nodiscard]] Titulo generate();
[[nodiscard]] std::string generate_string();
// Eight uniform digits and a code uniform over 01-28.
[[nodiscard]] Titulo generate_from(RandomSource& source);
// Eight uniform digits and the state's code.
[[nodiscard]] Titulo generate_for_state_from(RandomSource& source, State state);

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules RULES{
    .document = "título",
    .body = "TSE",
    .source = "Resolução TSE 21.538/2003, art. 12",
    .shape = "`#### #### ####`, 12 digits",
    .check = "two mod-11 digits, weights 2–9 and 7–9; a remainder of 10 gives 0, of 0 gives 1 for SP and MG",
    .constraints = "UF code 01–28",
    .silent = "no repeated-digit rule (the TSE gives none)",
    .leading_zeros = "5–11 digits read leniently, the sequence's zeros dropped on issue (art. 12) written "
        "back; strict takes 12",
};

}  // namespace quiva::titulo
