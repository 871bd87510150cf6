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
            BrcodeError::InvalidField);  // a comma in the amount
}

TEST(Brcode, BuildChecksItsFields) {
  const auto key = "fulano@example.com";
  EXPECT_EQ(brcode_build("fulano", std::nullopt, "A", "B", "***").error(), BrcodeError::InvalidKey);
  EXPECT_EQ(brcode_build(key, std::nullopt, "", "B", "***").error(), BrcodeError::InvalidName);
  EXPECT_EQ(brcode_build(key, std::nullopt, std::string(26, 'n'), "B", "***").error(), BrcodeError::InvalidName);
  EXPECT_EQ(brcode_build(key, std::nullopt, "A", std::string(16, 'c'), "***").error(), BrcodeError::InvalidCity);
  EXPECT_EQ(brcode_build(key, std::nullopt, "A", "B", "tx-1").error(), BrcodeError::InvalidTxid);
  EXPECT_EQ(brcode_build(key, Amount{100000000000000}, "A", "B", "***").error(), BrcodeError::InvalidAmount);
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
  };
  test::expect_each(rows, parse_amount);
  EXPECT_EQ(amount_text(Amount{5}), "0.05");
}

}  // namespace
}  // namespace quiva::pix
