#include "quiva/titulo.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "document_rows.hpp"

namespace quiva::titulo {
namespace {

// Errors come in quiva's order: length, separators, characters, UF code, check
// digits. Each row fails the earlier checks only if it should.
TEST(TituloParse, ErrorOrder) {
  const test::StrictRow<TituloError> rows[] = {
      {"004356870906", std::nullopt},
      {"0043 5687 0906", std::nullopt},
      {"", TituloError::InvalidLength},
      {"00435687090", TituloError::InvalidLength},
      {"0043568709061", TituloError::InvalidLength},     // nine-digit sequences are refused
      {"0043 5687 090", TituloError::InvalidLength},
      {"0043.5687.0906", TituloError::InvalidFormat},
      {"004356870906ab", TituloError::InvalidFormat},     // 14 bytes: separators first
      {"0043 5687 09a6", TituloError::InvalidCharacters},
      {"00435687090a", TituloError::InvalidCharacters},
      {"0043568709\xC3\xA9", TituloError::InvalidCharacters},
      {"a04356870006", TituloError::InvalidCharacters},   // characters before the code
      {"004356870006", TituloError::InvalidUfCode},       // 00
      {"004356872906", TituloError::InvalidUfCode},       // 29
      {"000000000000", TituloError::InvalidUfCode},
      {"004356879906", TituloError::InvalidUfCode},
      {"004356870916", TituloError::InvalidCheckDigits},  // first check digit wrong
      {"004356870907", TituloError::InvalidCheckDigits},  // second check digit wrong
      {"111111111111", TituloError::InvalidCheckDigits},
  };
  test::expect_strict(rows, parse, is_valid_strict);
}

TEST(TituloParse, Messages) {
  const test::MessageRow<TituloError> rows[] = {
      {TituloError::InvalidLength, "Título de eleitor must contain exactly 12 digits"},
      {TituloError::InvalidCharacters, "Título de eleitor contains invalid characters"},
      {TituloError::InvalidFormat, "Título de eleitor format must be #### #### #### or 12 digits"},
      {TituloError::InvalidUfCode, "Título de eleitor UF code must be 01 to 28"},
      {TituloError::InvalidCheckDigits, "Título de eleitor check digits are invalid"},
  };
  test::expect_messages(rows, message);
}

// Worked examples of the TSE rule, and the SP/MG rule: a remainder of 0 gives 1 for
// codes 01 and 02 only, in either check digit; a remainder of 10 gives 0 everywhere.
TEST(TituloValue, CheckDigitsAndUf) {
  struct Row {
    std::string_view input;
    CheckDigits check;
    std::uint8_t code;
    std::optional<State> uf;
  };
  const Row rows[] = {
      {"004356870906", {0, 6}, 9, State::SC},     // sequence sum 230 (remainder 10), code sum 72
      {"102385010671", {7, 1}, 6, State::PR},     // sums 117 and 111
      {"106644440302", {0, 2}, 3, State::RJ},     // sequence sum 176, remainder 0
      {"100000010116", {1, 6}, 1, State::SP},     // sequence remainder 0: SP gives 1
      {"100000010213", {1, 3}, 2, State::MG},     // ... and so does MG
      {"100000010302", {0, 2}, 3, State::RJ},     // ... but RJ gives 0
      {"100000070108", {0, 8}, 1, State::SP},     // remainder 10 gives 0, SP too
      {"100000130141", {4, 1}, 1, State::SP},     // code remainder 0: SP gives 1
      {"100000080281", {8, 1}, 2, State::MG},
      {"100000060310", {1, 0}, 3, State::RJ},     // code remainder 0 elsewhere gives 0
      {"100000012801", {0, 1}, 28, std::nullopt},  // enrolled abroad
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    const auto result = parse(row.input);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().check_digits(), row.check);
    EXPECT_EQ(result.value().uf_code(), row.code);
    EXPECT_EQ(result.value().uf(), row.uf);
    EXPECT_EQ(uf(row.input), row.uf);
    EXPECT_EQ(compute_check_digits(row.input.substr(0, 10)), row.check);
  }
}

// The TSE's table of codes, 01 SP to 27 TO; 28 (ZZ) is abroad.
TEST(TituloUf, CodeTable) {
  const std::array<std::string_view, 27> abbreviations = {
      "SP", "MG", "RJ", "RS", "BA", "PR", "CE", "PE", "SC", "GO", "MA", "PB", "PA", "ES",
      "PI", "RN", "AL", "MT", "MS", "DF", "SE", "AM", "RO", "AC", "AP", "RR", "TO",
  };
  for (std::uint8_t code = 1; code <= 27; ++code) {
    SCOPED_TRACE(static_cast<int>(code));
    const auto state = state_of_uf_code(code);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->abbreviation(), abbreviations[code - 1u]);
    EXPECT_EQ(uf_code_of(*state), code);
  }
  EXPECT_EQ(state_of_uf_code(0), std::nullopt);
  EXPECT_EQ(state_of_uf_code(UF_CODE_ABROAD), std::nullopt);
  EXPECT_EQ(state_of_uf_code(29), std::nullopt);
}

TEST(TituloValue, Readers) {
  const auto result = parse("0043 5687 0906");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value().as_str(), "004356870906");
  EXPECT_EQ(result.value().formatted(), "0043 5687 0906");
  std::ostringstream out;
  out << result.value();
  EXPECT_EQ(out.str(), "0043 5687 0906");
}

TEST(TituloLenient, IsValidAndUf) {
  struct Row {
    std::string_view input;
    bool valid;
    std::optional<State> uf;
  };
  const Row rows[] = {
      {"004356870906", true, State::SC},
      {"Título: 0043.5687.09/06", true, State::SC},
      {"1000 0001 2801", true, std::nullopt},
      {"00435687090\xD9\xA9", false, std::nullopt},   // a non-ASCII digit is dropped
      {"0043568709061", false, std::nullopt},
      // The sequence's zeros dropped, as the TSE issues it: read with them written back.
      {"4356870906", true, State::SC},
      {"435 687 0906", true, State::SC},
      {"12895", true, std::nullopt},                 // 0000 0001 2895: sequence 1, abroad
      {"12801", false, std::nullopt},                // its check digits are 95
      {"0906", false, std::nullopt},                 // no sequence left
      {"004356870006", false, std::nullopt},         // code 00
      {"004356870907", false, std::nullopt},
      {"", false, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(is_valid(row.input), row.valid);
    EXPECT_EQ(uf(row.input), row.uf);
  }
}

TEST(TituloLenient, FormatAndRemoveSymbols) {
  const test::FormatRow rows[] = {
      {"004356870906", "0043 5687 0906", "004356870906"},
      {"0043.5687.09-06", "0043 5687 0906", "004356870906"},
      {"004356879999", "0043 5687 9999", "004356879999"},   // code and check digits not examined
      {"4356870906", "0043 5687 0906", "4356870906"},   // the zeros dropped on issue
      {"00435687090", "0004 3568 7090", "00435687090"},  // 11 digits: one zero written back
      {"12345", "0000 0001 2345", "12345"},
      {"2345", std::nullopt, "2345"},
      {"0043568709061", std::nullopt, "0043568709061"},
      {"a\xC3\xA9", std::nullopt, ""},
  };
  test::expect_format_and_remove(rows, format, remove_symbols);
}

TEST(TituloLenient, ComputeCheckDigitsNeedsTenDigitsAndACode) {
  const std::string_view rows[] = {"0043568700", "0043568729", "004356870", "00435687091", ""};
  for (const std::string_view row : rows) {
    SCOPED_TRACE(row);
    EXPECT_EQ(compute_check_digits(row), std::nullopt);
  }
}

TEST(TituloGenerate, FixedSeedIsReproducibleAndSpread) {
  std::array<int, 29> codes{};
  std::array<std::array<int, 10>, 8> digits{};
  test::expect_reproducible_draws(7, 5600, generate_from, parse, [&](const Titulo& titulo) {
    // The number as issued, its leading zeros dropped, reads back to the same título.
    const std::string_view issued = titulo.as_str().substr(titulo.as_str().find_first_not_of('0'));
    EXPECT_EQ(format(issued), titulo.formatted());
    EXPECT_TRUE(is_valid(issued));
    ++codes[titulo.uf_code()];
    for (std::size_t j = 0; j < 8; ++j) ++digits[j][static_cast<std::size_t>(titulo.as_str()[j] - '0')];
  });
  EXPECT_EQ(codes[0], 0);
  for (std::size_t code = 1; code <= 28; ++code) EXPECT_GT(codes[code], 120) << "code " << code;
  for (std::size_t j = 0; j < 8; ++j)
    for (const int count : digits[j]) EXPECT_GT(count, 450) << "position " << j;
}

TEST(TituloGenerate, ForStateKeepsItsCode) {
  RandomSource source = RandomSource::from_seed(11);
  for (const State state : State::ALL) {
    SCOPED_TRACE(std::string(state.abbreviation()));
    for (int i = 0; i < 50; ++i) {
      const Titulo titulo = generate_for_state_from(source, state);
      EXPECT_TRUE(parse(titulo.as_str()).ok());
      EXPECT_EQ(titulo.uf(), state);
    }
  }
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(is_valid(generate_string()));
}

}  // namespace
}  // namespace quiva::titulo
