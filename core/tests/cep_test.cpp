#include "quiva/cep.hpp"

#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <sstream>
#include <vector>

namespace quiva::cep {
namespace {

std::optional<CepError> parse_error(std::string_view text) {
  const Result<Cep, CepError> result = parse(text);
  if (result.ok()) return std::nullopt;
  return result.error();
}

// The Cep whose numeric value is `value` (below 100,000,000).
Cep cep_of(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08u", static_cast<unsigned>(value));
  const auto parsed = parse(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.value();
}

bool inside(std::span<const CepSegment> segments, std::uint32_t value) {
  return std::any_of(segments.begin(), segments.end(),
                     [&](const CepSegment& s) { return s.low <= value && value <= s.high; });
}

TEST(CepMessage, EveryVariant) {
  EXPECT_EQ(message(CepError::InvalidLength), "CEP must contain exactly 8 digits");
  EXPECT_EQ(message(CepError::InvalidCharacters), "CEP contains invalid characters");
  EXPECT_EQ(message(CepError::InvalidFormat), "CEP format must be #####-### or 8 digits");
}

TEST(CepParse, FirstFailingCheckDecides) {
  struct Row {
    std::string_view input;
    std::optional<CepError> error;
  };
  const Row rows[] = {
      {"01310100", std::nullopt},
      {"01310-100", std::nullopt},
      {"00000000", std::nullopt},
      {"99999-999", std::nullopt},
      // Length in bytes: only 8 and 9; nothing is trimmed.
      {"", CepError::InvalidLength},
      {"1234567", CepError::InvalidLength},
      {"01310-1000", CepError::InvalidLength},
      {" 01310-100", CepError::InvalidLength},
      {"0131010000", CepError::InvalidLength},
      // Nine bytes: the dash at byte 5 is tested before any digit.
      {"0131-0100", CepError::InvalidFormat},
      {"01310 100", CepError::InvalidFormat},
      {"01310.100", CepError::InvalidFormat},
      {"013101001", CepError::InvalidFormat},
      {" 01310100", CepError::InvalidFormat},
      {"abcdefghi", CepError::InvalidFormat},
      // Eight characters, one of them two bytes long: nine bytes, judged by the dash.
      {"0131\xC3\xA9" "100", CepError::InvalidFormat},
      {"01310-1\xC3\xA9", CepError::InvalidCharacters},
      // Characters.
      {"01310-10a", CepError::InvalidCharacters},
      {"a1310-100", CepError::InvalidCharacters},
      {"-1310-100", CepError::InvalidCharacters},
      {"01310--00", CepError::InvalidCharacters},
      {"0131010a", CepError::InvalidCharacters},
      {"0131-100", CepError::InvalidCharacters},
      {"0131010 ", CepError::InvalidCharacters},
      {"013101\xD9\xA0", CepError::InvalidCharacters},  // an Arabic-Indic zero: 8 bytes, no digit
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(parse_error(row.input), row.error);
    EXPECT_EQ(is_valid_strict(row.input), row.error);
  }
}

TEST(CepValue, Readers) {
  struct Row {
    std::string_view input;
    std::string_view as_str;
    std::string_view formatted;
    std::string_view masked;
    std::uint32_t value;
    PostalRegion region;
    std::optional<State> state;
  };
  const Row rows[] = {
      {"01310-100", "01310100", "01310-100", "01310-***", 1'310'100, PostalRegion::GranSaoPaulo, State::SP},
      {"01310100", "01310100", "01310-100", "01310-***", 1'310'100, PostalRegion::GranSaoPaulo, State::SP},
      {"00000000", "00000000", "00000-000", "00000-***", 0, PostalRegion::GranSaoPaulo, std::nullopt},
      {"20040-002", "20040002", "20040-002", "20040-***", 20'040'002, PostalRegion::RjEs, State::RJ},
      {"70040010", "70040010", "70040-010", "70040-***", 70'040'010, PostalRegion::DfGoToMtMsRo, State::DF},
      {"99999999", "99999999", "99999-999", "99999-***", 99'999'999, PostalRegion::Rs, State::RS},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    const auto parsed = parse(row.input);
    ASSERT_TRUE(parsed.ok());
    const Cep& cep = parsed.value();
    EXPECT_EQ(cep.as_str(), row.as_str);
    EXPECT_EQ(cep.formatted(), row.formatted);
    EXPECT_EQ(cep.masked(), row.masked);
    EXPECT_EQ(cep.value(), row.value);
    EXPECT_EQ(cep.postal_region(), row.region);
    EXPECT_EQ(cep.state(), row.state);
    std::ostringstream shown;
    shown << cep;
    EXPECT_EQ(shown.str(), row.formatted);
  }
  EXPECT_EQ(parse("01310-100").value(), parse("01310100").value());
}

TEST(CepPostalRegion, IsTheFirstDigit) {
  for (std::uint8_t digit = 0; digit < POSTAL_REGION_COUNT; ++digit) {
    SCOPED_TRACE(digit);
    EXPECT_EQ(static_cast<std::uint8_t>(postal_region_from_digit(digit)), digit);
    EXPECT_EQ(static_cast<std::uint8_t>(cep_of(digit * 10'000'000u + 9'999'999).postal_region()), digit);
  }
  EXPECT_EQ(postal_region_from_digit(6), PostalRegion::CePiMaPaAmAcApRr);
  try {
    (void)postal_region_from_digit(10);
    ADD_FAILURE() << "digit 10 was accepted";
  } catch (const InternalFailure& failure) {
    EXPECT_STREQ(failure.what(), "digit must be 0..=9");
  }
}

// A value whose first character was overwritten (a broken invariant no input can
// reach) raises the internal failure from the reader: nothing ends in std::terminate.
TEST(CepPostalRegion, BrokenValueRaisesInternalFailure) {
  static_assert(std::is_trivially_copyable_v<Cep>);
  Cep broken = cep_of(1310100);
  std::memcpy(&broken, ":1310100", 8);
  EXPECT_THROW(static_cast<void>(broken.postal_region()), InternalFailure);
}

TEST(CepState, Boundaries) {
  struct Row {
    std::string_view input;
    std::optional<State> state;
  };
  const Row rows[] = {
      {"00000000", std::nullopt}, {"00999999", std::nullopt}, {"01000000", State::SP}, {"01310100", State::SP},
      {"19999999", State::SP},    {"20000000", State::RJ},    {"28999999", State::RJ}, {"29000000", State::ES},
      {"30000000", State::MG},    {"40000000", State::BA},    {"49000000", State::SE}, {"50000000", State::PE},
      {"57000000", State::AL},    {"58000000", State::PB},    {"59999999", State::RN}, {"60000000", State::CE},
      {"64000000", State::PI},    {"65000000", State::MA},    {"66000000", State::PA}, {"68899999", State::PA},
      {"68900000", State::AP},    {"69000000", State::AM},    {"69299999", State::AM}, {"69300000", State::RR},
      {"69399999", State::RR},    {"69400000", State::AM},    {"69899999", State::AM}, {"69900000", State::AC},
      {"70000000", State::DF},    {"72799999", State::DF},    {"72800000", State::GO}, {"72999999", State::GO},
      {"73000000", State::DF},    {"73699999", State::DF},    {"73700000", State::GO}, {"76799999", State::GO},
      {"76800000", State::RO},    {"77000000", State::TO},    {"78000000", State::MT}, {"78899999", State::MT},
      {"78900000", std::nullopt}, {"78999999", std::nullopt}, {"79000000", State::MS}, {"80000000", State::PR},
      {"88000000", State::SC},    {"90000000", State::RS},    {"99999999", State::RS},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    const auto parsed = parse(row.input);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value().state(), row.state);
  }
}

TEST(CepRanges, EveryStateOwnsItsSegmentEnds) {
  for (const State state : State::ALL) {
    SCOPED_TRACE(state.abbreviation());
    const auto segments = state_cep_ranges(state);
    ASSERT_FALSE(segments.empty());
    for (std::size_t i = 0; i < segments.size(); ++i) {
      EXPECT_LE(segments[i].low, segments[i].high);
      EXPECT_LT(segments[i].high, 100'000'000u);
      if (i > 0) {
        EXPECT_LT(segments[i - 1].high, segments[i].low);  // ascending
      }
      EXPECT_EQ(cep_of(segments[i].low).state(), state);
      EXPECT_EQ(cep_of(segments[i].high).state(), state);
    }
  }
}

TEST(CepRanges, SegmentsNeverOverlapAndLeaveTwoStretches) {
  std::vector<CepSegment> all;
  for (const State state : State::ALL) {
    const auto segments = state_cep_ranges(state);
    all.insert(all.end(), segments.begin(), segments.end());
  }
  ASSERT_EQ(all.size(), 30u);  // AM, DF and GO have two segments
  std::sort(all.begin(), all.end(), [](const CepSegment& a, const CepSegment& b) { return a.low < b.low; });
  std::uint64_t covered = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(all[i].low);
    if (i > 0) {
      EXPECT_LT(all[i - 1].high, all[i].low);
    }
    covered += all[i].high - all[i].low + 1;
  }
  // Everything but 00000000-00999999 and 78900000-78999999 belongs to a state.
  EXPECT_EQ(covered, 100'000'000u - 1'000'000u - 100'000u);
}

TEST(CepRanges, SizesOfTwoSegmentStates) {
  struct Row {
    State state;
    std::uint32_t size;
  };
  const Row rows[] = {{State::AM, 800'000}, {State::DF, 3'500'000}, {State::GO, 3'300'000}, {State::RR, 100'000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.state.abbreviation());
    std::uint32_t size = 0;
    for (const CepSegment& segment : state_cep_ranges(row.state)) size += segment.high - segment.low + 1;
    EXPECT_EQ(size, row.size);
  }
}

TEST(CepIsValid, CountsAsciiDigitsOnly) {
  struct Row {
    std::string_view input;
    bool valid;
  };
  const Row rows[] = {
      {"01310100", true},
      {"01310-100", true},
      {"CEP 01.310-100", true},
      {"a0b1c3d1e0f1g0h0", true},
      {"", false},
      {"0131010", false},
      {"013101001", false},
      {"0131010\xD9\xA0", false},  // an Arabic-Indic zero is no digit
      {"abc", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(is_valid(row.input), row.valid);
  }
}

TEST(CepFormat, EightDigitsOrNothing) {
  struct Row {
    std::string_view input;
    std::optional<std::string> formatted;
  };
  const Row rows[] = {
      {"01310100", "01310-100"},
      {"CEP 01.310-100", "01310-100"},
      {"00000000", "00000-000"},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"0131010", std::nullopt},
      {"013101001", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(format(row.input), row.formatted);
  }
}

TEST(CepRemoveSymbols, KeepsAsciiDigits) {
  struct Row {
    std::string_view input;
    std::string_view output;
  };
  const Row rows[] = {
      {"01.310-100", "01310100"},
      {"", ""},
      {"abc", ""},
      {"1\xD9\xA2" "3 x 45678901", "1345678901"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(remove_symbols(row.input), row.output);
  }
}

TEST(CepGenerate, FixedSourceGivesFixedValue) {
  enum class Kind { Any, Region, State };
  struct Row {
    std::string_view expected;
    std::uint64_t seed;
    Kind kind;
    PostalRegion region;
    State state;
  };
  // From state 1 the first output is 1,082,269,761.
  const Row rows[] = {
      {"82269761", 1, Kind::Any, PostalRegion::GranSaoPaulo, State::AC},
      {"54805674", 42, Kind::Any, PostalRegion::GranSaoPaulo, State::AC},
      {"02269761", 1, Kind::Region, PostalRegion::GranSaoPaulo, State::AC},
      {"72269761", 1, Kind::Region, PostalRegion::DfGoToMtMsRo, State::AC},
      {"92269761", 1, Kind::Region, PostalRegion::Rs, State::AC},
      {"19269761", 1, Kind::State, PostalRegion::GranSaoPaulo, State::SP},
      {"07805674", 42, Kind::State, PostalRegion::GranSaoPaulo, State::SP},
      {"69369761", 1, Kind::State, PostalRegion::GranSaoPaulo, State::RR},
      {"69769761", 1, Kind::State, PostalRegion::GranSaoPaulo, State::AM},  // offset 669,761: second segment
      {"70769761", 1, Kind::State, PostalRegion::GranSaoPaulo, State::DF},
      {"73279044", 4, Kind::State, PostalRegion::GranSaoPaulo, State::DF},  // offset 3,079,044: second segment
      {"76669761", 1, Kind::State, PostalRegion::GranSaoPaulo, State::GO},
      // Seeds whose draw lands on each end of each segment of a state with two: the
      // offset equal to the first segment's size is the second segment's first value,
      // never the value just past the first segment (RR's 69300000 for AM).
      {"69000000", 12973216793972597381ULL, Kind::State, PostalRegion::GranSaoPaulo, State::AM},
      {"69299999", 18314794570922173527ULL, Kind::State, PostalRegion::GranSaoPaulo, State::AM},
      {"69400000", 2086329391750252721ULL, Kind::State, PostalRegion::GranSaoPaulo, State::AM},
      {"69899999", 2530346285432704992ULL, Kind::State, PostalRegion::GranSaoPaulo, State::AM},
      {"70000000", 17908861944154311220ULL, Kind::State, PostalRegion::GranSaoPaulo, State::DF},
      {"72799999", 5968901876504672049ULL, Kind::State, PostalRegion::GranSaoPaulo, State::DF},
      {"73000000", 12685186074655562711ULL, Kind::State, PostalRegion::GranSaoPaulo, State::DF},
      {"73699999", 3479395830381352150ULL, Kind::State, PostalRegion::GranSaoPaulo, State::DF},
      {"72800000", 17489921467409378618ULL, Kind::State, PostalRegion::GranSaoPaulo, State::GO},
      {"72999999", 2921368626637997397ULL, Kind::State, PostalRegion::GranSaoPaulo, State::GO},
      {"73700000", 14579788542785890739ULL, Kind::State, PostalRegion::GranSaoPaulo, State::GO},
      {"76799999", 11687600503786379978ULL, Kind::State, PostalRegion::GranSaoPaulo, State::GO},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    RandomSource source = RandomSource::from_seed(row.seed);
    const Cep cep = row.kind == Kind::Any      ? generate_from(source)
                    : row.kind == Kind::Region ? generate_for_region_from(source, row.region)
                                               : generate_for_state_from(source, row.state);
    EXPECT_EQ(cep.as_str(), row.expected);
    // Exactly one draw.
    RandomSource reference = RandomSource::from_seed(row.seed);
    (void)reference.next_u64();
    EXPECT_EQ(source.state(), reference.state());
  }
}

TEST(CepGenerate, StateDrawsStayInsideTheState) {
  constexpr int DRAWS = 100;
  for (const State state : State::ALL) {
    SCOPED_TRACE(state.abbreviation());
    const auto segments = state_cep_ranges(state);
    std::vector<bool> reached(segments.size(), false);
    // Which segments a hundred draws reach is a matter of luck (GO's first is 6% of the
    // state): a fixed seed per state makes the coverage check below reproducible.
    RandomSource source = RandomSource::from_seed(0xCE9 + state.index());
    for (int i = 0; i < DRAWS; ++i) {
      const Cep cep = generate_for_state_from(source, state);
      ASSERT_TRUE(inside(segments, cep.value())) << cep.as_str();
      EXPECT_EQ(cep.state(), state) << cep.as_str();
      if (state == State::AM) {
        EXPECT_FALSE(cep.value() >= 69'300'000 && cep.value() <= 69'399'999) << cep.as_str();
      }
      for (std::size_t s = 0; s < segments.size(); ++s)
        if (segments[s].low <= cep.value() && cep.value() <= segments[s].high) reached[s] = true;
      const std::string text = generate_string_for_state(state);
      ASSERT_TRUE(parse(text).ok()) << text;
      EXPECT_EQ(parse(text).value().state(), state) << text;
    }
    // Every segment is drawn from, DF's second (a fifth of its size) included.
    EXPECT_TRUE(std::all_of(reached.begin(), reached.end(), [](bool r) { return r; }));
  }
}

TEST(CepGenerate, RegionDrawsStartWithTheRegionDigit) {
  constexpr int DRAWS = 100;
  for (std::uint8_t digit = 0; digit < POSTAL_REGION_COUNT; ++digit) {
    SCOPED_TRACE(digit);
    const PostalRegion region = postal_region_from_digit(digit);
    for (int i = 0; i < DRAWS; ++i) {
      const Cep cep = generate_for_region(region);
      EXPECT_EQ(cep.as_str()[0], '0' + digit) << cep.as_str();
      EXPECT_EQ(cep.postal_region(), region);
      const std::string text = generate_string_for_region(region);
      ASSERT_EQ(text.size(), 8u);
      EXPECT_EQ(text[0], '0' + digit) << text;
      EXPECT_TRUE(parse(text).ok()) << text;
    }
  }
}

TEST(CepGenerate, AnyDrawParses) {
  std::array<bool, POSTAL_REGION_COUNT> first_digits{};
  for (int i = 0; i < 500; ++i) {
    const Cep cep = generate();
    const std::string text = generate_string();
    ASSERT_TRUE(parse(cep.as_str()).ok()) << cep.as_str();
    ASSERT_TRUE(parse(text).ok()) << text;
    first_digits[static_cast<std::size_t>(cep.as_str()[0] - '0')] = true;
  }
  // The whole range is drawn from, not only one region.
  EXPECT_TRUE(std::all_of(first_digits.begin(), first_digits.end(), [](bool seen) { return seen; }));
}

TEST(CepGenerate, ManyAreValidAndSpreadOverEveryDigit) {
  RandomSource source = RandomSource::from_seed(7);
  std::string out(8 * 5000, '\0');
  generate_many_from(source, out);
  std::array<std::array<int, 10>, 8> counts{};
  for (std::size_t at = 0; at < out.size(); at += 8) {
    const std::string_view text(out.data() + at, 8);
    SCOPED_TRACE(text);
    ASSERT_TRUE(parse(text).ok());
    for (std::size_t i = 0; i < 8; ++i) ++counts[i][static_cast<std::size_t>(text[i] - '0')];
  }
  // Every position of the drawn digits takes every digit, about equally often.
  for (std::size_t i = 0; i < 3; ++i)
    for (const int count : counts[5 + i]) EXPECT_GT(count, 350) << "position " << i;
}

}  // namespace
}  // namespace quiva::cep
