#include "quiva/pix.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "document_rows.hpp"

namespace quiva::pix {
namespace {

// The Manual de Padrões para Iniciação do Pix's static example (a random key, no
// amount), and a dynamic one carrying a charge's URL.
constexpr std::string_view MANUAL_STATIC =
    "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano de "
    "Tal6008BRASILIA62070503***63041D3D";
constexpr std::string_view DYNAMIC =
    "00020101021226770014BR.GOV.BCB.PIX2555pix.example.com/qr/93598be0-1bd0-4997-8318-81776a1d8a99520400005303986"
    "5802BR5907EMPRESA6009SAO PAULO62070503***6304EEAB";

TEST(PixKey, Kinds) {
  const test::Row<std::optional<KeyKind>> rows[] = {
      {"12345678909", KeyKind::Cpf},
      {"11222333000181", KeyKind::Cnpj},
      {"12ABC34501DE35", KeyKind::Cnpj},
      {"fulano@example.com.br", KeyKind::Email},
      {"+5511912345678", KeyKind::Telefone},
      {"+551131234567", KeyKind::Telefone},
      {"123e4567-e12b-12d1-a456-426655440000", KeyKind::Aleatoria},
      {"12345678900", std::nullopt},                          // CPF check digits wrong
      {"123.456.789-09", std::nullopt},                       // the DICT holds it bare
      {"Fulano@example.com", std::nullopt},                   // e-mails are lowercase
      {"fulano@-example.com", std::nullopt},
      {"fulano@example..com", std::nullopt},
      {"@example.com", std::nullopt},
      {"+15551234567", std::nullopt},                          // only Brazilian numbers
      {"5511912345678", std::nullopt},
      {"+5500912345678", std::nullopt},                        // no DDD 00
      {"123E4567-E12B-12D1-A456-426655440000", std::nullopt},
      {"123e4567e12b12d1a456426655440000", std::nullopt},
      {"", std::nullopt},
  };
  test::expect_each(rows, key_kind);
  // 77 characters is the e-mail's limit.
  const std::string longest = std::string(65, 'a') + "@example.com";
  EXPECT_EQ(longest.size(), 77u);
  EXPECT_EQ(key_kind(longest), KeyKind::Email);
  EXPECT_EQ(key_kind("a" + longest), std::nullopt);
}

TEST(PixKey, Normalize) {
  const test::Row<std::optional<std::string>> rows[] = {
      {"123.456.789-09", "12345678909"},
      {" 12345678909 ", "12345678909"},
      {"11.222.333/0001-81", "11222333000181"},
      {"Fulano@Example.com", "fulano@example.com"},
      {"123E4567-E12B-12D1-A456-426655440000", "123e4567-e12b-12d1-a456-426655440000"},
      {"(11) 91234-5678", "+5511912345678"},
      {"+55 11 91234-5678", "+5511912345678"},
      {"fulano", std::nullopt},
      {"123.456.789-00", std::nullopt},
  };
  test::expect_each(rows, key_normalize);
}

TEST(Brcode, Crc) {
  EXPECT_EQ(crc16("123456789"), 0x29B1);  // the CCITT-FALSE check value
  EXPECT_EQ(crc16(""), 0xFFFF);
}

TEST(Brcode, PublishedExamples) {
  const auto manual = brcode_parse(MANUAL_STATIC);
  ASSERT_TRUE(manual.ok());
  EXPECT_EQ(manual.value().key, "123e4567-e12b-12d1-a456-426655440000");
  EXPECT_EQ(manual.value().name, "Fulano de Tal");
  EXPECT_EQ(manual.value().city, "BRASILIA");
  EXPECT_EQ(manual.value().txid, "***");
  EXPECT_EQ(manual.value().amount, std::nullopt);
  EXPECT_EQ(manual.value().url, std::nullopt);
  const auto dynamic = brcode_parse(DYNAMIC);
  ASSERT_TRUE(dynamic.ok());
  EXPECT_EQ(dynamic.value().url, "pix.example.com/qr/93598be0-1bd0-4997-8318-81776a1d8a99");
  EXPECT_EQ(dynamic.value().initiation, 12);
  EXPECT_EQ(dynamic.value().key, std::nullopt);
  // The manual's payload is exactly what build writes for the same fields.
  EXPECT_EQ(brcode_build("123e4567-e12b-12d1-a456-426655440000", std::nullopt, "Fulano de Tal", "BRASILIA", "***")
                .value(),
            MANUAL_STATIC);
}

TEST(Brcode, Errors) {
  std::string wrong_crc(MANUAL_STATIC);
  wrong_crc.back() = 'E';
  std::string lower_crc(MANUAL_STATIC);
  lower_crc.replace(lower_crc.size() - 4, 4, "1d3d");
  const test::Row<std::optional<BrcodeError>> rows[] = {
      {MANUAL_STATIC, std::nullopt},
      {lower_crc, std::nullopt},
      {wrong_crc, BrcodeError::InvalidCrc},
      {"", BrcodeError::InvalidStructure},
      {"6304FFFF", BrcodeError::InvalidCrc},
      {"000201" "6304ABCD", BrcodeError::InvalidCrc},
      {"000201" "6304ABCG", BrcodeError::InvalidStructure},
      {"000301" "6304ABCD", BrcodeError::InvalidStructure},  // a length that runs over the CRC
      {"0002\xC3\xA9" "6304ABCD", BrcodeError::InvalidStructure},  // "é6": the length counts characters, and the rest no longer parses
      {"0002016304A7D1", BrcodeError::InvalidCrc},
  };
  test::expect_each(rows, brcode_error);
  // Correct CRCs over payloads missing a field, or with a wrong one.
  const auto sealed = [](std::string body) {
    body += "6304";
    const std::uint16_t crc = crc16(body);
    constexpr char hex[] = "0123456789ABCDEF";
    body += {hex[crc >> 12], hex[(crc >> 8) & 15], hex[(crc >> 4) & 15], hex[crc & 15]};
    return body;
  };
  EXPECT_EQ(brcode_error(sealed("000201")), BrcodeError::MissingField);
  EXPECT_EQ(brcode_error(sealed("00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
                                "5913Fulano de Tal6008BRASILIA")),
            BrcodeError::MissingField);  // no txid
  EXPECT_EQ(brcode_error(sealed("00020226580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR"
                                "5913Fulano de Tal6008BRASILIA62070503***")),
            BrcodeError::InvalidField);  // payload format 02
  EXPECT_EQ(brcode_error(sealed("00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-426655440000520400005303986"
                                "54041,005802BR5913Fulano de Tal6008BRASILIA62070503***")),
            BrcodeError::InvalidAmount);  // a comma in the amount
}

// A payload written element by element, lengths counted in characters, CRC sealed: the
// manual's static example when nothing is changed.
struct Payload {
  std::string key = "123e4567-e12b-12d1-a456-426655440000";
  std::string url;
  std::string amount;
  std::string name = "Fulano de Tal";
  std::string city = "BRASILIA";
  std::string txid = "***";

  static std::string element(std::string_view id, std::string_view value) {
    std::size_t characters = 0;
    for (const char c : value) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return std::string(id) + static_cast<char>('0' + characters / 10) + static_cast<char>('0' + characters % 10) +
           std::string(value);
  }
  std::string text() const {
    std::string account = element("00", "br.gov.bcb.pix");
    if (!key.empty()) account += element("01", key);
    if (!url.empty()) account += element("25", url);
    std::string out = element("00", "01") + element("26", account) + element("52", "0000") + element("53", "986");
    if (!amount.empty()) out += element("54", amount);
    out += element("58", "BR") + element("59", name) + element("60", city) + element("62", element("05", txid));
    out += "6304";
    const std::uint16_t crc = crc16(out);
    constexpr char hex[] = "0123456789ABCDEF";
    out += {hex[crc >> 12], hex[(crc >> 8) & 15], hex[(crc >> 4) & 15], hex[crc & 15]};
    return out;
  }
};

// What build refuses, parse refuses, for the same reason: one set of field rules.
TEST(Brcode, ParseAndBuildShareTheRules) {
  ASSERT_EQ(Payload{}.text(), MANUAL_STATIC);  // the helper writes the manual's own payload
  Payload renamed;
  renamed.name = "Fulano";
  ASSERT_NE(renamed.text(), MANUAL_STATIC);
  // The field a row changes in the manual's payload, and to what.
  struct Case {
    std::string_view what;
    std::string Payload::*field;
    std::string value;
    std::optional<BrcodeError> error;
  };
  const Case cases[] = {
      {"manual", nullptr, "", std::nullopt},
      {"key not a key", &Payload::key, "not a key", BrcodeError::InvalidKey},
      {"key with a mask", &Payload::key, "123.456.789-09", BrcodeError::InvalidKey},
      {"key in uppercase", &Payload::key, "FULANO@EXAMPLE.COM", BrcodeError::InvalidKey},
      {"key and url", &Payload::url, "pix.example.com/qr/1", BrcodeError::KeyAndUrl},
      {"txid with a dash", &Payload::txid, "abc-123", BrcodeError::InvalidTxid},
      {"txid of 26", &Payload::txid, std::string(26, 'a'), BrcodeError::InvalidTxid},
      {"txid of 25", &Payload::txid, std::string(25, 'a'), std::nullopt},
      {"txid accented", &Payload::txid, "pedid\xC3\xB3", BrcodeError::InvalidTxid},
      {"name NUL and line break", &Payload::name, std::string("A\0\nB", 4), BrcodeError::InvalidName},
      {"name DEL", &Payload::name, "A\x7F", BrcodeError::InvalidName},
      {"name C1", &Payload::name, "A\xC2\x85", BrcodeError::InvalidName},
      {"name RLO", &Payload::name, "Loja\xE2\x80\xAE", BrcodeError::InvalidName},
      {"name LRI", &Payload::name, "Loja\xE2\x81\xA6", BrcodeError::InvalidName},
      {"name zero width", &Payload::name, "Lo\xE2\x80\x8Bja", BrcodeError::InvalidName},
      {"name BOM", &Payload::name, "\xEF\xBB\xBFLoja", BrcodeError::InvalidName},
      {"name line separator", &Payload::name, "Lo\xE2\x80\xA8ja", BrcodeError::InvalidName},
      {"name tag", &Payload::name, "Loja\xF3\xA0\x80\x81", BrcodeError::InvalidName},
      {"name overlong slash", &Payload::name, "Lo\xC0\xAFja", BrcodeError::InvalidName},  // not well-formed UTF-8
      {"name of 26", &Payload::name, std::string(26, 'n'), BrcodeError::InvalidName},
      {"name of 25 accented", &Payload::name, "Jo\xC3\xA3o " + std::string(20, 'n'), std::nullopt},
      {"city tab", &Payload::city, "S\tP", BrcodeError::InvalidCity},
      {"city PDI", &Payload::city, "Rio\xE2\x81\xA9", BrcodeError::InvalidCity},
      {"city of 16", &Payload::city, std::string(16, 'c'), BrcodeError::InvalidCity},
      {"city accented", &Payload::city, "S\xC3\xA3o Paulo", std::nullopt},
      {"amount 13 characters", &Payload::amount, "9999999999.99", std::nullopt},
      {"amount 13 digits", &Payload::amount, "1234567890123", std::nullopt},  // written back without decimals
      {"amount 11 digits", &Payload::amount, "99999999999", std::nullopt},
      {"amount 14 digits", &Payload::amount, "12345678901234", BrcodeError::AmountTooLong},
      {"amount 14 characters", &Payload::amount, "12345678901.25", BrcodeError::AmountTooLong},
      {"amount 10 digits", &Payload::amount, "9999999999", std::nullopt},
      {"amount one decimal", &Payload::amount, "1.5", std::nullopt},
      {"amount three decimals", &Payload::amount, "1.505", BrcodeError::InvalidAmount},
      {"amount comma", &Payload::amount, "1,50", BrcodeError::InvalidAmount},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    Payload changed;
    if (row.field != nullptr) changed.*row.field = row.value;
    const struct {
      const Payload& payload;
      std::optional<BrcodeError> error;
    } c{changed, row.error};
    const std::string payload = c.payload.text();
    EXPECT_EQ(brcode_error(payload), c.error);
    if (!c.payload.url.empty()) continue;
    std::optional<Amount> amount;
    if (!c.payload.amount.empty()) amount = parse_amount(c.payload.amount);
    if (!c.payload.amount.empty() && !amount) {
      EXPECT_NE(c.error, std::nullopt);
      continue;
    }
    const auto built = brcode_build(c.payload.key, amount, c.payload.name, c.payload.city, c.payload.txid);
    if (c.error) {
      EXPECT_EQ(built.ok() ? std::nullopt : std::optional(built.error()), c.error);
      continue;
    }
    // What parse accepts, build writes back; amounts with two decimals.
    ASSERT_TRUE(built.ok());
    const auto again = brcode_parse(built.value());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value().amount, amount);
    EXPECT_EQ(again.value().name, c.payload.name);
    EXPECT_EQ(again.value().city, c.payload.city);
    if (c.payload.amount.empty() || c.payload.amount.size() == 13) {
      EXPECT_EQ(built.value(), payload);
    }
  }
}

TEST(Brcode, Messages) {
  const test::MessageRow<BrcodeError> rows[] = {
      {BrcodeError::AmountTooLong, "BR Code amount is too long for the field's 13 characters"},
      {BrcodeError::InvalidName,
       "BR Code merchant name must have 1 to 25 characters, with no control or format characters"},
      {BrcodeError::KeyAndUrl, "BR Code carries both a key and a URL: a static code has a key, a dynamic one a URL"},
  };
  test::expect_messages(rows, message);
}

TEST(Brcode, BuildChecksItsFields) {
  const auto key = "fulano@example.com";
  EXPECT_EQ(brcode_build("fulano", std::nullopt, "A", "B", "***").error(), BrcodeError::InvalidKey);
  EXPECT_EQ(brcode_build(key, std::nullopt, "", "B", "***").error(), BrcodeError::InvalidName);
  EXPECT_EQ(brcode_build(key, std::nullopt, std::string(26, 'n'), "B", "***").error(), BrcodeError::InvalidName);
  EXPECT_EQ(brcode_build(key, std::nullopt, "A", std::string(16, 'c'), "***").error(), BrcodeError::InvalidCity);
  EXPECT_EQ(brcode_build(key, std::nullopt, "A", "B", "tx-1").error(), BrcodeError::InvalidTxid);
  // The field holds 13 characters: two decimals where they fit, the shortest exact form
  // where they do not, and an amount that fits neither way is refused.
  EXPECT_EQ(brcode_build(key, Amount{10000000000000000}, "A", "B", "***").error(), BrcodeError::AmountTooLong);
  EXPECT_EQ(brcode_build(key, Amount{9999999999955}, "A", "B", "***").error(), BrcodeError::AmountTooLong);
  const struct {
    Amount amount;
    std::string_view field;
  } written[] = {{Amount{999999999999}, "54139999999999.99"}, {Amount{9999999999900}, "541199999999999"},
                 {Amount{9999999999950}, "541399999999999.5"}, {Amount{999999999999900}, "54139999999999999"}};
  for (const auto& row : written) {
    SCOPED_TRACE(row.field);
    const auto built = brcode_build(key, row.amount, "A", "B", "***");
    ASSERT_TRUE(built.ok());
    EXPECT_NE(built.value().find(row.field), std::string::npos);
    EXPECT_EQ(brcode_parse(built.value()).value().amount->cents, row.amount.cents);
  }
  EXPECT_EQ(brcode_build(key, std::nullopt, std::string("A\0\nB\xE2\x80\xAE", 7), "B", "***").error(),
            BrcodeError::InvalidName);
  const auto built = brcode_build(key, Amount{1050}, "Loja", "São Paulo", "PEDIDO42");
  ASSERT_TRUE(built.ok());
  const auto parsed = brcode_parse(built.value());
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.value().amount, Amount{1050});
  EXPECT_EQ(parsed.value().city, "São Paulo");  // nine characters, ten bytes
  EXPECT_EQ(parsed.value().txid, "PEDIDO42");
  EXPECT_NE(built.value().find("540510.50"), std::string::npos);
}

TEST(Brcode, Amounts) {
  const test::Row<std::optional<Amount>> rows[] = {
      {"1", Amount{100}}, {"1.5", Amount{150}}, {"1.50", Amount{150}}, {"0.01", Amount{1}},
      {"1.", std::nullopt}, {".5", std::nullopt}, {"1.505", std::nullopt}, {"-1", std::nullopt}, {"", std::nullopt},
      // The most an unsigned 64-bit count of cents holds whole, and one digit more.
      {"99999999999999999.99", Amount{9999999999999999999u}}, {"100000000000000000", std::nullopt},
  };
  test::expect_each(rows, parse_amount);
  EXPECT_EQ(amount_text(Amount{5}), "0.05");
}

}  // namespace
}  // namespace quiva::pix
