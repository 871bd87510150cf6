#include "quiva/rg.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace quiva::rg {
namespace {

using Error = std::optional<RgError>;

// A parse case: either the body it yields or the error it fails with.
struct ParseRow {
  std::string_view input;
  std::string_view body;
  Error error;
};

void expect_parse(const ParseRow& row, State uf) {
  SCOPED_TRACE(row.input);
  const Result<Rg, RgError> parsed = parse(row.input, uf);
  EXPECT_EQ(is_valid_strict(row.input, uf), row.error);
  if (row.error) {
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error(), *row.error);
    return;
  }
  ASSERT_TRUE(parsed.ok()) << message(parsed.error());
  EXPECT_EQ(parsed.value().as_str(), row.body);
  EXPECT_EQ(parsed.value().uf(), uf);
}

TEST(RgParse, Sp) {
  const ParseRow rows[] = {
      {"123456782", "123456782", {}},
      {"12.345.678-2", "123456782", {}},
      {"24.681.357-X", "24681357X", {}},
      {"24.681.357-x", "24681357X", {}},
      {"24681357X", "24681357X", {}},
      {"000000000", "000000000", {}},
      // A lowercase x is read as X only in the masked form.
      {"24681357x", "", RgError::InvalidCharacters},
      {"123456783", "", RgError::InvalidCheckDigit},
      {"12.345.678-3", "", RgError::InvalidCheckDigit},
      {"24681357 0", "", RgError::InvalidLength},
      // Separators are tested before characters.
      {"12-345.678-2", "", RgError::InvalidFormat},
      {"12.345.678.2", "", RgError::InvalidFormat},
      {"1Z.345.678-2", "", RgError::InvalidCharacters},
      {"12.345.678-Z", "", RgError::InvalidCharacters},
      {"X2.345.678-2", "", RgError::InvalidCharacters},
      {"x2.345.678-2", "", RgError::InvalidCharacters},
      {"1234567X2", "", RgError::InvalidCharacters},
      {"12345678Z", "", RgError::InvalidCharacters},
      // Lengths count bytes: eight characters but nine bytes, nine characters but ten.
      {"1234567\xC3\xA9", "", RgError::InvalidCharacters},
      {"12345678\xC3\xA9", "", RgError::InvalidLength},
      {"", "", RgError::InvalidLength},
      {"12345678", "", RgError::InvalidLength},
      {"1234567890", "", RgError::InvalidLength},
      {" 123456782", "", RgError::InvalidLength},
      {"12.345.6782", "", RgError::InvalidLength},
      {"12.345.678-22", "", RgError::InvalidLength},
  };
  for (const ParseRow& row : rows) expect_parse(row, State::SP);
}

TEST(RgParse, GenericUf) {
  const ParseRow rows[] = {
      {"12345", "12345", {}},
      {"12345678901234", "12345678901234", {}},
      {"123456783", "123456783", {}},  // no check digit outside SP
      {"00000", "00000", {}},
      {"1234", "", RgError::InvalidLength},
      {"123456789012345", "", RgError::InvalidLength},
      {"", "", RgError::InvalidLength},
      // No separators and no X in this rule, even in the SP-shaped forms.
      {"12.345.678-2", "", RgError::InvalidCharacters},
      {"12345678X", "", RgError::InvalidCharacters},
      {"24.681.357-X", "", RgError::InvalidCharacters},
      {" 12345", "", RgError::InvalidCharacters},
  };
  for (const ParseRow& row : rows) expect_parse(row, State::RJ);
}

TEST(RgParse, EveryUfButSpSharesTheGenericRule) {
  for (const State uf : State::ALL) {
    if (uf == State::SP) continue;
    SCOPED_TRACE(uf.abbreviation());
    EXPECT_TRUE(parse("123456783", uf).ok());
    EXPECT_EQ(is_valid_strict("12.345.678-2", uf), RgError::InvalidCharacters);
    EXPECT_EQ(is_valid_strict("1234", uf), RgError::InvalidLength);
    EXPECT_FALSE(compute_check_digit("12345678", uf).has_value());
  }
}

TEST(RgRender, Renderings) {
  struct Row {
    std::string_view input;
    State uf;
    std::string_view as_str;
    std::string_view formatted;
    std::string_view masked;
    std::string_view body;
    std::optional<std::uint8_t> check_digit;
  };
  const Row rows[] = {
      {"12.345.678-2", State::SP, "123456782", "12.345.678-2", "12.***.***-*", "12345678", 2},
      {"24681357X", State::SP, "24681357X", "24.681.357-X", "24.***.***-*", "24681357", 10},
      {"000000000", State::SP, "000000000", "00.000.000-0", "00.***.***-*", "00000000", 0},
      {"1234567", State::RJ, "1234567", "1234567", "12*****", "1234567", std::nullopt},
      {"12345", State::MG, "12345", "12345", "12***", "12345", std::nullopt},
      // Nine digits outside SP: the SP mask does not apply just because the length matches.
      {"123456782", State::BA, "123456782", "123456782", "12*******", "123456782", std::nullopt},
      {"12345678901234", State::TO, "12345678901234", "12345678901234", "12************",
       "12345678901234", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    const Result<Rg, RgError> parsed = parse(row.input, row.uf);
    ASSERT_TRUE(parsed.ok());
    const Rg& rg = parsed.value();
    EXPECT_EQ(rg.uf(), row.uf);
    EXPECT_EQ(rg.as_str(), row.as_str);
    EXPECT_EQ(rg.formatted(), row.formatted);
    EXPECT_EQ(rg.masked(), row.masked);
    EXPECT_EQ(rg.body(), row.body);
    EXPECT_EQ(rg.check_digit(), row.check_digit);
    std::ostringstream out;
    out << rg;
    EXPECT_EQ(out.str(), row.formatted);
  }
}

TEST(RgRender, EqualityCoversUfAndBody) {
  const Rg sp = parse("123456782", State::SP).value();
  EXPECT_EQ(sp, parse("12.345.678-2", State::SP).value());
  EXPECT_NE(sp, parse("123456782", State::RJ).value());
  EXPECT_NE(parse("123456782", State::RJ).value(), parse("123456782", State::MG).value());
  EXPECT_NE(parse("12345", State::RJ).value(), parse("123456", State::RJ).value());
}

TEST(RgCheckDigit, ComputeFromBase) {
  struct Row {
    std::string_view base;
    State uf;
    std::optional<std::uint8_t> expected;
  };
  const Row rows[] = {
      {"12345678", State::SP, 2},
      {"24681357", State::SP, 10},
      {"12.345.678", State::SP, 2},
      {"00000000", State::SP, 0},
      {"99999999", State::SP, 0},       // the largest sum, 396 = 36 * 11
      {"24681357X", State::SP, 10},     // X is dropped like any other non-digit
      {"2468135X7", State::SP, 10},
      {"1234567", State::SP, std::nullopt},
      {"123456789", State::SP, std::nullopt},
      {"", State::SP, std::nullopt},
      {"12345678", State::RJ, std::nullopt},
      {"24681357", State::AC, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.base);
    EXPECT_EQ(compute_check_digit(row.base, row.uf), row.expected);
  }
}

TEST(RgLenient, IsValid) {
  struct Row {
    std::string_view input;
    State uf;
    bool expected;
  };
  const Row rows[] = {
      {"12.345.678-2", State::SP, true},
      {"123456782", State::SP, true},
      {"24.681.357-x", State::SP, true},
      {" 24681357 x ", State::SP, true},
      {"RG 12 345 678 2", State::SP, true},
      {"X12345678", State::SP, false},   // an X anywhere but last
      {"1234567X2", State::SP, false},
      {"24681357X0", State::SP, false},  // ten characters once normalised
      {"123456783", State::SP, false},
      {"12345678", State::SP, false},
      {"1234567890", State::SP, false},
      {"", State::SP, false},
      {"1.234", State::MG, false},
      {"12.345", State::MG, true},
      {"1.234.567.890.123-4", State::MG, true},
      {"123456789012345", State::MG, false},
      {"24.681.357-X", State::RJ, true},  // the X is dropped, eight digits remain
      {"1234X", State::RJ, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(is_valid(row.input, row.uf), row.expected);
  }
}

TEST(RgLenient, Format) {
  struct Row {
    std::string_view input;
    State uf;
    std::optional<std::string> expected;
  };
  const Row rows[] = {
      {"123456782", State::SP, "12.345.678-2"},
      {"123456789", State::SP, "12.345.678-9"},  // check digit not tested
      {"24681357x", State::SP, "24.681.357-X"},
      {"x23456789", State::SP, "X2.345.678-9"},  // nor the place of the X
      {" 12-345.678/2 ", State::SP, "12.345.678-2"},
      {"12345678", State::SP, std::nullopt},
      {"1234567890", State::SP, std::nullopt},
      {"12.345-6", State::BA, "123456"},
      {"123456782", State::BA, "123456782"},
      {"1234", State::BA, std::nullopt},
      {"123456789012345", State::BA, std::nullopt},
      {"1234X", State::BA, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(format(row.input, row.uf), row.expected);
  }
}

TEST(RgLenient, RemoveSymbols) {
  struct Row {
    std::string_view input;
    State uf;
    std::string_view expected;
  };
  const Row rows[] = {
      {"24.681.357-x", State::SP, "24681357X"},
      {"12x34.X", State::SP, "12X34X"},
      {"1\xD9\xA3" "2 abc", State::SP, "12"},  // a non-ASCII digit is dropped
      {"", State::SP, ""},
      {"24.681.357-x", State::RJ, "24681357"},
      {"12x34.X", State::RJ, "1234"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(remove_symbols(row.input, row.uf), row.expected);
  }
}

TEST(RgGenerate, FixedSeedGivesFixedBody) {
  struct Row {
    std::uint64_t seed;
    std::string_view body;
    std::uint64_t ninth_draw;  // the draw after the eight digits
  };
  // Seed 1 draws 1,5,7,5,3,9,1,3 (s = 188, r = 1) and then 9; the golden-ratio seed
  // draws 9,4,0,0,8,5,7,0 (s = 194, r = 7) and then 7.
  const Row rows[] = {
      {1, "157539131", 9},
      {RandomSource::ZERO_SEED_REPLACEMENT, "940085707", 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    RandomSource source = RandomSource::from_seed(row.seed);
    const Result<Rg, RgError> generated = generate_from(source, State::SP);
    ASSERT_TRUE(generated.ok());
    EXPECT_EQ(generated.value().as_str(), row.body);
    EXPECT_EQ(generated.value().uf(), State::SP);
    EXPECT_EQ(source.below(10), row.ninth_draw);
  }
}

TEST(RgGenerate, CheckCharacterXFromFixedSeed) {
  // Walk seeds until one gives r = 10, so the X branch of generation is exercised with
  // a reproducible source.
  for (std::uint64_t seed = 1; seed < 1000; ++seed) {
    RandomSource source = RandomSource::from_seed(seed);
    const Result<Rg, RgError> generated = generate_from(source, State::SP);
    ASSERT_TRUE(generated.ok());
    if (generated.value().check_digit() != 10) continue;
    EXPECT_EQ(generated.value().as_str().back(), 'X');
    EXPECT_TRUE(parse(generated.value().as_str(), State::SP).ok());
    return;
  }
  FAIL() << "no seed below 1000 gave check character X";
}

TEST(RgGenerate, SeededDrawsParseBack) {
  for (int i = 0; i < 3000; ++i) {
    const Result<Rg, RgError> generated = generate(State::SP);
    ASSERT_TRUE(generated.ok());
    const Rg& rg = generated.value();
    SCOPED_TRACE(rg.as_str());
    ASSERT_EQ(rg.as_str().size(), 9u);
    const Result<Rg, RgError> reparsed = parse(rg.as_str(), State::SP);
    ASSERT_TRUE(reparsed.ok());
    EXPECT_EQ(reparsed.value(), rg);
    EXPECT_EQ(compute_check_digit(rg.body(), State::SP), rg.check_digit());
  }
  for (int i = 0; i < 100; ++i) {
    const Result<std::string, RgError> text = generate_string(State::SP);
    ASSERT_TRUE(text.ok());
    SCOPED_TRACE(text.value());
    EXPECT_EQ(text.value().size(), 9u);
    EXPECT_EQ(is_valid_strict(text.value(), State::SP), std::nullopt);
  }
}

TEST(RgGenerate, EveryOtherUfIsUnsupported) {
  int refused = 0;
  for (const State uf : State::ALL) {
    if (uf == State::SP) continue;
    SCOPED_TRACE(uf.abbreviation());
    const Result<Rg, RgError> generated = generate(uf);
    ASSERT_FALSE(generated.ok());
    EXPECT_EQ(generated.error(), RgError::GenerationUnsupported);
    EXPECT_EQ(message(generated.error()), "RG generation is not supported for this UF (no verified algorithm)");
    const Result<std::string, RgError> text = generate_string(uf);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error(), RgError::GenerationUnsupported);
    // Refused before any draw.
    RandomSource source = RandomSource::from_seed(1);
    EXPECT_FALSE(generate_from(source, uf).ok());
    EXPECT_EQ(source.state(), 1u);
    ++refused;
  }
  EXPECT_EQ(refused, 26);
}

TEST(RgMessage, ExactTexts) {
  struct Row {
    RgError error;
    std::string_view text;
  };
  const Row rows[] = {
      {RgError::InvalidLength, "RG length is outside the accepted range for this UF"},
      {RgError::InvalidCharacters, "RG contains invalid characters"},
      {RgError::InvalidFormat, "RG format does not match the canonical mask for this UF"},
      {RgError::InvalidCheckDigit, "RG check digit is invalid"},
      {RgError::GenerationUnsupported, "RG generation is not supported for this UF (no verified algorithm)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(message(row.error), row.text);
  }
  EXPECT_EQ(static_cast<int>(RgError::GenerationUnsupported), 4);
}

}  // namespace
}  // namespace quiva::rg
