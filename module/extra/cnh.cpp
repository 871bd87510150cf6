// CNH: the Registro Nacional of a driving licence.
#include "module/extra/documents.hpp"
#include "module/frame/entries.hpp"
#include "quiva/cnh.hpp"

namespace quiva::py {
namespace {

constexpr Signature IS_VALID = function_signature("cnh_is_valid", "cnh");
constexpr Signature IS_VALID_STRICT = function_signature("cnh_is_valid_strict", "cnh");
constexpr Signature FORMAT = function_signature("cnh_format", "cnh");
constexpr Signature REMOVE_SYMBOLS = function_signature("cnh_remove_symbols", "cnh");
constexpr Signature GENERATE = function_signature("cnh_generate");

PyMethodDef FUNCTIONS[] = {
    function<IS_VALID, &cnh::is_valid>(
        "cnh_is_valid(cnh)\n--\n\nLenient CNH validation (strips non-digit characters first).\n"
        "All-equal digits are refused: every one passes the check digits, and none is issued."),
    function<IS_VALID_STRICT, &cnh::is_valid_strict>(
        "cnh_is_valid_strict(cnh)\n--\n\nStrict CNH validation (accepts only 11 digits).\n"
        "Raises `ValueError` naming the first fault: length, characters, repeated digits, check digits."),
    function<FORMAT, &cnh::format>(
        "cnh_format(cnh)\n--\n\nThe CNH's canonical form, its 11 digits (a CNH has no mask).\n"
        "Returns `None` if the input doesn't contain exactly 11 digits."),
    function<REMOVE_SYMBOLS, &cnh::remove_symbols>(
        "cnh_remove_symbols(cnh)\n--\n\nRemove all non-digit characters from a CNH string."),
    function<GENERATE, &cnh::generate_string>("cnh_generate()\n--\n\nGenerate a random valid CNH as an 11-digit string."),
};

const Entry NAMES[] = {std::span<PyMethodDef>(FUNCTIONS)};

}  // namespace

const std::span<const Entry> CNH_NAMES = NAMES;

}  // namespace quiva::py
