#include "quiva/ie.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "document_rows.hpp"
#include "quiva/rand.hpp"

namespace quiva::ie {
namespace {

struct Example {
  State uf;
  std::string_view text;
};

void PrintTo(const Example& row, std::ostream* out) { *out << row.uf << " " << row.text; }

// Numbers of every state, each case named for its state: the worked examples of the
// states' published rules, written as the state writes them, and, where a state has
// more than one form, one of each; then the numbers a state began issuing when its
// earlier ones ran out (DF's 08, PA's 75) and MT's number without the two zeros of
// its 11-digit form.
class IeStateExample : public testing::TestWithParam<Example> {};

TEST_P(IeStateExample, IsValidStrictAndFormatted) {
  const Example& row = GetParam();
  EXPECT_TRUE(is_valid(row.text, row.uf));
  EXPECT_EQ(is_valid_strict(row.text, row.uf), std::nullopt);
  EXPECT_EQ(format(row.text, row.uf), std::optional<std::string>(row.text));
}

constexpr Example STATE_EXAMPLES[] = {
    {State::AC, "01.004.823/001-12"},
    {State::AL, "240000048"},
    {State::AM, "04.117.161-6"},
    {State::AP, "030123459"},
    {State::BA, "123456-63"},          // module 10, 8 digits
    {State::BA, "612345-57"},          // module 11, 8 digits
    {State::BA, "1234567-48"},         // module 10, 9 digits
    {State::BA, "1623456-51"},         // module 11, 9 digits
    {State::CE, "06000001-5"},
    {State::DF, "07300001001-09"},
    {State::DF, "08034551001-07"},     // 08, since 2020
    {State::DF, "08063742001-06"},
    {State::ES, "999.999.99-0"},
    {State::GO, "10.987.654-7"},
    {State::MA, "120000385"},
    {State::MG, "062.307.904/0081"},
    {State::MS, "28.000.000-6"},
    {State::MT, "13000001-9"},         // the number as issued
    {State::MT, "0013000001-9"},       // the same in 11 digits
    {State::MT, "14123456-3"},
    {State::PA, "15-999999-5"},
    {State::PA, "75-999999-6"},        // 75, since October 2024
    {State::PB, "06000001-5"},
    {State::PE, "0321418-40"},         // eFisco
    {State::PE, "18.1.001.0000004-9"}, // CACEPE
    {State::PI, "012345679"},
    {State::PR, "123.45678-50"},
    {State::RJ, "99.999.99-3"},
    {State::RN, "20.040.040-1"},
    {State::RN, "20.0.040.040-0"},
    {State::RO, "101.62521-3"},        // before August 2000
    {State::RO, "0000000062521-3"},    // the same company since
    {State::RR, "24006628-1"},
    {State::RR, "24001755-6"},
    {State::RR, "24003429-0"},
    {State::RR, "24001360-3"},
    {State::RR, "24008266-8"},
    {State::RR, "24006153-6"},
    {State::RR, "24007356-2"},
    {State::RR, "24004145-5"},
    {State::RR, "24001340-7"},
    {State::RS, "224/3658792"},
    {State::SC, "251.040.852"},
    {State::SE, "27123456-3"},
    {State::SP, "110.042.490.114"},
    {State::SP, "P-01100424.3/002"},   // rural producer
    {State::TO, "29.01.022783-6"},     // the older 11 digits
};

// The state's abbreviation, and the row's place among that state's rows after the first.
std::string state_case_name(const testing::TestParamInfo<Example>& info) {
  std::size_t before = 0;
  for (std::size_t i = 0; i < info.index; ++i) before += STATE_EXAMPLES[i].uf == info.param.uf ? 1 : 0;
  std::string name(info.param.uf.abbreviation());
  if (before > 0) name += "_" + std::to_string(before + 1);
  return name;
}

INSTANTIATE_TEST_SUITE_P(States, IeStateExample, testing::ValuesIn(STATE_EXAMPLES), state_case_name);

// Every state has its case.
TEST(IeValid, EveryStateHasAnExample) {
  std::set<std::size_t> seen;
  for (const Example& row : STATE_EXAMPLES) seen.insert(row.uf.index());
  EXPECT_EQ(seen.size(), State::COUNT);
}

// Errors come in quiva's order: length, separators, characters, the state's leading
// codes, then the check digits. Where a state has several forms, the error is the one
// of the form the text came closest to.
TEST(IeStrict, ErrorOrder) {
  struct Row {
    State uf;
    std::string_view text;
    std::optional<IeError> error;
  };
  const Row rows[] = {
      {State::SP, "", IeError::InvalidLength},
      {State::SP, "ISENTO", IeError::Exempt},
      {State::SP, "11004249011", IeError::InvalidLength},
      // The right digits, or another state's mask, in a layout that is not the state's:
      // the layout is at fault, not the length.
      {State::PB, "16.130.630-6", IeError::InvalidFormat},
      {State::AL, "24.000.004-8", IeError::InvalidFormat},
      {State::MA, "12.000.038-5", IeError::InvalidFormat},
      {State::PI, "19.301.656-7", IeError::InvalidFormat},
      {State::PR, "90258216-93", IeError::InvalidFormat},
      {State::SP, "062.307.904/0081", IeError::InvalidFormat},        // MG's mask
      {State::SP, "86.663.46-5", IeError::InvalidFormat},             // RJ's mask
      {State::SP, " 110042490114 ", IeError::InvalidFormat},          // spaces around it
      {State::PB, "161306306", std::nullopt},
      {State::PB, "16130630-6", std::nullopt},
      {State::SP, "110.042.490-114", IeError::InvalidFormat},
      {State::SP, "11004249011a", IeError::InvalidCharacters},
      {State::SP, "110.042.490.11\xC3", IeError::InvalidCharacters},     // 15 bytes: the mask's length
      {State::SP, "p-01100424.3/002", IeError::InvalidCharacters},    // the producer's P is upper case
      {State::SP, "P011004243002", std::nullopt},                    // bare, with its P
      {State::SP, "011004243002", IeError::InvalidCheckDigits},       // a trader's number, then
      {State::SP, "110042490115", IeError::InvalidCheckDigits},
      {State::SP, "P-01100424.4/002", IeError::InvalidCheckDigits},
      {State::BA, "1234567-4a", IeError::InvalidCharacters},
      {State::BA, "123456-6a", IeError::InvalidCharacters},
      {State::BA, "12345663", std::nullopt},
      {State::BA, "123456789", IeError::InvalidCheckDigits},
      {State::BA, "1234567.48", IeError::InvalidFormat},
      {State::GO, "12.987.654-7", IeError::InvalidPrefix},
      {State::GO, "15.000.000-6", std::nullopt},                       // the earlier page's 15
      {State::GO, "10.987.654-8", IeError::InvalidCheckDigits},
      {State::AL, "250000048", IeError::InvalidPrefix},
      {State::AC, "02.004.823/001-12", IeError::InvalidPrefix},
      {State::DF, "09034551001-07", IeError::InvalidPrefix},          // 07 and 08 only
      {State::PA, "76-999999-6", IeError::InvalidPrefix},             // 15 and 75 only
      {State::MT, "13000001-8", IeError::InvalidCheckDigits},
      {State::MT, "130000019", std::nullopt},
      {State::MT, "1300000-19", IeError::InvalidFormat},
      {State::RN, "21.040.040-1", IeError::InvalidPrefix},
      {State::TO, "29.04.022783-6", IeError::InvalidPrefix},           // kind of company 04
      {State::TO, "29.99.022783-6", std::nullopt},                     // the same digits weigh
      {State::RO, "101.62521-4", IeError::InvalidCheckDigits},
      {State::RO, "999.62521-3", std::nullopt},                        // the municipality is left out
      {State::MG, "062.307.904/0082", IeError::InvalidCheckDigits},
      {State::MG, "062.307.904/0091", IeError::InvalidCheckDigits},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.uf.abbreviation()) + " " + std::string(row.text));
    EXPECT_EQ(is_valid_strict(row.text, row.uf), row.error);
  }
}

TEST(IeStrict, Messages) {
  EXPECT_EQ(message(IeError::InvalidLength), "IE length is not accepted for this UF");
  EXPECT_EQ(message(IeError::InvalidFormat), "IE format does not match a mask of this UF");
  EXPECT_EQ(message(IeError::InvalidCharacters), "IE contains invalid characters");
  EXPECT_EQ(message(IeError::InvalidPrefix), "IE prefix is not one this UF issues");
  EXPECT_EQ(message(IeError::InvalidCheckDigits), "IE check digits are invalid");
  EXPECT_EQ(message(IeError::Exempt), "IE is ISENTO (exempt)");
}

// The word written for exempt buyers is no number of any state, but its own fault in
// every state: in any case, with accents (precomposed or combining) and spaces.
TEST(IeValid, IsentoIsNoNumber) {
  const test::Row<bool> rows[] = {
      {"ISENTO", true},
      {"isento", true},
      {"Isento", true},
      {"I S E N T O", true},
      {" isento\t", true},
      {"ISENTO\xC2\xA0", true},                   // a no-break space after it
      {"\xC3\x8DSENTO", true},                    // Í
      {"is\xC3\xAAnto", true},                    // ê
      {"ise\xC3\xB1to", true},                    // ñ
      {"isent\xC3\xB3", true},                    // ó
      {"ise\xCC\x81nto", true},                   // a combining acute on the e
      {"\xCC\x81isento", false},                  // a combining mark needs a letter before it
      {"ie\xCC\x81", false},
      {"ISENTA", false},
      {"ISENTOS", false},
      {"ISENT", false},
      {"ISENTO 123", false},
      {"I-SENTO", false},
      {"", false},
      {"\xC3", false},
      {"isent\xC3", false},
  };
  test::expect_each(rows, is_exempt);
  for (const State uf : State::ALL) {
    SCOPED_TRACE(uf.abbreviation());
    for (const std::string_view text : {"ISENTO", "isento", "I S E N T O", "Is\xC3\xAAnto"}) {
      EXPECT_FALSE(is_valid(text, uf));
      EXPECT_EQ(is_valid_strict(text, uf), IeError::Exempt);
      EXPECT_EQ(format(text, uf), std::nullopt);
    }
  }
}

// AP's three ranges each add their own p and give their own d (published: 030123459
// is in the third); GO's numbers of its earlier rule, where a remainder of 1 gave 1.
TEST(IeValid, RangeRules) {
  const Example rows[] = {
      {State::AP, "030000012"},  // first range: p = 5
      {State::AP, "030170007"},  // the first range's last number, still p = 5
      {State::AP, "030170011"},  // second range: p = 9
      {State::AP, "030190225"},  // the second range's last number, still p = 9
      {State::AP, "030170071"},  // second range, where 11 - r is 11: d = 1
      {State::AP, "030190231"},  // third range: p = 0
      {State::GO, "101031050"},  // a remainder of 1 gives 0,
      {State::GO, "101031051"},  // and in 10103105-10119997 also 1, by GO's earlier rule
      {State::GO, "101199971"},  // to the range's last number
      {State::GO, "110944020"},  // 11094402 may end in 0
      {State::GO, "110944021"},  // or in 1
      {State::GO, "101200030"},  // outside them, 0 only
  };
  for (const Example& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(is_valid_strict(row.text, row.uf), std::nullopt);
  }
  EXPECT_EQ(is_valid_strict("030170070", State::AP), IeError::InvalidCheckDigits);
  // The digits the ranges' ends would have outside their ranges.
  EXPECT_EQ(is_valid_strict("030170001", State::AP), IeError::InvalidCheckDigits);
  EXPECT_EQ(is_valid_strict("030190223", State::AP), IeError::InvalidCheckDigits);
  EXPECT_EQ(is_valid_strict("101031052", State::GO), IeError::InvalidCheckDigits);
  EXPECT_EQ(is_valid_strict("101200031", State::GO), IeError::InvalidCheckDigits);
  EXPECT_EQ(is_valid_strict("110944022", State::GO), IeError::InvalidCheckDigits);
}

// The lenient reading keeps the digits (and SP's P) and takes the form with that many.
TEST(IeLenient, ReadingAndFormat) {
  EXPECT_TRUE(is_valid(" 110042490114 ", State::SP));
  EXPECT_TRUE(is_valid("p 01100424 3 002", State::SP));
  EXPECT_FALSE(is_valid("011004243002", State::SP));               // without its P
  EXPECT_EQ(format("p011004243002", State::SP), "P-01100424.3/002");
  EXPECT_EQ(format("1234567", State::SP), std::nullopt);
  EXPECT_EQ(format("12345663", State::BA), "123456-63");
  EXPECT_EQ(format("123456748", State::BA), "1234567-48");
  EXPECT_EQ(format("000000000000000", State::RO), std::nullopt);   // 15 digits
  EXPECT_EQ(format("123456789012345678", State::PE), std::nullopt);
  EXPECT_EQ(remove_symbols("P-01100424.3/002", State::SP), "P011004243002");
  EXPECT_EQ(remove_symbols("P-01100424.3/002", State::MG), "011004243002");
  EXPECT_EQ(remove_symbols("062.307.904/0081", State::MG), "0623079040081");
}

// Every form of every state generates numbers its own reading accepts, bare and
// formatted; the leading codes hold; the first form is the one generate() draws.
TEST(IeGenerate, EveryFormOfEveryState) {
  RandomSource source = RandomSource::from_seed(0x1e);
  for (const State uf : State::ALL) {
    const auto all = forms(uf);
    ASSERT_FALSE(all.empty());
    for (std::size_t i = 0; i < all.size(); ++i) {
      for (int n = 0; n < 200; ++n) {
        const std::string value = generate_form_from(source, uf, i);
        SCOPED_TRACE(std::string(uf.abbreviation()) + " " + value);
        ASSERT_EQ(value.size(), all[i].bare().size());
        ASSERT_EQ(is_valid_strict(value, uf), std::nullopt);
        const auto written = format(value, uf);
        ASSERT_TRUE(written.has_value());
        ASSERT_EQ(written->size(), all[i].mask.size());
        ASSERT_EQ(is_valid_strict(*written, uf), std::nullopt);
      }
    }
    const std::string first = generate_from(source, uf);
    EXPECT_EQ(first.size(), all[0].bare().size());
    EXPECT_TRUE(is_valid(generate(uf), uf));
  }
}

// Changing the check digit alone is always caught, in every form of every state.
TEST(IeGenerate, AnotherCheckDigitIsRefused) {
  RandomSource source = RandomSource::from_seed(7);
  for (const State uf : State::ALL) {
    for (std::size_t i = 0; i < forms(uf).size(); ++i) {
      const Form& f = forms(uf)[i];
      const std::string value = generate_form_from(source, uf, i);
      // The last check digit computed, past the form's leading letters.
      const std::size_t at = f.digit_checks().back().target + (f.bare().size() - f.digit_count());
      for (char d = '0'; d <= '9'; ++d) {
        if (d == value[at]) continue;
        std::string changed = value;
        changed[at] = d;
        SCOPED_TRACE(std::string(uf.abbreviation()) + " " + changed);
        EXPECT_EQ(is_valid_strict(changed, uf), IeError::InvalidCheckDigits);
      }
    }
  }
}

}  // namespace
}  // namespace quiva::ie
