// RG, the state identity-card number, whose rule depends on the issuing UF.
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
#include "quiva/state.hpp"

namespace quiva::rg {

enum class RgError : std::uint8_t {
  InvalidLength,
  InvalidCharacters,
  InvalidFormat,
  InvalidCheckDigit,
  GenerationUnsupported,
};
[[nodiscard]] std::string_view message(RgError error) noexcept;

inline constexpr std::size_t MAX_BODY = 14;

// A validated RG: the UF it was parsed or generated under and its normalised body.
class Rg {
 public:
  [[nodiscard]] State uf() const noexcept { return uf_; }
  [[nodiscard]] std::string_view as_str() const noexcept { return {body_.data(), length_}; }
  [[nodiscard]] std::string formatted() const;
  [[nodiscard]] std::string masked() const;
  [[nodiscard]] std::string_view body() const noexcept;
  // 0-10 (10 stands for X) for SP; nothing for every other UF.
  [[nodiscard]] std::optional<std::uint8_t> check_digit() const noexcept;

  friend bool operator==(const Rg&, const Rg&) = default;

 private:
  friend class RgBuilder;
  Rg(State uf, std::string_view body);
  State uf_;
  std::array<char, MAX_BODY> body_{};
  std::uint8_t length_ = 0;
};

std::ostream& operator<<(std::ostream& out, const Rg& rg);  // the formatted form

// Not noexcept: building the value guards the body length, a broken invariant if reached.
[[nodiscard]] Result<Rg, RgError> parse(std::string_view text, State uf);
[[nodiscard]] bool is_valid(std::string_view text, State uf) noexcept;
[[nodiscard]] std::optional<RgError> is_valid_strict(std::string_view text, State uf) noexcept;
[[nodiscard]] std::optional<std::string> format(std::string_view text, State uf);
[[nodiscard]] std::string remove_symbols(std::string_view text, State uf);
// SP only: the check value 0-10 of the 8 ASCII digits of the base.
[[nodiscard]] std::optional<std::uint8_t> compute_check_digit(std::string_view base, State uf) noexcept;

[[nodiscard]] Result<Rg, RgError> generate(State uf);
[[nodiscard]] Result<std::string, RgError> generate_string(State uf);
[[nodiscard]] Result<Rg, RgError> generate_from(RandomSource& source, State uf);

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules RULES{
    .document = "RG",
    .body = "each state's institute of identification",
    .source = "SP: the IIRGD's mod-11 digit; the other states publish no rule",
    .shape = "SP `##.###.###-#`; elsewhere 5–14 digits",
    .check = "SP: mod 11, weights 9–2, 10 written X; elsewhere none",
    .constraints = "the length the state's rule allows",
    .silent = "outside SP only length and characters are checked, and no number is generated",
    .leading_zeros = "exact: the state's lengths, none put back",
};

}  // namespace quiva::rg
