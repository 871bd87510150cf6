// Placa: the vehicle licence plate, older and Mercosul.
#include "module/extra/documents.hpp"
#include "module/frame/entries.hpp"
#include "quiva/placa.hpp"

namespace quiva::py {
namespace {

constexpr Signature IS_VALID = function_signature("placa_is_valid", "placa");
constexpr Signature IS_VALID_STRICT = function_signature("placa_is_valid_strict", "placa");
constexpr Signature FORMAT = function_signature("placa_format", "placa");
constexpr Signature REMOVE_SYMBOLS = function_signature("placa_remove_symbols", "placa");
constexpr Signature GENERATE = function_signature("placa_generate");
constexpr Signature KIND = function_signature("placa_kind", "placa");
constexpr Signature TO_MERCOSUL = function_signature("placa_to_mercosul", "placa");

PyMethodDef FUNCTIONS[] = {
    function<IS_VALID, &placa::is_valid>(
        "placa_is_valid(placa)\n--\n\nLenient plate validation (keeps letters, upper-cased, and digits).\n"
        "Accepts the older `AAA9999` and the Mercosul `AAA9A99`; every letter A-Z may stand in a letter's place."),
    function<IS_VALID_STRICT, &placa::is_valid_strict>(
        "placa_is_valid_strict(placa)\n--\n\nStrict plate validation (accepts only the upper-case `AAA9999`, "
        "`AAA-9999`, `AAA9A99` or `AAA-9A99`).\nRaises `ValueError` naming the first fault: length, characters, "
        "format."),
    function<FORMAT, &placa::format>(
        "placa_format(placa)\n--\n\nFormat a plate as it is written: `AAA-9999` for an older plate, `AAA9A99` "
        "for a Mercosul one.\nReturns `None` for an invalid plate."),
    function<REMOVE_SYMBOLS, &placa::remove_symbols>(
        "placa_remove_symbols(placa)\n--\n\nThe letters (upper-cased) and digits of a plate string."),
    function<GENERATE, &placa::generate_string>(
        "placa_generate()\n--\n\nGenerate a random Mercosul plate, the plates issued now, as `AAA9A99`."),
    function<KIND, &placa::kind>(
        "placa_kind(placa)\n--\n\n`\"antiga\"` or `\"mercosul\"` for a valid plate; `None` for an invalid one."),
    function<TO_MERCOSUL, &placa::to_mercosul>(
        "placa_to_mercosul(placa)\n--\n\nThe Mercosul form of a valid plate: an older plate's fifth digit 0-9 "
        "becomes the letter A-J.\nA Mercosul plate is returned as it is; `None` for an invalid plate."),
};

const Entry NAMES[] = {std::span<PyMethodDef>(FUNCTIONS)};

}  // namespace

const std::span<const Entry> PLACA_NAMES = NAMES;

}  // namespace quiva::py
