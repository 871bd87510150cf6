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

// Two letters, in either case, as a slot of the 26 x 26 pairs; nothing for anything else.
constexpr std::optional<std::size_t> pair_slot(char first, char second) noexcept {
  const char a = fold(first), b = fold(second);
  if (a < 'a' || a > 'z' || b < 'a' || b > 'z') return std::nullopt;
  return static_cast<std::size_t>(a - 'a') * 26 + static_cast<std::size_t>(b - 'a');
}

// The state of each pair of letters, plus one (0: none), so a name is read in one step:
// the abbreviations come as often from data (a column of UFs) as from code.
constexpr std::array<std::uint8_t, 26 * 26> STATE_OF_PAIR = [] {
  std::array<std::uint8_t, 26 * 26> table{};
  for (std::size_t i = 0; i < ABBREVIATIONS.size(); ++i)
    table[*pair_slot(ABBREVIATIONS[i][0], ABBREVIATIONS[i][1])] = static_cast<std::uint8_t>(i + 1);
  return table;
}();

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
  const auto slot = pair_slot(text[0], text[1]);
  if (!slot) return std::nullopt;
  const std::uint8_t entry = STATE_OF_PAIR[*slot];
  if (entry == 0) return std::nullopt;
  return from_index(static_cast<std::uint8_t>(entry - 1));
}

std::ostream& operator<<(std::ostream& out, State state) { return out << state.abbreviation(); }

}  // namespace quiva
