// RENAVAM: the national vehicle registration code.
#include "module/extra/documents.hpp"
#include "module/frame/entries.hpp"
#include "quiva/renavam.hpp"

namespace quiva::py {
namespace {

constexpr Signature IS_VALID = function_signature("renavam_is_valid", "renavam");
constexpr Signature IS_VALID_STRICT = function_signature("renavam_is_valid_strict", "renavam");
constexpr Signature FORMAT = function_signature("renavam_format", "renavam");
constexpr Signature REMOVE_SYMBOLS = function_signature("renavam_remove_symbols", "renavam");
constexpr Signature GENERATE = function_signature("renavam_generate");

PyMethodDef FUNCTIONS[] = {
    function<IS_VALID, &renavam::is_valid>(
        "renavam_is_valid(renavam)\n--\n\nLenient RENAVAM validation (strips non-digit characters first).\n"
        "A 9-digit code issued before 2013 is read as the 11-digit code DENATRAN keeps, zeros added "
        "on the left. All-equal digits are refused: none is issued."),
    function<IS_VALID_STRICT, &renavam::is_valid_strict>(
        "renavam_is_valid_strict(renavam)\n--\n\nStrict RENAVAM validation (accepts only 11 digits, or 9 of a "
        "legacy code).\nRaises `ValueError` naming the first fault: length, characters, repeated digits, check digit."),
    function<FORMAT, &renavam::format>(
        "renavam_format(renavam)\n--\n\nThe RENAVAM's canonical form, its 11 digits (a legacy code gains "
        "its zeros).\nReturns `None` if the input doesn't contain exactly 11 or 9 digits."),
    function<REMOVE_SYMBOLS, &renavam::remove_symbols>(
        "renavam_remove_symbols(renavam)\n--\n\nRemove all non-digit characters from a RENAVAM string."),
    function<GENERATE, &renavam::generate_string>(
        "renavam_generate()\n--\n\nGenerate a random valid RENAVAM as an 11-digit string."),
};

const Entry NAMES[] = {std::span<PyMethodDef>(FUNCTIONS)};

}  // namespace

const std::span<const Entry> RENAVAM_NAMES = NAMES;

}  // namespace quiva::py
