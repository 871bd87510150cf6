// PIS/PASEP/NIT/NIS: the worker and social-programme number.
#include "module/extra/documents.hpp"
#include "module/frame/entries.hpp"
#include "quiva/pis.hpp"

namespace quiva::py {
namespace {

constexpr Signature IS_VALID = function_signature("pis_is_valid", "pis");
constexpr Signature IS_VALID_STRICT = function_signature("pis_is_valid_strict", "pis");
constexpr Signature FORMAT = function_signature("pis_format", "pis");
constexpr Signature REMOVE_SYMBOLS = function_signature("pis_remove_symbols", "pis");
constexpr Signature GENERATE = function_signature("pis_generate");

PyMethodDef FUNCTIONS[] = {
    function<IS_VALID, &pis::is_valid>(
        "pis_is_valid(pis)\n--\n\nLenient PIS/PASEP/NIT/NIS validation (strips non-digit characters first).\n"
        "All-equal digits are refused, as for the CPF: none is issued."),
    function<IS_VALID_STRICT, &pis::is_valid_strict>(
        "pis_is_valid_strict(pis)\n--\n\nStrict PIS validation (accepts only `###.#####.##-#` or 11 digits).\n"
        "Raises `ValueError` naming the first fault: length, format, characters, repeated digits, check digit."),
    function<FORMAT, &pis::format>(
        "pis_format(pis)\n--\n\nFormat a PIS string as `###.#####.##-#`.\n"
        "Returns `None` if the input doesn't contain exactly 11 digits."),
    function<REMOVE_SYMBOLS, &pis::remove_symbols>(
        "pis_remove_symbols(pis)\n--\n\nRemove all non-digit characters from a PIS string."),
    function<GENERATE, &pis::generate_string>("pis_generate()\n--\n\nGenerate a random valid PIS as an 11-digit string."),
};

const Entry NAMES[] = {std::span<PyMethodDef>(FUNCTIONS)};

}  // namespace

const std::span<const Entry> PIS_NAMES = NAMES;

}  // namespace quiva::py
