#include "quiva/processo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document_rows.hpp"

namespace quiva::processo {
namespace {

constexpr std::string_view STATE_JUSTICE = "Justiça dos Estados e do Distrito Federal e Territórios";

// Errors come in quiva's order: length, separators, characters, segment, court,
// origin, check digits. Each row but the check digits' has correct check digits.
TEST(ProcessoParse, ErrorOrder) {
  const test::StrictRow<ProcessoError> rows[] = {
      {"0058967-77.2016.8.19.0000", std::nullopt},     // a TJRJ number as published
      {"00589677720168190000", std::nullopt},
      {"0000001-30.2010.8.26.0100", std::nullopt},
      {"", ProcessoError::InvalidLength},
      {"0058967772016819000", ProcessoError::InvalidLength},
      {"58967-77.2016.8.19.0000", ProcessoError::InvalidLength},   // leading zeros hidden
      {"0058967-77.2016.8.19.0000 ", ProcessoError::InvalidFormat},    // the 20 digits, laid out wrongly
      {"0058967772016.8.19.0000", ProcessoError::InvalidFormat},
      {"0058967-77.2016.819.0000", ProcessoError::InvalidFormat},
      {"0058967-77.2016.8.19.000", ProcessoError::InvalidLength},     // 19 digits
      {"0058967.77-2016.8.19.0000", ProcessoError::InvalidFormat},
      {"0058967-77.2016.8.19-0000", ProcessoError::InvalidFormat},
      {"00589677720168190000abcde", ProcessoError::InvalidFormat},  // 25 bytes: separators first
      {"0058967-77.2016.8.19.000o", ProcessoError::InvalidCharacters},
      {"0058967772016819000a", ProcessoError::InvalidCharacters},
      {"005896777201681900\xC3\xA9", ProcessoError::InvalidCharacters},
      {"0000001-31.2010.0.00.0000", ProcessoError::InvalidSegment},
      {"00000000000000000000", ProcessoError::InvalidSegment},
      {"0000001-20.2010.1.01.0000", ProcessoError::InvalidCourtStf},
      {"0000001-46.2010.2.75.6444", ProcessoError::InvalidCourtCnj},
      {"0000001-79.2010.3.00.0000", std::nullopt},
      {"0000001-91.2010.4.07.0100", ProcessoError::InvalidCourtFederal},   // no TRF7
      {"0000001-21.2010.4.06.0100", std::nullopt},                        // TRF6
      {"0000001-15.2010.5.25.0001", ProcessoError::InvalidCourtLabour},
      {"0000001-47.2010.6.28.0001", ProcessoError::InvalidCourtElectoral},
      {"0000001-80.2010.7.13.0001", ProcessoError::InvalidCourtMilitary},
      {"0000001-96.2010.8.99.0100", ProcessoError::InvalidCourtState},
      {"0000001-59.2010.8.00.0001", ProcessoError::InvalidCourtState},
      {"0000001-42.2010.9.01.0100", ProcessoError::InvalidCourtStateMilitary},
      {"0000001-18.2010.9.13.0000", std::nullopt},                        // TJMMG
      {"0000001-54.2010.2.00.0100", ProcessoError::InvalidOrigin},
      {"0000001-06.2010.5.90.0001", ProcessoError::InvalidOrigin},        // CSJT
      {"0000001-27.2010.6.00.0001", ProcessoError::InvalidOrigin},        // TSE
      {"0000001-14.2010.5.00.0000", std::nullopt},                        // TST
      {"0058967-78.2016.8.19.0000", ProcessoError::InvalidCheckDigits},
      {"0058967-77.2016.8.19.0001", ProcessoError::InvalidCheckDigits},
      {"0058976-77.2016.8.19.0000", ProcessoError::InvalidCheckDigits},   // two digits swapped
      {"0000001-54.2010.2.00.0000", ProcessoError::InvalidCheckDigits},
  };
  test::expect_strict(rows, parse, is_valid_strict);
}

TEST(ProcessoParse, Messages) {
  const test::MessageRow<ProcessoError> rows[] = {
      {ProcessoError::InvalidLength, "Processo must contain exactly 20 digits"},
      {ProcessoError::InvalidCharacters, "Processo contains invalid characters"},
      {ProcessoError::InvalidFormat, "Processo format must be #######-##.####.#.##.#### or 20 digits"},
      {ProcessoError::InvalidSegment, "Processo segment (J) must be 1 to 9"},
      {ProcessoError::InvalidCourtStf, "Processo court (TR) of the STF (J 1) must be 00"},
      {ProcessoError::InvalidCourtCnj, "Processo court (TR) of the CNJ (J 2) must be 00"},
      {ProcessoError::InvalidCourtStj, "Processo court (TR) of the STJ (J 3) must be 00"},
      {ProcessoError::InvalidCourtFederal, "Processo court (TR) of the federal justice (J 4) must be 01 to 06 or 90"},
      {ProcessoError::InvalidCourtLabour, "Processo court (TR) of the labour justice (J 5) must be 00, 01 to 24 or 90"},
      {ProcessoError::InvalidCourtElectoral,
       "Processo court (TR) of the electoral justice (J 6) must be 00 or 01 to 27"},
      {ProcessoError::InvalidCourtMilitary,
       "Processo court (TR) of the federal military justice (J 7) must be 00 or 01 to 12"},
      {ProcessoError::InvalidCourtState, "Processo court (TR) of the state justice (J 8) must be 01 to 27"},
      {ProcessoError::InvalidCourtStateMilitary,
       "Processo court (TR) of the state military justice (J 9) must be 13, 21 or 26"},
      {ProcessoError::InvalidOrigin,
       "Processo origin (OOOO) of a superior court or council (TR 00 or 90) must be 0000"},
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
  const std::string_view valid[] = {"0000087-98.2010.8.26.0100", "0000074-02.2010.8.26.0100",
                                    "0000067-10.2010.8.26.0100"};
  for (const std::string_view row : valid) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(parse(row).ok());
  }
}

TEST(ProcessoValue, Fields) {
  const auto result = parse("0058967-77.2016.8.19.0000");
  ASSERT_TRUE(result.ok());
  const ProcessoFields expected{58967, 77, 2016, 8, 19, 0, STATE_JUSTICE, "TJRJ"};
  EXPECT_EQ(result.value().fields(), expected);
  EXPECT_EQ(fields("processo n. 0058967-77.2016.8.19.0000"), expected);
  EXPECT_EQ(fields("0000001-30.2010.8.26.0100"), (ProcessoFields{1, 30, 2010, 8, 26, 100, STATE_JUSTICE, "TJSP"}));
  EXPECT_EQ(fields("0000001-21.2010.4.06.0100"),
            (ProcessoFields{1, 21, 2010, 4, 6, 100, "Justiça Federal", "TRF6"}));
  EXPECT_EQ(fields("0058967-78.2016.8.19.0000"), std::nullopt);
  EXPECT_EQ(fields("0000001-96.2010.8.99.0100"), std::nullopt);
  EXPECT_EQ(fields("58967-77.2016.8.19.0000"), expected);   // the hidden zeros written back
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
      // The sequence's leading zeros hidden: read where the sequence is a group of its own.
      {"58967-77.2016.8.19.0000", true, "0058967-77.2016.8.19.0000", "589677720168190000"},
      {"processo 58967 77 2016 8 19 0000", true, "0058967-77.2016.8.19.0000", "589677720168190000"},
      {"1-30.2010.8.26.0100", true, "0000001-30.2010.8.26.0100", "13020108260100"},
      {"58967-78.2016.8.19.0000", false, "0058967-78.2016.8.19.0000", "589677820168190000"},
      {"589677720168190000", false, std::nullopt, "589677720168190000"},     // one run: not shown
      {"58967-772016.8.19.0000", true, "0058967-77.2016.8.19.0000", "589677720168190000"},
      {"5896777-2016.8.19.0000", false, std::nullopt, "589677720168190000"}, // sequence 58 and DD 96?
      {"-77.2016.8.19.0000", false, std::nullopt, "7720168190000"},         // no sequence at all
      {"0058967-77.2016.8.19.0000-1", false, std::nullopt, "005896777201681900001"},
      {"\xC3\xA9", false, std::nullopt, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(is_valid(row.input), row.valid);
    EXPECT_EQ(format(row.input), row.formatted);
    EXPECT_EQ(remove_symbols(row.input), row.kept);
  }
}

// Every court the resolution numbers, segment by segment, written out from its annexes
// rather than from the unit's table; any other TR of a segment is refused.
struct SegmentRow {
  std::uint8_t segmento;
  std::string_view name;
  std::vector<std::pair<std::uint8_t, std::string_view>> courts;
  ProcessoError court_error;
};

std::vector<SegmentRow> segment_rows() {
  const std::array<std::string_view, 27> states = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                                   "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                                                   "RJ", "RN", "RS", "RO", "RR", "SC", "SE", "SP", "TO"};
  static std::vector<std::string> names;  // the views below point into it
  names.clear();
  names.reserve(200);
  auto named = [](std::string name) -> std::string_view { return names.emplace_back(std::move(name)); };
  std::vector<SegmentRow> rows = {
      {1, "Supremo Tribunal Federal", {{0, "STF"}}, ProcessoError::InvalidCourtStf},
      {2, "Conselho Nacional de Justiça", {{0, "CNJ"}}, ProcessoError::InvalidCourtCnj},
      {3, "Superior Tribunal de Justiça", {{0, "STJ"}}, ProcessoError::InvalidCourtStj},
      {4, "Justiça Federal", {}, ProcessoError::InvalidCourtFederal},
      {5, "Justiça do Trabalho", {{0, "TST"}}, ProcessoError::InvalidCourtLabour},
      {6, "Justiça Eleitoral", {{0, "TSE"}}, ProcessoError::InvalidCourtElectoral},
      {7, "Justiça Militar da União", {{0, "STM"}}, ProcessoError::InvalidCourtMilitary},
      {8, STATE_JUSTICE, {}, ProcessoError::InvalidCourtState},
      {9, "Justiça Militar Estadual", {{13, "TJMMG"}, {21, "TJMRS"}, {26, "TJMSP"}},
       ProcessoError::InvalidCourtStateMilitary},
  };
  for (std::uint8_t r = 1; r <= 6; ++r) rows[3].courts.emplace_back(r, named("TRF" + std::to_string(r)));
  rows[3].courts.emplace_back(90, "CJF");
  for (std::uint8_t r = 1; r <= 24; ++r) rows[4].courts.emplace_back(r, named("TRT" + std::to_string(r)));
  rows[4].courts.emplace_back(90, "CSJT");
  for (std::uint8_t r = 1; r <= 27; ++r) {
    rows[5].courts.emplace_back(r, named("TRE-" + std::string(states[r - 1u])));
    rows[7].courts.emplace_back(r, r == 7 ? std::string_view("TJDFT") : named("TJ" + std::string(states[r - 1u])));
  }
  for (std::uint8_t r = 1; r <= 12; ++r) rows[6].courts.emplace_back(r, named(std::to_string(r) + "ª CJM"));
  return rows;
}

// A number of the segment and court with origin 0000 and correct check digits.
std::string number_at_court(std::uint8_t segmento, std::uint8_t tribunal) {
  std::string base = "00000012010" + std::to_string(segmento) + (tribunal < 10 ? "0" : "") +
                     std::to_string(tribunal) + "0000";
  const auto dd = compute_check_digits(base);
  EXPECT_TRUE(dd.has_value());
  const std::string digits = std::to_string(100 + *dd).substr(1);
  return base.substr(0, 7) + digits + base.substr(7);
}

TEST(ProcessoCourts, EverySegmentAndCourt) {
  const std::vector<SegmentRow> rows = segment_rows();
  for (const SegmentRow& row : rows) {
    EXPECT_EQ(segment_name(row.segmento), row.name);
    for (std::uint8_t tr = 0; tr < 100; ++tr) {
      const std::string number = number_at_court(row.segmento, tr);
      SCOPED_TRACE(number);
      const auto court = std::find_if(row.courts.begin(), row.courts.end(),
                                      [&](const auto& c) { return c.first == tr; });
      if (court == row.courts.end()) {
        EXPECT_EQ(is_valid_strict(number), row.court_error);
        EXPECT_EQ(court_abbreviation(row.segmento, tr), std::nullopt);
        EXPECT_FALSE(is_valid(number));
        continue;
      }
      EXPECT_EQ(is_valid_strict(number), std::nullopt);
      EXPECT_EQ(court_abbreviation(row.segmento, tr), court->second);
      const auto found = fields(number);
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(found->segmento_nome, row.name);
      EXPECT_EQ(found->tribunal_sigla, court->second);
    }
  }
  for (std::uint8_t tr = 0; tr < 100; ++tr) EXPECT_EQ(is_valid_strict(number_at_court(0, tr)), ProcessoError::InvalidSegment);
  EXPECT_EQ(segment_name(0), std::nullopt);
  EXPECT_EQ(segment_name(10), std::nullopt);
  EXPECT_EQ(court_abbreviation(10, 0), std::nullopt);
  EXPECT_EQ(court_abbreviation(8, 100), std::nullopt);
}

// The superior courts and the councils (TR 00 and 90) number only what originates in
// them: origin 0000. Every other court takes any origin.
TEST(ProcessoCourts, OriginOfSuperiorCourtsAndCouncils) {
  for (const SegmentRow& row : segment_rows()) {
    for (const auto& [tr, name] : row.courts) {
      std::string base = "00000012010" + std::to_string(row.segmento) + (tr < 10 ? "0" : "") + std::to_string(tr) +
                         "0100";
      const std::string digits = std::to_string(100 + *compute_check_digits(base)).substr(1);
      const std::string number = base.substr(0, 7) + digits + base.substr(7);
      SCOPED_TRACE(number);
      const bool own_origin_only = tr == 0 || tr == 90;
      EXPECT_EQ(is_valid_strict(number), own_origin_only ? std::optional(ProcessoError::InvalidOrigin) : std::nullopt);
    }
  }
}

// The property of the generator: every draw passes every rule (parse checks them all),
// its origin is 0000 where the court demands it, its year is 2000 to the last year
// allowed, and over many draws every court of every segment and every year come up.
TEST(ProcessoGenerate, EveryDrawKeepsEveryRuleAndNoYearFromTheFuture) {
  constexpr std::uint16_t LAST_YEAR = 2024;
  std::array<std::array<int, 100>, 10> courts{};
  std::array<int, 25> years{};
  auto until = [](RandomSource& source) { return generate_until(source, LAST_YEAR); };
  test::expect_reproducible_draws(7, 20000, until, parse, [&](const Processo& processo) {
    const ProcessoFields f = processo.fields();
    ASSERT_GE(f.ano, 2000);
    ASSERT_LE(f.ano, LAST_YEAR);
    ASSERT_TRUE(court_abbreviation(f.segmento, f.tribunal).has_value());
    if (f.tribunal == 0 || f.tribunal == 90) {
      EXPECT_EQ(f.origem, 0);
    }
    ++years[f.ano - 2000u];
    ++courts[f.segmento][f.tribunal];
  });
  for (const SegmentRow& row : segment_rows()) {
    for (const auto& [tr, name] : row.courts) {
      EXPECT_GT(courts[row.segmento][tr], 20) << name;
    }
  }
  for (std::size_t y = 0; y < years.size(); ++y) EXPECT_GT(years[y], 600) << "year " << 2000 + y;
}

TEST(ProcessoGenerate, TheClocksYearIsTheLast) {
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const int now = static_cast<int>(std::chrono::year_month_day{today}.year());
  RandomSource source = RandomSource::from_seed(3);
  int latest = 0;
  for (int i = 0; i < 3000; ++i) {
    const Processo processo = generate_from(source);
    ASSERT_TRUE(parse(processo.as_str()).ok());
    latest = std::max(latest, static_cast<int>(processo.fields().ano));
  }
  // The year changes at most once while the test runs.
  EXPECT_GE(latest, now - 1);
  EXPECT_LE(latest, now + 1);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(is_valid(generate_string()));
}

}  // namespace
}  // namespace quiva::processo
