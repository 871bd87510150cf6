// What the CEP unit exposes to the rest of the module: the classes of Cep and
// PostalRegion, and its names in registration order.
#pragma once

#include <span>

#include "module/frame/classes.hpp"
#include "quiva/cep.hpp"

namespace quiva::py {

extern EnumClass POSTAL_REGION_CLASS;
extern ValueClass CEP_CLASS;

template <> struct PyClassOf<cep::PostalRegion> { static EnumClass& cls() noexcept { return POSTAL_REGION_CLASS; } };
template <> struct PyClassOf<cep::Cep> { static ValueClass& cls() noexcept { return CEP_CLASS; } };

extern const std::span<const Entry> CEP_NAMES;

}  // namespace quiva::py
