#include "quiva/state.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace quiva {
namespace {

TEST(State, FromAbbreviationFoldsAsciiCaseOnly) {
  for (const char* text : {"sp", "Sp", "sP", "SP"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(State::from_abbreviation(text), State(State::SP));
  }
  // The letters next to A-Z and a-z in ASCII, where a table of letter pairs would end.
  for (const char* text : {"", "S", "SPX", " SP", "SP ", "XX", "São", "\xC3\xA3", "@P", "[P", "S`", "S{", "s\x7f"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(State::from_abbreviation(text), std::nullopt);
  }
}

TEST(State, EveryAbbreviationRoundTrips) {
  for (const State state : State::ALL) {
    SCOPED_TRACE(state.abbreviation());
    EXPECT_EQ(State::from_abbreviation(state.abbreviation()), state);
  }
}

TEST(State, AllIsIndexOrder) {
  ASSERT_EQ(State::ALL.size(), 27u);
  EXPECT_EQ(State::ALL.front(), State::AC);
  EXPECT_EQ(State::ALL.back(), State::TO);
  for (std::uint8_t i = 0; i < State::COUNT; ++i) EXPECT_EQ(State::ALL[i].index(), i);
  EXPECT_EQ(State(State::DF).index(), 6);
  EXPECT_EQ(State(State::SP).index(), 25);
  EXPECT_EQ(State(State::TO).index(), 26);
}

TEST(State, Attributes) {
  struct Row {
    State state;
    std::string_view name;
    Region region;
  };
  const Row rows[] = {
      {State::DF, "Distrito Federal", Region::CentroOeste},
      {State::ES, "Espírito Santo", Region::Sudeste},
      {State::TO, "Tocantins", Region::Norte},
      {State::MA, "Maranhão", Region::Nordeste},
      {State::PR, "Paraná", Region::Sul},
      {State::SP, "São Paulo", Region::Sudeste},
      {State::MS, "Mato Grosso do Sul", Region::CentroOeste},
      {State::MT, "Mato Grosso", Region::CentroOeste},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.state.name(), row.name);
    EXPECT_EQ(row.state.region(), row.region);
  }
  EXPECT_EQ(State(State::SP).name().size(), 10u);
}

TEST(State, RegionSizes) {
  int counts[Region::COUNT] = {};
  for (const State state : State::ALL) ++counts[state.region().index()];
  EXPECT_EQ(counts[Region::Norte], 7);
  EXPECT_EQ(counts[Region::Nordeste], 9);
  EXPECT_EQ(counts[Region::CentroOeste], 4);
  EXPECT_EQ(counts[Region::Sudeste], 4);
  EXPECT_EQ(counts[Region::Sul], 3);
}

TEST(State, TextFormIsAbbreviation) {
  std::ostringstream out;
  out << State(State::RJ);
  EXPECT_EQ(out.str(), "RJ");
}

}  // namespace
}  // namespace quiva
