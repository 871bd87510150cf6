// Placa, the vehicle licence plate: the older AAA9999 (written AAA-9999) and the
// Mercosul AAA9A99, in which the fifth character is a letter. DENATRAN converts an
// older plate to Mercosul by writing its fifth character, a digit 0-9, as the letter
// A-J in the same place.
//
// The strict reading takes the upper-case forms AAA9999, AAA-9999, AAA9A99 and
// AAA-9A99; the lenient functions drop every character but letters and digits and
// upper-case the letters. Every letter A-Z may stand in a letter's place.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "quiva/rand.hpp"
#include "quiva/result.hpp"
#include "quiva/rules.hpp"

namespace quiva::placa {

enum class PlacaError : std::uint8_t {
  InvalidLength,
  InvalidCharacters,
  InvalidFormat,
};
[[nodiscard]] std::string_view message(PlacaError error) noexcept;

enum class PlacaKind : std::uint8_t { Antiga, Mercosul };
[[nodiscard]] std::string_view name(PlacaKind kind) noexcept;  // "antiga", "mercosul"

// A validated plate: three letters, a digit, a letter or digit, two digits.
class Placa {
 public:
  [[nodiscard]] std::string_view as_str() const noexcept { return {chars_.data(), chars_.size()}; }
  // AAA-9999 for an older plate, AAA9A99 for a Mercosul one, as each is written.
  [[nodiscard]] std::string formatted() const;
  [[nodiscard]] PlacaKind kind() const noexcept;
  // The Mercosul form: an older plate's fifth digit becomes its letter; a Mercosul
  // plate is itself.
  [[nodiscard]] Placa to_mercosul() const noexcept;

  friend bool operator==(const Placa&, const Placa&) = default;

 private:
  friend class PlacaBuilder;
  explicit Placa(const std::array<char, 7>& chars) noexcept : chars_(chars) {}
  std::array<char, 7> chars_;
};

std::ostream& operator<<(std::ostream& out, const Placa& placa);  // the formatted form

[[nodiscard]] Result<Placa, PlacaError> parse(std::string_view text) noexcept;
[[nodiscard]] bool is_valid(std::string_view text) noexcept;
[[nodiscard]] std::optional<PlacaError> is_valid_strict(std::string_view text) noexcept;
// The kind of a leniently read, valid plate; nothing for an invalid one.
[[nodiscard]] std::optional<PlacaKind> kind(std::string_view text) noexcept;
// The Mercosul form of a leniently read, valid plate; nothing for an invalid one.
[[nodiscard]] std::optional<std::string> to_mercosul(std::string_view text);
// The formatted form of a leniently read, valid plate; nothing for an invalid one.
[[nodiscard]] std::optional<std::string> format(std::string_view text);
// The letters (upper-cased) and digits of the text, in order.
[[nodiscard]] std::string remove_symbols(std::string_view text);

[[nodiscard]] Placa generate();
[[nodiscard]] std::string generate_string();
// A Mercosul plate, the plates issued now: every letter and digit uniform.
[[nodiscard]] Placa generate_from(RandomSource& source);
[[nodiscard]] Placa generate_for_kind_from(RandomSource& source, PlacaKind kind);

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules RULES{
    .document = "placa",
    .body = "CONTRAN / SENATRAN, plates issued by the DETRANs",
    .source = "Resolução CONTRAN 231/2007 (older `AAA-9999`); Resolução CONTRAN 780/2019 (Mercosul, "
        "annex II's conversion)",
    .shape = "`AAA-9999` or `AAA9A99`, 7 characters",
    .check = "none (no check digit)",
    .constraints = "letters and digits in their places; converting, the fifth digit 0–9 becomes A–J",
    .silent = "every letter A–Z may stand in a letter's place (the states' series are not checked)",
    .leading_zeros = "not applicable: a plate begins with letters",
};

}  // namespace quiva::placa
