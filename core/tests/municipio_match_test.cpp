// Matching names as people write them: folds, the state after the name, former names,
// and the closest names offered for the rest.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quiva/municipio.hpp"
#include "quiva/state.hpp"

namespace quiva {
namespace {

struct Written {
  std::string_view text;
  std::optional<State> state;
  std::uint32_t code;  // 0: no match
};

class MunicipioMatch : public testing::TestWithParam<Written> {};

TEST_P(MunicipioMatch, FindsTheMunicipality) {
  const Written& row = GetParam();
  const Municipio* found = Municipio::match(row.text, row.state);
  EXPECT_EQ(found == nullptr ? 0U : found->ibge_code, row.code) << row.text;
}

INSTANTIATE_TEST_SUITE_P(Table, MunicipioMatch, testing::Values(
    // the official spelling, and case, accents and spacing aside
    Written{"São Paulo", State::SP, 3550308}, Written{"SAO  PAULO", State::SP, 3550308},
    // spelling folds: y/i, j/g before e and i, doubled letters, d'Oeste
    Written{"Parati", State::RJ, 3303807}, Written{"Moji das Cruzes", State::SP, 3530607},
    Written{"Itapagé", State::CE, 2306306}, Written{"SANTA BARBARA DOESTE", State::SP, 3545803},
    Written{"Santa Bárbara do Oeste", State::SP, 3545803}, Written{"MOJI-GUACU", State::SP, 3530706},
    // former names, from the alias table
    Written{"Embu", State::SP, 3515004}, Written{"Açu", State::RN, 2400208}, Written{"Arês", State::RN, 2401206},
    // the state written after the name, and no state where the name is Brazil's only one
    Written{"Sao Paulo - SP", std::nullopt, 3550308}, Written{"São Paulo/SP", std::nullopt, 3550308},
    Written{"Paraty (RJ)", std::nullopt, 3303807}, Written{"Embu, SP", std::nullopt, 3515004},
    Written{"Mogi das Cruzes", std::nullopt, 3530607},
    // a written state that disagrees with the given one, a name in two states, nothing
    Written{"São Paulo/SP", State::RJ, 0}, Written{"Bom Jesus", std::nullopt, 0},
    Written{"Parati", State::SP, 0}, Written{"", State::SP, 0}, Written{"Atlantida", State::RS, 0}));

TEST(MunicipioMatch, EveryOfficialNameFindsItselfAndFoldsAddNoAmbiguity) {
  std::unordered_map<std::string, int> spellings;
  for (const Municipio& m : municipios()) {
    EXPECT_EQ(Municipio::match(m.name, m.state), &m) << m.name;
    std::string key(1, static_cast<char>(m.state.index()));
    key += municipio_spelling_key(municipio_name_key(m.name));
    ++spellings[key];
  }
  // The folds join no two names of one state that the name key kept apart.
  for (const auto& [key, count] : spellings) EXPECT_EQ(count, 1) << key.substr(1);
}

TEST(MunicipioMatch, EveryAliasFindsItsMunicipality) {
  for (const MunicipioAlias& alias : municipio_aliases()) {
    const Municipio* m = Municipio::from_ibge_code(alias.ibge_code);
    ASSERT_NE(m, nullptr) << alias.name;
    EXPECT_NE(m->name, alias.name);
    EXPECT_EQ(Municipio::match(alias.name, m->state), m) << alias.name;
    EXPECT_FALSE(alias.source.empty());
  }
}

TEST(MunicipioMatch, SpellingKey) {
  EXPECT_EQ(municipio_spelling_key("santa barbara d oeste"), "santa barbara doeste");
  EXPECT_EQ(municipio_spelling_key("moji mirim"), "mogi mirim");
  EXPECT_EQ(municipio_spelling_key("paraty"), "parati");
  EXPECT_EQ(municipio_spelling_key("graccho cardoso"), "gracho cardoso");
  EXPECT_EQ(municipio_spelling_key("rio do oeste"), "rio doeste");
  EXPECT_EQ(municipio_spelling_key("joao pessoa"), "joao pesoa");  // j before o stays
}

TEST(MunicipioSuggest, OffersTheClosestNames) {
  const auto near = Municipio::suggest("Sao Paolo", State::SP, 3);
  ASSERT_FALSE(near.empty());
  EXPECT_EQ(near.front()->ibge_code, 3550308U);
  for (const Municipio* m : near) EXPECT_EQ(m->state, State::SP);
  EXPECT_EQ(Municipio::suggest("Campinass/SP", std::nullopt, 1).front()->ibge_code, 3509502U);
  EXPECT_TRUE(Municipio::suggest("xyzzy qwerty", std::nullopt, 3).empty());
  EXPECT_LE(Municipio::suggest("Santa", std::nullopt, 2).size(), 2U);
}

}  // namespace
}  // namespace quiva
