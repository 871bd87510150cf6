#include "quiva/cns.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "document_rows.hpp"

namespace quiva::cns {
namespace {

// Errors come in quiva's order: length, separators, characters, first digit, check
// digits. Each row fails the earlier checks only if it should.
TEST(CnsParse, ErrorOrder) {
  const test::StrictRow<CnsError> rows[] = {
      {"898000000043208", std::nullopt},               // the Ministry's printed example
      {"898 0000 0004 3208", std::nullopt},
      {"100000000060018", std::nullopt},
      {"", CnsError::InvalidLength},
      {"89800000004320", CnsError::InvalidLength},
      {"8980000000432081", CnsError::InvalidLength},   // with the card's issue digit
      {"898 0000 0004 320", CnsError::InvalidLength},
      {"898.0000.0004.3208", CnsError::InvalidFormat},
      {"8980 000 0004 3208", CnsError::InvalidFormat},
      {"898000000043208abc", CnsError::InvalidFormat},  // 18 bytes: separators first
      {"898 0000 0004 32o8", CnsError::InvalidCharacters},
      {"89800000004320a", CnsError::InvalidCharacters},
      {"8980000000432\xC3\xA9", CnsError::InvalidCharacters},
      {"a00000000000000", CnsError::InvalidCharacters},  // characters before the first digit
      {"000000000000000", CnsError::InvalidFirstDigit},
      {"398000000043208", CnsError::InvalidFirstDigit},
      {"698000000043208", CnsError::InvalidFirstDigit},
      {"898000000043209", CnsError::InvalidCheckDigits},
      {"100000000060019", CnsError::InvalidCheckDigits},
      {"100000000060008", CnsError::InvalidCheckDigits},  // 000 where the PIS needs 001
      {"111111111111111", CnsError::InvalidCheckDigits},
      {"999999999999999", CnsError::InvalidCheckDigits},
  };
  test::expect_strict(rows, parse, is_valid_strict);
}

TEST(CnsParse, Messages) {
  const test::MessageRow<CnsError> rows[] = {
      {CnsError::InvalidLength, "CNS must contain exactly 15 digits"},
      {CnsError::InvalidCharacters, "CNS contains invalid characters"},
      {CnsError::InvalidFormat, "CNS format must be ### #### #### #### or 15 digits"},
      {CnsError::InvalidFirstDigit, "CNS must begin with 1, 2, 7, 8 or 9"},
      {CnsError::InvalidCheckDigits, "CNS check digits are invalid"},
  };
  test::expect_messages(rows, message);
}

// A definitive number is its PIS and the derived tail; a provisional one needs only
// the weighted sum. A definitive number whose weighted sum is a multiple of 11 but
// whose tail is not the derived one is refused.
TEST(CnsValue, Kinds) {
  struct Row {
    std::string_view input;
    std::optional<CnsKind> kind;
  };
  const Row rows[] = {
      {"898000000043208", CnsKind::Provisorio},
      {"700000000000005", CnsKind::Provisorio},
      {"800000000000001", CnsKind::Provisorio},
      {"100000000060018", CnsKind::Definitivo},   // remainder 1: the 001 tail
      {"100000000080000", CnsKind::Definitivo},   // remainder 0: eleven gives 0
      {"200000000010009", CnsKind::Definitivo},
      {"123456789010000", CnsKind::Definitivo},
      {"100000000010010", std::nullopt},          // weighted sum 22, but its PIS derives 0002
      {"600000000000000", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(kind(row.input), row.kind);
    EXPECT_EQ(is_valid(row.input), row.kind.has_value());
    const auto result = parse(row.input);
    EXPECT_EQ(result.ok(), row.kind.has_value());
    if (result.ok()) {
      EXPECT_EQ(result.value().kind(), *row.kind);
    }
  }
  EXPECT_EQ(name(CnsKind::Definitivo), "definitivo");
  EXPECT_EQ(name(CnsKind::Provisorio), "provisorio");
}

TEST(CnsValue, Readers) {
  const auto result = parse("898000000043208");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value().formatted(), "898 0000 0004 3208");
  std::ostringstream out;
  out << result.value();
  EXPECT_EQ(out.str(), "898 0000 0004 3208");
}

TEST(CnsLenient, FormatAndRemoveSymbols) {
  const test::FormatRow rows[] = {
      {"898000000043208", "898 0000 0004 3208", "898000000043208"},
      {"898.0000.0004-3208", "898 0000 0004 3208", "898000000043208"},
      {"398000000043208", "398 0000 0004 3208", "398000000043208"},   // nothing examined
      {"8980000000432081", std::nullopt, "8980000000432081"},
      {"CNS\xC3\xA9", std::nullopt, ""},
  };
  test::expect_format_and_remove(rows, format, remove_symbols);
}

TEST(CnsLenient, ComputeCheckDigits) {
  struct Row {
    std::string_view input;
    std::optional<std::string_view> tail;
  };
  const Row rows[] = {
      {"10000000006", "0018"},
      {"100.00000.00-8", "0000"},
      {"20000000001", "0009"},
      {"12345678901", "0000"},
      {"70000000000", std::nullopt},   // provisional numbers derive from no PIS
      {"1000000000", std::nullopt},
      {"100000000060", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    const auto tail = compute_check_digits(row.input);
    ASSERT_EQ(tail.has_value(), row.tail.has_value());
    if (tail) {
      EXPECT_EQ(std::string_view(tail->data(), tail->size()), *row.tail);
    }
  }
}

TEST(CnsGenerate, FixedSeedIsReproducibleAndSpread) {
  std::array<int, 10> firsts{};
  std::array<std::array<int, 10>, 15> counts{};
  test::expect_reproducible_draws(7, 5000, generate_from, parse, [&](const Cns& cns) {
    ++firsts[static_cast<std::size_t>(cns.as_str()[0] - '0')];
    for (std::size_t j = 0; j < 15; ++j) ++counts[j][static_cast<std::size_t>(cns.as_str()[j] - '0')];
  });
  for (const std::size_t d : {1u, 2u, 7u, 8u, 9u}) EXPECT_GT(firsts[d], 850) << "first digit " << d;
  for (const std::size_t d : {0u, 3u, 4u, 5u, 6u}) EXPECT_EQ(firsts[d], 0) << "first digit " << d;
  // The drawn digits after the first take every value.
  for (std::size_t j = 1; j < 11; ++j)
    for (const int count : counts[j]) EXPECT_GT(count, 400) << "position " << j;
}

TEST(CnsGenerate, ForKind) {
  RandomSource source = RandomSource::from_seed(11);
  for (const CnsKind k : {CnsKind::Definitivo, CnsKind::Provisorio}) {
    SCOPED_TRACE(std::string(name(k)));
    for (int i = 0; i < 500; ++i) {
      const Cns cns = generate_for_kind_from(source, k);
      EXPECT_EQ(cns.kind(), k);
      EXPECT_EQ(kind(cns.as_str()), k);
    }
  }
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(is_valid(generate_string()));
}

}  // namespace
}  // namespace quiva::cns
