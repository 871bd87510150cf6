// Certidão, the national matrícula of a civil-registry record (birth, marriage, death
// and the other acts of the registro civil das pessoas naturais), printed on every
// certidão issued since 2010: 32 digits, written ###### ## ## #### # ##### ### ####### ##.
//
//   serventia (6)   the CNJ's national code of the registry office
//   acervo (2)      01 for the office's own books, 02-99 for incorporated ones
//   serviço (2)     55, the civil registry of natural persons
//   ano (4)         the year of the record
//   tipo do livro   1 A (nascimento), 2 B (casamento), 3 B Auxiliar (casamento
//                   religioso com efeito civil), 4 C (óbito), 5 C Auxiliar (natimorto),
//                   6 D (proclamas), 7 E (demais atos), 8 and 9 E desdobrado
//   livro (5), folha (3), termo (7)
//   check digits (2)
//
// Each check digit is a weighted sum modulo 11, a remainder of 10 giving 1. The first
// runs over the thirty digits with weights 2, 3, ..., 10, 0, 1, ..., 10, 0, 1, ...
// from the left; the second over those and the first check digit, with weights one
// lower (1, 2, ..., 10, 0, 1, ...).
//
// Beyond the check digits, the CNJ's provimentos on the matrícula (Provimentos 2 and 3
// of 2009 of the Corregedoria Nacional, now Provimento 149/2023, art. 473) fix the
// serviço at 55, the acervo at 01 (own books) or 02-99 (incorporated books, or the
// books of units linked to the office), and the tipo do livro at 1-9: a matrícula with
// another serviço, acervo 00 or tipo 0 is refused, and so is one of all equal digits
// (its serviço cannot be 55 but for 5s, whose acervo and check digits then fail too:
// the reason says what is wrong at a glance). The year and the office's code are not
// checked: a certidão of an old record carries that record's year, and the offices'
// codes change.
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

namespace quiva::certidao {

// The rules in the order the strict reading checks them.
enum class CertidaoError : std::uint8_t {
  InvalidLength,
  InvalidCharacters,
  InvalidFormat,
  RepeatedDigits,
  InvalidAcervo,
  InvalidServico,
  InvalidTipoLivro,
  InvalidCheckDigits,
};
[[nodiscard]] std::string_view message(CertidaoError error) noexcept;

inline constexpr std::uint8_t SERVICO_REGISTRO_CIVIL = 55;

// The fields of a matrícula, as written in it.
struct CertidaoFields {
  std::uint32_t serventia;  // ######
  std::uint8_t acervo;      // ##
  std::uint8_t servico;     // ##
  std::uint16_t ano;        // ####
  std::uint8_t tipo_livro;  // #
  std::uint32_t livro;      // #####
  std::uint16_t folha;      // ###
  std::uint32_t termo;      // #######

  friend bool operator==(const CertidaoFields&, const CertidaoFields&) = default;
};

using CheckDigits = std::pair<std::uint8_t, std::uint8_t>;

// A validated matrícula: 32 ASCII digits, not all equal, with acervo 01-99, serviço 55,
// tipo do livro 1-9 and correct check digits.
class Certidao {
 public:
  [[nodiscard]] std::string_view as_str() const noexcept { return {digits_.data(), digits_.size()}; }
  [[nodiscard]] std::string formatted() const;  // ###### ## ## #### # ##### ### ####### ##
  [[nodiscard]] CertidaoFields fields() const noexcept;
  [[nodiscard]] CheckDigits check_digits() const noexcept;

  friend bool operator==(const Certidao&, const Certidao&) = default;

 private:
  friend class CertidaoBuilder;
  explicit Certidao(const std::array<char, 32>& digits) noexcept : digits_(digits) {}
  std::array<char, 32> digits_;
};

std::ostream& operator<<(std::ostream& out, const Certidao& certidao);  // the formatted form

[[nodiscard]] Result<Certidao, CertidaoError> parse(std::string_view text) noexcept;
[[nodiscard]] bool is_valid(std::string_view text) noexcept;
[[nodiscard]] std::optional<CertidaoError> is_valid_strict(std::string_view text) noexcept;
// The fields of a leniently read, valid matrícula; nothing for an invalid one.
[[nodiscard]] std::optional<CertidaoFields> fields(std::string_view text) noexcept;
[[nodiscard]] std::optional<std::string> format(std::string_view text);
// format without allocating: the masked form written to `out`; false (and `out`
// unchanged) where format gives nothing.
[[nodiscard]] bool format_into(std::string_view text, std::span<char, 40> out) noexcept;
[[nodiscard]] std::string remove_symbols(std::string_view text);
// The check digits of the first thirty digits (separators dropped); nothing when
// they are not thirty.
[[nodiscard]] std::optional<CheckDigits> compute_check_digits(std::string_view base) noexcept;

[[nodiscard]] Certidao generate();
[[nodiscard]] std::string generate_string();
// Test data: a uniform serventia, acervo 01, serviço 55, a year uniform over 2010 to
// `last_year`, a tipo do livro uniform over 1-9, uniform livro, folha and termo; then
// the check digits.
[[nodiscard]] Certidao generate_until(RandomSource& source, std::uint16_t last_year);
// generate_until with the current year of the system clock: no record from the future.
[[nodiscard]] Certidao generate_from(RandomSource& source);

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules RULES{
    .document = "certidão",
    .body = "CNJ (Corregedoria Nacional)",
    .source = "Provimentos 2 and 3/2009, now Provimento CNJ 149/2023, art. 473",
    .shape = "`###### ## ## #### # ##### ### ####### ##`, 32 digits",
    .check = "two mod-11 digits with cycling weights; a remainder of 10 gives 1",
    .constraints = "serviço 55; acervo 01–99; tipo do livro 1–9; all-equal digits refused",
    .silent = "year and office code not checked (old records keep their year); `certidao_generate` "
        "draws years 2010 to the current one",
    .leading_zeros = "refused: 32 digits",
};

}  // namespace quiva::certidao
