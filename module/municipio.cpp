// Municipio: IBGE's municipalities, looked up by code, state or name.
#include "module/municipio.hpp"

#include <string>

#include "module/frame/entries.hpp"
#include "module/states.hpp"

namespace quiva::py {
namespace {

std::string repr(const Municipio& value) {
  // The name goes in unescaped, as stored.
  return "Municipio(" + std::to_string(value.ibge_code) + ", '" + std::string(value.name) + "')";
}

constexpr Signature FROM_IBGE_CODE = function_signature("municipio_from_ibge_code", "code");
constexpr Signature CAPITAL_OF = function_signature("municipio_capital_of", "state");
constexpr Signature BY_STATE = function_signature("municipios_by_state", "state");
constexpr Signature SEARCH_BY_NAME = function_signature("municipio_search_by_name", "query");
constexpr Signature COUNT = function_signature("municipio_count");

PyGetSetDef PROPERTIES[] = {
    property<&Municipio::ibge_code>("ibge_code", "IBGE 7-digit code."),
    property<&Municipio::name>("name", "Municipality name."),
    property<&Municipio::state>("state", "State this municipality belongs to."),
    property<&Municipio::is_capital>("is_capital", "Whether this municipality is a state capital."),
    {},
};

PyMethodDef FUNCTIONS[] = {
    function<FROM_IBGE_CODE, &Municipio::from_ibge_code>(
        "municipio_from_ibge_code(code)\n--\n\nFind a municipality by its IBGE code."),
    function<CAPITAL_OF, &Municipio::capital_of>("municipio_capital_of(state)\n--\n\nGet the capital of a given state."),
    function<BY_STATE, &Municipio::by_state>(
        "municipios_by_state(state)\n--\n\nReturns all municipalities in a given state."),
    function<SEARCH_BY_NAME, &Municipio::search_by_name>(
        "municipio_search_by_name(query)\n--\n\n"
        "Find municipalities whose name contains the given substring (case-insensitive)."),
    function<COUNT, &Municipio::count>("municipio_count()\n--\n\nTotal number of municipalities."),
};

}  // namespace

ValueClass MUNICIPIO_CLASS =
    value_class<Municipio, &Municipio::text, &repr>("builtins.Municipio", nullptr, PROPERTIES);

namespace {
const Entry NAMES[] = {&MUNICIPIO_CLASS, std::span<PyMethodDef>(FUNCTIONS)};
}
const std::span<const Entry> MUNICIPIO_NAMES = NAMES;

}  // namespace quiva::py
