// Inscrição estadual, the ICMS taxpayer registration each state issues under its own
// rule. A state's rule is one or more forms (SP's traders and rural producers, RO's and
// PE's old and new numbers, BA's 8 and 9 digits, RN's 9 and 10, TO's old 11 digits):
// each form is a written mask, the codes its leading digits may take, and one or two
// check digits, each a weighted sum and the way the state turns it into a digit.
//
// The strict reading takes a form's bare digits (SP's rural producers keep their
// leading P) or its full mask, and checks, in this order, the length, the separators,
// the characters, the leading codes and the check digits. The lenient reading keeps
// the digits (and, under SP, notes a P) and takes the form with that many digits.
//
// No state issues "ISENTO" as a number: it is the word exempt buyers write where the
// inscrição goes (the NF-e's IE field takes it, MOC), so it is its own fault, named
// before any other, in any case, with accents or spaces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quiva/rand.hpp"
#include "quiva/rules.hpp"
#include "quiva/state.hpp"

namespace quiva::ie {

enum class IeError : std::uint8_t {
  InvalidLength,
  InvalidFormat,
  InvalidCharacters,
  InvalidPrefix,
  InvalidCheckDigits,
  Exempt,  // the word ISENTO
};
[[nodiscard]] std::string_view message(IeError error) noexcept;

inline constexpr std::size_t MAX_DIGITS = 14;
using Digits = std::array<char, MAX_DIGITS>;

// How a weighted sum becomes a check digit; `digits` are the whole number's, for the
// states whose rule looks at the number itself (AP's ranges, GO's range, BA's test digit).
using DigitRule = std::uint8_t (*)(std::uint32_t sum, const Digits& digits) noexcept;

// One check digit: written at `target`, from the digits times `weights` (a zero weight
// leaves a digit out, the target's own weight is always zero). MG's first check digit
// adds the digits of each product rather than the products. `also`, where a state's
// rule has changed and numbers of both rules are in use, gives the digit the other rule
// gives; the reading takes either, the generator writes `rule`'s.
struct Check {
  std::uint8_t target;
  std::array<std::uint8_t, MAX_DIGITS> weights;
  DigitRule rule;
  bool sum_digits_of_products;
  DigitRule also;
};

// Digits [at, at + width) must be one of the space-separated codes in `codes`.
struct Field {
  std::uint8_t at;
  std::uint8_t width;
  std::string_view codes;
};

// A form of a state's number: its mask ('#' a digit, an upper-case letter that very
// letter, anything else that separator), its fields and its checks, in the order the
// check digits are computed.
struct Form {
  std::string_view mask;
  std::array<Field, 2> fields;
  std::uint8_t field_count;
  std::array<Check, 2> checks;
  std::uint8_t check_count;
  std::uint8_t digits;  // the '#' of the mask, counted once where the table is built
  bool lettered;        // the mask holds a letter (SP's rural producers' P)

  [[nodiscard]] constexpr std::size_t digit_count() const noexcept { return digits; }
  [[nodiscard]] constexpr std::span<const Field> leading_fields() const noexcept { return {fields.data(), field_count}; }
  [[nodiscard]] constexpr std::span<const Check> digit_checks() const noexcept { return {checks.data(), check_count}; }
  // The strict bare form: the mask's digits and letters, without separators.
  [[nodiscard]] std::string bare() const;
};

// The leading codes of a form, for a table of the states' shapes: "01", or
// "24; 3rd digit 0 3 5 7 8"; empty where the form has none.
[[nodiscard]] std::string leading_codes(const Form& form);

// The forms of a state, the one ie_generate draws from first.
[[nodiscard]] std::span<const Form> forms(State uf) noexcept;

// Whether the text is the word ISENTO: its letters in any case, each with or without
// an accent (precomposed Latin-1 letters or combining marks), spaces anywhere.
[[nodiscard]] bool is_exempt(std::string_view text) noexcept;

[[nodiscard]] bool is_valid(std::string_view text, State uf) noexcept;
[[nodiscard]] std::optional<IeError> is_valid_strict(std::string_view text, State uf) noexcept;
// The digits laid out in the mask of the form with that many digits; nothing when no
// form of the state has that many (the number is not checked, as in every format).
[[nodiscard]] std::optional<std::string> format(std::string_view text, State uf);
// The digits; under SP a P anywhere in the text (a rural producer's) is kept in front.
[[nodiscard]] std::string remove_symbols(std::string_view text, State uf);

// A valid number of the state's current form, written bare.
[[nodiscard]] std::string generate(State uf);
[[nodiscard]] std::string generate_from(RandomSource& source, State uf);
// A valid number of the given form of the state (an index into forms(uf)).
[[nodiscard]] std::string generate_form_from(RandomSource& source, State uf, std::size_t form);

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules RULES{
    .document = "IE",
    .body = "each state's SEFAZ (via SINTEGRA)",
    .source = "SINTEGRA's per-state check-digit rules; for ISENTO, the NF-e's MOC (fields C17, E17)",
    .shape = "each state's masks (the IE table below), bare or masked",
    .check = "per state: mod 11, 10 or 9 variants, one or two digits",
    .constraints = "leading codes per state; AP's and GO's ranges; TO's company kinds",
    .silent = "`ISENTO` in any case, accents or spacing is its own fault (exempt), not a number; "
        "separators not the state's are a format fault",
    .leading_zeros = "refused: never put back (`623079040081` is not MG's `062.307.904/0081`)",
};

}  // namespace quiva::ie
