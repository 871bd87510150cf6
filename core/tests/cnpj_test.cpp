#include "quiva/cnpj.hpp"

#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <set>
#include <sstream>

#include "quiva/text.hpp"

namespace quiva::cnpj {
namespace {

std::optional<CnpjError> parse_error(std::string_view text) {
  const Result<Cnpj, CnpjError> result = parse(text);
  if (result.ok()) return std::nullopt;
  return result.error();
}

// is_valid reads fourteen characters and XX.XXX.XXX/XXXX-DD without the general
// collector; on those layouts and their near misses it must answer what the
// collector's reading gives: the kept characters, upper-cased, parse as a valid CNPJ.
TEST(CnpjLenient, CommonLayoutsAgreeWithTheCollector) {
  const std::string_view rows[] = {
      "11222333000181", "11.222.333/0001-81", "11222333000180", "11.222.333/0001-80",
      "12ABC34501DE35", "12abc34501de35", "12.ABC.345/01DE-35", "12.abc.345/01de-35",
      "11.222.333.0001-81", "11-222-333/0001.81", "11.222.333/0001-8a", "1122233300018@",
      "1122233300018`", "1122233300018[", "1122233300018{", "@1222333000181", "11 222 333 0001 81",
      "11.222.333/0001-81 ", " 1222333000181", "11222333000181\xC3\x81", "\xC3\x81" "222333000181",
      "00000000000000", "AAAAAAAAAAAA00", "11.222.333/0001--1", "11.222.333/00011-81",
  };
  for (const std::string_view row : rows) {
    SCOPED_TRACE(row);
    const std::string kept = remove_symbols(row);
    EXPECT_EQ(is_valid(row), kept.size() == 14 && parse(kept).ok());
  }
}

TEST(CnpjMessage, EveryVariant) {
  EXPECT_EQ(message(CnpjError::InvalidLength), "CNPJ must contain exactly 14 characters");
  EXPECT_EQ(message(CnpjError::InvalidCharacters), "CNPJ contains invalid characters");
  EXPECT_EQ(message(CnpjError::InvalidFormat), "CNPJ format must be XX.XXX.XXX/XXXX-DD or 14 characters");
  EXPECT_EQ(message(CnpjError::RepeatedCharacters), "CNPJ with all equal characters is invalid");
  EXPECT_EQ(message(CnpjError::InvalidCheckDigits), "CNPJ check digits are invalid");
}

TEST(CnpjParse, FirstFailingCheckDecides) {
  struct Row {
    std::string_view input;
    std::optional<CnpjError> error;
  };
  const Row rows[] = {
      // Accepted, in both forms and both kinds.
      {"11222333000181", std::nullopt},
      {"11.222.333/0001-81", std::nullopt},
      {"12ABC34501DE35", std::nullopt},
      {"12.ABC.345/01DE-35", std::nullopt},
      {"PC3D315K000193", std::nullopt},
      {"00000000E08G12", std::nullopt},
      // Length: only 14 and 18 bytes; nothing is trimmed.
      {"", CnpjError::InvalidLength},
      {"1122233300018", CnpjError::InvalidLength},
      {"11.222.333/0001-8", CnpjError::InvalidLength},
      {" 11222333000181", CnpjError::InvalidLength},
      {"11222333000181\n", CnpjError::InvalidLength},
      {"112223330001810", CnpjError::InvalidLength},
      {"12ABC34501D\xC3\x89" "35", CnpjError::InvalidLength},  // É is two bytes: 15 in all
      // Separators of the 18-byte form, each one wrong, tested before the characters.
      {"11-222-333/0001.81", CnpjError::InvalidFormat},
      {"11,222.333/0001-81", CnpjError::InvalidFormat},
      {"11.222/333/0001-81", CnpjError::InvalidFormat},
      {"11.222.333.0001-81", CnpjError::InvalidFormat},
      {"11.222.333/0001/81", CnpjError::InvalidFormat},
      {"ab-cde-fgh/ijkl.mn", CnpjError::InvalidFormat},
      {"112.223.330/001-81", CnpjError::InvalidFormat},
      // Characters: digits or capitals in the base, digits in the check places.
      {"11..22.333/0001-81", CnpjError::InvalidCharacters},
      {"11.222.333/0001-8A", CnpjError::InvalidCharacters},
      {"1122233300018A", CnpjError::InvalidCharacters},
      {"12ABC34501DEA5", CnpjError::InvalidCharacters},
      {"12abc34501de35", CnpjError::InvalidCharacters},
      {"12.abc.345/01de-35", CnpjError::InvalidCharacters},
      {"12ABC34501\xC3\x89" "35", CnpjError::InvalidCharacters},  // 14 bytes, É is no letter
      {"1122233300 181", CnpjError::InvalidCharacters},
      {"aaaaaaaaaaaa00", CnpjError::InvalidCharacters},  // characters come before repetition
      // Repetition looks at the first twelve only.
      {"00000000000000", CnpjError::RepeatedCharacters},
      {"11111111111100", CnpjError::RepeatedCharacters},
      {"11111111111199", CnpjError::RepeatedCharacters},
      {"AAAAAAAAAAAA00", CnpjError::RepeatedCharacters},
      {"11.111.111/1111-00", CnpjError::RepeatedCharacters},
      // Check digits.
      {"11222333000182", CnpjError::InvalidCheckDigits},
      {"11222333000191", CnpjError::InvalidCheckDigits},
      {"11.222.333/0001-18", CnpjError::InvalidCheckDigits},
      {"12ABC34501DE34", CnpjError::InvalidCheckDigits},
      {"12ABC34501DE53", CnpjError::InvalidCheckDigits},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(parse_error(row.input), row.error);
    EXPECT_EQ(is_valid_strict(row.input), row.error);
  }
}

TEST(CnpjParse, BothFormsGiveTheSameValue) {
  const auto plain = parse("11222333000181");
  const auto formatted = parse("11.222.333/0001-81");
  ASSERT_TRUE(plain.ok());
  ASSERT_TRUE(formatted.ok());
  EXPECT_EQ(plain.value(), formatted.value());
  EXPECT_EQ(plain.value().as_str(), "11222333000181");
}

TEST(CnpjValue, Readers) {
  struct Row {
    std::string_view input;
    std::string_view as_str;
    std::string_view raiz;
    std::string_view ordem;
    CnpjKind kind;
    EstablishmentType type;
    CheckDigits check_digits;
    std::string_view formatted;
    std::string_view masked;
  };
  const Row rows[] = {
      {"11.222.333/0001-81", "11222333000181", "11222333", "0001", CnpjKind::Numeric, EstablishmentType::Matriz,
       {8, 1}, "11.222.333/0001-81", "11.222.333/****-**"},
      {"11222333000262", "11222333000262", "11222333", "0002", CnpjKind::Numeric, EstablishmentType::Filial,
       {6, 2}, "11.222.333/0002-62", "11.222.333/****-**"},
      {"12.ABC.345/01DE-35", "12ABC34501DE35", "12ABC345", "01DE", CnpjKind::Alphanumeric,
       EstablishmentType::Filial, {3, 5}, "12.ABC.345/01DE-35", "12.ABC.345/****-**"},
      {"PC3D315K000193", "PC3D315K000193", "PC3D315K", "0001", CnpjKind::Alphanumeric, EstablishmentType::Matriz,
       {9, 3}, "PC.3D3.15K/0001-93", "PC.3D3.15K/****-**"},
      {"00000000E08G12", "00000000E08G12", "00000000", "E08G", CnpjKind::Alphanumeric, EstablishmentType::Filial,
       {1, 2}, "00.000.000/E08G-12", "00.000.000/****-**"},
      // A letter in the order alone makes the number alphanumeric, and 000A is not 0001.
      {"11222333000A96", "11222333000A96", "11222333", "000A", CnpjKind::Alphanumeric, EstablishmentType::Filial,
       {9, 6}, "11.222.333/000A-96", "11.222.333/****-**"},
      {"ABCDEFGHIJKL80", "ABCDEFGHIJKL80", "ABCDEFGH", "IJKL", CnpjKind::Alphanumeric, EstablishmentType::Filial,
       {8, 0}, "AB.CDE.FGH/IJKL-80", "AB.CDE.FGH/****-**"},
      // Only 0001 is the Matriz: an ordem of 0000, below it, is a Filial.
      {"11222333000009", "11222333000009", "11222333", "0000", CnpjKind::Numeric, EstablishmentType::Filial,
       {0, 9}, "11.222.333/0000-09", "11.222.333/****-**"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    const auto parsed = parse(row.input);
    ASSERT_TRUE(parsed.ok());
    const Cnpj& cnpj = parsed.value();
    EXPECT_EQ(cnpj.as_str(), row.as_str);
    EXPECT_EQ(cnpj.raiz(), row.raiz);
    EXPECT_EQ(cnpj.ordem(), row.ordem);
    EXPECT_EQ(cnpj.kind(), row.kind);
    EXPECT_EQ(cnpj.establishment_type(), row.type);
    EXPECT_EQ(cnpj.check_digits(), row.check_digits);
    EXPECT_EQ(cnpj.formatted(), row.formatted);
    EXPECT_EQ(cnpj.masked(), row.masked);
    std::ostringstream shown;
    shown << cnpj;
    EXPECT_EQ(shown.str(), row.formatted);
  }
}

TEST(CnpjIsValid, DropsSymbolsAndUppercases) {
  struct Row {
    std::string_view input;
    bool valid;
  };
  const Row rows[] = {
      {"11222333000181", true},
      {"11.222.333/0001-81", true},
      {"11 222 333 0001 81", true},
      {"  11-222-333/0001.81\n", true},  // separators may stand anywhere
      {"12.abc.345/01de-35", true},
      {"12abc34501de35", true},
      {"CNPJ? no: 12ABC34501DE35", false},  // the letters of the words count
      {"pc3d315k000193", true},
      {"00000000e08g12", true},
      {"", false},
      {"1122233300018", false},
      {"112223330001810", false},
      {"11222333000182", false},
      {"12ABC34501DE34", false},
      {"1122233300018A", false},           // a letter among the check digits
      {"12ABC34501DE3a", false},
      {"00000000000000", false},
      {"11111111111100", false},
      {"aaaaaaaaaaaa00", false},
      {"11222333000\xD9\xA1" "81", false},  // an Arabic-Indic one is no digit
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(is_valid(row.input), row.valid);
  }
}

// É (and any other non-ASCII letter) is never a letter of a CNPJ: it is dropped by the
// lenient operations and rejected by the strict ones.
TEST(CnpjNonAsciiLetters, AreNeverLetters) {
  const std::string_view text = "12ABC34501D\xC3\x89" "35";
  EXPECT_EQ(parse_error(text), CnpjError::InvalidLength);
  EXPECT_FALSE(is_valid(text));
  EXPECT_EQ(format(text), std::nullopt);
  EXPECT_EQ(remove_symbols(text), "12ABC34501D35");
  EXPECT_EQ(compute_check_digits("12ABC34501D\xC3\x89"), std::nullopt);
  // Spelled with a capital E it is the valid example.
  EXPECT_TRUE(is_valid("12ABC34501DE35"));
}

TEST(CnpjFormat, LaysOutFourteenCharactersWithoutChecking) {
  struct Row {
    std::string_view input;
    std::optional<std::string> formatted;
  };
  const Row rows[] = {
      {"11 222 333 0001 81", "11.222.333/0001-81"},
      {"11222333000181", "11.222.333/0001-81"},
      {"11222333000182", "11.222.333/0001-82"},  // wrong check digits still format
      {"00000000000000", "00.000.000/0000-00"},  // and so do repeated characters
      {"12.abc.345/01de-35", "12.ABC.345/01DE-35"},
      {"1122233300018A", std::nullopt},
      {"1122233300018", std::nullopt},
      {"112223330001811", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(format(row.input), row.formatted);
  }
}

TEST(CnpjRemoveSymbols, KeepsAsciiLettersAndDigitsUppercased) {
  struct Row {
    std::string_view input;
    std::string_view output;
  };
  const Row rows[] = {
      {"12.abc.345/01de-35", "12ABC34501DE35"},
      {"11.222.333/0001-81", "11222333000181"},
      {"", ""},
      {" ./-", ""},
      {"x-1 \xC3\xA9 z", "X1Z"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(remove_symbols(row.input), row.output);
  }
}

TEST(CnpjComputeCheckDigits, OfTwelveCharacterBases) {
  struct Row {
    std::string_view input;
    std::optional<CheckDigits> digits;
  };
  const Row rows[] = {
      {"112223330001", CheckDigits{8, 1}},
      {"11.222.333/0001", CheckDigits{8, 1}},
      {"12.ABC.345/01DE", CheckDigits{3, 5}},
      {"12abc34501de", CheckDigits{3, 5}},
      {"PC3D315K0001", CheckDigits{9, 3}},
      {"00000000E08G", CheckDigits{1, 2}},
      {"11222333000A", CheckDigits{9, 6}},
      {"AAAAAAAAAAAA", std::nullopt},
      {"000000000000", std::nullopt},
      {"11222333000", std::nullopt},
      {"1122233300011", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(compute_check_digits(row.input), row.digits);
  }
}

TEST(CnpjGenerate, FixedSourceGivesFixedValue) {
  struct Row {
    std::uint64_t seed;
    CnpjKind kind;
    bool matriz;
    std::string_view expected;
    int draws;
  };
  const Row rows[] = {
      // From state 1 the digit draws are 1, 5, 7, 5, 3, 9, 1, 3, 9, 8, 4, 3.
      {1, CnpjKind::Numeric, false, "15753913984300", 12},
      {1, CnpjKind::Numeric, true, "15753913000156", 8},
      {1, CnpjKind::Alphanumeric, false, "X5XH519L3Q4D96", 12},
      {1, CnpjKind::Alphanumeric, true, "X5XH519L000180", 8},
      {42, CnpjKind::Numeric, false, "41462754677809", 12},
      {42, CnpjKind::Alphanumeric, false, "YJU4I3JUC1FO14", 12},
      // The first eight drawn are all digits, so the head office is drawn again.
      {7955, CnpjKind::Alphanumeric, true, "5OE6BWUL000167", 16},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    RandomSource source = RandomSource::from_seed(row.seed);
    const Cnpj cnpj = row.matriz ? generate_matriz_from(source, row.kind) : generate_from(source, row.kind);
    EXPECT_EQ(cnpj.as_str(), row.expected);
    // One draw per character, and nothing more.
    RandomSource reference = RandomSource::from_seed(row.seed);
    for (int i = 0; i < row.draws; ++i) (void)reference.below_u8(36);
    EXPECT_EQ(source.state(), reference.state());
  }
}

TEST(CnpjGenerate, RealDrawsAreValidAndOfTheirKind) {
  constexpr int DRAWS = 1500;
  for (const CnpjKind kind : {CnpjKind::Numeric, CnpjKind::Alphanumeric}) {
    SCOPED_TRACE(static_cast<int>(kind));
    std::set<char> seen;
    for (int i = 0; i < DRAWS; ++i) {
      const Cnpj any = generate(kind);
      const Cnpj matriz = generate_matriz(kind);
      const std::string text = generate_string(kind);
      for (const Cnpj& cnpj : {any, matriz}) {
        const auto parsed = parse(cnpj.as_str());
        ASSERT_TRUE(parsed.ok()) << cnpj.as_str();
        EXPECT_EQ(parsed.value(), cnpj);
        EXPECT_EQ(cnpj.kind(), kind) << cnpj.as_str();
        const std::string_view base = cnpj.as_str().substr(0, 12);
        EXPECT_EQ(std::any_of(base.begin(), base.end(), is_ascii_upper), kind == CnpjKind::Alphanumeric)
            << cnpj.as_str();
      }
      EXPECT_EQ(matriz.ordem(), "0001");
      EXPECT_EQ(matriz.establishment_type(), EstablishmentType::Matriz);
      ASSERT_EQ(text.size(), 14u);
      EXPECT_TRUE(parse(text).ok()) << text;
      seen.insert(any.as_str().begin(), any.as_str().begin() + 12);
    }
    // Every character of the kind's alphabet turns up.
    EXPECT_EQ(seen.size(), kind == CnpjKind::Numeric ? 10u : 36u);
  }
}

TEST(CnpjGenerate, ManyAreValidOfTheirKindAndSpreadOverEveryCharacter) {
  for (const CnpjKind kind : {CnpjKind::Numeric, CnpjKind::Alphanumeric}) {
    RandomSource source = RandomSource::from_seed(7);
    std::string out(14 * 5000, '\0');
    generate_many_from(source, kind, out);
    std::set<char> seen;
    for (std::size_t at = 0; at < out.size(); at += 14) {
      const std::string_view text(out.data() + at, 14);
      SCOPED_TRACE(text);
      const auto parsed = parse(text);
      ASSERT_TRUE(parsed.ok());
      EXPECT_EQ(parsed.value().kind(), kind);
      seen.insert(text.begin(), text.begin() + 12);
    }
    EXPECT_EQ(seen.size(), kind == CnpjKind::Numeric ? 10u : 36u);
  }
}

}  // namespace
}  // namespace quiva::cnpj
