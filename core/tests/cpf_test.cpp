#include "quiva/cpf.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <type_traits>
#include <sstream>
#include <string>
#include <string_view>

namespace quiva::cpf {
namespace {

constexpr std::uint64_t GOLDEN = 0x9E3779B97F4A7C15ULL;

// Parse errors come in a fixed order: length, separators, characters, repeated
// digits, check digits. Each row fails the earlier checks only if it should.
TEST(CpfParse, ErrorOrder) {
  struct Row {
    std::string_view input;
    std::optional<CpfError> error;
  };
  const Row rows[] = {
      {"12345678909", std::nullopt},
      {"123.456.789-09", std::nullopt},
      {"", CpfError::InvalidLength},
      {"1234567890", CpfError::InvalidLength},
      {"123456789091", CpfError::InvalidLength},
      {"123.456.789-0", CpfError::InvalidLength},
      {" 12345678909", CpfError::InvalidLength},
      {"12345678909 ", CpfError::InvalidLength},
      {"1234567890\xC3\xA9", CpfError::InvalidLength},      // 11 characters, 12 bytes
      {"123.456.789-09 ", CpfError::InvalidLength},
      {"123-456-789.09", CpfError::InvalidFormat},
      {"123.456.789.09", CpfError::InvalidFormat},
      {"12345678909abc", CpfError::InvalidFormat},          // 14 bytes: separators first
      {"aaa-aaa-aaa.aa", CpfError::InvalidFormat},
      {"123.456.78a-09", CpfError::InvalidCharacters},
      {"a23.456.789-09", CpfError::InvalidCharacters},
      {"123.456.789-0a", CpfError::InvalidCharacters},
      {"1234567890a", CpfError::InvalidCharacters},
      {"1234567890 ", CpfError::InvalidCharacters},
      {"123456789\xC3\xA9", CpfError::InvalidCharacters},   // 10 characters, 11 bytes
      {"1111111111a", CpfError::InvalidCharacters},         // characters before repeats
      {"00000000000", CpfError::RepeatedDigits},            // its check digits would pass
      {"111.111.111-11", CpfError::RepeatedDigits},
      {"99999999999", CpfError::RepeatedDigits},
      {"11111111112", CpfError::InvalidCheckDigits},        // repeats only when all eleven are equal
      {"11111111100", CpfError::InvalidCheckDigits},
      {"12345678900", CpfError::InvalidCheckDigits},
      {"12345678919", CpfError::InvalidCheckDigits},        // first check digit wrong
      {"12345678908", CpfError::InvalidCheckDigits},        // second check digit wrong
      {"123.456.789-90", CpfError::InvalidCheckDigits},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    const auto result = parse(row.input);
    if (row.error) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), *row.error);
    } else {
      ASSERT_TRUE(result.ok());
    }
    EXPECT_EQ(is_valid_strict(row.input), row.error);
  }
}

TEST(CpfParse, Messages) {
  struct Row {
    CpfError error;
    std::string_view text;
  };
  const Row rows[] = {
      {CpfError::InvalidLength, "CPF must contain exactly 11 digits"},
      {CpfError::InvalidCharacters, "CPF contains invalid characters"},
      {CpfError::InvalidFormat, "CPF format must be ###.###.###-## or 11 digits"},
      {CpfError::RepeatedDigits, "CPF with all equal digits is invalid"},
      {CpfError::InvalidCheckDigits, "CPF check digits are invalid"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(message(row.error), row.text);
  }
}

TEST(CpfValue, Readers) {
  const auto plain = parse("12345678909");
  const auto formatted = parse("123.456.789-09");
  ASSERT_TRUE(plain.ok());
  ASSERT_TRUE(formatted.ok());
  const Cpf& cpf = plain.value();
  EXPECT_EQ(cpf, formatted.value());
  EXPECT_EQ(cpf.as_str(), "12345678909");
  EXPECT_EQ(cpf.formatted(), "123.456.789-09");
  EXPECT_EQ(cpf.masked(), "123.***.***-09");
  EXPECT_EQ(cpf.check_digits(), CheckDigits(0, 9));
  EXPECT_EQ(cpf.fiscal_region(), FiscalRegion::PrSc);
  std::ostringstream out;
  out << cpf;
  EXPECT_EQ(out.str(), "123.456.789-09");
}

TEST(CpfValue, FiscalRegionIsNinthDigit) {
  struct Row {
    std::string_view input;
    FiscalRegion region;
    CheckDigits check;
  };
  const Row rows[] = {
      {"15753913849", FiscalRegion::Sp, {4, 9}},
      {"068.654.130-83", FiscalRegion::Rs, {8, 3}},
      {"15753913920", FiscalRegion::PrSc, {2, 0}},
      {"94008570713", FiscalRegion::EsRj, {1, 3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    const auto result = parse(row.input);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().fiscal_region(), row.region);
    EXPECT_EQ(result.value().check_digits(), row.check);
  }
}

TEST(CpfFiscalRegion, DigitRoundTrip) {
  for (std::uint8_t d = 0; d < FISCAL_REGION_COUNT; ++d) {
    SCOPED_TRACE(static_cast<int>(d));
    EXPECT_EQ(digit(from_digit(d)), d);
  }
  EXPECT_EQ(from_digit(0), FiscalRegion::Rs);
  EXPECT_EQ(from_digit(8), FiscalRegion::Sp);
  EXPECT_EQ(from_digit(9), FiscalRegion::PrSc);
}

TEST(CpfFiscalRegion, DigitOutOfRangeIsInternalFailure) {
  for (const std::uint8_t d : {std::uint8_t{10}, std::uint8_t{255}}) {
    SCOPED_TRACE(static_cast<int>(d));
    try {
      static_cast<void>(from_digit(d));
      ADD_FAILURE() << "no internal failure";
    } catch (const InternalFailure& failure) {
      EXPECT_STREQ(failure.what(), "digit must be 0..=9");
    }
  }
}

// A value whose ninth character was overwritten (a broken invariant no input can
// reach) raises the internal failure from the reader: nothing ends in std::terminate.
TEST(CpfFiscalRegion, BrokenValueRaisesInternalFailure) {
  static_assert(std::is_trivially_copyable_v<Cpf>);
  Cpf broken = parse("12345678909").value();
  std::memcpy(&broken, "12345678:09", 11);
  EXPECT_THROW(static_cast<void>(broken.fiscal_region()), InternalFailure);
}

TEST(CpfLenient, IsValid) {
  struct Row {
    std::string_view input;
    bool valid;
  };
  const Row rows[] = {
      {"12345678909", true},
      {"CPF: 123.456.789-09!", true},
      {"1 2 3 4 5 6 7 8 9 0 9", true},
      {"12345678909\xD9\xA9", true},    // an Arabic-Indic nine is dropped, not counted
      {"1234567890\xD9\xA9", false},    // ... so only ten digits remain
      {"123456789091", false},
      {"1234567890", false},
      {"", false},
      {"11111111111", false},           // check digits pass, but all equal
      {"000.000.000-00", false},
      {"12345678900", false},
      {"12345678908", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(is_valid(row.input), row.valid);
  }
}

// is_valid reads eleven digits and ###.###.###-## without the general collector; on
// those layouts and every near miss of them it must answer what the collector's
// reading gives: the kept digits parse as a valid CPF.
TEST(CpfLenient, CommonLayoutsAgreeWithTheCollector) {
  const std::string_view rows[] = {
      "12345678909", "123.456.789-09", "12345678908", "123.456.789-08", "11111111111",
      "111.111.111-11", "123-456-789.09", "123.456.789.09", "123,456,789-09", "123.456.789-0a",
      "1234567890a", "a2345678909", " 2345678909", "123.456.789-9 ", "123.456.789--9",
      "12345678909 ", "123 456 789 09", "123.456.78909", "123.456.789-0\xD9", "\xD9\xA9" "23456789",
      "1234567890:", "/2345678909", "123.456.789-0/", "123.456.789-09.", "000.000.000-00",
      "  123.456.789-09 ", " 12345678909", "12345678909   ", "  123.456.789-08", " ", "   ",
      " 123 .456.789-09", "\t12345678909",
  };
  for (const std::string_view row : rows) {
    SCOPED_TRACE(row);
    const std::string kept = remove_symbols(row);
    EXPECT_EQ(is_valid(row), kept.size() == 11 && parse(kept).ok());
  }
}

// The same agreement over many drawn texts of the two layouts: valid CPFs, bare and
// formatted, with one character replaced by a digit or a separator.
TEST(CpfLenient, DrawnLayoutsAgreeWithTheCollector) {
  RandomSource source = RandomSource::from_seed(GOLDEN);
  constexpr std::string_view ALPHABET = "0123456789.-/ x";
  for (int i = 0; i < 200000; ++i) {
    const Cpf cpf = generate_from(source);
    std::string text = i % 2 == 0 ? std::string(cpf.as_str()) : cpf.formatted();
    if (i % 3 != 0) text[source.below(text.size())] = ALPHABET[source.below(ALPHABET.size())];
    if (i % 7 == 0) text[source.below(text.size())] = ALPHABET[source.below(ALPHABET.size())];
    const std::string kept = remove_symbols(text);
    ASSERT_EQ(is_valid(text), kept.size() == 11 && parse(kept).ok()) << text;
  }
}

TEST(CpfLenient, Format) {
  struct Row {
    std::string_view input;
    std::optional<std::string> formatted;
  };
  const Row rows[] = {
      {"123 456 789 09", "123.456.789-09"},
      {"12345678909", "123.456.789-09"},
      {"12345678900", "123.456.789-00"},   // check digits are not examined
      {"11111111111", "111.111.111-11"},   // nor repeated digits
      {"1234567890", std::nullopt},
      {"123456789091", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(format(row.input), row.formatted);
  }
}

TEST(CpfLenient, RemoveSymbols) {
  struct Row {
    std::string_view input;
    std::string_view kept;
  };
  const Row rows[] = {
      {"123.456.789-09", "12345678909"},
      {"abc-./", ""},
      {"", ""},
      {"1a2\xC3\xA9" "3\xD9\xA9", "123"},
      {"123456789091", "123456789091"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(remove_symbols(row.input), row.kept);
  }
}

TEST(CpfLenient, ComputeCheckDigits) {
  struct Row {
    std::string_view input;
    std::optional<CheckDigits> check;
  };
  const Row rows[] = {
      {"123.456.789", CheckDigits(0, 9)},   // first digit: remainder 10 gives 0
      {"157539139", CheckDigits(2, 0)},     // second digit: remainder 10 gives 0
      {"940085707", CheckDigits(1, 3)},
      {"068654130", CheckDigits(8, 3)},
      {"111111111", std::nullopt},
      {"12345678", std::nullopt},
      {"1234567890", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(compute_check_digits(row.input), row.check);
  }
}

// The nine digits are the first nine below(10) draws, redrawn whole when all equal;
// the draw after the CPF shows how many draws the generator used.
TEST(CpfGenerate, FixedSeeds) {
  struct Row {
    std::uint64_t seed;
    std::string_view cpf;
    std::uint64_t next_draw;
  };
  const Row rows[] = {
      {1, "15753913920", 8},                 // draws 1 5 7 5 3 9 1 3 9
      {GOLDEN, "94008570713", 2},            // draws 9 4 0 0 8 5 7 0 7
      {0, "94008570713", 2},
      {233426975, "32186952440", 5},         // nine 3s first, then 3 2 1 8 6 9 5 2 4
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.seed));
    RandomSource source = RandomSource::from_seed(row.seed);
    EXPECT_EQ(generate_from(source).as_str(), row.cpf);
    EXPECT_EQ(source.below(10), row.next_draw);
  }
}

TEST(CpfGenerate, FixedSeedsForRegion) {
  struct Row {
    std::uint64_t seed;
    FiscalRegion region;
    std::string_view cpf;
    std::uint64_t next_draw;
  };
  const Row rows[] = {
      {1, FiscalRegion::Sp, "15753913849", 9},   // draws 1 5 7 5 3 9 1 3, then digit 8
      {1, FiscalRegion::Rs, "15753913091", 9},
      // Eight 0s with the region digit 0 are all equal: the eight are drawn again
      // (6 8 6 5 4 1 3 2).
      {295090484, FiscalRegion::Rs, "68654132027", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cpf);
    RandomSource source = RandomSource::from_seed(row.seed);
    const Cpf cpf = generate_for_region_from(source, row.region);
    EXPECT_EQ(cpf.as_str(), row.cpf);
    EXPECT_EQ(cpf.fiscal_region(), row.region);
    EXPECT_EQ(source.below(10), row.next_draw);
  }
}

TEST(CpfGenerate, RealDrawsParse) {
  for (int i = 0; i < 1000; ++i) {
    const Cpf cpf = generate();
    SCOPED_TRACE(std::string(cpf.as_str()));
    const auto parsed = parse(cpf.as_str());
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value(), cpf);
  }
  for (int i = 0; i < 200; ++i) {
    const std::string text = generate_string();
    SCOPED_TRACE(text);
    EXPECT_EQ(text.size(), 11u);
    EXPECT_TRUE(is_valid(text));
  }
}

TEST(CpfGenerate, RealDrawsKeepRegionDigit) {
  for (std::uint8_t d = 0; d < FISCAL_REGION_COUNT; ++d) {
    const FiscalRegion region = from_digit(d);
    for (int i = 0; i < 200; ++i) {
      const Cpf cpf = generate_for_region(region);
      SCOPED_TRACE(std::string(cpf.as_str()));
      EXPECT_EQ(cpf.as_str()[8], static_cast<char>('0' + d));
      EXPECT_EQ(cpf.fiscal_region(), region);
      EXPECT_TRUE(parse(cpf.as_str()).ok());
      EXPECT_NE(cpf.as_str().substr(0, 9), "000000000");
    }
  }
}

TEST(CpfGenerate, ManyAreValidAndSpreadOverEveryDigit) {
  RandomSource source = RandomSource::from_seed(7);
  std::string out(11 * 5000, '\0');
  generate_many_from(source, out);
  std::array<std::array<int, 10>, 11> counts{};
  for (std::size_t at = 0; at < out.size(); at += 11) {
    const std::string_view text(out.data() + at, 11);
    SCOPED_TRACE(text);
    ASSERT_TRUE(parse(text).ok());
    for (std::size_t i = 0; i < 11; ++i) ++counts[i][static_cast<std::size_t>(text[i] - '0')];
  }
  // Every position of the drawn digits takes every digit, about equally often.
  for (std::size_t i = 0; i < 9; ++i)
    for (const int count : counts[0 + i]) EXPECT_GT(count, 350) << "position " << i;
}

}  // namespace
}  // namespace quiva::cpf
