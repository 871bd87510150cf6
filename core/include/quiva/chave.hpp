// Chave de acesso, the 44-character key of the electronic fiscal documents under the
// ENCAT's manuals (NF-e, NFC-e, CT-e, CT-e OS, MDF-e, BP-e, NF3e, NFCom):
//
//   cUF (2)      the IBGE code of the emitter's state
//   AAMM (4)     year and month of emission
//   emitente (14) the emitter's CNPJ, or its CPF after three zeros
//   mod (2)      the model: 55 NF-e, 65 NFC-e, 57 CT-e, 67 CT-e OS, 58 MDF-e, 63 BP-e,
//                66 NF3e, 62 NFCom
//   serie (3), número (9, 000000001 to 999999999: the schemas' nNF never 0)
//   tpEmis (1)   the emission type (1 normal, the others contingencies), one of its
//                model's table; NF-e keys of the first layouts, before tpEmis had its
//                place, hold the first digit of a nine-digit cNF there, so an NF-e
//                dated before April 2011 (when those layouts were last accepted), and a
//                CT-e dated before 2014 (the same change in its layout 2.00), may hold
//                any digit there
//   cNF (8)      the emitter's random code
//   cDV (1)      mod 11 over the 43 before it, weights 2-9 from the right, a remainder
//                of 0 or 1 giving 0
//
// Since the alphanumeric CNPJ (July 2026), the twelve first characters of the emitter
// may be uppercase letters; in the check digit's sum each character counts as its
// ASCII code minus 48, as in the CNPJ's own, so a numeric key sums as before. Every
// other field stays numeric. The emitter must be a valid CNPJ, or a valid CPF after
// three zeros (a key issued to a natural person). Written in eleven groups of four.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quiva/rand.hpp"
#include "quiva/result.hpp"
#include "quiva/rules.hpp"
#include "quiva/state.hpp"

namespace quiva::chave {

enum class ChaveError : std::uint8_t {
  InvalidLength,
  InvalidCharacters,
  InvalidFormat,
  InvalidUfCode,
  InvalidMonth,
  InvalidEmitter,
  InvalidModel,
  InvalidNumber,
  InvalidEmissionType,
  InvalidCheckDigit,
};
[[nodiscard]] std::string_view message(ChaveError error) noexcept;

enum class Model : std::uint8_t { NFe, NFCe, CTe, CTeOS, MDFe, BPe, NF3e, NFCom };
// The document's own name: "NF-e", "NFC-e", "CT-e", "CT-e OS", "MDF-e", "BP-e", "NF3e", "NFCom".
[[nodiscard]] std::string_view name(Model model) noexcept;
// The two-digit code of a model (55 for NF-e), and the model of a code.
[[nodiscard]] std::uint8_t code_of(Model model) noexcept;
[[nodiscard]] std::optional<Model> model_of_code(std::uint8_t code) noexcept;

// The IBGE code of a state (35 for SP), and the state of a code.
[[nodiscard]] std::uint8_t ibge_code_of(State state) noexcept;
[[nodiscard]] std::optional<State> state_of_ibge_code(std::uint8_t code) noexcept;

// The fields of a valid key, as written in it.
struct ChaveFields {
  State uf;
  std::uint16_t year;  // 2000 + AA
  std::uint8_t month;
  std::string emitter;  // 14 characters: a CNPJ, or 000 and a CPF
  Model model;
  std::uint16_t series;
  std::uint32_t number;
  std::uint8_t emission_type;
  std::string code;  // cNF, eight digits as written
  std::uint8_t check_digit;
};

inline constexpr std::size_t LENGTH = 44;
inline constexpr std::size_t FORMATTED_LENGTH = 54;

// The strict reading: 44 characters, or eleven groups of four separated by spaces.
[[nodiscard]] std::optional<ChaveError> is_valid_strict(std::string_view text) noexcept;
// The lenient reading: whatever is around them, exactly 44 letters and digits (letters
// taken as uppercase).
[[nodiscard]] bool is_valid(std::string_view text) noexcept;
[[nodiscard]] std::optional<ChaveFields> fields(std::string_view text);
// The 44 characters in groups of four; nothing unless the text holds exactly 44
// letters and digits.
[[nodiscard]] std::optional<std::string> format(std::string_view text);
[[nodiscard]] bool format_into(std::string_view text, std::span<char, FORMATTED_LENGTH> out) noexcept;
[[nodiscard]] std::string remove_symbols(std::string_view text);
// The check digit of the first 43 characters (letters allowed where the emitter's
// CNPJ stands), separators dropped; nothing when they are not 43.
[[nodiscard]] std::optional<std::uint8_t> compute_check_digit(std::string_view base) noexcept;

// Whether a digit is an emission type (tpEmis) of the model's table.
[[nodiscard]] bool emission_type_allowed(Model model, std::uint8_t type) noexcept;

// The first month a model's keys are drawn from: the month its ajuste SINIEF
// instituted it (for NF-e, the MOC's example key's month).
struct YearMonth {
  std::uint16_t year;
  std::uint8_t month;
  friend auto operator<=>(const YearMonth&, const YearMonth&) = default;
};
[[nodiscard]] YearMonth first_month(Model model) noexcept;
// The current month in Brasília (UTC-3).
[[nodiscard]] YearMonth current_month() noexcept;

// Test data: a state, a month from the model's first to `latest` (the current month
// unless given), a numeric CNPJ, series, number (1 or more) and code uniform, an
// emission type of the model's table; the model given by its code. InvalidModel for a
// code that is no model's.
[[nodiscard]] Result<std::string, ChaveError> generate(std::uint8_t model_code);
[[nodiscard]] std::string generate_from(RandomSource& source, Model model);
[[nodiscard]] std::string generate_from(RandomSource& source, Model model, YearMonth latest);

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules RULES{
    .document = "chave de acesso",
    .body = "ENCAT and the SEFAZ (ajustes SINIEF)",
    .source = "the MOC of each model (NF-e, NFC-e, CT-e, CT-e OS, MDF-e, BP-e, NF3e, NFCom)",
    .shape = "44 digits, in 11 groups of 4",
    .check = "mod 11, weights 2–9 from the right; remainders 0 and 1 give 0",
    .constraints = "IBGE UF code; month 01–12; a valid CNPJ or CPF emitter; a known model; nNF at least 1; "
        "tpEmis from the model's table",
    .silent = "tpEmis not checked on NF-e keys before 2011-04 and CT-e keys before 2014-01 (the first "
        "layouts' cNF stood there); keys generated from the model's ajuste to the current month",
    .leading_zeros = "refused: 44 characters",
};

}  // namespace quiva::chave
