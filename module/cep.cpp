// Cep and PostalRegion: the postal code.
#include "module/cep.hpp"

#include <string>

#include "module/frame/entries.hpp"
#include "module/states.hpp"

namespace quiva::py {
namespace {

constexpr const char* POSTAL_REGION_VARIANTS[] = {
    "GranSaoPaulo", "InteriorSaoPaulo", "RjEs", "Mg", "BaSe", "PeAlPbRn", "CePiMaPaAmAcApRr", "DfGoToMtMsRo",
    "PrSc", "Rs",
};
static_assert(std::size(POSTAL_REGION_VARIANTS) == cep::POSTAL_REGION_COUNT);

std::string repr(const cep::Cep& value) { return "Cep('" + value.formatted() + "')"; }

constexpr Signature PARSE = static_signature("Cep", "parse", "raw");
constexpr Signature GENERATE = static_signature("Cep", "generate");
constexpr Signature GENERATE_FOR_REGION = static_signature("Cep", "generate_for_region", "region");
constexpr Signature GENERATE_FOR_STATE = static_signature("Cep", "generate_for_state", "state");
constexpr Signature IS_VALID = function_signature("cep_is_valid", "cep");
constexpr Signature IS_VALID_STRICT = function_signature("cep_is_valid_strict", "cep");
constexpr Signature FORMAT = function_signature("cep_format", "cep");
constexpr Signature REMOVE_SYMBOLS = function_signature("cep_remove_symbols", "cep");
constexpr Signature GENERATE_STRING = function_signature("cep_generate");
constexpr Signature GENERATE_STRING_FOR_REGION = function_signature("cep_generate_for_region", "region");
constexpr Signature GENERATE_STRING_FOR_STATE = function_signature("cep_generate_for_state", "state");

PyMethodDef METHODS[] = {
    static_method<PARSE, &cep::parse>("parse(raw)\n--\n\nParse a CEP string (accepts `#####-###` or `########`)."),
    static_method<GENERATE, &cep::generate>("generate()\n--\n\nGenerate a random valid CEP."),
    static_method<GENERATE_FOR_REGION, &cep::generate_for_region>(
        "generate_for_region(region)\n--\n\nGenerate a random CEP for a given postal region."),
    static_method<GENERATE_FOR_STATE, &cep::generate_for_state>(
        "generate_for_state(state)\n--\n\nGenerate a random CEP within the range of a given state."),
    method<&cep::Cep::as_str>("as_str", "as_str($self)\n--\n\nUnformatted 8-digit string."),
    method<&cep::Cep::formatted>("formatted", "formatted($self)\n--\n\nFormatted as `#####-###`."),
    method<&cep::Cep::masked>("masked", "masked($self)\n--\n\nMasked as `#####-***`."),
    {},
};

PyGetSetDef PROPERTIES[] = {
    property<&cep::Cep::postal_region>("postal_region", "Postal region derived from the 1st digit."),
    property<&cep::Cep::state>("state", "State lookup by CEP range."),
    {},
};

PyMethodDef FUNCTIONS[] = {
    function<IS_VALID, &cep::is_valid>(
        "cep_is_valid(cep)\n--\n\nLenient CEP validation (strips non-digit characters first)."),
    function<IS_VALID_STRICT, &cep::is_valid_strict>(
        "cep_is_valid_strict(cep)\n--\n\nStrict CEP validation (accepts only `#####-###` or `########`)."),
    function<FORMAT, &cep::format>(
        "cep_format(cep)\n--\n\nFormat a CEP string as `#####-###`.\n"
        "Returns `None` if the input doesn't contain exactly 8 digits."),
    function<REMOVE_SYMBOLS, &cep::remove_symbols>(
        "cep_remove_symbols(cep)\n--\n\nRemove all non-digit characters from a CEP string."),
    function<GENERATE_STRING, &cep::generate_string>(
        "cep_generate()\n--\n\nGenerate a random valid CEP as an 8-digit string."),
    function<GENERATE_STRING_FOR_REGION, &cep::generate_string_for_region>(
        "cep_generate_for_region(region)\n--\n\nGenerate a random CEP for a given postal region."),
    function<GENERATE_STRING_FOR_STATE, &cep::generate_string_for_state>(
        "cep_generate_for_state(state)\n--\n\nGenerate a random CEP within the range of a given state."),
};

}  // namespace

EnumClass POSTAL_REGION_CLASS{"builtins.PostalRegion", POSTAL_REGION_VARIANTS};
ValueClass CEP_CLASS = value_class<cep::Cep, &cep::Cep::formatted, &repr>("builtins.Cep", METHODS, PROPERTIES);

namespace {
const Entry NAMES[] = {&POSTAL_REGION_CLASS, &CEP_CLASS, std::span<PyMethodDef>(FUNCTIONS)};
}
const std::span<const Entry> CEP_NAMES = NAMES;

}  // namespace quiva::py
