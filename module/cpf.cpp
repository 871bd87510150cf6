// Cpf and FiscalRegion: the individual taxpayer number.
#include "module/cpf.hpp"

#include <string>

#include "module/frame/entries.hpp"

namespace quiva::py {
namespace {

constexpr const char* FISCAL_REGION_VARIANTS[] = {
    "Rs", "DfGoMsMtTo", "AcAmApPaRoRr", "CeMaPi", "AlPbPeRn", "BaSe", "Mg", "EsRj", "Sp", "PrSc",
};
static_assert(std::size(FISCAL_REGION_VARIANTS) == cpf::FISCAL_REGION_COUNT);

std::string repr(const cpf::Cpf& value) { return "Cpf('" + value.formatted() + "')"; }

constexpr Signature PARSE = static_signature("Cpf", "parse", "raw");
constexpr Signature GENERATE = static_signature("Cpf", "generate");
constexpr Signature GENERATE_FOR_REGION = static_signature("Cpf", "generate_for_region", "region");
constexpr Signature IS_VALID = function_signature("cpf_is_valid", "cpf");
constexpr Signature IS_VALID_STRICT = function_signature("cpf_is_valid_strict", "cpf");
constexpr Signature FORMAT = function_signature("cpf_format", "cpf");
constexpr Signature REMOVE_SYMBOLS = function_signature("cpf_remove_symbols", "cpf");
constexpr Signature GENERATE_STRING = function_signature("cpf_generate");
constexpr Signature COMPUTE_CHECK_DIGITS = function_signature("cpf_compute_check_digits", "base");

PyMethodDef METHODS[] = {
    static_method<PARSE, &cpf::parse>(
        "parse(raw)\n--\n\nParse a CPF string (accepts `###.###.###-##` or `###########`)."),
    static_method<GENERATE, &cpf::generate>("generate()\n--\n\nGenerate a random valid CPF."),
    static_method<GENERATE_FOR_REGION, &cpf::generate_for_region>(
        "generate_for_region(region)\n--\n\nGenerate a random valid CPF for a specific fiscal region."),
    method<&cpf::Cpf::as_str>("as_str", "as_str($self)\n--\n\nUnformatted 11-digit string."),
    method<&cpf::Cpf::formatted>("formatted", "formatted($self)\n--\n\nFormatted as `###.###.###-##`."),
    method<&cpf::Cpf::masked>("masked", "masked($self)\n--\n\nMasked as `XXX.***.***-XX`."),
    {},
};

PyGetSetDef PROPERTIES[] = {
    property<&cpf::Cpf::fiscal_region>("fiscal_region", "Fiscal region derived from the 9th digit."),
    property<&cpf::Cpf::check_digits>("check_digits", "The two check digits as `(d1, d2)`."),
    {},
};

PyMethodDef FUNCTIONS[] = {
    function<IS_VALID, &cpf::is_valid>(
        "cpf_is_valid(cpf)\n--\n\nLenient CPF validation (strips non-digit characters first)."),
    function<IS_VALID_STRICT, &cpf::is_valid_strict>(
        "cpf_is_valid_strict(cpf)\n--\n\nStrict CPF validation (accepts only `###.###.###-##` or `###########`)."),
    function<FORMAT, &cpf::format>(
        "cpf_format(cpf)\n--\n\nFormat a CPF string as `###.###.###-##`.\n"
        "Returns `None` if the input doesn't contain exactly 11 digits."),
    function<REMOVE_SYMBOLS, &cpf::remove_symbols>(
        "cpf_remove_symbols(cpf)\n--\n\nRemove all non-digit characters from a CPF string."),
    function<GENERATE_STRING, &cpf::generate_string>(
        "cpf_generate()\n--\n\nGenerate a random valid CPF as an 11-digit string."),
    function<COMPUTE_CHECK_DIGITS, &cpf::compute_check_digits>(
        "cpf_compute_check_digits(base)\n--\n\nCompute check digits for a 9-digit CPF base.\n"
        "Returns `None` if the input is invalid."),
};

}  // namespace

EnumClass FISCAL_REGION_CLASS{"builtins.FiscalRegion", FISCAL_REGION_VARIANTS};
ValueClass CPF_CLASS = value_class<cpf::Cpf, &cpf::Cpf::formatted, &repr>("builtins.Cpf", METHODS, PROPERTIES);

namespace {
const Entry NAMES[] = {&FISCAL_REGION_CLASS, &CPF_CLASS, std::span<PyMethodDef>(FUNCTIONS)};
}
const std::span<const Entry> CPF_NAMES = NAMES;

}  // namespace quiva::py
