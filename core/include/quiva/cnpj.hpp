// CNPJ, the 14-character company number, numeric or alphanumeric.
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

namespace quiva::cnpj {

enum class CnpjError : std::uint8_t {
  InvalidLength,
  InvalidCharacters,
  InvalidFormat,
  RepeatedCharacters,
  InvalidCheckDigits,
};
[[nodiscard]] std::string_view message(CnpjError error) noexcept;

enum class CnpjKind : std::uint8_t { Numeric, Alphanumeric };
enum class EstablishmentType : std::uint8_t { Matriz, Filial };

using CheckDigits = std::pair<std::uint8_t, std::uint8_t>;

// A validated CNPJ: 12 digits or capital letters, not all equal, then two check digits.
class Cnpj {
 public:
  [[nodiscard]] std::string_view as_str() const noexcept { return {chars_.data(), chars_.size()}; }
  [[nodiscard]] std::string formatted() const;  // XX.XXX.XXX/XXXX-DD
  [[nodiscard]] std::string masked() const;     // XX.XXX.XXX/****-**
  [[nodiscard]] std::string_view raiz() const noexcept { return as_str().substr(0, 8); }
  [[nodiscard]] std::string_view ordem() const noexcept { return as_str().substr(8, 4); }
  [[nodiscard]] CnpjKind kind() const noexcept;
  [[nodiscard]] EstablishmentType establishment_type() const noexcept;
  [[nodiscard]] CheckDigits check_digits() const noexcept;

  friend bool operator==(const Cnpj&, const Cnpj&) = default;

 private:
  friend class CnpjBuilder;
  explicit Cnpj(const std::array<char, 14>& chars) noexcept : chars_(chars) {}
  std::array<char, 14> chars_;
};

std::ostream& operator<<(std::ostream& out, const Cnpj& cnpj);  // the formatted form

[[nodiscard]] Result<Cnpj, CnpjError> parse(std::string_view text) noexcept;
[[nodiscard]] bool is_valid(std::string_view text) noexcept;
[[nodiscard]] std::optional<CnpjError> is_valid_strict(std::string_view text) noexcept;
[[nodiscard]] std::optional<std::string> format(std::string_view text);
// format without allocating: the XX.XXX.XXX/XXXX-DD form written to `out`; false (and `out`
// unchanged) where format gives nothing.
[[nodiscard]] bool format_into(std::string_view text, std::span<char, 18> out) noexcept;
[[nodiscard]] std::string remove_symbols(std::string_view text);
[[nodiscard]] std::optional<CheckDigits> compute_check_digits(std::string_view base) noexcept;

[[nodiscard]] Cnpj generate(CnpjKind kind);
[[nodiscard]] Cnpj generate_matriz(CnpjKind kind);
[[nodiscard]] std::string generate_string(CnpjKind kind);
[[nodiscard]] Cnpj generate_from(RandomSource& source, CnpjKind kind);
[[nodiscard]] Cnpj generate_matriz_from(RandomSource& source, CnpjKind kind);
// Fills `out` (a multiple of 14 bytes) with CNPJs of the kind, 14 characters each,
// with the distribution of generate_from but several base characters taken from each
// draw (twelve digits from one; six alphanumerics from each of two).
void generate_many_from(RandomSource& source, CnpjKind kind, std::span<char> out);

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules RULES{
    .document = "CNPJ",
    .body = "Receita Federal",
    .source = "IN RFB 2.229/2024 (the alphanumeric CNPJ, issued from July 2026)",
    .shape = "`##.###.###/####-##`, 14 characters; the first 12 may be letters A–Z",
    .check = "two mod-11 digits, weights 2–9 from the right, a character counting as its ASCII code minus 48",
    .constraints = "check digits numeric; all-equal bases refused",
    .silent = "the branch order (`0001` head office) is any four characters",
    .leading_zeros = "exact: 14 characters, none put back",
};

}  // namespace quiva::cnpj
