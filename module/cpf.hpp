// What the CPF unit exposes to the rest of the module: the classes of Cpf and
// FiscalRegion, and its names in registration order.
#pragma once

#include <span>

#include "module/frame/classes.hpp"
#include "quiva/cpf.hpp"

namespace quiva::py {

extern EnumClass FISCAL_REGION_CLASS;
extern ValueClass CPF_CLASS;

template <> struct PyClassOf<cpf::FiscalRegion> { static EnumClass& cls() noexcept { return FISCAL_REGION_CLASS; } };
template <> struct PyClassOf<cpf::Cpf> { static ValueClass& cls() noexcept { return CPF_CLASS; } };

extern const std::span<const Entry> CPF_NAMES;

}  // namespace quiva::py
