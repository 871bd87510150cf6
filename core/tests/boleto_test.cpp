#include "quiva/boleto.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "document_rows.hpp"

namespace quiva::boleto {
namespace {

// A bank bill of R$ 100,00 due on the first day of the factor's second cycle, and
// one of R$ 2.578,37 (the value the FEBRABAN layout spells out as 0000257837).
constexpr std::string_view BB_BARCODE = "00199100000000100000000002222222222222222217";
constexpr std::string_view BB_LINHA = "00190000090222222222222222222170910000000010000";
constexpr std::string_view ITAU_BARCODE = "34194166700002578371570012345612345678901230";
constexpr std::string_view ITAU_LINHA = "34191570071234561234056789012301416670000257837";
// Without factor and value: a bill whose payer types the amount.
constexpr std::string_view OPEN_BARCODE = "23797000000000000001234567890123456789012345";
// Utility bills: energy (segment 3, value identifier 6, mod 10) and a carnê (segment
// 5, identifier 8, mod 11).
constexpr std::string_view ENERGY_BARCODE = "83630000000150000482026011512345678901234567";
constexpr std::string_view ENERGY_LINHA = "836300000004150000482029601151234569789012345672";
constexpr std::string_view MOD11_BARCODE = "85850000012345600012026011512345678901234567";
constexpr std::string_view MOD11_LINHA = "858500000126345600012025601151234562789012345675";

TEST(BoletoCheckDigits, WorkedSums) {
  // FEBRABAN's arrecadação example: 5555555555 sums to 245, remainder 3, DV 8.
  EXPECT_EQ(mod11_arrecadacao("5555555555"), 8);
  // The first two fields of the Banco do Brasil linha below, and the edge of one digit
  // (9 doubled is 18, whose digits sum to 9).
  const test::Row<std::uint8_t> mod10_rows[] = {{"001900000", 9}, {"0222222222", 2}, {"", 0}, {"9", 1}};
  test::expect_each(mod10_rows, mod10);
  // Remainders of 0 and 1 give 1 in the bank's DV, 0 in the utility's.
  EXPECT_EQ(mod11_bancario("0"), 1);
  EXPECT_EQ(mod11_arrecadacao("0"), 0);
}

// The factor's two cycles: 1000 was 2000-07-03 and 9999 2025-02-21; on 2025-02-22 the
// factor went back to 1000, and that cycle is the one read.
TEST(BoletoFactor, CurrentCycle) {
  const test::Row<std::optional<Date>> rows[] = {
      {"1000", Date{2025, 2, 22}}, {"1002", Date{2025, 2, 24}}, {"1667", Date{2026, 12, 21}},
      {"9999", Date{2049, 10, 13}}, {"0000", std::nullopt}, {"0999", std::nullopt},
  };
  test::expect_each(rows, [](std::string_view factor) {
    return due_date_of_factor(static_cast<std::uint16_t>(std::stoi(std::string(factor))));
  });
  // The first cycle's ends, as a check of the calendar arithmetic.
  EXPECT_EQ(date_from_days(days_from_date({1997, 10, 7}) + 1000), (Date{2000, 7, 3}));
  EXPECT_EQ(date_from_days(days_from_date({1997, 10, 7}) + 9999), (Date{2025, 2, 21}));
  // A bill of the first cycle, read in the current one, is 9,000 days late: the cycle
  // restarted 10,000 days after the base date, at 1000 rather than 0.
  for (const std::uint16_t factor : {1000, 4321, 9999}) {
    SCOPED_TRACE(factor);
    EXPECT_EQ(days_from_date(*due_date_of_factor(factor)) - (days_from_date({1997, 10, 7}) + factor), 9000);
  }
}

// A bank bill with another currency code: the fourth digit changed, and the DV (and in
// the linha, the first field's digit) written again so that only the code is at fault.
std::string with_currency(std::string_view valid, char code) {
  std::string text(valid);
  text[3] = code;
  if (text.size() == 44) {
    std::string body = text.substr(0, 4) + text.substr(5);
    text[4] = static_cast<char>('0' + mod11_bancario(body));
  } else {
    text[9] = static_cast<char>('0' + mod10(text.substr(0, 9)));
    std::string barcode = text.substr(0, 4) + text.substr(33, 14) + text.substr(4, 5) + text.substr(10, 10) +
                          text.substr(21, 10);
    text[32] = static_cast<char>('0' + mod11_bancario(barcode));
  }
  return text;
}

// FEBRABAN's layout of the código de barras: the código da moeda is 9 for the real and
// 0 for another currency; no other code is defined.
TEST(BoletoCurrency, CodeOfTheCurrency) {
  EXPECT_EQ(with_currency(BB_BARCODE, '9'), BB_BARCODE);  // the helper can fail: it rebuilds the bill itself
  EXPECT_EQ(with_currency(BB_LINHA, '9'), BB_LINHA);
  EXPECT_NE(with_currency(BB_BARCODE, '0'), BB_BARCODE);
  for (const std::string_view valid : {BB_BARCODE, BB_LINHA, ITAU_BARCODE, ITAU_LINHA}) {
    for (char code = '0'; code <= '9'; ++code) {
      const std::string text = with_currency(valid, code);
      SCOPED_TRACE(text);
      const bool defined = code == '9' || code == '0';
      EXPECT_EQ(is_valid_strict(text), defined ? std::nullopt : std::optional(BoletoError::InvalidCurrency));
      EXPECT_EQ(is_valid(text), defined);
      if (defined) {
        EXPECT_EQ(to_linha(*to_barcode(text)), to_linha(text));
      }
    }
  }
  const auto real = fields(BB_BARCODE);
  EXPECT_EQ(real->currency, Currency::Real);
  EXPECT_EQ(real->amount, Amount{10000});
  // Another currency: the value is not in reais, so no amount; the rest is read.
  const auto other = fields(with_currency(BB_BARCODE, '0'));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->currency, Currency::Other);
  EXPECT_EQ(other->amount, std::nullopt);
  EXPECT_EQ(other->bank, "001");
  EXPECT_EQ(other->due_date, (Date{2025, 2, 22}));
  EXPECT_EQ(name(Currency::Real), "real");
  EXPECT_EQ(name(Currency::Other), "other");
  EXPECT_EQ(message(BoletoError::InvalidCurrency),
            "Boleto currency digit (código da moeda) must be 9 (real) or 0 (another currency)");
}

TEST(BoletoStrict, ErrorOrder) {
  const test::Row<std::optional<BoletoError>> rows[] = {
      {BB_BARCODE, std::nullopt},
      {BB_LINHA, std::nullopt},
      {"00190.00009 02222.222222 22222.222170 9 10000000010000", std::nullopt},
      {ENERGY_LINHA, std::nullopt},
      {"83630000000-4 15000048202-9 60115123456-9 78901234567-2", std::nullopt},
      {MOD11_BARCODE, std::nullopt},
      {"", BoletoError::InvalidLength},
      {"0019910000000010000000000222222222222222221", BoletoError::InvalidLength},
      {"00190-00009 02222.222222 22222.222170 9 10000000010000", BoletoError::InvalidFormat},
      {"00190.0000a 02222.222222 22222.222170 9 10000000010000", BoletoError::InvalidCharacters},
      {"0019910000000010000000000222222222222222221x", BoletoError::InvalidCharacters},
      {"336300000004150000482029601151234569789012345672", BoletoError::InvalidFormat},  // 48 digits not from an 8
      {"80630000000150000482026011512345678901234567", BoletoError::InvalidSegment},
      {"88630000000150000482026011512345678901234567", BoletoError::InvalidSegment},
      {"83530000000150000482026011512345678901234567", BoletoError::InvalidValueIdentifier},
      {"00190000080222222222222222222170910000000010000", BoletoError::InvalidFieldCheckDigit},
      {"00190000090222222222322222222170910000000010000", BoletoError::InvalidFieldCheckDigit},
      {"836300000005150000482029601151234569789012345672", BoletoError::InvalidFieldCheckDigit},
      {"00190000090222222222222222222170810000000010000", BoletoError::InvalidCheckDigit},
      {"00199100000000100000000002222222222222222218", BoletoError::InvalidCheckDigit},
      {"83640000000150000482026011512345678901234567", BoletoError::InvalidCheckDigit},
  };
  test::expect_each(rows, is_valid_strict);
}

TEST(BoletoConvert, LinhaAndBarcode) {
  const test::Row<std::optional<std::string>> to_barcode_rows[] = {
      {BB_LINHA, std::string(BB_BARCODE)},
      {BB_BARCODE, std::string(BB_BARCODE)},
      {ITAU_LINHA, std::string(ITAU_BARCODE)},
      {ENERGY_LINHA, std::string(ENERGY_BARCODE)},
      {MOD11_LINHA, std::string(MOD11_BARCODE)},
      {"linha: 00190.00009 02222.222222 22222.222170 9 10000000010000", std::string(BB_BARCODE)},
      {"00190000090222222222222222222170810000000010000", std::nullopt},
  };
  test::expect_each(to_barcode_rows, to_barcode);
  const test::Row<std::optional<std::string>> to_linha_rows[] = {
      {BB_BARCODE, std::string(BB_LINHA)},
      {ITAU_BARCODE, std::string(ITAU_LINHA)},
      {ENERGY_BARCODE, std::string(ENERGY_LINHA)},
      {MOD11_BARCODE, std::string(MOD11_LINHA)},
  };
  test::expect_each(to_linha_rows, to_linha);
  EXPECT_EQ(format(BB_BARCODE), "00190.00009 02222.222222 22222.222170 9 10000000010000");
  EXPECT_EQ(format(ENERGY_BARCODE), "83630000000-4 15000048202-9 60115123456-9 78901234567-2");
}

TEST(BoletoFields, BankAndUtility) {
  const auto bb = fields(BB_LINHA);
  ASSERT_TRUE(bb);
  EXPECT_EQ(bb->kind, Kind::Bancario);
  EXPECT_EQ(bb->bank, "001");
  EXPECT_EQ(bb->segment, std::nullopt);
  EXPECT_EQ(bb->amount, Amount{10000});
  EXPECT_EQ(bb->due_date, (Date{2025, 2, 22}));
  EXPECT_EQ(bb->barcode, BB_BARCODE);
  EXPECT_EQ(fields(ITAU_BARCODE)->amount, Amount{257837});
  const auto open = fields(OPEN_BARCODE);
  EXPECT_EQ(open->amount, std::nullopt);
  EXPECT_EQ(open->due_date, std::nullopt);
  const auto energy = fields(ENERGY_BARCODE);
  EXPECT_EQ(energy->kind, Kind::Arrecadacao);
  EXPECT_EQ(energy->bank, std::nullopt);
  EXPECT_EQ(energy->segment, 3);
  EXPECT_EQ(energy->amount, Amount{1500});
  EXPECT_EQ(energy->currency, Currency::Real);
  EXPECT_EQ(energy->due_date, std::nullopt);
  // Identifier 7: a reference quantity, no amount.
  std::string quantity = "837";
  quantity += "00000001500" "0048" "2026011512345678901234567";
  const std::string body = quantity;
  quantity.insert(3, 1, static_cast<char>('0' + mod10(body)));
  EXPECT_TRUE(is_valid(quantity));
  EXPECT_EQ(fields(quantity)->amount, std::nullopt);
  EXPECT_EQ(fields(quantity)->currency, std::nullopt);
}

// A one-digit change anywhere is refused: each digit is covered by a field check digit
// (mod 10 catches every single substitution) or by the general one (mod 11 with
// weights 2-9 does too, its DV being neither 0 nor 1 here). A utility bill's first and
// third digits are left out: they choose the layout and the module themselves.
TEST(BoletoCheckDigits, OneDigitChangesRefused) {
  for (const std::string_view valid : {BB_LINHA, ITAU_LINHA, ENERGY_LINHA, BB_BARCODE, ENERGY_BARCODE}) {
    std::string text(valid);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (valid[0] == '8' && (i == 0 || i == 2)) continue;
      for (char c = '0'; c <= '9'; ++c) {
        if (c == valid[i]) continue;
        text[i] = c;
        SCOPED_TRACE(text);
        EXPECT_FALSE(is_valid(text));
      }
      text[i] = valid[i];
    }
  }
}

}  // namespace
}  // namespace quiva::boleto
