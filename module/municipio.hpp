// What the municipality unit exposes to the rest of the module: the class of
// Municipio, how its instances hold a record, and its names in registration order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "module/frame/classes.hpp"
#include "quiva/municipio.hpp"
#include "quiva/result.hpp"

namespace quiva::py {

extern ValueClass MUNICIPIO_CLASS;

template <> struct PyClassOf<Municipio> { static ValueClass& cls() noexcept { return MUNICIPIO_CLASS; } };

// Records of the municipality table live as long as the process: an instance holds
// the record's position in the table, never a pointer that a record returned by
// value could leave dangling. A record from outside the table is a broken invariant.
template <>
struct Payload<Municipio> {
  using type = std::uint16_t;
  static const Municipio& view(std::uint16_t stored) noexcept { return municipios()[stored]; }
  static std::uint16_t store(const Municipio& value) {
    const std::span<const Municipio> table = municipios();
    if (&value < table.data() || &value >= table.data() + table.size())
      fail_internal("a Municipio outside the municipality table");
    const auto position = static_cast<std::size_t>(&value - table.data());
    if (position > UINT16_MAX) fail_internal("a municipality table position beyond 16 bits");
    return static_cast<std::uint16_t>(position);
  }
};

extern const std::span<const Entry> MUNICIPIO_NAMES;

}  // namespace quiva::py
