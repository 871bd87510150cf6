#include "quiva/protect.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "quiva/cnpj.hpp"
#include "quiva/cpf.hpp"
#include "quiva/telefone.hpp"

namespace quiva::protect {
namespace {

std::vector<std::uint8_t> hex(std::string_view text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  return out;
}

constexpr std::string_view ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyz";

std::vector<std::uint16_t> numerals(std::string_view text) {
  std::vector<std::uint16_t> out;
  for (const char c : text) out.push_back(static_cast<std::uint16_t>(ALPHABET.find(c)));
  return out;
}

std::string text_of(const std::vector<std::uint16_t>& values) {
  std::string out;
  for (const std::uint16_t value : values) out.push_back(ALPHABET[value]);
  return out;
}

#define REQUIRE_LIBCRYPTO() \
  if (!has_libcrypto()) GTEST_SKIP() << "this build has no libcrypto"

// NIST SP 800-38G, FF1 samples 1 to 9 (csrc.nist.gov, "FF1samples.pdf").
TEST(Ff1, NistSamples) {
  REQUIRE_LIBCRYPTO();
  constexpr std::string_view K128 = "2B7E151628AED2A6ABF7158809CF4F3C";
  constexpr std::string_view K192 = "2B7E151628AED2A6ABF7158809CF4F3CEF4359D8D580AA4F";
  constexpr std::string_view K256 = "2B7E151628AED2A6ABF7158809CF4F3CEF4359D8D580AA4F7F036D6F04FC6A94";
  constexpr std::string_view T10 = "39383736353433323130";
  constexpr std::string_view T36 = "3737373770717273373737";
  struct Row {
    int sample;
    std::string_view key, tweak;
    unsigned radix;
    std::string_view plaintext, ciphertext;
  };
  const Row rows[] = {
      {1, K128, "", 10, "0123456789", "2433477484"},
      {2, K128, T10, 10, "0123456789", "6124200773"},
      {3, K128, T36, 36, "0123456789abcdefghi", "a9tv40mll9kdu509eum"},
      {4, K192, "", 10, "0123456789", "2830668132"},
      {5, K192, T10, 10, "0123456789", "2496655549"},
      {6, K192, T36, 36, "0123456789abcdefghi", "xbj3kv35jrawxv32ysr"},
      {7, K256, "", 10, "0123456789", "6657667009"},
      {8, K256, T10, 10, "0123456789", "1001623463"},
      {9, K256, T36, 36, "0123456789abcdefghi", "xs8a0azh2avyalyzuwd"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sample);
    auto made = Ff1::make(hex(row.key));
    ASSERT_TRUE(made.ok());
    std::vector<std::uint16_t> x = numerals(row.plaintext);
    ASSERT_EQ(made.value().encrypt(hex(row.tweak), row.radix, x), std::nullopt);
    EXPECT_EQ(text_of(x), row.ciphertext);
    ASSERT_EQ(made.value().decrypt(hex(row.tweak), row.radix, x), std::nullopt);
    EXPECT_EQ(text_of(x), row.plaintext);
  }
}

// A whole domain at the smallest size the draft revision allows: 10^6 numerals of six
// digits map one to one, and decryption undoes each.
TEST(Ff1, SmallestDomainIsAPermutation) {
  REQUIRE_LIBCRYPTO();
  auto made = Ff1::make(hex("000102030405060708090A0B0C0D0E0F"));
  ASSERT_TRUE(made.ok());
  const std::vector<std::uint8_t> tweak = hex("7475");
  std::vector<bool> seen(1000000, false);
  for (std::uint32_t value = 0; value < 1000000; ++value) {
    std::vector<std::uint16_t> x(6);
    for (int i = 5, v = static_cast<int>(value); i >= 0; --i, v /= 10) x[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(v % 10);
    ASSERT_EQ(made.value().encrypt(tweak, 10, x), std::nullopt);
    std::uint32_t out = 0;
    for (const std::uint16_t d : x) out = out * 10 + d;
    ASSERT_FALSE(seen[out]) << value;
    seen[out] = true;
    if (value % 997 == 0) {
      ASSERT_EQ(made.value().decrypt(tweak, 10, x), std::nullopt);
      std::uint32_t back = 0;
      for (const std::uint16_t d : x) back = back * 10 + d;
      ASSERT_EQ(back, value);
    }
  }
}

TEST(Ff1, Refusals) {
  EXPECT_EQ(Ff1::make(hex("00")).error(), ProtectError::KeyLength);
  EXPECT_EQ(Ff1::make(std::vector<std::uint8_t>(32, 7)).error(), ProtectError::WeakKey);
  REQUIRE_LIBCRYPTO();
  auto made = Ff1::make(hex("2B7E151628AED2A6ABF7158809CF4F3C"));
  std::vector<std::uint16_t> small(5, 1);  // 10^5 values: below the minimum
  EXPECT_EQ(made.value().encrypt({}, 10, small), ProtectError::DomainTooSmall);
  std::vector<std::uint16_t> wrong{1, 2, 3, 4, 5, 6, 7, 10};  // 10 is no decimal numeral
  EXPECT_EQ(made.value().encrypt({}, 10, wrong), ProtectError::InvalidValue);
}

const std::vector<std::uint8_t> KEY = hex("00112233445566778899AABBCCDDEEFF");

// Each document's pseudonym is a valid document of the same kind, in the same layout,
// different from it, and reidentify gives the original back.
TEST(Pseudonym, ValidLayoutKeptAndReversible) {
  REQUIRE_LIBCRYPTO();
  struct Row {
    std::string_view document, value;
  };
  const Row rows[] = {
      {"cpf", "529.982.247-25"}, {"cpf", "52998224725"}, {"cnpj", "11.222.333/0001-81"},
      {"cnpj", "12.ABC.345/01DE-35"}, {"cnpj", "12abc34501de35"}, {"pis", "120.56412.54-5"},
      {"cnh", "74973096235"}, {"renavam", "83541379456"}, {"telefone", "(11) 98765-4321"},
      {"telefone", "(21) 2345-6789"}, {"telefone", "+55 11 98765-4321"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    const auto pseudonym = pseudonymize(row.value, row.document, KEY, {});
    ASSERT_TRUE(pseudonym.ok());
    const std::string& p = pseudonym.value();
    EXPECT_NE(p, row.value);
    ASSERT_EQ(p.size(), row.value.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
      const bool alnum = std::isalnum(static_cast<unsigned char>(row.value[i])) != 0;
      EXPECT_EQ(alnum, std::isalnum(static_cast<unsigned char>(p[i])) != 0) << p;
      if (!alnum) {
        EXPECT_EQ(p[i], row.value[i]) << p;
      }
    }
    const auto back = reidentify(p, row.document, KEY, {});
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), row.value);
  }
  // A telephone keeps its DDD and kind; a numeric CNPJ stays numeric, an alphanumeric
  // one keeps a letter.
  EXPECT_EQ(pseudonymize("(11) 98765-4321", "telefone", KEY, {}).value().substr(0, 6), "(11) 9");
  EXPECT_EQ(telefone::kind(pseudonymize("(21) 2345-6789", "telefone", KEY, {}).value()), telefone::kind("(21) 2345-6789"));
  EXPECT_EQ(cnpj::remove_symbols(pseudonymize("11.222.333/0001-81", "cnpj", KEY, {}).value()).find_first_not_of("0123456789"),
            std::string::npos);
}

// Over many CPFs: each pseudonym valid, no two alike, a tweak or another key another map.
TEST(Pseudonym, APermutationOfValidCpfs) {
  REQUIRE_LIBCRYPTO();
  std::set<std::string> seen;
  const std::vector<std::uint8_t> other = hex("FFEEDDCCBBAA99887766554433221100");
  for (int base = 100000000; base < 100002000; ++base) {
    const std::string body = std::to_string(base);
    const auto digits = cpf::compute_check_digits(body);
    ASSERT_TRUE(digits);
    const std::string value = body + std::to_string(digits->first) + std::to_string(digits->second);
    const std::string p = pseudonymize(value, "cpf", KEY, {}).value();
    ASSERT_TRUE(cpf::is_valid(p)) << value << " -> " << p;
    ASSERT_TRUE(seen.insert(p).second) << p;
    EXPECT_NE(p, pseudonymize(value, "cpf", other, {}).value());
    EXPECT_NE(p, pseudonymize(value, "cpf", KEY, hex("01")).value());
  }
}

TEST(Pseudonym, Refusals) {
  EXPECT_EQ(pseudonymize("529.982.247-25", "rg", KEY, {}).error(), ProtectError::UnknownDocument);
  EXPECT_EQ(pseudonymize("529.982.247-25", "cpf", hex("0011"), {}).error(), ProtectError::KeyLength);
  EXPECT_EQ(token("x", hex("0011"), 16).error(), ProtectError::KeyLength);
  EXPECT_EQ(token("x", KEY, 4).error(), ProtectError::TokenLength);
  REQUIRE_LIBCRYPTO();
  EXPECT_EQ(pseudonymize("529.982.247-26", "cpf", KEY, {}).error(), ProtectError::InvalidValue);
  EXPECT_EQ(pseudonymize("0800 123 4567", "telefone", KEY, {}).error(), ProtectError::InvalidValue);
}

// RFC 4231, test case 4 (a 25-byte key 01..19, fifty bytes 0xcd): HMAC-SHA-256 as the
// RFC gives it; then a token is stable, hex, as long as asked and different per key.
TEST(Token, KeyedAndStable) {
  REQUIRE_LIBCRYPTO();
  std::vector<std::uint8_t> rfc_key;
  for (std::uint8_t byte = 1; byte <= 25; ++byte) rfc_key.push_back(byte);
  EXPECT_EQ(token(std::string(50, '\xcd'), rfc_key, 64).value(),
            "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b");
  const std::string a = token("52998224725", KEY, 64).value();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(token("52998224725", KEY, 16).value(), a.substr(0, 16));
  EXPECT_NE(token("52998224725", hex("FFEEDDCCBBAA99887766554433221100"), 64).value(), a);
  EXPECT_NE(token("52998224726", KEY, 64).value(), a);
}

}  // namespace
}  // namespace quiva::protect
