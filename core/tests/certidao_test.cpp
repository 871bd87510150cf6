#include "quiva/certidao.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "document_rows.hpp"

namespace quiva::certidao {
namespace {

constexpr std::string_view EXAMPLE = "10453901552013100012021000012321";
constexpr std::string_view EXAMPLE_MASKED = "104539 01 55 2013 1 00012 021 0000123 21";

// Errors come in quiva's order: length, separators, characters, repeated digits,
// acervo, serviço, tipo do livro, check digits. Each row fails the earlier checks only
// if it should: the field rows have correct check digits.
TEST(CertidaoParse, ErrorOrder) {
  const test::StrictRow<CertidaoError> rows[] = {
      {EXAMPLE, std::nullopt},
      {EXAMPLE_MASKED, std::nullopt},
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
      {"00000000000000000000000000000000", CertidaoError::RepeatedDigits},  // check digits 00 match
      {"11111111111111111111111111111111", CertidaoError::RepeatedDigits},
      {"55555555555555555555555555555555", CertidaoError::RepeatedDigits},
      {"10453900552013100012021000012340", CertidaoError::InvalidAcervo},     // acervo 00
      {"10453999552013900012021000012318", std::nullopt},                     // acervo 99, tipo 9
      {"10453902552013800012021000012324", std::nullopt},                     // acervo 02, tipo 8
      {"10453901002013100012021000012376", CertidaoError::InvalidServico},    // serviço 00
      {"10453901562013100012021000012320", CertidaoError::InvalidServico},    // serviço 56
      {"104539 00 00 2013 0 00012 021 0000123 27", CertidaoError::InvalidAcervo},  // acervo first
      {"10453901552013000012021000012387", CertidaoError::InvalidTipoLivro},  // tipo 0
      {"10453901559999100012021000012398", std::nullopt},   // the year is not checked
      {"10453901552013100012021000012311", CertidaoError::InvalidCheckDigits},  // first wrong
      {"10453901552013100012021000012322", CertidaoError::InvalidCheckDigits},  // second wrong
      {"10453900002013000012021000012399", CertidaoError::InvalidAcervo},
  };
  test::expect_strict(rows, parse, is_valid_strict);
}

TEST(CertidaoParse, Messages) {
  const test::MessageRow<CertidaoError> rows[] = {
      {CertidaoError::InvalidLength, "Certidão must contain exactly 32 digits"},
      {CertidaoError::InvalidCharacters, "Certidão contains invalid characters"},
      {CertidaoError::InvalidFormat,
       "Certidão format must be ###### ## ## #### # ##### ### ####### ## or 32 digits"},
      {CertidaoError::RepeatedDigits, "Certidão with all equal digits is invalid"},
      {CertidaoError::InvalidAcervo, "Certidão acervo must be 01 to 99"},
      {CertidaoError::InvalidServico, "Certidão serviço must be 55 (civil registry of natural persons)"},
      {CertidaoError::InvalidTipoLivro, "Certidão tipo do livro must be 1 to 9"},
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
      {"104539.00.55.2013.1.00012.021.0000123-40", false},   // acervo 00
      {"00000000000000000000000000000000", false},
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

// The property of the generator: every draw passes every rule (parse checks them all),
// acervo 01 and serviço 55, every tipo 1-9 comes up, and no year is after the last.
TEST(CertidaoGenerate, EveryDrawKeepsEveryRuleAndNoYearFromTheFuture) {
  constexpr std::uint16_t LAST_YEAR = 2024;
  std::array<int, 10> tipos{};
  std::array<int, 15> years{};
  std::array<int, 10> last_termo_digit{};
  auto until = [](RandomSource& source) { return generate_until(source, LAST_YEAR); };
  test::expect_reproducible_draws(7, 9000, until, parse, [&](const Certidao& certidao) {
    const CertidaoFields f = certidao.fields();
    EXPECT_EQ(f.acervo, 1);
    EXPECT_EQ(f.servico, SERVICO_REGISTRO_CIVIL);
    ASSERT_GE(f.ano, 2010);
    ASSERT_LE(f.ano, LAST_YEAR);
    ++years[f.ano - 2010u];
    ++tipos[f.tipo_livro];
    ++last_termo_digit[f.termo % 10];
  });
  EXPECT_EQ(tipos[0], 0);
  for (std::size_t t = 1; t <= 9; ++t) EXPECT_GT(tipos[t], 800) << "tipo " << t;
  for (std::size_t y = 0; y < years.size(); ++y) EXPECT_GT(years[y], 450) << "year " << 2010 + y;
  for (const int count : last_termo_digit) EXPECT_GT(count, 700);
}

TEST(CertidaoGenerate, TheClocksYearIsTheLast) {
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const int now = static_cast<int>(std::chrono::year_month_day{today}.year());
  RandomSource source = RandomSource::from_seed(3);
  int latest = 0;
  for (int i = 0; i < 2000; ++i) {
    const Certidao certidao = generate_from(source);
    ASSERT_TRUE(parse(certidao.as_str()).ok());
    latest = std::max(latest, static_cast<int>(certidao.fields().ano));
  }
  // The year changes at most once while the test runs.
  EXPECT_GE(latest, now - 1);
  EXPECT_LE(latest, now + 1);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(is_valid(generate_string()));
}

}  // namespace
}  // namespace quiva::certidao
