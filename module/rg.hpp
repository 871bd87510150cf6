// What the RG unit exposes to the rest of the module: the class of Rg, and its names in
// registration order.
#pragma once

#include <span>

#include "module/frame/classes.hpp"
#include "quiva/rg.hpp"

namespace quiva::py {

extern ValueClass RG_CLASS;

template <> struct PyClassOf<rg::Rg> { static ValueClass& cls() noexcept { return RG_CLASS; } };

extern const std::span<const Entry> RG_NAMES;

}  // namespace quiva::py
