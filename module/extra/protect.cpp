// Protecting identifiers: pseudonymize, reidentify and token.
#include <optional>
#include <string>
#include <vector>

#include "module/extra/documents.hpp"
#include "module/frame/entries.hpp"
#include "quiva/protect.hpp"

namespace quiva::py {
namespace {

using protect::ProtectError;

std::span<const std::uint8_t> tweak_of(const std::optional<Bytes>& tweak) {
  return tweak ? tweak->data : std::span<const std::uint8_t>();
}

Result<std::string, ProtectError> pseudonymize(std::string_view value, std::string_view document, Bytes key,
                                               std::optional<Bytes> tweak) {
  return protect::pseudonymize(value, document, key.data, tweak_of(tweak));
}

Result<std::string, ProtectError> reidentify(std::string_view value, std::string_view document, Bytes key,
                                             std::optional<Bytes> tweak) {
  return protect::reidentify(value, document, key.data, tweak_of(tweak));
}

Result<std::string, ProtectError> token(std::string_view value, Bytes key, std::optional<std::uint32_t> length) {
  return protect::token(value, key.data, length.value_or(16));
}

// The companions' batch: a list of values in, a list out (None where a value is not a
// valid document), one AES key schedule for all.
Result<std::vector<std::optional<std::string>>, ProtectError> transform_all(Names values, std::string_view document,
                                                                          Bytes key, Bytes tweak, bool back) {
  return protect::transform_all(values.names, document, key.data, tweak.data, back);
}

constexpr Signature TRANSFORM_ALL = function_signature("_pseudonyms", "values", "document", "key", "tweak", "back");

constexpr Signature PSEUDONYMIZE =
    function_signature_with("pseudonymize", 2, 0b1000, "value", "document", "key", "tweak");
constexpr Signature REIDENTIFY = function_signature_with("reidentify", 2, 0b1000, "value", "document", "key", "tweak");
constexpr Signature TOKEN = function_signature_with("token", 1, 0b100, "value", "key", "length");

PyMethodDef FUNCTIONS[] = {
    function<PSEUDONYMIZE, &pseudonymize>(
        "pseudonymize(value, document, *, key, tweak=b'')\n--\n\nThe pseudonym of a valid document: another valid "
        "document of the same kind, in the same layout, the same for the same key and tweak, and a different one "
        "for every input (FF1, NIST SP 800-38G, over the document's body; its check digits computed again).\n"
        "`document`: \"cpf\", \"cnpj\" (numeric stays numeric, alphanumeric keeps a letter), \"pis\", \"cnh\", "
        "\"renavam\" (11 digits) or \"telefone\" (geographic numbers; the DDD, the kind and a +55 are kept).\n"
        "`key`: an AES key of 16, 24 or 32 bytes, from a secure random source (os.urandom(32)); `tweak`: bytes "
        "that make a separate map under the same key (a table's name, say). Raises ValueError for an invalid "
        "document, a wrong-length or weak key, or a build without libcrypto."),
    function<REIDENTIFY, &reidentify>(
        "reidentify(value, document, *, key, tweak=b'')\n--\n\nThe document a pseudonym was made from, under the "
        "same key and tweak: pseudonymize's inverse."),
    function<TOKEN, &token>(
        "token(value, *, key, length=16)\n--\n\nA keyed token of the text: the first `length` (8 to 64) hexadecimal "
        "digits of its HMAC-SHA-256 under `key` (16 to 64 bytes). The same text gives the same token, so tokens "
        "still join; nothing gives the text back. Normalise first (`<document>_remove_symbols`) so that "
        "`529.982.247-25` and `52998224725` give one token."),
};

PyMethodDef HELPERS[] = {
    function<TRANSFORM_ALL, &transform_all>(
        "_pseudonyms(values, document, key, tweak, back)\n--\n\nquiva_columns' batch of pseudonymize (or, back, "
        "reidentify): a list of str in, a list out, None where a value is not a valid document."),
};

const Entry NAMES[] = {std::span<PyMethodDef>(FUNCTIONS), std::span<PyMethodDef>(HELPERS)};

}  // namespace

const std::span<const Entry> PROTECT_NAMES = NAMES;

}  // namespace quiva::py
