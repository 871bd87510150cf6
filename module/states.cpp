// State and Region: the federative units and the geographic regions.
#include "module/states.hpp"

#include <string>

#include "module/frame/entries.hpp"

namespace quiva::py {
namespace {

constexpr const char* REGION_VARIANTS[] = {"Norte", "Nordeste", "CentroOeste", "Sudeste", "Sul"};
static_assert(std::size(REGION_VARIANTS) == Region::COUNT);
static_assert(std::size(STATE_VARIANTS) == State::COUNT);

const std::array<State, State::COUNT>& all_states() noexcept { return State::ALL; }

constexpr Signature STATE_ABBREVIATION = function_signature("state_abbreviation", "state");
constexpr Signature STATE_NAME = function_signature("state_name", "state");
constexpr Signature STATE_REGION = function_signature("state_region", "state");
constexpr Signature STATE_FROM_ABBREVIATION = function_signature("state_from_abbreviation", "abbr");
constexpr Signature ALL_STATES = function_signature("all_states");

PyMethodDef FUNCTIONS[] = {
    function<STATE_ABBREVIATION, &State::abbreviation>(
        "state_abbreviation(state)\n--\n\nGet the abbreviation of a state (e.g. \"SP\")."),
    function<STATE_NAME, &State::name>(
        "state_name(state)\n--\n\nGet the full name of a state (e.g. \"São Paulo\")."),
    function<STATE_REGION, &State::region>("state_region(state)\n--\n\nGet the geographic region of a state."),
    function<STATE_FROM_ABBREVIATION, &State::from_abbreviation>(
        "state_from_abbreviation(abbr)\n--\n\nParse a state from its two-letter abbreviation (case-insensitive)."),
    function<ALL_STATES, &all_states>("all_states()\n--\n\nReturns all 27 Brazilian states."),
};

}  // namespace

EnumClass REGION_CLASS{"builtins.Region", REGION_VARIANTS};
EnumClass STATE_CLASS{"builtins.State", STATE_VARIANTS};

namespace {
const Entry NAMES[] = {&REGION_CLASS, &STATE_CLASS, std::span<PyMethodDef>(FUNCTIONS)};
}
const std::span<const Entry> STATE_NAMES = NAMES;

}  // namespace quiva::py
