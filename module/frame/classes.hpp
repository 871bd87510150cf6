// Class descriptions: the enumeration and value classes each document's unit fills
// in, the instances' layout, and the mapping from a core type to its Python class.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <variant>

#include "module/frame/cell.hpp"
#include "module/python.hpp"

namespace quiva::py {

// The most variants an enumeration class may have: the bound of its variant array.
inline constexpr std::size_t MAX_VARIANTS = 32;

// An enumeration class: one shared object per variant, repr "Class.Variant", int(),
// equality with its own variants and with integers, no hash, no constructor.
struct EnumClass {
  template <std::size_t N>
  constexpr EnumClass(const char* qualified, const char* const (&names)[N]) noexcept
      : qualified_name(qualified), variants(names) {
    static_assert(N > 0 && N <= MAX_VARIANTS, "an enumeration class holds 1 to MAX_VARIANTS variants");
  }
  // A class another of the package's modules made: `home` is imported on first need
  // and its class and variant objects are used, so that both modules hand out the very
  // same objects (quiva_extra's States are quiva's).
  template <std::size_t N>
  constexpr EnumClass(const char* qualified, const char* const (&names)[N], const char* home) noexcept
      : EnumClass(qualified, names) {
    home_module = home;
  }

  const char* qualified_name;  // "builtins.State": the class's module is builtins
  std::span<const char* const> variants;
  const char* home_module = nullptr;  // the module that makes the class; nullptr: this one

  [[nodiscard]] const char* name() const noexcept;
  // Borrowed; creates the class and all its variant objects on first need. The class
  // and its variants are published together, only once all of them exist.
  PyObject* type();
  // New reference to the shared object of a variant.
  PyObject* variant(std::uint8_t index);

  OnceCell type_cell{};
  // Filled together with type_cell and never changed after; read only once the cell
  // holds the class.
  std::array<PyObject*, MAX_VARIANTS> variant_objects{};
};

// A value class: immutable instances holding one core value, created only by the
// module's functions; str and repr of its own, identity equality and hash.
struct ValueClass {
  const char* qualified_name;  // "builtins.Cpf"
  int instance_size;
  void (*dealloc)(PyObject*);
  reprfunc str;
  reprfunc repr;
  PyMethodDef* methods;
  PyGetSetDef* properties;

  [[nodiscard]] const char* name() const noexcept;
  PyObject* type();  // borrowed; created on first need

  OnceCell type_cell{};
};

// Which Python class stands for a core type: each document's header specialises it
// for the types it exposes.
template <class T>
struct PyClassOf;

template <class T>
concept Enumeration = requires {
  { PyClassOf<T>::cls() } -> std::same_as<EnumClass&>;
};
template <class T>
concept Value = requires {
  { PyClassOf<T>::cls() } -> std::same_as<ValueClass&>;
};

template <Enumeration E>
constexpr std::uint8_t enum_index(E value) noexcept {
  if constexpr (requires { value.index(); }) return value.index();
  else return static_cast<std::uint8_t>(value);
}
template <Enumeration E>
constexpr E enum_from_index(std::uint8_t index) noexcept {
  if constexpr (requires { E::from_index(index); }) return E::from_index(index);
  else return static_cast<E>(index);
}

struct EnumObject {
  PyObject_HEAD
  const EnumClass* cls;
  std::uint8_t index;
};

// How an instance holds its core value: a copy, unless a document's header says
// otherwise (a record of a table that lives as long as the process, say).
template <class T>
struct Payload {
  using type = T;
  static const T& view(const T& stored) noexcept { return stored; }
  static T store(const T& value) noexcept { return value; }
};

template <class T>
struct ValueObject {
  PyObject_HEAD
  typename Payload<T>::type payload;
};

template <Value T>
const T& value_of(PyObject* self) noexcept {
  return Payload<T>::view(reinterpret_cast<ValueObject<T>*>(self)->payload);
}

template <Value T>
void value_dealloc(PyObject* self) {
  using Stored = typename Payload<T>::type;
  reinterpret_cast<ValueObject<T>*>(self)->payload.~Stored();
  PyTypeObject* type = Py_TYPE(self);
  reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free))(self);
  Py_DecRef(reinterpret_cast<PyObject*>(type));
}

// A new instance of a value class, or nullptr with the error set.
PyObject* allocate_instance(ValueClass& cls);

// One name of the module: a class or a run of functions, in registration order.
// A named-tuple class the module registers under its name (results.hpp: NamedTupleOf).
struct NamedTupleClass {
  const char* name;
  PyTypeObject* (*type)();
};

using Entry = std::variant<EnumClass*, ValueClass*, NamedTupleClass, std::span<PyMethodDef>>;

}  // namespace quiva::py
