#include "quiva/certidao.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "document_rows.hpp"

namespace quiva::certidao {
namespace {

constexpr std::string_view EXAMPLE = "10453901552013100012021000012321";
constexpr std::string_view EXAMPLE_MASKED = "104539 01 55 2013 1 00012 021 0000123 21";

// Errors come in quiva's order: length, separators, characters, check digits. Each
// row fails the earlier checks only if it should.
TEST(CertidaoParse, ErrorOrder) {
  const test::StrictRow<CertidaoError> rows[] = {
      {EXAMPLE, std::nullopt},
      {EXAMPLE_MASKED, std::nullopt},
      {"00000000000000000000000000000000", std::nullopt},   // no rule of repeated digits
      {"", CertidaoError::InvalidLength},
      {"1045390155201310001202100001232", CertidaoError::InvalidLength},
      {"104539015520131000120210000123210", CertidaoError::InvalidLength},
      {"104539 01 55 2013 1 00012 021 0000123 2", CertidaoError::InvalidLength},
      {"104539.01.55.2013.1.00012.021.0000123-21", CertidaoError::InvalidFormat},
      {"10453901552013100012021000012321abcdefgh", CertidaoError::InvalidFormat},  // 40 bytes
      {"104539 01 55 2013 1 00012 021 000012a 21", CertidaoError::InvalidCharacters},
      {"1045390155201310001202100001232a", CertidaoError::InvalidCharacters},
      {"104539015520131000120210000123\xC3\xA9", CertidaoError::InvalidCharacters},
      {"a0453901552013100012021000012322", CertidaoError::InvalidCharacters},  // before check digits
      {"10453901552013100012021000012311", CertidaoError::InvalidCheckDigits},  // first wrong
      {"10453901552013100012021000012322", CertidaoError::InvalidCheckDigits},  // second wrong
      {"11111111111111111111111111111111", CertidaoError::InvalidCheckDigits},
  };
  test::expect_strict(rows, parse, is_valid_strict);
}

TEST(CertidaoParse, Messages) {
  const test::MessageRow<CertidaoError> rows[] = {
      {CertidaoError::InvalidLength, "Certidão must contain exactly 32 digits"},
      {CertidaoError::InvalidCharacters, "Certidão contains invalid characters"},
      {CertidaoError::InvalidFormat,
       "Certidão format must be ###### ## ## #### # ##### ### ####### ## or 32 digits"},
      {CertidaoError::InvalidCheckDigits, "Certidão check digits are invalid"},
  };
  test::expect_messages(rows, message);
}

// The registry's worked example and the remainder of 10, which gives 1 in either
// check digit.
TEST(CertidaoValue, CheckDigits) {
  struct Row {
    std::string_view input;
    CheckDigits check;
  };
  const Row rows[] = {
      {"10453901552013100012021000012321", {2, 1}},   // sums 288 and 309
      {"10453901552013100012021000012402", {0, 2}},   // sums 297 and 299
      {"10453901552013100012020000000314", {1, 4}},   // first sum 263, remainder 10
      {"10453901552013100012020000000561", {6, 1}},   // second sum 340, remainder 10
      {"00000000000000000000000000000000", {0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    const auto result = parse(row.input);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().check_digits(), row.check);
    EXPECT_EQ(compute_check_digits(row.input.substr(0, 30)), row.check);
  }
}

TEST(CertidaoValue, ReadersAndFields) {
  const auto plain = parse(EXAMPLE);
  const auto masked = parse(EXAMPLE_MASKED);
  ASSERT_TRUE(plain.ok());
  ASSERT_TRUE(masked.ok());
  EXPECT_EQ(plain.value(), masked.value());
  EXPECT_EQ(plain.value().as_str(), EXAMPLE);
  EXPECT_EQ(plain.value().formatted(), EXAMPLE_MASKED);
  std::ostringstream out;
  out << plain.value();
  EXPECT_EQ(out.str(), EXAMPLE_MASKED);
  const CertidaoFields expected{104539, 1, 55, 2013, 1, 12, 21, 123};
  EXPECT_EQ(plain.value().fields(), expected);
  EXPECT_EQ(fields("Matrícula: 104539.01.55.2013.1.00012.021.0000123-21"), expected);
}

TEST(CertidaoLenient, IsValidAndFields) {
  struct Row {
    std::string_view input;
    bool valid;
  };
  const Row rows[] = {
      {EXAMPLE, true},
      {"104539.01.55.2013.1.00012.021.0000123-21", true},   // any separators are dropped
      {"1045390155201310001202100001232\xD9\xA1", false},   // a non-ASCII digit is dropped
      {"104539015520131000120210000123210", false},
      {"10453901552013100012021000012322", false},
      {"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(is_valid(row.input), row.valid);
    EXPECT_EQ(fields(row.input).has_value(), row.valid);
  }
}

TEST(CertidaoLenient, FormatAndRemoveSymbols) {
  const test::FormatRow rows[] = {
      {EXAMPLE, std::string(EXAMPLE_MASKED), EXAMPLE},
      {"104539.01.55.2013.1.00012.021.0000123-21", std::string(EXAMPLE_MASKED), EXAMPLE},
      {"10453901552013100012021000012399", "104539 01 55 2013 1 00012 021 0000123 99",
       "10453901552013100012021000012399"},   // the check digits are not examined
      {"1045390155201310001202100001232", std::nullopt, "1045390155201310001202100001232"},
      {"a\xC3\xA9-", std::nullopt, ""},
  };
  test::expect_format_and_remove(rows, format, remove_symbols);
}

TEST(CertidaoLenient, ComputeCheckDigitsNeedsThirtyDigits) {
  const std::string_view rows[] = {"10453901552013100012021000012", "1045390155201310001202100001231", ""};
  for (const std::string_view row : rows) {
    SCOPED_TRACE(row);
    EXPECT_EQ(compute_check_digits(row), std::nullopt);
  }
}

TEST(CertidaoGenerate, FixedSeedIsReproducibleAndPlausible) {
  std::array<int, 10> tipos{};
  std::array<int, 10> last_termo_digit{};
  test::expect_reproducible_draws(7, 4000, generate_from, parse, [&](const Certidao& certidao) {
    const CertidaoFields f = certidao.fields();
    EXPECT_EQ(f.acervo, 1);
    EXPECT_EQ(f.servico, SERVICO_REGISTRO_CIVIL);
    EXPECT_GE(f.ano, 2010);
    EXPECT_LE(f.ano, 2029);
    ++tipos[f.tipo_livro];
    ++last_termo_digit[f.termo % 10];
  });
  EXPECT_EQ(tipos[0], 0);
  for (std::size_t t = 1; t <= 7; ++t) EXPECT_GT(tipos[t], 450) << "tipo " << t;
  EXPECT_EQ(tipos[8] + tipos[9], 0);
  for (const int count : last_termo_digit) EXPECT_GT(count, 300);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(is_valid(generate_string()));
}

}  // namespace
}  // namespace quiva::certidao
