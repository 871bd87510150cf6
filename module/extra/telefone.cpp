// Telefone: a Brazilian telephone number, its kind and its state.
#include "module/extra/documents.hpp"
#include "module/frame/entries.hpp"
#include "module/states.hpp"
#include "quiva/telefone.hpp"

namespace quiva::py {
namespace {

constexpr Signature IS_VALID = function_signature("telefone_is_valid", "telefone");
constexpr Signature IS_VALID_STRICT = function_signature("telefone_is_valid_strict", "telefone");
constexpr Signature FORMAT = function_signature("telefone_format", "telefone");
constexpr Signature REMOVE_SYMBOLS = function_signature("telefone_remove_symbols", "telefone");
constexpr Signature GENERATE = function_signature("telefone_generate");
constexpr Signature KIND = function_signature("telefone_kind", "telefone");
constexpr Signature STATE = function_signature("telefone_state", "telefone");
constexpr Signature E164 = function_signature("telefone_e164", "telefone");

PyMethodDef FUNCTIONS[] = {
    function<IS_VALID, &telefone::is_valid>(
        "telefone_is_valid(telefone)\n--\n\nLenient telephone validation (drops spaces, hyphens, dots, "
        "parentheses and a leading '+'; any other character is refused).\n"
        "A DDD in use (67 of them), then a mobile 9XXXX-XXXX or a landline [2-5]XXX-XXXX; 55 after '+', "
        "or the trunk prefix 0 with or without a carrier code, may come first. Eight-digit mobiles "
        "are refused. ANATEL's non-geographic numbers are read too: 0300, 0303, 0304, 0500, 0800 or "
        "0900 and seven digits, and the eight-digit 300X, 400X and 4020 numbers."),
    function<IS_VALID_STRICT, &telefone::is_valid_strict>(
        "telefone_is_valid_strict(telefone)\n--\n\nStrict telephone validation (accepts only the 8, 10 or "
        "11 national digits, `(11) 91234-5678` / `(11) 3123-4567` / `0800 123 4567` / `4004-0001`, or "
        "`+5511912345678`).\n"
        "Raises `ValueError` naming the first fault: length, format, characters, DDD or non-geographic "
        "code, number."),
    function<FORMAT, &telefone::format>(
        "telefone_format(telefone)\n--\n\nFormat a valid number as `(11) 91234-5678`, `(11) 3123-4567`, "
        "`0800 123 4567` or `4004-0001`.\n"
        "Returns `None` for an invalid number."),
    function<REMOVE_SYMBOLS, &telefone::remove_symbols>(
        "telefone_remove_symbols(telefone)\n--\n\nRemove all non-digit characters from a telephone string."),
    function<GENERATE, &telefone::generate_string>(
        "telefone_generate()\n--\n\nGenerate a random valid number as its 10 or 11 national digits."),
    function<KIND, &telefone::kind>(
        "telefone_kind(telefone)\n--\n\n`\"movel\"` or `\"fixo\"` for a valid geographic number; for a "
        "non-geographic one, who pays: `\"gratuito\"` (0800), `\"compartilhado\"` (0300, 0303, 0304, "
        "300X, 400X, 4020), `\"doacao\"` (0500) or `\"valor_adicionado\"` (0900); `None` for an invalid one."),
    function<STATE, &telefone::state>(
        "telefone_state(telefone)\n--\n\nThe `quiva.State` of a valid number's DDD; `None` for an invalid or a "
        "non-geographic one.\n"
        "DDD 61 is the Federal District's, though it also serves the towns of Goiás around it."),
    function<E164, &telefone::e164>(
        "telefone_e164(telefone)\n--\n\nA valid number in E.164 form, `+5511912345678`; `None` for an invalid "
        "one, and for a non-geographic one, whose codes ANATEL defines for calls inside Brazil only."),
};

const Entry NAMES[] = {std::span<PyMethodDef>(FUNCTIONS)};

}  // namespace

const std::span<const Entry> TELEFONE_NAMES = NAMES;

}  // namespace quiva::py
