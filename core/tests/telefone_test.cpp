#include "quiva/telefone.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "document_rows.hpp"

namespace quiva::telefone {
namespace {

// Errors come in quiva's order: length, separators, characters, DDD, number. Each row
// fails the earlier checks only if it should.
TEST(TelefoneParse, ErrorOrder) {
  const test::StrictRow<TelefoneError> rows[] = {
      {"11912345678", std::nullopt},
      {"1131234567", std::nullopt},
      {"(11) 91234-5678", std::nullopt},
      {"(11) 3123-4567", std::nullopt},
      {"+5511912345678", std::nullopt},
      {"+551131234567", std::nullopt},
      {"", TelefoneError::InvalidLength},
      {"113123456", TelefoneError::InvalidLength},
      {"5511912345678", TelefoneError::InvalidFormat},       // 13 bytes, no '+'
      {"011912345678", TelefoneError::InvalidLength},        // prefixes are for the lenient reading
      {"(11)91234-5678", TelefoneError::InvalidFormat},      // 14 bytes: the landline mask
      {"(11) 91234 5678", TelefoneError::InvalidFormat},
      {"11 91234-5678", TelefoneError::InvalidFormat},
      {"(11) 9123-45678", TelefoneError::InvalidFormat},
      {"+5411912345678", TelefoneError::InvalidFormat},      // another country
      {"+55 1131234567", TelefoneError::InvalidCharacters},  // 14 bytes from '+': E.164, no separators
      {"(11) 3123-456a", TelefoneError::InvalidCharacters},
      {"1191234567a", TelefoneError::InvalidCharacters},
      {"+55119123456a8", TelefoneError::InvalidCharacters},
      {"a0912345678", TelefoneError::InvalidCharacters},     // characters before the DDD
      {"10912345678", TelefoneError::InvalidDdd},
      {"(23) 3123-4567", TelefoneError::InvalidDdd},         // not in use
      {"+550131234567", TelefoneError::InvalidDdd},
      {"1181234567", TelefoneError::InvalidNumber},          // eight digits from 6-9: an old mobile
      {"1111234567", TelefoneError::InvalidNumber},
      {"(11) 81234-5678", TelefoneError::InvalidNumber},     // nine digits not starting with 9
      {"(11) 9123-4567", TelefoneError::InvalidNumber},
      {"11012345678", TelefoneError::InvalidNumber},
  };
  test::expect_strict(rows, parse, is_valid_strict);
}

// ANATEL's non-geographic numbers: a 0X00 code and seven digits, and the eight-digit
// local-rate numbers, bare or written; refused after +55, which only a DDD follows.
TEST(TelefoneParse, NonGeographic) {
  const test::StrictRow<TelefoneError> rows[] = {
      {"08001234567", std::nullopt},
      {"0800 123 4567", std::nullopt},
      {"0300 123 4567", std::nullopt},
      {"0303 123 4567", std::nullopt},
      {"0304 123 4567", std::nullopt},
      {"0500 123 4567", std::nullopt},
      {"0900 123 4567", std::nullopt},
      {"40040001", std::nullopt},
      {"4004-0001", std::nullopt},
      {"3003-1234", std::nullopt},
      {"4003-1234", std::nullopt},
      {"4020-1234", std::nullopt},
      {"3000-1234", std::nullopt},
      {"4009-1234", std::nullopt},
      {"0700 123 4567", TelefoneError::InvalidCode},       // no such code
      {"0810 123 4567", TelefoneError::InvalidCode},
      {"01234567890", TelefoneError::InvalidCode},         // 11 digits from 0: a code, not a DDD
      {"4010-1234", TelefoneError::InvalidLength},         // not a local-rate prefix: a number without its DDD
      {"3123-4567", TelefoneError::InvalidLength},
      {"4021-1234", TelefoneError::InvalidLength},
      {"31234567", TelefoneError::InvalidLength},
      {"0800-123-4567", TelefoneError::InvalidFormat},     // the 0X00 form is written with spaces
      {"0800 1234567", TelefoneError::InvalidFormat},
      {"1191 234 5678", TelefoneError::InvalidFormat},     // the 0X00 form holds a code
      {"0800 123 456a", TelefoneError::InvalidCharacters},
      {"4004-000a", TelefoneError::InvalidCharacters},
      {"+5508001234567", TelefoneError::InvalidDdd},       // no E.164 form
  };
  test::expect_strict(rows, parse, is_valid_strict);
}

// The right digits in another layout are a layout fault, not a length fault.
TEST(TelefoneParse, LayoutNotLength) {
  const test::StrictRow<TelefoneError> rows[] = {
      {"+55 11 91234-5678", TelefoneError::InvalidFormat},
      {"+55 (11) 3123-4567", TelefoneError::InvalidFormat},
      {" 11912345678 ", TelefoneError::InvalidFormat},
      {"(11) 91234-5678 ", TelefoneError::InvalidFormat},
      {"11.91234.5678", TelefoneError::InvalidFormat},
      {"0800.123.4567", TelefoneError::InvalidFormat},
      {"4004 - 0001", TelefoneError::InvalidFormat},
      {"+55 11 91234-5678x", TelefoneError::InvalidCharacters},  // the digits, and a letter
      {"(11) 91234-5678 x", TelefoneError::InvalidCharacters},
      {"+55 (11) 9123-456", TelefoneError::InvalidLength},   // 11 digits after '+': none of the forms
      {"(11) 12345", TelefoneError::InvalidLength},
      {"119123456789", TelefoneError::InvalidLength},       // digits alone: their count is the fault
  };
  test::expect_strict(rows, parse, is_valid_strict);
}

TEST(TelefoneParse, Messages) {
  const test::MessageRow<TelefoneError> rows[] = {
      {TelefoneError::InvalidLength,
       "Telefone must contain 10 or 11 digits with the DDD, or be a non-geographic number"},
      {TelefoneError::InvalidCharacters, "Telefone contains invalid characters"},
      {TelefoneError::InvalidFormat,
       "Telefone format must be (##) #####-####, (##) ####-####, 0#00 ### ####, ####-####, "
       "+55 and 10 or 11 digits, or the digits alone"},
      {TelefoneError::InvalidDdd, "Telefone DDD is not in use"},
      {TelefoneError::InvalidNumber,
       "Telefone number must be 9 digits starting with 9 or 8 digits starting with 2 to 5"},
      {TelefoneError::InvalidCode, "Telefone non-geographic code is not in use"},
  };
  test::expect_messages(rows, message);
  const test::Row<std::string_view> names[] = {
      {"movel", "movel"}, {"fixo", "fixo"}, {"gratuito", "gratuito"}, {"compartilhado", "compartilhado"},
      {"doacao", "doacao"}, {"valor_adicionado", "valor_adicionado"},
  };
  const TelefoneKind kinds[] = {TelefoneKind::Movel,         TelefoneKind::Fixo,   TelefoneKind::Gratuito,
                                TelefoneKind::Compartilhado, TelefoneKind::Doacao, TelefoneKind::ValorAdicionado};
  for (std::size_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(name(kinds[i]), names[i].expected);
  EXPECT_TRUE(is_geographic(TelefoneKind::Movel));
  EXPECT_TRUE(is_geographic(TelefoneKind::Fixo));
  EXPECT_FALSE(is_geographic(TelefoneKind::Gratuito));
}

// ANATEL's 67 area codes in use and the state of each.
TEST(TelefoneDdd, TableOfCodes) {
  struct Row {
    std::uint8_t ddd;
    std::string_view state;
  };
  const std::array<Row, 67> rows = {{
      {11, "SP"}, {12, "SP"}, {13, "SP"}, {14, "SP"}, {15, "SP"}, {16, "SP"}, {17, "SP"}, {18, "SP"},
      {19, "SP"}, {21, "RJ"}, {22, "RJ"}, {24, "RJ"}, {27, "ES"}, {28, "ES"}, {31, "MG"}, {32, "MG"},
      {33, "MG"}, {34, "MG"}, {35, "MG"}, {37, "MG"}, {38, "MG"}, {41, "PR"}, {42, "PR"}, {43, "PR"},
      {44, "PR"}, {45, "PR"}, {46, "PR"}, {47, "SC"}, {48, "SC"}, {49, "SC"}, {51, "RS"}, {53, "RS"},
      {54, "RS"}, {55, "RS"}, {61, "DF"}, {62, "GO"}, {63, "TO"}, {64, "GO"}, {65, "MT"}, {66, "MT"},
      {67, "MS"}, {68, "AC"}, {69, "RO"}, {71, "BA"}, {73, "BA"}, {74, "BA"}, {75, "BA"}, {77, "BA"},
      {79, "SE"}, {81, "PE"}, {82, "AL"}, {83, "PB"}, {84, "RN"}, {85, "CE"}, {86, "PI"}, {87, "PE"},
      {88, "CE"}, {89, "PI"}, {91, "PA"}, {92, "AM"}, {93, "PA"}, {94, "PA"}, {95, "RR"}, {96, "AP"},
      {97, "AM"}, {98, "MA"}, {99, "MA"},
  }};
  std::array<bool, 100> listed{};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(static_cast<int>(row.ddd));
    listed[row.ddd] = true;
    EXPECT_EQ(ddds()[i], row.ddd);
    const auto found = state_of_ddd(row.ddd);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->abbreviation(), row.state);
  }
  for (std::uint8_t code = 0; code < 100; ++code) {
    if (listed[code]) continue;
    EXPECT_EQ(state_of_ddd(code), std::nullopt) << static_cast<int>(code);
  }
  EXPECT_EQ(state_of_ddd(111), std::nullopt);
  EXPECT_EQ(state_of_ddd(255), std::nullopt);
  // Every state has at least one code.
  std::array<bool, State::COUNT> covered{};
  for (const std::uint8_t ddd : ddds()) covered[state_of_ddd(ddd)->index()] = true;
  for (const State s : State::ALL) EXPECT_TRUE(covered[s.index()]) << s;
}

TEST(TelefoneValue, Readers) {
  struct Row {
    std::string_view input;
    std::string_view national;
    std::string_view formatted;
    std::optional<std::string> e164;
    std::optional<std::uint8_t> ddd;
    TelefoneKind kind;
    std::optional<State> state;
  };
  const Row rows[] = {
      {"(11) 91234-5678", "11912345678", "(11) 91234-5678", "+5511912345678", 11, TelefoneKind::Movel, State::SP},
      {"+556131234567", "6131234567", "(61) 3123-4567", "+556131234567", 61, TelefoneKind::Fixo, State::DF},
      {"5521234567", "5521234567", "(55) 2123-4567", "+555521234567", 55, TelefoneKind::Fixo, State::RS},
      {"99998765432", "99998765432", "(99) 99876-5432", "+5599998765432", 99, TelefoneKind::Movel, State::MA},
      // Non-geographic: no DDD, no state, no E.164 form.
      {"0800 123 4567", "08001234567", "0800 123 4567", std::nullopt, std::nullopt, TelefoneKind::Gratuito,
       std::nullopt},
      {"03001234567", "03001234567", "0300 123 4567", std::nullopt, std::nullopt, TelefoneKind::Compartilhado,
       std::nullopt},
      {"0303 123 4567", "03031234567", "0303 123 4567", std::nullopt, std::nullopt, TelefoneKind::Compartilhado,
       std::nullopt},
      {"0500 123 4567", "05001234567", "0500 123 4567", std::nullopt, std::nullopt, TelefoneKind::Doacao,
       std::nullopt},
      {"0900 123 4567", "09001234567", "0900 123 4567", std::nullopt, std::nullopt, TelefoneKind::ValorAdicionado,
       std::nullopt},
      {"4004-0001", "40040001", "4004-0001", std::nullopt, std::nullopt, TelefoneKind::Compartilhado, std::nullopt},
      {"30031234", "30031234", "3003-1234", std::nullopt, std::nullopt, TelefoneKind::Compartilhado, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    const auto result = parse(row.input);
    ASSERT_TRUE(result.ok());
    const Telefone& t = result.value();
    EXPECT_EQ(t.as_str(), row.national);
    EXPECT_EQ(t.formatted(), row.formatted);
    EXPECT_EQ(t.e164(), row.e164);
    EXPECT_EQ(t.ddd(), row.ddd);
    EXPECT_EQ(t.kind(), row.kind);
    EXPECT_EQ(t.state(), row.state);
    EXPECT_EQ(t, parse(row.national).value());
    std::ostringstream out;
    out << t;
    EXPECT_EQ(out.str(), row.formatted);
  }
}

// The lenient reading: separators and a leading '+' dropped, prefixes read by count.
TEST(TelefoneLenient, PrefixesAndSeparators) {
  struct Row {
    std::string_view input;
    std::optional<std::string> e164;
  };
  const Row rows[] = {
      {"11912345678", "+5511912345678"},
      {"11 9 1234.5678", "+5511912345678"},
      {"(11)91234-5678", "+5511912345678"},
      {"+55 (11) 91234-5678", "+5511912345678"},
      {"+55 11 3123-4567", "+551131234567"},
      {"55 11 91234-5678", "+5511912345678"},       // 13 digits from 55: the country code
      {"551131234567", "+551131234567"},
      {"0 11 91234-5678", "+5511912345678"},        // the trunk prefix
      {"(011) 3123-4567", "+551131234567"},
      {"0 15 11 91234-5678", "+5511912345678"},     // the trunk prefix and a carrier code
      {"0 21 11 3123-4567", "+551131234567"},
      {"055 91234-5678", "+5555912345678"},          // 0 and the DDD 55
      {"5591234567", std::nullopt},                 // DDD 55 and an old eight-digit mobile
      {"+ 5511912345678", "+5511912345678"},
      {"+11912345678", std::nullopt},               // after '+' the country code must be 55
      {"+0 11 91234-5678", std::nullopt},
      {"11+912345678", std::nullopt},               // '+' only before the digits
      {"++5511912345678", std::nullopt},
      {"11/91234-5678", std::nullopt},              // other characters are not dropped
      {"tel: 11912345678", std::nullopt},
      {"1191234567\xD9\xA8", std::nullopt},
      {"4411912345678", std::nullopt},              // 13 digits from neither 55 nor 0
      {"0055 11 91234-5678", std::nullopt},         // the international prefix is not read
      {"123456789012345", std::nullopt},            // more digits than any prefix allows
      {"", std::nullopt},
      {"2331234567", std::nullopt},                 // DDD 23 is not in use
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(is_valid(row.input), row.e164.has_value());
    EXPECT_EQ(e164(row.input), row.e164);
  }
}

// Non-geographic numbers in the lenient reading: their digits alone, whatever the
// separators; never after a country code or a trunk prefix.
TEST(TelefoneLenient, NonGeographic) {
  struct Row {
    std::string_view input;
    std::optional<std::string> formatted;
  };
  const Row rows[] = {
      {"0800 123 4567", "0800 123 4567"},
      {"0800-123-4567", "0800 123 4567"},
      {"(0800) 123.4567", "0800 123 4567"},
      {"4004 0001", "4004-0001"},
      {"3003.1234", "3003-1234"},
      {"4020-1234", "4020-1234"},
      {"0700 123 4567", std::nullopt},
      {"4010-1234", std::nullopt},
      {"+55 0800 123 4567", std::nullopt},
      {"55 0800 123 4567", std::nullopt},
      {"0 0800 123 4567", std::nullopt},
      {"0 4004 0001", std::nullopt},
      {"+55 4004 0001", std::nullopt},
      {"0800 12 3456", std::nullopt},         // the six-digit 0800 numbers are gone
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(is_valid(row.input), row.formatted.has_value());
    EXPECT_EQ(format(row.input), row.formatted);
    EXPECT_EQ(e164(row.input), std::nullopt);
    EXPECT_EQ(state(row.input), std::nullopt);
    EXPECT_EQ(kind(row.input).has_value(), row.formatted.has_value());
  }
}

TEST(TelefoneLenient, KindStateAndFormat) {
  struct Row {
    std::string_view input;
    std::optional<TelefoneKind> kind;
    std::optional<State> state;
    std::optional<std::string> formatted;
  };
  const Row rows[] = {
      {"+55 11 91234-5678", TelefoneKind::Movel, State::SP, "(11) 91234-5678"},
      {"0 61 3123-4567", TelefoneKind::Fixo, State::DF, "(61) 3123-4567"},
      {"68 5123 4567", TelefoneKind::Fixo, State::AC, "(68) 5123-4567"},
      {"96 9 9123 4567", TelefoneKind::Movel, State::AP, "(96) 99123-4567"},
      {"0800-123-4567", TelefoneKind::Gratuito, std::nullopt, "0800 123 4567"},
      {"4004 0001", TelefoneKind::Compartilhado, std::nullopt, "4004-0001"},
      {"61 6123-4567", std::nullopt, std::nullopt, std::nullopt},
      {"20 91234-5678", std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(kind(row.input), row.kind);
    EXPECT_EQ(state(row.input), row.state);
    EXPECT_EQ(format(row.input), row.formatted);
    std::array<char, 15> out{};
    out.fill('*');
    const std::size_t n = format_into(row.input, out);
    if (row.formatted) {
      EXPECT_EQ(std::string(out.data(), n), *row.formatted);
    } else {
      EXPECT_EQ(n, 0u);
      EXPECT_EQ(std::string(out.data(), out.size()), std::string(15, '*'));
    }
  }
}

TEST(TelefoneLenient, RemoveSymbols) {
  const test::Row<std::string_view> rows[] = {
      {"+55 (11) 91234-5678", "5511912345678"},
      {"(11) 3123-4567", "1131234567"},
      {"a\xC3\xA9+", ""},
  };
  test::expect_each(rows, remove_symbols);
}

TEST(TelefoneGenerate, FixedSeedIsReproducibleAndSpread) {
  std::array<int, 100> by_ddd{};
  std::array<int, 2> by_kind{};
  std::array<int, 10> landline_first{};
  test::expect_reproducible_draws(7, 13400, generate_from, parse, [&](const Telefone& t) {
    ++by_ddd[*t.ddd()];
    ++by_kind[static_cast<std::size_t>(t.kind())];
    if (t.kind() == TelefoneKind::Fixo) ++landline_first[static_cast<std::size_t>(t.as_str()[2] - '0')];
  });
  for (const std::uint8_t ddd : ddds()) EXPECT_GT(by_ddd[ddd], 120) << static_cast<int>(ddd);
  EXPECT_GT(by_kind[0], 6200);
  EXPECT_GT(by_kind[1], 6200);
  for (std::size_t d = 2; d <= 5; ++d) EXPECT_GT(landline_first[d], 1400) << d;
}

TEST(TelefoneGenerate, ForKindKeepsItsKind) {
  RandomSource source = RandomSource::from_seed(11);
  for (const TelefoneKind k : {TelefoneKind::Movel, TelefoneKind::Fixo, TelefoneKind::Gratuito,
                                TelefoneKind::Compartilhado, TelefoneKind::Doacao, TelefoneKind::ValorAdicionado}) {
    for (int i = 0; i < 200; ++i) {
      const Telefone t = generate_for_kind_from(source, k);
      SCOPED_TRACE(std::string(t.as_str()));
      EXPECT_EQ(t.kind(), k);
      EXPECT_TRUE(is_valid(t.formatted()));
      EXPECT_FALSE(is_valid_strict(t.formatted()).has_value());
      EXPECT_FALSE(is_valid_strict(t.as_str()).has_value());
      EXPECT_EQ(kind(t.as_str()), k);
      EXPECT_EQ(t.e164().has_value(), is_geographic(k));
      if (const auto international = t.e164()) {
        EXPECT_TRUE(is_valid(*international));
      }
    }
  }
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(is_valid(generate_string()));
}

}  // namespace
}  // namespace quiva::telefone
