// Rg: the state identity-card number, parsed and generated for a given UF.
#include "module/rg.hpp"

#include <string>

#include "module/frame/entries.hpp"
#include "module/states.hpp"

namespace quiva::py {
namespace {

std::string repr(const rg::Rg& value) {
  return "Rg('" + value.formatted() + "', " + std::string(value.uf().abbreviation()) + ")";
}

constexpr Signature PARSE = static_signature("Rg", "parse", "raw", "uf");
constexpr Signature GENERATE = static_signature("Rg", "generate", "uf");
constexpr Signature IS_VALID = function_signature("rg_is_valid", "rg", "uf");
constexpr Signature IS_VALID_STRICT = function_signature("rg_is_valid_strict", "rg", "uf");
constexpr Signature FORMAT = function_signature("rg_format", "rg", "uf");
constexpr Signature REMOVE_SYMBOLS = function_signature("rg_remove_symbols", "rg", "uf");
constexpr Signature COMPUTE_CHECK_DIGIT = function_signature("rg_compute_check_digit", "base", "uf");
constexpr Signature GENERATE_STRING = function_signature("rg_generate", "uf");

PyMethodDef METHODS[] = {
    static_method<PARSE, &rg::parse>("parse(raw, uf)\n--\n\nParse an RG string for the given UF."),
    static_method<GENERATE, &rg::generate>(
        "generate(uf)\n--\n\nGenerate a random valid RG. Currently SP only; other UFs raise `ValueError`."),
    method<&rg::Rg::as_str>("as_str", "as_str($self)\n--\n\nUnformatted body."),
    method<&rg::Rg::formatted>("formatted", "formatted($self)\n--\n\nFormatted per the UF mask."),
    method<&rg::Rg::masked>(
        "masked", "masked($self)\n--\n\nMasked representation \u2014 first 2 digits visible, rest masked."),
    method<&rg::Rg::body>("body",
                          "body($self)\n--\n\nBody without check digit (SP: 8-digit base; others: full string)."),
    {},
};

PyGetSetDef PROPERTIES[] = {
    property<&rg::Rg::uf>("uf", nullptr),
    property<&rg::Rg::check_digit>("check_digit", nullptr),
    {},
};

// The functions have a signature and no description, so their __doc__ is None.
PyMethodDef FUNCTIONS[] = {
    function<IS_VALID, &rg::is_valid>("rg_is_valid(rg, uf)\n--\n\n"),
    function<IS_VALID_STRICT, &rg::is_valid_strict>("rg_is_valid_strict(rg, uf)\n--\n\n"),
    function<FORMAT, &rg::format>("rg_format(rg, uf)\n--\n\n"),
    function<REMOVE_SYMBOLS, &rg::remove_symbols>("rg_remove_symbols(rg, uf)\n--\n\n"),
    function<COMPUTE_CHECK_DIGIT, &rg::compute_check_digit>("rg_compute_check_digit(base, uf)\n--\n\n"),
    function<GENERATE_STRING, &rg::generate_string>("rg_generate(uf)\n--\n\n"),
};

}  // namespace

ValueClass RG_CLASS = value_class<rg::Rg, &rg::Rg::formatted, &repr>("builtins.Rg", METHODS, PROPERTIES);

namespace {
const Entry NAMES[] = {&RG_CLASS, std::span<PyMethodDef>(FUNCTIONS)};
}
const std::span<const Entry> RG_NAMES = NAMES;

}  // namespace quiva::py
