#include "quiva/renavam.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "document_rows.hpp"

namespace quiva::renavam {
namespace {

// Errors come in quiva's order: length, characters, repeated digits, check digit.
// There is no mask, so no separator is ever accepted strictly.
TEST(RenavamParse, ErrorOrder) {
  const test::StrictRow<RenavamError> rows[] = {
      {"00639884962", std::nullopt},
      {"639884962", std::nullopt},                      // a legacy code, zeros added
      {"12345678900", std::nullopt},
      {"", RenavamError::InvalidLength},
      {"1234567890", RenavamError::InvalidLength},
      {"63988496", RenavamError::InvalidLength},
      {"123456789001", RenavamError::InvalidLength},
      {"0063988496-2", RenavamError::InvalidLength},
      {"0063988496-", RenavamError::InvalidCharacters},
      {"6398849-2", RenavamError::InvalidCharacters},
      {"1234567890a", RenavamError::InvalidCharacters},
      {"123456789\xC3\xA9", RenavamError::InvalidCharacters},
      {"0000000000a", RenavamError::InvalidCharacters},  // characters before repeats
      {"00000000000", RenavamError::RepeatedDigits},      // its check digit would pass
      {"000000000", RenavamError::RepeatedDigits},        // ... widened to the same
      {"11111111111", RenavamError::RepeatedDigits},
      {"00639884961", RenavamError::InvalidCheckDigit},
      {"639884963", RenavamError::InvalidCheckDigit},
      {"12345678901", RenavamError::InvalidCheckDigit},
  };
  test::expect_strict(rows, parse, is_valid_strict);
}

TEST(RenavamParse, Messages) {
  const test::MessageRow<RenavamError> rows[] = {
      {RenavamError::InvalidLength, "RENAVAM must contain exactly 11 digits, or 9 for a code issued before 2013"},
      {RenavamError::InvalidCharacters, "RENAVAM contains invalid characters"},
      {RenavamError::RepeatedDigits, "RENAVAM with all equal digits is invalid"},
      {RenavamError::InvalidCheckDigit, "RENAVAM check digit is invalid"},
  };
  test::expect_messages(rows, message);
}

TEST(RenavamValue, LegacyCodesGainTheirZeros) {
  const auto legacy = parse("639884962");
  const auto current = parse("00639884962");
  ASSERT_TRUE(legacy.ok());
  ASSERT_TRUE(current.ok());
  EXPECT_EQ(legacy.value(), current.value());
  EXPECT_EQ(legacy.value().as_str(), "00639884962");
  EXPECT_EQ(legacy.value().check_digit(), 2);
  std::ostringstream out;
  out << legacy.value();
  EXPECT_EQ(out.str(), "00639884962");
}

TEST(RenavamLenient, IsValid) {
  const test::Row<bool> rows[] = {
      {"00639884962", true},
      {"RENAVAM: 0063988496-2", true},
      {"63.988.496-2", true},
      {"1234567890\xD9\xA9" "0", true},     // a non-ASCII digit is dropped
      {"6398849620", false},                // ten digits: neither length
      {"006398849620", false},
      {"000.000.000", false},
      {"00639884961", false},
      {"", false},
  };
  test::expect_each(rows, is_valid);
}

TEST(RenavamLenient, FormatAndRemoveSymbols) {
  const test::FormatRow rows[] = {
      {"00639884962", "00639884962", "00639884962"},
      {"63.988.496-2", "00639884962", "639884962"},
      {"639884961", "00639884961", "639884961"},   // the check digit is not examined
      {"6398849620", std::nullopt, "6398849620"},
      {"", std::nullopt, ""},
  };
  test::expect_format_and_remove(rows, format, remove_symbols);
}

TEST(RenavamLenient, ComputeCheckDigit) {
  const test::Row<std::optional<std::uint8_t>> rows[] = {
      {"0063988496", 2},     // weighted sum 284
      {"63988496", 2},       // the legacy base, zeros added
      {"1234567890", 0},     // weighted sum 231, a multiple of 11
      {"1000000013", 0},     // sum 12: times ten, remainder 10 gives 0
      {"0000000001", 9},
      {"0000000000", std::nullopt},
      {"00000000", std::nullopt},
      {"123456789", std::nullopt},
      {"12345678901", std::nullopt},
  };
  test::expect_each(rows, compute_check_digit);
}

TEST(RenavamGenerate, FixedSeedIsReproducibleAndSpread) {
  std::array<std::array<int, 10>, 11> counts{};
  test::expect_reproducible_draws(7, 5000, generate_from, parse, [&](const Renavam& renavam) {
    for (std::size_t j = 0; j < 11; ++j) ++counts[j][static_cast<std::size_t>(renavam.as_str()[j] - '0')];
  });
  for (std::size_t j = 0; j < 10; ++j)
    for (const int count : counts[j]) EXPECT_GT(count, 400) << "position " << j;
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(is_valid(generate_string()));
}

}  // namespace
}  // namespace quiva::renavam
