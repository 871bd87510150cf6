// PIX: the DICT's keys, and the BR Code that carries one.
#include <optional>
#include <string>
#include <string_view>

#include "module/extra/documents.hpp"
#include "module/frame/entries.hpp"
#include "quiva/pix.hpp"

namespace quiva::py {

template <>
struct RecordOf<pix::BrcodeFields> {
  using F = pix::BrcodeFields;
  static constexpr auto fields = std::tuple{
      field("key", &F::key),           field("url", &F::url),
      field("info", &F::info),         field("initiation", &F::initiation),
      field("category", &F::category), field("amount", &F::amount),
      field("name", &F::name),         field("city", &F::city),
      field("postal_code", &F::postal_code), field("txid", &F::txid),
      field("crc", &F::crc),
  };
};

namespace {

constexpr std::string_view NO_TXID = "***";

Result<std::string, pix::BrcodeError> build(std::string_view key, std::optional<Amount> amount, std::string_view name,
                                            std::string_view city, std::optional<std::string_view> txid) {
  return pix::brcode_build(key, amount, name, city, txid.value_or(NO_TXID));
}

constexpr Signature KEY_KIND = function_signature("pix_key_kind", "key");
constexpr Signature KEY_IS_VALID = function_signature("pix_key_is_valid", "key");
constexpr Signature KEY_NORMALIZE = function_signature("pix_key_normalize", "key");
constexpr Signature BRCODE_IS_VALID = function_signature("brcode_is_valid", "payload");
constexpr Signature BRCODE_PARSE = function_signature("brcode_parse", "payload");
// key positional; amount and txid may be left out.
constexpr Signature BRCODE_BUILD =
    function_signature_with("brcode_build", 1, 0b10010, "key", "amount", "name", "city", "txid");

PyMethodDef FUNCTIONS[] = {
    function<KEY_KIND, &pix::key_kind>(
        "pix_key_kind(key)\n--\n\nThe kind of a PIX key written as the DICT holds it: \"cpf\" (11 digits), "
        "\"cnpj\" (14 characters), \"email\" (lowercase, at most 77 characters), \"telefone\" (+55 and a "
        "valid number) or \"aleatoria\" (a lowercase UUID).\nReturns `None` for any other text; "
        "`pix_key_normalize` first for a key as people type it."),
    function<KEY_IS_VALID, &pix::key_is_valid>(
        "pix_key_is_valid(key)\n--\n\nWhether the text is a PIX key exactly as the DICT holds it."),
    function<KEY_NORMALIZE, &pix::key_normalize>(
        "pix_key_normalize(key)\n--\n\nA key as people write it, in the DICT's form: surrounding spaces "
        "dropped, a CPF or CNPJ without its mask, an e-mail or random key in lowercase, a national number as "
        "+55 and its digits.\nA bare 11-digit valid CPF stays a CPF. Returns `None` when no kind fits."),
    function<BRCODE_IS_VALID, &pix::brcode_is_valid>(
        "brcode_is_valid(payload)\n--\n\nWhether a PIX BR Code (\"copia e cola\") is sound: its EMV TLV "
        "structure, the mandatory fields (payload format 01, a br.gov.bcb.pix account with a valid PIX key or "
        "a URL, not both, category, currency 986, country BR, name, city, txid), the rules `brcode_build` "
        "writes under, and its CRC16-CCITT-FALSE."),
    function<BRCODE_PARSE, &pix::brcode_parse>(
        "brcode_parse(payload)\n--\n\nThe fields of a BR Code as a dict: key, url, info, initiation (11 static, "
        "12 dynamic, or `None`), category, amount (`decimal.Decimal` or `None`), name, city, postal_code, txid, "
        "crc.\nRaises `ValueError` naming the first fault of an unsound payload."),
    function<BRCODE_BUILD, &build>(
        "brcode_build(key, *, amount=None, name, city, txid='***')\n--\n\nA static BR Code for a PIX key (as "
        "the DICT holds it), with the amount (int, `decimal.Decimal` or str, at most two decimals; written with "
        "two decimals in the field's 13 characters, so at most 9999999999.99) if given, the merchant's name (1 "
        "to 25 characters) and city (1 to 15), neither holding control or format characters, and the txid (1 "
        "to 25 letters and digits, or ***).\n`brcode_parse` reads under the same rules and gives the same "
        "fields back."),
};

const Entry NAMES[] = {std::span<PyMethodDef>(FUNCTIONS)};

}  // namespace

const std::span<const Entry> PIX_NAMES = NAMES;

}  // namespace quiva::py
