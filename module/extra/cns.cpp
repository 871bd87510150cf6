// CNS: the Cartão Nacional de Saúde number, definitive or provisional.
#include "module/extra/documents.hpp"
#include "module/frame/entries.hpp"
#include "quiva/cns.hpp"

namespace quiva::py {
namespace {

constexpr Signature IS_VALID = function_signature("cns_is_valid", "cns");
constexpr Signature IS_VALID_STRICT = function_signature("cns_is_valid_strict", "cns");
constexpr Signature FORMAT = function_signature("cns_format", "cns");
constexpr Signature REMOVE_SYMBOLS = function_signature("cns_remove_symbols", "cns");
constexpr Signature GENERATE = function_signature("cns_generate");
constexpr Signature KIND = function_signature("cns_kind", "cns");

PyMethodDef FUNCTIONS[] = {
    function<IS_VALID, &cns::is_valid>(
        "cns_is_valid(cns)\n--\n\nLenient CNS validation (strips non-digit characters first).\n"
        "A number beginning with 1 or 2 is definitive and must be the one derived from its PIS; "
        "one beginning with 7, 8 or 9 is provisional and its weighted sum a multiple of 11; "
        "other first digits are refused."),
    function<IS_VALID_STRICT, &cns::is_valid_strict>(
        "cns_is_valid_strict(cns)\n--\n\nStrict CNS validation (accepts only `### #### #### ####` or 15 digits).\n"
        "Raises `ValueError` naming the first fault: length, format, characters, first digit, check digits."),
    function<FORMAT, &cns::format>(
        "cns_format(cns)\n--\n\nFormat a CNS string as `### #### #### ####`, as on the card.\n"
        "Returns `None` if the input doesn't contain exactly 15 digits."),
    function<REMOVE_SYMBOLS, &cns::remove_symbols>(
        "cns_remove_symbols(cns)\n--\n\nRemove all non-digit characters from a CNS string."),
    function<GENERATE, &cns::generate_string>("cns_generate()\n--\n\nGenerate a random valid CNS as a 15-digit string."),
    function<KIND, &cns::kind>(
        "cns_kind(cns)\n--\n\n`\"definitivo\"` or `\"provisorio\"` for a valid CNS; `None` for an invalid one."),
};

const Entry NAMES[] = {std::span<PyMethodDef>(FUNCTIONS)};

}  // namespace

const std::span<const Entry> CNS_NAMES = NAMES;

}  // namespace quiva::py
