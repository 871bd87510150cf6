#include "quiva/processo.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "document_rows.hpp"

namespace quiva::processo {
namespace {

// Errors come in quiva's order: length, separators, characters, check digits.
TEST(ProcessoParse, ErrorOrder) {
  const test::StrictRow<ProcessoError> rows[] = {
      {"0058967-77.2016.8.19.0000", std::nullopt},     // a TJRJ number as published
      {"00589677720168190000", std::nullopt},
      {"0000001-30.2010.8.26.0100", std::nullopt},
      {"", ProcessoError::InvalidLength},
      {"0058967772016819000", ProcessoError::InvalidLength},
      {"58967-77.2016.8.19.0000", ProcessoError::InvalidLength},   // leading zeros hidden
      {"0058967-77.2016.8.19.0000 ", ProcessoError::InvalidFormat},  // its 20 digits, a space after
      {"0058967.77-2016.8.19.0000", ProcessoError::InvalidFormat},
      {"0058967-77.2016.8.19-0000", ProcessoError::InvalidFormat},
      {"00589677720168190000abcde", ProcessoError::InvalidFormat},  // 25 bytes: separators first
      {"0058967-77.2016.8.19.000o", ProcessoError::InvalidCharacters},
      {"0058967772016819000a", ProcessoError::InvalidCharacters},
      {"005896777201681900\xC3\xA9", ProcessoError::InvalidCharacters},
      {"0058967-78.2016.8.19.0000", ProcessoError::InvalidCheckDigits},
      {"0058967-77.2016.8.19.0001", ProcessoError::InvalidCheckDigits},
      {"0058976-77.2016.8.19.0000", ProcessoError::InvalidCheckDigits},   // two digits swapped
      {"00000000000000000000", ProcessoError::InvalidCheckDigits},
  };
  test::expect_strict(rows, parse, is_valid_strict);
}

TEST(ProcessoParse, Messages) {
  const test::MessageRow<ProcessoError> rows[] = {
      {ProcessoError::InvalidLength, "Processo must contain exactly 20 digits"},
      {ProcessoError::InvalidCharacters, "Processo contains invalid characters"},
      {ProcessoError::InvalidFormat, "Processo format must be #######-##.####.#.##.#### or 20 digits"},
      {ProcessoError::InvalidCheckDigits, "Processo check digits are invalid"},
  };
  test::expect_messages(rows, message);
}

// DD = 98 - (the other eighteen digits followed by 00, modulo 97): from 2 to 98.
TEST(ProcessoLenient, ComputeCheckDigits) {
  const test::Row<std::optional<std::uint8_t>> rows[] = {
      {"0058967.2016.8.19.0000", 77},
      {"000000120108260100", 30},
      {"000000000000000000", 98},   // remainder 0
      {"000000000000000097", 98},
      {"000000000000000001", 95},
      {"000000000000000032", 2},    // remainder 96
      {"000000000000000094", 10},
      {"00000000000000000", std::nullopt},
      {"0000000000000000000", std::nullopt},
  };
  test::expect_each(rows, compute_check_digits);
  const std::string_view valid[] = {"00000009800000000000", "00000009800000000097", "00000000200000000032",
                                    "00000001000000000094"};
  for (const std::string_view row : valid) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(parse(row).ok());
  }
}

TEST(ProcessoValue, Fields) {
  const auto result = parse("0058967-77.2016.8.19.0000");
  ASSERT_TRUE(result.ok());
  const ProcessoFields expected{58967, 77, 2016, 8, 19, 0};
  EXPECT_EQ(result.value().fields(), expected);
  EXPECT_EQ(fields("processo n. 0058967-77.2016.8.19.0000"), expected);
  EXPECT_EQ(fields("0000001-30.2010.8.26.0100"), (ProcessoFields{1, 30, 2010, 8, 26, 100}));
  EXPECT_EQ(fields("0058967-78.2016.8.19.0000"), std::nullopt);
  EXPECT_EQ(fields("58967-77.2016.8.19.0000"), std::nullopt);
  EXPECT_EQ(result.value().formatted(), "0058967-77.2016.8.19.0000");
  std::ostringstream out;
  out << result.value();
  EXPECT_EQ(out.str(), "0058967-77.2016.8.19.0000");
}

TEST(ProcessoLenient, IsValidFormatAndRemoveSymbols) {
  struct Row {
    std::string_view input;
    bool valid;
    std::optional<std::string> formatted;
    std::string_view kept;
  };
  const Row rows[] = {
      {"00589677720168190000", true, "0058967-77.2016.8.19.0000", "00589677720168190000"},
      {"0058967 77 2016 8 19 0000", true, "0058967-77.2016.8.19.0000", "00589677720168190000"},
      {"0058967-78.2016.8.19.0000", false, "0058967-78.2016.8.19.0000", "00589677820168190000"},
      {"58967-77.2016.8.19.0000", false, std::nullopt, "589677720168190000"},
      {"\xC3\xA9", false, std::nullopt, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(is_valid(row.input), row.valid);
    EXPECT_EQ(format(row.input), row.formatted);
    EXPECT_EQ(remove_symbols(row.input), row.kept);
  }
}

TEST(ProcessoGenerate, FixedSeedIsReproducibleAndWithinTheFields) {
  std::array<int, 10> segments{};
  std::array<int, 30> years{};
  test::expect_reproducible_draws(7, 6000, generate_from, parse, [&](const Processo& processo) {
    const ProcessoFields f = processo.fields();
    ASSERT_GE(f.ano, 2000);
    ASSERT_LT(f.ano, 2030);
    ++years[f.ano - 2000u];
    ++segments[f.segmento];
  });
  EXPECT_EQ(segments[0], 0);
  for (std::size_t j = 1; j < 10; ++j) EXPECT_GT(segments[j], 550) << "segment " << j;
  for (std::size_t y = 0; y < 30; ++y) EXPECT_GT(years[y], 120) << "year " << 2000 + y;
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(is_valid(generate_string()));
}

}  // namespace
}  // namespace quiva::processo
