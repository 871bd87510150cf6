// Cnpj, CnpjKind and EstablishmentType: the company number, numeric or alphanumeric.
#include "module/cnpj.hpp"

#include <string>

#include "module/frame/entries.hpp"

namespace quiva::py {
namespace {

constexpr const char* KIND_VARIANTS[] = {"Numeric", "Alphanumeric"};
constexpr const char* ESTABLISHMENT_TYPE_VARIANTS[] = {"Matriz", "Filial"};
// The core's enumerations end with these variants.
static_assert(std::size(KIND_VARIANTS) == static_cast<std::size_t>(cnpj::CnpjKind::Alphanumeric) + 1);
static_assert(std::size(ESTABLISHMENT_TYPE_VARIANTS) == static_cast<std::size_t>(cnpj::EstablishmentType::Filial) + 1);

std::string repr(const cnpj::Cnpj& value) { return "Cnpj('" + value.formatted() + "')"; }

constexpr Signature PARSE = static_signature("Cnpj", "parse", "raw");
constexpr Signature GENERATE = static_signature("Cnpj", "generate", "kind");
constexpr Signature GENERATE_MATRIZ = static_signature("Cnpj", "generate_matriz", "kind");
constexpr Signature IS_VALID = function_signature("cnpj_is_valid", "cnpj");
constexpr Signature IS_VALID_STRICT = function_signature("cnpj_is_valid_strict", "cnpj");
constexpr Signature FORMAT = function_signature("cnpj_format", "cnpj");
constexpr Signature REMOVE_SYMBOLS = function_signature("cnpj_remove_symbols", "cnpj");
constexpr Signature GENERATE_STRING = function_signature("cnpj_generate", "kind");
constexpr Signature COMPUTE_CHECK_DIGITS = function_signature("cnpj_compute_check_digits", "base");

PyMethodDef METHODS[] = {
    static_method<PARSE, &cnpj::parse>(
        "parse(raw)\n--\n\nParse a CNPJ string (accepts `XX.XXX.XXX/XXXX-DD` or 14 raw characters)."),
    static_method<GENERATE, &cnpj::generate>("generate(kind)\n--\n\nGenerate a random valid CNPJ."),
    static_method<GENERATE_MATRIZ, &cnpj::generate_matriz>(
        "generate_matriz(kind)\n--\n\nGenerate a random valid CNPJ with ordem \"0001\" (Matriz)."),
    method<&cnpj::Cnpj::as_str>("as_str", "as_str($self)\n--\n\nUnformatted 14-character string."),
    method<&cnpj::Cnpj::formatted>("formatted", "formatted($self)\n--\n\nFormatted as `XX.XXX.XXX/XXXX-DD`."),
    method<&cnpj::Cnpj::masked>("masked", "masked($self)\n--\n\nMasked as `XX.XXX.XXX/****-**`."),
    method<&cnpj::Cnpj::raiz>("raiz", "raiz($self)\n--\n\nRoot (positions 1-8): identifies the company."),
    method<&cnpj::Cnpj::ordem>("ordem",
                               "ordem($self)\n--\n\nOrder (positions 9-12): identifies the establishment."),
    {},
};

PyGetSetDef PROPERTIES[] = {
    property<&cnpj::Cnpj::kind>("kind", "Whether the CNPJ is numeric or alphanumeric."),
    property<&cnpj::Cnpj::establishment_type>("establishment_type", "Whether this is Matriz or Filial."),
    property<&cnpj::Cnpj::check_digits>("check_digits", "The two check digits as `(d1, d2)`."),
    {},
};

PyMethodDef FUNCTIONS[] = {
    function<IS_VALID, &cnpj::is_valid>(
        "cnpj_is_valid(cnpj)\n--\n\nLenient CNPJ validation (strips non-alphanumeric characters first)."),
    function<IS_VALID_STRICT, &cnpj::is_valid_strict>(
        "cnpj_is_valid_strict(cnpj)\n--\n\n"
        "Strict CNPJ validation (accepts only `XX.XXX.XXX/XXXX-DD` or 14 raw characters)."),
    function<FORMAT, &cnpj::format>(
        "cnpj_format(cnpj)\n--\n\nFormat a CNPJ string as `XX.XXX.XXX/XXXX-DD`.\n"
        "Returns `None` if the input is not a valid 14-character CNPJ."),
    function<REMOVE_SYMBOLS, &cnpj::remove_symbols>(
        "cnpj_remove_symbols(cnpj)\n--\n\nRemove all non-alphanumeric characters from a CNPJ string, uppercase."),
    function<GENERATE_STRING, &cnpj::generate_string>(
        "cnpj_generate(kind)\n--\n\nGenerate a random valid CNPJ as a 14-character string."),
    function<COMPUTE_CHECK_DIGITS, &cnpj::compute_check_digits>(
        "cnpj_compute_check_digits(base)\n--\n\nCompute check digits for a 12-character CNPJ base.\n"
        "Returns `None` if the input is invalid."),
};

}  // namespace

EnumClass CNPJ_KIND_CLASS{"builtins.CnpjKind", KIND_VARIANTS};
EnumClass ESTABLISHMENT_TYPE_CLASS{"builtins.EstablishmentType", ESTABLISHMENT_TYPE_VARIANTS};
ValueClass CNPJ_CLASS =
    value_class<cnpj::Cnpj, &cnpj::Cnpj::formatted, &repr>("builtins.Cnpj", METHODS, PROPERTIES);

namespace {
const Entry NAMES[] = {&CNPJ_KIND_CLASS, &ESTABLISHMENT_TYPE_CLASS, &CNPJ_CLASS, std::span<PyMethodDef>(FUNCTIONS)};
}
const std::span<const Entry> CNPJ_NAMES = NAMES;

}  // namespace quiva::py
