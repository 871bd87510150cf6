// Chave de acesso, the 44-character key of the electronic fiscal documents under the
// ENCAT's manuals (NF-e, NFC-e, CT-e, CT-e OS, MDF-e, BP-e, NF3e, NFCom):
//
//   cUF (2)      the IBGE code of the emitter's state
//   AAMM (4)     year and month of emission
//   emitente (14) the emitter's CNPJ, or its CPF after three zeros
//   mod (2)      the model: 55 NF-e, 65 NFC-e, 57 CT-e, 67 CT-e OS, 58 MDF-e, 63 BP-e,
//                66 NF3e, 62 NFCom
//   serie (3), número (9)
//   tpEmis (1)   the emission type (1 normal, the others contingencies); keys of the
//                first layouts, before tpEmis had its place, hold the first digit of a
//                nine-digit cNF there, so no digit is refused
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
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quiva/rand.hpp"
#include "quiva/result.hpp"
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

// Test data: a state, a year and month of 2006-2029, a numeric CNPJ, series, number
// and code uniform, emission type 1; the model given by its code. InvalidModel for a
// code that is no model's.
[[nodiscard]] Result<std::string, ChaveError> generate(std::uint8_t model_code);
[[nodiscard]] std::string generate_from(RandomSource& source, Model model);

}  // namespace quiva::chave
