// What the states unit exposes to the rest of the module: the classes of State and
// Region, and its names in registration order.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "module/frame/classes.hpp"
#include "quiva/state.hpp"

namespace quiva::py {

// The State variants in the core's order; quiva_extra finds quiva's by these names.
inline constexpr const char* STATE_VARIANTS[] = {
    "AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
    "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO",
};

extern EnumClass REGION_CLASS, STATE_CLASS;

template <> struct PyClassOf<Region> { static EnumClass& cls() noexcept { return REGION_CLASS; } };
template <> struct PyClassOf<State> {
  static EnumClass& cls() noexcept { return STATE_CLASS; }
  // A State given by its abbreviation, in any case (uf="sp").
  static std::optional<State> from_name(std::string_view name) noexcept { return State::from_abbreviation(name); }
};

extern const std::span<const Entry> STATE_NAMES;

}  // namespace quiva::py
