// What the CNPJ unit exposes to the rest of the module: the classes of Cnpj, CnpjKind
// and EstablishmentType, and its names in registration order.
#pragma once

#include <span>

#include "module/frame/classes.hpp"
#include "quiva/cnpj.hpp"

namespace quiva::py {

extern EnumClass CNPJ_KIND_CLASS, ESTABLISHMENT_TYPE_CLASS;
extern ValueClass CNPJ_CLASS;

template <> struct PyClassOf<cnpj::CnpjKind> { static EnumClass& cls() noexcept { return CNPJ_KIND_CLASS; } };
template <> struct PyClassOf<cnpj::EstablishmentType> {
  static EnumClass& cls() noexcept { return ESTABLISHMENT_TYPE_CLASS; }
};
template <> struct PyClassOf<cnpj::Cnpj> { static ValueClass& cls() noexcept { return CNPJ_CLASS; } };

extern const std::span<const Entry> CNPJ_NAMES;

}  // namespace quiva::py
