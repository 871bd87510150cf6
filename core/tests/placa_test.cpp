#include "quiva/placa.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "document_rows.hpp"

namespace quiva::placa {
namespace {

// Errors come in quiva's order: length, the hyphen's place, characters, then the
// pattern of letters and digits.
TEST(PlacaParse, ErrorOrder) {
  const test::StrictRow<PlacaError> rows[] = {
      {"ABC1234", std::nullopt},
      {"ABC-1234", std::nullopt},
      {"ABC1D23", std::nullopt},
      {"ABC-1D23", std::nullopt},
      {"KWY9Z99", std::nullopt},                      // every letter may stand
      {"", PlacaError::InvalidLength},
      {"ABC123", PlacaError::InvalidLength},
      {"ABC-12345", PlacaError::InvalidLength},
      {" ABC-1234", PlacaError::InvalidLength},
      {"ABC 1234", PlacaError::InvalidFormat},          // 8 bytes: the hyphen first
      {"AB-C1234", PlacaError::InvalidFormat},
      {"ABC12345", PlacaError::InvalidFormat},
      {"abc1234", PlacaError::InvalidCharacters},       // strictly upper-case
      {"ABC-1d23", PlacaError::InvalidCharacters},
      {"ABC.123", PlacaError::InvalidCharacters},
      {"ABC12\xC3\xA9", PlacaError::InvalidCharacters},
      {"AB\xC3\x87" "1234", PlacaError::InvalidFormat},  // 8 bytes, no hyphen in its place
      {"1BC1234", PlacaError::InvalidFormat},
      {"ABCD234", PlacaError::InvalidFormat},
      {"ABC12D3", PlacaError::InvalidFormat},
      {"ABC1DD3", PlacaError::InvalidFormat},
      {"ABC-1DD3", PlacaError::InvalidFormat},
      {"1234567", PlacaError::InvalidFormat},
  };
  test::expect_strict(rows, parse, is_valid_strict);
}

TEST(PlacaParse, Messages) {
  const test::MessageRow<PlacaError> rows[] = {
      {PlacaError::InvalidLength, "Placa must contain exactly 7 characters"},
      {PlacaError::InvalidCharacters, "Placa contains invalid characters"},
      {PlacaError::InvalidFormat, "Placa format must be AAA9999, AAA-9999, AAA9A99 or AAA-9A99"},
  };
  test::expect_messages(rows, message);
}

// DENATRAN's table: the fifth character 0-9 becomes A-J, so AAA-0004 is AAA0A04 and
// GGG-5555 is GGG5F55.
TEST(PlacaLenient, KindFormatAndMercosul) {
  struct Row {
    std::string_view input;
    std::optional<PlacaKind> kind;
    std::optional<std::string> formatted;
    std::optional<std::string> mercosul;
  };
  const Row rows[] = {
      {"AAA-0004", PlacaKind::Antiga, "AAA-0004", "AAA0A04"},
      {"GGG 5555", PlacaKind::Antiga, "GGG-5555", "GGG5F55"},
      {"abc1234", PlacaKind::Antiga, "ABC-1234", "ABC1C34"},
      {"ABC\xC2\xB7" "1934", PlacaKind::Antiga, "ABC-1934", "ABC1J34"},   // the plate's middle dot
      {"abc-1d23", PlacaKind::Mercosul, "ABC1D23", "ABC1D23"},
      {" BRA.2E19 ", PlacaKind::Mercosul, "BRA2E19", "BRA2E19"},
      {"Placa: BRA2E19", std::nullopt, std::nullopt, std::nullopt},   // a label's letters are kept
      {"ABC123", std::nullopt, std::nullopt, std::nullopt},
      {"ABC12345", std::nullopt, std::nullopt, std::nullopt},
      {"1BC1234", std::nullopt, std::nullopt, std::nullopt},
      {"ABC1DD3", std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(is_valid(row.input), row.kind.has_value());
    EXPECT_EQ(kind(row.input), row.kind);
    EXPECT_EQ(format(row.input), row.formatted);
    EXPECT_EQ(to_mercosul(row.input), row.mercosul);
  }
  EXPECT_EQ(name(PlacaKind::Antiga), "antiga");
  EXPECT_EQ(name(PlacaKind::Mercosul), "mercosul");
}

TEST(PlacaValue, Readers) {
  const auto result = parse("ABC-1934");
  ASSERT_TRUE(result.ok());
  const Placa placa = result.value();
  EXPECT_EQ(placa.as_str(), "ABC1934");
  EXPECT_EQ(placa.formatted(), "ABC-1934");
  EXPECT_EQ(placa.kind(), PlacaKind::Antiga);
  EXPECT_EQ(placa.to_mercosul().as_str(), "ABC1J34");
  EXPECT_EQ(placa.to_mercosul().kind(), PlacaKind::Mercosul);
  EXPECT_EQ(placa.to_mercosul().to_mercosul(), placa.to_mercosul());
  std::ostringstream out;
  out << placa << ' ' << placa.to_mercosul();
  EXPECT_EQ(out.str(), "ABC-1934 ABC1J34");
}

TEST(PlacaLenient, RemoveSymbols) {
  const test::Row<std::string_view> rows[] = {
      {"abc-1d23", "ABC1D23"},
      {"ABC\xC2\xB7" "1234", "ABC1234"},
      {"-. /", ""},
  };
  test::expect_each(rows, remove_symbols);
}

TEST(PlacaGenerate, FixedSeedIsReproducibleAndSpread) {
  std::array<std::array<int, 26>, 4> letters{};  // positions 0, 1, 2 and the fifth
  test::expect_reproducible_draws(7, 13000, generate_from, parse, [&](const Placa& placa) {
    EXPECT_EQ(placa.kind(), PlacaKind::Mercosul);
    for (std::size_t j = 0; j < 3; ++j) ++letters[j][static_cast<std::size_t>(placa.as_str()[j] - 'A')];
    ++letters[3][static_cast<std::size_t>(placa.as_str()[4] - 'A')];
  });
  for (std::size_t j = 0; j < 4; ++j)
    for (const int count : letters[j]) EXPECT_GT(count, 350) << "position " << j;
  RandomSource source = RandomSource::from_seed(11);
  for (int i = 0; i < 200; ++i) {
    const Placa antiga = generate_for_kind_from(source, PlacaKind::Antiga);
    EXPECT_EQ(kind(antiga.as_str()), PlacaKind::Antiga);
  }
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(is_valid(generate_string()));
}

}  // namespace
}  // namespace quiva::placa
