#include "quiva/pis.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "document_rows.hpp"

namespace quiva::pis {
namespace {

// Errors come in quiva's order: length, separators, characters, repeated digits,
// check digit. Each row fails the earlier checks only if it should.
TEST(PisParse, ErrorOrder) {
  const test::StrictRow<PisError> rows[] = {
      {"12345678919", std::nullopt},
      {"123.45678.91-9", std::nullopt},
      {"12061840541", std::nullopt},
      {"", PisError::InvalidLength},
      {"1234567891", PisError::InvalidLength},
      {"123456789190", PisError::InvalidLength},
      {" 12345678919", PisError::InvalidFormat},        // its 11 digits, a space before them
      {" 120.56412.54-5 ", PisError::InvalidFormat},    // the mask, spaces around it
      {"1234567891", PisError::InvalidLength},
      {"123.456.789-19", PisError::InvalidFormat},      // the CPF's mask
      {"123-45678-91.9", PisError::InvalidFormat},
      {"12345678919abc", PisError::InvalidFormat},      // 14 bytes: separators first
      {"123.4567a.91-9", PisError::InvalidCharacters},
      {"1234567891a", PisError::InvalidCharacters},
      {"1234567891\xD9\xA9", PisError::InvalidLength},   // an Arabic-Indic nine is two bytes
      {"123456789\xC3\xA9", PisError::InvalidCharacters},
      {"1111111111a", PisError::InvalidCharacters},     // characters before repeats
      {"00000000000", PisError::RepeatedDigits},        // its check digit would pass
      {"111.11111.11-1", PisError::RepeatedDigits},
      {"11111111116", std::nullopt},                    // an all-equal base is fine
      {"12345678910", PisError::InvalidCheckDigit},
      {"123.45678.91-8", PisError::InvalidCheckDigit},
  };
  test::expect_strict(rows, parse, is_valid_strict);
}

TEST(PisParse, Messages) {
  const test::MessageRow<PisError> rows[] = {
      {PisError::InvalidLength, "PIS must contain exactly 11 digits"},
      {PisError::InvalidCharacters, "PIS contains invalid characters"},
      {PisError::InvalidFormat, "PIS format must be ###.#####.##-# or 11 digits"},
      {PisError::RepeatedDigits, "PIS with all equal digits is invalid"},
      {PisError::InvalidCheckDigit, "PIS check digit is invalid"},
  };
  test::expect_messages(rows, message);
}

TEST(PisValue, Readers) {
  const auto plain = parse("12345678919");
  const auto formatted = parse("123.45678.91-9");
  ASSERT_TRUE(plain.ok());
  ASSERT_TRUE(formatted.ok());
  EXPECT_EQ(plain.value(), formatted.value());
  EXPECT_EQ(plain.value().as_str(), "12345678919");
  EXPECT_EQ(plain.value().formatted(), "123.45678.91-9");
  EXPECT_EQ(plain.value().check_digit(), 9);
  std::ostringstream out;
  out << plain.value();
  EXPECT_EQ(out.str(), "123.45678.91-9");
}

TEST(PisLenient, IsValid) {
  const test::Row<bool> rows[] = {
      {"12345678919", true},
      {"PIS: 123.45678.91-9", true},
      {"123.456.789-19", true},          // any separators are dropped
      {"1 2 3 4 5 6 7 8 9 1 9", true},
      {"1234567891\xD9\xA9", false},     // a non-ASCII digit is dropped, not counted
      {"123456789190", false},
      {"", false},
      {"000.00000.00-0", false},
      {"12345678910", false},
  };
  test::expect_each(rows, is_valid);
}

TEST(PisLenient, Format) {
  const test::Row<std::optional<std::string>> rows[] = {
      {"12345678919", "123.45678.91-9"},
      {"123.456.789-19", "123.45678.91-9"},
      {"12345678910", "123.45678.91-0"},   // the check digit is not examined
      {"1234567891", std::nullopt},
      {"123456789190", std::nullopt},
      {"", std::nullopt},
  };
  test::expect_each(rows, format);
}

TEST(PisLenient, RemoveSymbols) {
  const test::Row<std::string_view> rows[] = {
      {"123.45678.91-9", "12345678919"},
      {"abc-./", ""},
      {"1a2\xC3\xA9" "3\xD9\xA9", "123"},
  };
  test::expect_each(rows, remove_symbols);
}

TEST(PisLenient, ComputeCheckDigit) {
  const test::Row<std::optional<std::uint8_t>> rows[] = {
      {"1234567891", 9},       // weighted sum 233, remainder 2
      {"1206184054", 1},       // remainder 10: eleven minus it is 1
      {"2000000001", 3},
      {"1000000000", 8},
      {"1000000004", 0},       // remainder 0: eleven gives 0
      {"1000000013", 0},       // remainder 1: ten gives 0
      {"0000000000", std::nullopt},
      {"123456789", std::nullopt},
      {"12345678911", std::nullopt},
  };
  test::expect_each(rows, compute_check_digit);
}

TEST(PisGenerate, FixedSeedIsReproducibleAndSpread) {
  std::array<std::array<int, 10>, 11> counts{};
  test::expect_reproducible_draws(7, 5000, generate_from, parse, [&](const Pis& pis) {
    for (std::size_t j = 0; j < 11; ++j) ++counts[j][static_cast<std::size_t>(pis.as_str()[j] - '0')];
  });
  // The ten drawn positions take every digit about equally often.
  for (std::size_t j = 0; j < 10; ++j)
    for (const int count : counts[j]) EXPECT_GT(count, 400) << "position " << j;
}

TEST(PisGenerate, RealDrawsAreValid) {
  for (int i = 0; i < 200; ++i) {
    const std::string text = generate_string();
    SCOPED_TRACE(text);
    EXPECT_EQ(text.size(), 11u);
    EXPECT_TRUE(is_valid(text));
  }
}

}  // namespace
}  // namespace quiva::pis
