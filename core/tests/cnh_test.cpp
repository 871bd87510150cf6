#include "quiva/cnh.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "document_rows.hpp"

namespace quiva::cnh {
namespace {

// Errors come in quiva's order: length, characters, repeated digits, check digits.
// There is no mask, so no separator is ever accepted strictly.
TEST(CnhParse, ErrorOrder) {
  const test::StrictRow<CnhError> rows[] = {
      {"68282330246", std::nullopt},
      {"12345678900", std::nullopt},
      {"", CnhError::InvalidLength},
      {"6828233024", CnhError::InvalidLength},
      {"682823302460", CnhError::InvalidLength},
      {"682823302-46", CnhError::InvalidFormat},        // its 11 digits, with a separator
      {"682.823.302-46", CnhError::InvalidFormat},
      {" 68282330246 ", CnhError::InvalidFormat},
      {"68282330246a", CnhError::InvalidCharacters},    // its 11 digits and a letter
      {"682.823.302-4", CnhError::InvalidLength},
      {"682823302-4", CnhError::InvalidCharacters},
      {"6828233024a", CnhError::InvalidCharacters},
      {"682823302\xC3\xA9", CnhError::InvalidCharacters},
      {"1111111111a", CnhError::InvalidCharacters},    // characters before repeats
      {"11111111111", CnhError::RepeatedDigits},        // its check digits would pass
      {"00000000000", CnhError::RepeatedDigits},
      {"99999999999", CnhError::RepeatedDigits},
      {"68282330256", CnhError::InvalidCheckDigits},    // first check digit wrong
      {"68282330247", CnhError::InvalidCheckDigits},    // second check digit wrong
      {"87210639900", CnhError::InvalidCheckDigits},    // the second without the decrement
  };
  test::expect_strict(rows, parse, is_valid_strict);
}

TEST(CnhParse, Messages) {
  const test::MessageRow<CnhError> rows[] = {
      {CnhError::InvalidLength, "CNH must contain exactly 11 digits"},
      {CnhError::InvalidCharacters, "CNH contains invalid characters"},
      {CnhError::InvalidFormat, "CNH format must be its 11 digits without separators"},
      {CnhError::RepeatedDigits, "CNH with all equal digits is invalid"},
      {CnhError::InvalidCheckDigits, "CNH check digits are invalid"},
  };
  test::expect_messages(rows, message);
}

// Each row names the two remainders (weights 9..1 and 1..9). Where the first is 10,
// the first digit is 0 and the second remainder is lowered by 2, wrapping by 11.
TEST(CnhLenient, ComputeCheckDigits) {
  struct Row {
    std::string_view input;
    std::optional<CheckDigits> check;
  };
  const Row rows[] = {
      {"682823302", CheckDigits(4, 6)},   // 4, 6
      {"011524493", CheckDigits(5, 0)},   // 5, 10: a second remainder of 10 gives 0
      {"123456789", CheckDigits(0, 0)},   // 0, 10
      {"239541323", CheckDigits(0, 0)},   // 10, 2: 2 - 2
      {"909266858", CheckDigits(0, 1)},   // 10, 3
      {"379209674", CheckDigits(0, 7)},   // 10, 9
      {"872106399", CheckDigits(0, 9)},   // 10, 0: wraps to 9
      {"703490019", CheckDigits(0, 0)},   // 10, 1: wraps to 10, which gives 0
      {"725537123", CheckDigits(0, 8)},   // 10, 10: 8
      {"111111111", std::nullopt},
      {"12345678", std::nullopt},
      {"1234567890", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(compute_check_digits(row.input), row.check);
    if (row.check) {
      const std::string full = std::string(row.input) + static_cast<char>('0' + row.check->first) +
                               static_cast<char>('0' + row.check->second);
      const auto result = parse(full);
      ASSERT_TRUE(result.ok());
      EXPECT_EQ(result.value().check_digits(), *row.check);
    }
  }
}

TEST(CnhLenient, IsValid) {
  const test::Row<bool> rows[] = {
      {"68282330246", true},
      {"CNH: 682.823.302-46", true},
      {"6828233024\xD9\xA9" "6", true},   // a non-ASCII digit is dropped
      {"682823302460", false},
      {"11111111111", false},
      {"87210639909", true},
      {"87210639900", false},
      {"", false},
  };
  test::expect_each(rows, is_valid);
}

TEST(CnhLenient, FormatAndRemoveSymbols) {
  const test::FormatRow rows[] = {
      {"682.823.302-46", "68282330246", "68282330246"},
      {"68282330247", "68282330247", "68282330247"},   // check digits not examined
      {"6828233024", std::nullopt, "6828233024"},
      {"x\xC3\xA9", std::nullopt, ""},
  };
  test::expect_format_and_remove(rows, format, remove_symbols);
  const auto result = parse("68282330246");
  ASSERT_TRUE(result.ok());
  std::ostringstream out;
  out << result.value();
  EXPECT_EQ(out.str(), "68282330246");
}

TEST(CnhGenerate, FixedSeedIsReproducibleAndSpread) {
  std::array<std::array<int, 10>, 11> counts{};
  test::expect_reproducible_draws(7, 5000, generate_from, parse, [&](const Cnh& cnh) {
    for (std::size_t j = 0; j < 11; ++j) ++counts[j][static_cast<std::size_t>(cnh.as_str()[j] - '0')];
  });
  for (std::size_t j = 0; j < 9; ++j)
    for (const int count : counts[j]) EXPECT_GT(count, 400) << "position " << j;
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(is_valid(generate_string()));
}

}  // namespace
}  // namespace quiva::cnh
