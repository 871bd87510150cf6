// Fuzzes the readings of the payment documents on free text: the access key, the
// boleto (barcode and linha, long untrusted text from scanners and forms), the PIX
// key and the BR Code payload. For each: the strict and lenient verdicts agree with
// the helpers that answer only for valid texts; conversions read back to the same
// barcode; a parsed BR Code built again from its fields parses to the same fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "quiva/boleto.hpp"
#include "quiva/chave.hpp"
#include "quiva/pix.hpp"

namespace {

void check_chave(std::string_view text) {
  const bool valid = quiva::chave::is_valid(text);
  if (!quiva::chave::is_valid_strict(text)) FUZZ_REQUIRE(valid);
  FUZZ_REQUIRE(quiva::chave::fields(text).has_value() == valid);
  if (valid) {
    const auto formatted = quiva::chave::format(text);
    FUZZ_REQUIRE(formatted && !quiva::chave::is_valid_strict(*formatted));
    FUZZ_REQUIRE(!quiva::chave::is_valid_strict(quiva::chave::remove_symbols(text)));
  }
}

void check_boleto(std::string_view text) {
  const bool valid = quiva::boleto::is_valid(text);
  if (!quiva::boleto::is_valid_strict(text)) FUZZ_REQUIRE(valid);
  const auto barcode = quiva::boleto::to_barcode(text);
  const auto linha = quiva::boleto::to_linha(text);
  const auto formatted = quiva::boleto::format(text);
  FUZZ_REQUIRE(barcode.has_value() == valid && linha.has_value() == valid && formatted.has_value() == valid);
  FUZZ_REQUIRE(quiva::boleto::fields(text).has_value() == valid);
  if (!valid) return;
  FUZZ_REQUIRE(!quiva::boleto::is_valid_strict(*barcode) && !quiva::boleto::is_valid_strict(*linha));
  FUZZ_REQUIRE(!quiva::boleto::is_valid_strict(*formatted));
  FUZZ_REQUIRE(quiva::boleto::to_barcode(*linha) == barcode && quiva::boleto::to_barcode(*formatted) == barcode);
  FUZZ_REQUIRE(quiva::boleto::to_linha(*barcode) == linha);
}

void check_pix(std::string_view text) {
  if (quiva::pix::key_kind(text)) FUZZ_REQUIRE(quiva::pix::key_normalize(text) == std::string(text));
  if (const auto normalized = quiva::pix::key_normalize(text)) FUZZ_REQUIRE(quiva::pix::key_kind(*normalized));

  const auto parsed = quiva::pix::brcode_parse(text);
  FUZZ_REQUIRE(parsed.ok() == quiva::pix::brcode_is_valid(text));
  if (!parsed.ok() || !parsed.value().key) return;
  const auto& fields = parsed.value();
  const auto built = quiva::pix::brcode_build(*fields.key, fields.amount, fields.name, fields.city, fields.txid);
  if (!built.ok()) return;  // a payload may hold what build refuses (a txid of other characters)
  const auto again = quiva::pix::brcode_parse(built.value());
  FUZZ_REQUIRE(again.ok());
  FUZZ_REQUIRE(again.value().key == fields.key && again.value().amount == fields.amount &&
               again.value().name == fields.name && again.value().city == fields.city &&
               again.value().txid == fields.txid);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = quiva_fuzz::as_text(data, size);
  check_chave(text);
  check_boleto(text);
  check_pix(text);
  return 0;
}
