// Título de eleitor: the voter registration number, and the state it was enrolled in.
#include "module/extra/documents.hpp"
#include "module/frame/entries.hpp"
#include "module/states.hpp"
#include "quiva/titulo.hpp"

namespace quiva::py {
namespace {

constexpr Signature IS_VALID = function_signature("titulo_is_valid", "titulo");
constexpr Signature IS_VALID_STRICT = function_signature("titulo_is_valid_strict", "titulo");
constexpr Signature FORMAT = function_signature("titulo_format", "titulo");
constexpr Signature REMOVE_SYMBOLS = function_signature("titulo_remove_symbols", "titulo");
constexpr Signature GENERATE = function_signature("titulo_generate");
constexpr Signature UF = function_signature("titulo_uf", "titulo");

PyMethodDef FUNCTIONS[] = {
    function<IS_VALID, &titulo::is_valid>(
        "titulo_is_valid(titulo)\n--\n\nLenient título de eleitor validation (strips non-digit characters first).\n"
        "The UF code must be 01-28 (28: enrolled abroad); for SP (01) and MG (02) a zero remainder "
        "gives the check digit 1. 5 to 11 digits are the number with its sequence's leading zeros dropped, "
        "as the TSE issues it (`4356870906` is `0043 5687 0906`); more than 12 are refused."),
    function<IS_VALID_STRICT, &titulo::is_valid_strict>(
        "titulo_is_valid_strict(titulo)\n--\n\nStrict título validation (accepts only `#### #### ####` or 12 digits).\n"
        "Raises `ValueError` naming the first fault: length, format, characters, UF code, check digits."),
    function<FORMAT, &titulo::format>(
        "titulo_format(titulo)\n--\n\nFormat a título string as `#### #### ####`, as on the card, its "
        "sequence's dropped leading zeros written back.\n"
        "Returns `None` if the input doesn't contain 5 to 12 digits."),
    function<REMOVE_SYMBOLS, &titulo::remove_symbols>(
        "titulo_remove_symbols(titulo)\n--\n\nRemove all non-digit characters from a título string."),
    function<GENERATE, &titulo::generate_string>(
        "titulo_generate()\n--\n\nGenerate a random valid título as a 12-digit string."),
    function<UF, &titulo::uf>(
        "titulo_uf(titulo)\n--\n\nThe `quiva.State` where a valid título was enrolled.\n"
        "Returns `None` for a voter enrolled abroad (code 28) and for an invalid título."),
};

const Entry NAMES[] = {std::span<PyMethodDef>(FUNCTIONS)};

}  // namespace

const std::span<const Entry> TITULO_NAMES = NAMES;

}  // namespace quiva::py
