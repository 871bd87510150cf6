#include "quiva/state.hpp"

namespace quiva {
namespace {

// Attribute tables indexed by State::index.
constexpr std::array<std::string_view, State::COUNT> ABBREVIATIONS = {
    "AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
    "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO",
};

constexpr std::array<std::string_view, State::COUNT> NAMES = {
    "Acre",           "Alagoas",        "Amazonas",           "Amapá",
    "Bahia",          "Ceará",          "Distrito Federal",   "Espírito Santo",
    "Goiás",          "Maranhão",       "Minas Gerais",       "Mato Grosso do Sul",
    "Mato Grosso",    "Pará",           "Paraíba",            "Pernambuco",
    "Piauí",          "Paraná",         "Rio de Janeiro",     "Rio Grande do Norte",
    "Rondônia",       "Roraima",        "Rio Grande do Sul",  "Santa Catarina",
    "Sergipe",        "São Paulo",      "Tocantins",
};

constexpr std::array<Region::Value, State::COUNT> REGIONS = {
    Region::Norte,       Region::Nordeste, Region::Norte,       Region::Norte,
    Region::Nordeste,    Region::Nordeste, Region::CentroOeste, Region::Sudeste,
    Region::CentroOeste, Region::Nordeste, Region::Sudeste,     Region::CentroOeste,
    Region::CentroOeste, Region::Norte,    Region::Nordeste,    Region::Nordeste,
    Region::Nordeste,    Region::Sul,      Region::Sudeste,     Region::Nordeste,
    Region::Norte,       Region::Norte,    Region::Sul,         Region::Sul,
    Region::Nordeste,    Region::Sudeste,  Region::Norte,
};

constexpr char fold(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

}  // namespace

const std::array<State, State::COUNT> State::ALL = {
    AC, AL, AM, AP, BA, CE, DF, ES, GO, MA, MG, MS, MT, PA,
    PB, PE, PI, PR, RJ, RN, RO, RR, RS, SC, SE, SP, TO,
};

std::string_view State::abbreviation() const noexcept { return ABBREVIATIONS[value_]; }
std::string_view State::name() const noexcept { return NAMES[value_]; }
Region State::region() const noexcept { return REGIONS[value_]; }

std::optional<State> State::from_abbreviation(std::string_view text) noexcept {
  if (text.size() != 2) return std::nullopt;
  const char first = fold(text[0]);
  const char second = fold(text[1]);
  for (std::uint8_t i = 0; i < COUNT; ++i) {
    const std::string_view abbr = ABBREVIATIONS[i];
    if (fold(abbr[0]) == first && fold(abbr[1]) == second) return from_index(i);
  }
  return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, State state) { return out << state.abbreviation(); }

}  // namespace quiva
