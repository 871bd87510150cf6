#include "quiva/chave.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "document_rows.hpp"

namespace quiva::chave {
namespace {

// Keys published as worked examples: the Manual de Orientação do Contribuinte's
// (5206...1615), and two broken down field by field in public explanations of the
// key (an NFC-e of AM and an NF-e of RJ).
constexpr std::string_view MOC_EXAMPLE = "52060433009911002506550120000007800267301615";
constexpr std::string_view NFCE_AM = "13181017921427000125650010000000309887251170";
constexpr std::string_view NFE_RJ = "33150308370779000149550010001100931002410775";

// Errors in order: length, separators, characters, then the fields left to right and
// the check digit last.
TEST(ChaveStrict, ErrorOrder) {
  const test::Row<std::optional<ChaveError>> rows[] = {
      {MOC_EXAMPLE, std::nullopt},
      {NFCE_AM, std::nullopt},
      {NFE_RJ, std::nullopt},
      {"5206 0433 0099 1100 2506 5501 2000 0007 8002 6730 1615", std::nullopt},
      {"", ChaveError::InvalidLength},
      {"5206043300991100250655012000000780026730161", ChaveError::InvalidLength},
      {"5206-0433-0099-1100-2506-5501-2000-0007-8002-6730-1615", ChaveError::InvalidFormat},
      {"5206 0433 0099 1100 2506 5501 2000 0007 8002 6730 161a", ChaveError::InvalidCharacters},
      {"52060433009911002506550120000007800267301a15", ChaveError::InvalidCharacters},  // cNF is numeric
      {"5206043300991100250655012000000780026730161\xC3", ChaveError::InvalidCharacters},
      {"52060433009911002506a50120000007800267301615", ChaveError::InvalidCharacters},  // a letter in the CNPJ's DV
      {"52060433009911002506550120000007800267301615 ", ChaveError::InvalidLength},
      {"99060433009911002506550120000007800267301615", ChaveError::InvalidUfCode},
      {"34060433009911002506550120000007800267301615", ChaveError::InvalidUfCode},  // 34 is no state's code
      {"52061333009911002506550120000007800267301615", ChaveError::InvalidMonth},
      {"52060033009911002506550120000007800267301615", ChaveError::InvalidMonth},
      {"52060433009911002507550120000007800267301615", ChaveError::InvalidEmitter},
      {"52060433009911002506560120000007800267301615", ChaveError::InvalidModel},
      {"52060433009911002506550120000007800267301614", ChaveError::InvalidCheckDigit},
  };
  test::expect_each(rows, is_valid_strict);
}

// A key from 43 characters and its own check digit, so that a row is at fault only in
// the field it changes.
std::string sealed(std::string base) {
  base += static_cast<char>('0' + *compute_check_digit(base));
  return base;
}

// The same key with another date, number or emission type (RJ, an NF-e of March 2015).
std::string changed(std::string_view model, std::string_view aamm, std::string_view number, char type) {
  std::string base(NFE_RJ.substr(0, 43));
  base.replace(2, 4, aamm);
  base.replace(20, 2, model);
  base.replace(25, 9, number);
  base[34] = type;
  return sealed(base);
}

// Each model's emission types (tpEmis) from its MOC, and the number never 0.
TEST(ChaveStrict, EmissionTypesAndNumber) {
  ASSERT_EQ(changed("55", "1503", "000110093", '1'), NFE_RJ);  // the helper rebuilds the published key
  ASSERT_NE(changed("55", "1503", "000110093", '2'), NFE_RJ);
  struct Case {
    std::string_view model, aamm, number;
    char type;
    std::optional<ChaveError> error;
  };
  const Case cases[] = {
      {"55", "1503", "000110093", '0', ChaveError::InvalidEmissionType},
      {"55", "1503", "000110093", '8', ChaveError::InvalidEmissionType},
      {"55", "1104", "000110093", '0', ChaveError::InvalidEmissionType},  // the first month checked
      {"55", "1103", "000110093", '0', std::nullopt},  // may be of the first layouts: cNF's first digit
      {"55", "0604", "000110093", '8', std::nullopt},
      {"55", "1503", "000110093", '9', std::nullopt},
      {"55", "1503", "000110093", '3', std::nullopt},
      {"65", "1503", "000110093", '9', std::nullopt},
      {"65", "1503", "000110093", '8', ChaveError::InvalidEmissionType},
      {"65", "1201", "000110093", '0', ChaveError::InvalidEmissionType},
      {"57", "1503", "000110093", '8', std::nullopt},
      {"57", "1503", "000110093", '2', ChaveError::InvalidEmissionType},
      {"57", "1503", "000110093", '6', ChaveError::InvalidEmissionType},
      {"57", "1312", "000110093", '0', std::nullopt},  // a CT-e of its first layouts
      {"67", "1803", "000110093", '7', std::nullopt},
      {"67", "1803", "000110093", '9', ChaveError::InvalidEmissionType},
      {"58", "1503", "000110093", '3', std::nullopt},
      {"58", "1503", "000110093", '4', ChaveError::InvalidEmissionType},
      {"63", "1803", "000110093", '2', std::nullopt},
      {"63", "1803", "000110093", '3', ChaveError::InvalidEmissionType},
      {"66", "2203", "000110093", '1', std::nullopt},
      {"66", "2203", "000110093", '9', ChaveError::InvalidEmissionType},
      {"62", "2412", "000110093", '2', std::nullopt},
      {"62", "2412", "000110093", '4', ChaveError::InvalidEmissionType},
      {"55", "1503", "000000000", '1', ChaveError::InvalidNumber},
      {"55", "0604", "000000000", '0', ChaveError::InvalidNumber},  // every layout's nNF is 1 or more
      {"58", "1503", "000000001", '1', std::nullopt},
      {"55", "1503", "999999999", '1', std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string key = changed(c.model, c.aamm, c.number, c.type);
    SCOPED_TRACE(key);
    EXPECT_EQ(is_valid_strict(key), c.error);
    EXPECT_EQ(is_valid(key), !c.error);
  }
}

TEST(ChaveStrict, Messages) {
  const test::MessageRow<ChaveError> rows[] = {
      {ChaveError::InvalidLength, "Chave de acesso must contain exactly 44 characters"},
      {ChaveError::InvalidCheckDigit, "Chave de acesso check digit is invalid"},
      {ChaveError::InvalidEmitter, "Chave de acesso emitter is not a valid CNPJ or CPF"},
      {ChaveError::InvalidNumber, "Chave de acesso number must be 000000001 to 999999999"},
      {ChaveError::InvalidEmissionType, "Chave de acesso emission type (tpEmis) is not one its model uses"},
  };
  test::expect_messages(rows, message);
}

// Every model the key names, and a CPF emitter after three zeros.
TEST(ChaveFields, ModelsAndEmitters) {
  const auto moc = fields(MOC_EXAMPLE);
  ASSERT_TRUE(moc);
  EXPECT_EQ(moc->uf, State::GO);
  EXPECT_EQ(moc->year, 2006);
  EXPECT_EQ(moc->month, 4);
  EXPECT_EQ(moc->emitter, "33009911002506");
  EXPECT_EQ(moc->model, Model::NFe);
  EXPECT_EQ(moc->series, 12);
  EXPECT_EQ(moc->number, 780u);
  EXPECT_EQ(moc->emission_type, 0);  // the first layout's nine-digit cNF begins here
  EXPECT_EQ(moc->code, "26730161");
  EXPECT_EQ(moc->check_digit, 5);
  EXPECT_EQ(fields(NFCE_AM)->model, Model::NFCe);
  EXPECT_EQ(fields(NFCE_AM)->uf, State::AM);

  const test::Row<std::string_view> names[] = {
      {"55", "NF-e"}, {"65", "NFC-e"}, {"57", "CT-e"}, {"67", "CT-e OS"},
      {"58", "MDF-e"}, {"63", "BP-e"}, {"66", "NF3e"}, {"62", "NFCom"},
  };
  test::expect_each(names, [](std::string_view code) {
    return name(*model_of_code(static_cast<std::uint8_t>((code[0] - '0') * 10 + (code[1] - '0'))));
  });
  EXPECT_FALSE(model_of_code(56));

  // A CPF (123.456.789-09) in the emitter's place, after three zeros.
  std::string cpf_key = "3525010001234567890955001000000001100000001";
  cpf_key += static_cast<char>('0' + *compute_check_digit(cpf_key));
  EXPECT_EQ(is_valid_strict(cpf_key), std::nullopt);
}

// The alphanumeric CNPJ in the emitter's place: letters count as their ASCII code
// minus 48 in the check digit, as in the CNPJ's own (12ABC34501DE35 is the Receita's
// example of the new form).
TEST(ChaveFields, AlphanumericEmitter) {
  std::string key = "35260712ABC34501DE3555001000000001100000001";
  const auto digit = compute_check_digit(key);
  ASSERT_TRUE(digit);
  key += static_cast<char>('0' + *digit);
  EXPECT_EQ(is_valid_strict(key), std::nullopt);
  EXPECT_EQ(fields(key)->emitter, "12ABC34501DE35");
  std::string lower = key;
  lower[8] = 'a';
  EXPECT_EQ(is_valid_strict(lower), ChaveError::InvalidCharacters);
  EXPECT_TRUE(is_valid(lower));  // the lenient reading takes letters as uppercase
}

TEST(ChaveFormat, GroupsOfFour) {
  EXPECT_EQ(format(MOC_EXAMPLE), "5206 0433 0099 1100 2506 5501 2000 0007 8002 6730 1615");
  EXPECT_EQ(format("NFe52060433009911002506550120000007800267301615"), std::nullopt);  // 47 characters
  EXPECT_EQ(remove_symbols("5206 0433-0099"), "520604330099");
  // Letters count, since the emitter's CNPJ may hold them: a word before the key spoils it.
  EXPECT_FALSE(is_valid("chave: 5206 0433 0099 1100 2506 5501 2000 0007 8002 6730 1615"));
  EXPECT_TRUE(is_valid("# 5206 0433 0099 1100 2506 5501 2000 0007 8002 6730 1615"));
}

// Every one-character change of a valid key is refused: mod 11 with weights 2-9
// catches any single substitution.
TEST(ChaveCheckDigit, OneDigitChangesRefused) {
  std::string key(NFE_RJ);
  for (std::size_t i = 0; i < key.size(); ++i) {
    for (char c = '0'; c <= '9'; ++c) {
      if (c == NFE_RJ[i]) continue;
      key[i] = c;
      SCOPED_TRACE(key);
      EXPECT_FALSE(is_valid(key));
    }
    key[i] = NFE_RJ[i];
  }
}

// Every drawn key passes every rule, is dated from its model's first month to the
// latest given (never in the future), and carries an emission type of its model.
TEST(ChaveGenerate, EveryConstraint) {
  RandomSource source = RandomSource::from_seed(34);
  const YearMonth latest{2026, 3};
  const YearMonth now = current_month();
  EXPECT_GE(now, (YearMonth{2026, 1}));
  for (int i = 0; i < 8 * 2000; ++i) {
    const Model model = static_cast<Model>(i % 8);
    const YearMonth until = i % 2 == 0 ? latest : now;
    const std::string key = i % 2 == 0 ? generate_from(source, model, latest) : generate_from(source, model);
    SCOPED_TRACE(key);
    ASSERT_EQ(is_valid_strict(key), std::nullopt);
    const auto f = fields(key);
    const YearMonth dated{f->year, f->month};
    EXPECT_GE(dated, first_month(model));
    EXPECT_LE(dated, until);
    EXPECT_TRUE(emission_type_allowed(model, f->emission_type));
    EXPECT_GE(f->number, 1u);
  }
  // Both ends are reached: a model's first month and the latest one.
  for (const Model model : {Model::BPe, Model::NFCom}) {
    bool first = false, last = false;
    const YearMonth recent{static_cast<std::uint16_t>(first_month(model).year + 1), first_month(model).month};
    for (int i = 0; i < 2000; ++i) {
      const auto f = fields(generate_from(source, model, recent));
      first = first || YearMonth{f->year, f->month} == first_month(model);
      last = last || YearMonth{f->year, f->month} == recent;
    }
    EXPECT_TRUE(first && last);
  }
  // A clock set before the model's start draws its first month.
  EXPECT_EQ(fields(generate_from(source, Model::NFCom, {2020, 1}))->year, 2022);
  const test::Row<std::optional<YearMonth>> firsts[] = {
      {"63", YearMonth{2017, 4}}, {"66", YearMonth{2019, 4}}, {"62", YearMonth{2022, 4}}, {"55", YearMonth{2006, 4}},
  };
  test::expect_each(firsts, [](std::string_view code) -> std::optional<YearMonth> {
    return first_month(*model_of_code(static_cast<std::uint8_t>((code[0] - '0') * 10 + (code[1] - '0'))));
  });
}

TEST(ChaveGenerate, EachModelValid) {
  RandomSource source = RandomSource::from_seed(25);
  for (int i = 0; i < 200; ++i) {
    const Model model = static_cast<Model>(i % 8);
    const std::string key = generate_from(source, model);
    SCOPED_TRACE(key);
    EXPECT_EQ(is_valid_strict(key), std::nullopt);
    EXPECT_EQ(fields(key)->model, model);
  }
  EXPECT_FALSE(generate(56).ok());
  EXPECT_EQ(is_valid_strict(generate(65).value()), std::nullopt);
}

}  // namespace
}  // namespace quiva::chave
