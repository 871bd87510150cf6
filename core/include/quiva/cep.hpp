// CEP, the 8-digit postal code.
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
#include "quiva/state.hpp"

namespace quiva::cep {

enum class CepError : std::uint8_t { InvalidLength, InvalidCharacters, InvalidFormat };
[[nodiscard]] std::string_view message(CepError error) noexcept;

// The postal region named by the first digit; the value is the digit.
enum class PostalRegion : std::uint8_t {
  GranSaoPaulo, InteriorSaoPaulo, RjEs, Mg, BaSe, PeAlPbRn, CePiMaPaAmAcApRr, DfGoToMtMsRo, PrSc, Rs,
};
inline constexpr std::uint8_t POSTAL_REGION_COUNT = 10;
// digit > 9 is an internal failure ("digit must be 0..=9").
[[nodiscard]] PostalRegion postal_region_from_digit(std::uint8_t digit);

// An inclusive range over the numeric value of a CEP.
struct CepSegment {
  std::uint32_t low;
  std::uint32_t high;
};
// The segments of each state, in State index order, each state's in ascending order.
[[nodiscard]] std::span<const CepSegment> state_cep_ranges(State state) noexcept;

class Cep {
 public:
  [[nodiscard]] std::string_view as_str() const noexcept { return {digits_.data(), digits_.size()}; }
  [[nodiscard]] std::string formatted() const;  // #####-###
  [[nodiscard]] std::string masked() const;     // #####-***
  [[nodiscard]] std::uint32_t value() const noexcept;
  // Not noexcept: a first character outside 0-9 is a broken invariant and raises.
  [[nodiscard]] PostalRegion postal_region() const;
  [[nodiscard]] std::optional<State> state() const noexcept;

  friend bool operator==(const Cep&, const Cep&) = default;

 private:
  friend class CepBuilder;
  explicit Cep(const std::array<char, 8>& digits) noexcept : digits_(digits) {}
  std::array<char, 8> digits_;
};

std::ostream& operator<<(std::ostream& out, const Cep& cep);  // the formatted form

[[nodiscard]] Result<Cep, CepError> parse(std::string_view text) noexcept;
[[nodiscard]] bool is_valid(std::string_view text) noexcept;
[[nodiscard]] std::optional<CepError> is_valid_strict(std::string_view text) noexcept;
[[nodiscard]] std::optional<std::string> format(std::string_view text);
// format without allocating: the #####-### form written to `out`; false (and `out`
// unchanged) where format gives nothing.
[[nodiscard]] bool format_into(std::string_view text, std::span<char, 9> out) noexcept;
[[nodiscard]] std::string remove_symbols(std::string_view text);

[[nodiscard]] Cep generate();
[[nodiscard]] Cep generate_for_region(PostalRegion region);
[[nodiscard]] Cep generate_for_state(State state);
[[nodiscard]] std::string generate_string();
[[nodiscard]] std::string generate_string_for_region(PostalRegion region);
[[nodiscard]] std::string generate_string_for_state(State state);
[[nodiscard]] Cep generate_from(RandomSource& source);
// Fills `out` (a multiple of 8 bytes) with generate_from's CEPs, 8 digits each.
void generate_many_from(RandomSource& source, std::span<char> out);
[[nodiscard]] Cep generate_for_region_from(RandomSource& source, PostalRegion region);
[[nodiscard]] Cep generate_for_state_from(RandomSource& source, State state);

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules RULES{
    .document = "CEP",
    .body = "Correios",
    .source = "the Correios' CEP structure and the states' ranges (faixas de CEP por UF)",
    .shape = "`#####-###`, 8 digits",
    .check = "none (no check digit)",
    .constraints = "none beyond 8 digits",
    .silent = "a CEP in no state's range is well formed; its state is None",
    .leading_zeros = "exact: 8 digits, none put back",
};

}  // namespace quiva::cep
