// Argument parsing and conversion: the constant description of a callable, the parser
// that matches positional and keyword arguments to it, and the converters from a
// Python argument to the type a core operation takes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <vector>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "module/frame/classes.hpp"
#include "module/frame/errors.hpp"
#include "module/frame/faults.hpp"
#include "module/frame/results.hpp"
#include "module/python.hpp"
#include "module/ref.hpp"
#include "quiva/values.hpp"

namespace quiva::py {

inline constexpr std::size_t MAX_PARAMETERS = 5;

// The constant description of a callable with parameters: its name, the class of a
// static method (nullptr for a module function) and its parameter names; how many may
// be given by position (the rest are keyword-only), and which may be left out (bit i
// for parameter i: its slot stays empty and its converter gives the default).
struct Signature {
  const char* owner;
  const char* name;
  std::array<const char*, MAX_PARAMETERS> parameters;
  std::size_t count;
  std::size_t positional = MAX_PARAMETERS;
  std::uint32_t optional = 0;

  [[nodiscard]] constexpr std::size_t positional_count() const noexcept { return positional < count ? positional : count; }
  [[nodiscard]] constexpr bool is_optional(std::size_t i) const noexcept { return (optional >> i) & 1u; }
};

template <class... Names>
constexpr Signature function_signature(const char* name, Names... parameters) {
  static_assert(sizeof...(Names) <= MAX_PARAMETERS);
  return Signature{nullptr, name, {parameters...}, sizeof...(Names)};
}
// A module function with keyword-only or optional parameters.
template <class... Names>
constexpr Signature function_signature_with(const char* name, std::size_t positional, std::uint32_t optional,
                                            Names... parameters) {
  static_assert(sizeof...(Names) <= MAX_PARAMETERS);
  return Signature{nullptr, name, {parameters...}, sizeof...(Names), positional, optional};
}
template <class... Names>
constexpr Signature static_signature(const char* owner, const char* name, Names... parameters) {
  static_assert(sizeof...(Names) <= MAX_PARAMETERS);
  return Signature{owner, name, {parameters...}, sizeof...(Names)};
}

// Matches positional and keyword arguments to the parameters; fills `slots` with
// borrowed references. Allocates nothing unless it has to build an error.
bool parse_arguments(const Signature& signature, PyObject* args, PyObject* kwargs, PyObject** slots);

// Reads an int, or an object with __index__, as a signed 64-bit value; nothing, with
// the interpreter's error set, when it is neither or does not fit.
std::optional<long long> read_integer(PyObject* object);

// Converters from a Python argument to the type a core operation takes.
template <class T>
struct Argument;

template <>
struct Argument<std::string_view> {
  bool load(PyObject* object);
  [[nodiscard]] std::string_view get() const noexcept { return text; }
  Ref bytes;
  std::string_view text;
};

template <>
struct Argument<std::uint32_t> {
  bool load(PyObject* object);
  [[nodiscard]] std::uint32_t get() const noexcept { return value; }
  std::uint32_t value = 0;
};

// A flag, read by its truth as `if` reads it.
template <>
struct Argument<bool> {
  bool load(PyObject* object);
  [[nodiscard]] bool get() const noexcept { return value; }
  bool value = false;
};

// Names given as one str or an iterable of str (a list, a tuple, a set); the texts stay
// the call's for its length.
struct Names {
  std::vector<std::string_view> names;
};
template <>
struct Argument<Names> {
  bool load(PyObject* object);
  [[nodiscard]] const Names& get() const noexcept { return value; }
  std::vector<Ref> held;
  Names value;
};

// A name, or a function to call: `replace="mask"` or `replace=my_function`. The function
// is borrowed for the call's length.
struct NameOrFunction {
  std::string_view name;
  PyObject* function = nullptr;
};
template <>
struct Argument<NameOrFunction> {
  bool load(PyObject* object);
  [[nodiscard]] NameOrFunction get() const noexcept { return value; }
  Ref bytes;
  NameOrFunction value;
};

// Bytes, as a key or a tweak: a bytes object only (the limited API of 3.9 has no buffer
// protocol), borrowed for the call's length.
struct Bytes {
  std::span<const std::uint8_t> data;
};
template <>
struct Argument<Bytes> {
  bool load(PyObject* object);
  [[nodiscard]] Bytes get() const noexcept { return value; }
  Bytes value;
};

// An amount of reais: an int, a decimal.Decimal or a str whose text is digits with at
// most two decimals ("10", "10.5", "10.50"); anything else is a ValueError.
template <>
struct Argument<Amount> {
  bool load(PyObject* object);
  [[nodiscard]] Amount get() const noexcept { return value; }
  Amount value{0};
};

// A parameter that may be left out or given as None: nothing then, else what T reads.
template <class T>
struct Argument<std::optional<T>> {
  bool load(PyObject* object) {
    if (object == nullptr || object == Py_None) return true;
    if (!inner.load(object)) return false;
    value = inner.get();
    return true;
  }
  [[nodiscard]] std::optional<T> get() const noexcept { return value; }
  Argument<T> inner;
  std::optional<T> value;
};

template <Enumeration E>
struct Argument<E> {
  bool load(PyObject* object) {
    EnumClass& cls = PyClassOf<E>::cls();
    PyObject* type = cls.type();
    if (type == nullptr) return false;
    if (!PyObject_TypeCheck(object, reinterpret_cast<PyTypeObject*>(type))) {
      raise_wrong_type(object, cls.name());
      return false;
    }
    value = enum_from_index<E>(reinterpret_cast<EnumObject*>(object)->index);
    return true;
  }
  [[nodiscard]] E get() const noexcept { return value; }
  E value = enum_from_index<E>(0);
};

// An enumeration argument that may also be given by name (uf=State.SP or uf="sp"): what
// a core operation taking `E` is wrapped with where the name is the form people hold, as
// a column of abbreviations. The class reads its own names: PyClassOf<E>::from_name.
template <class E>
concept NamedEnumeration = Enumeration<E> && requires(std::string_view name) {
  { PyClassOf<E>::from_name(name) } -> std::same_as<std::optional<E>>;
};

template <NamedEnumeration E>
struct OrName {
  E value;
};

// A short str read in place as ASCII into `buffer`: a name is a few letters, and the
// call that takes one should not pay for a UTF-8 copy of it. Nothing for a longer str
// or one with other characters (and then no error is set).
inline constexpr std::size_t NAME_BUFFER = 16;  // longer than any variant's name
std::optional<std::string_view> ascii_name(PyObject* text, std::array<char, NAME_BUFFER>& buffer) noexcept;

// TypeError "'<type>' object is not an instance of '<Class>' or 'str'", or the
// ValueError "'<name>' is not a <Class>" for a str that names no variant.
void raise_not_enum_or_name(const EnumClass& cls, PyObject* object) noexcept;

template <NamedEnumeration E>
struct Argument<OrName<E>> {
  bool load(PyObject* object) {
    EnumClass& cls = PyClassOf<E>::cls();
    PyObject* type = cls.type();
    if (type == nullptr) return false;
    if (PyObject_TypeCheck(object, reinterpret_cast<PyTypeObject*>(type))) {
      value = enum_from_index<E>(reinterpret_cast<EnumObject*>(object)->index);
      return true;
    }
    if (PyUnicode_Check(object)) {
      std::array<char, NAME_BUFFER> buffer{};
      if (const auto name = ascii_name(object, buffer)) {
        if (const std::optional<E> found = PyClassOf<E>::from_name(*name)) {
          value = *found;
          return true;
        }
      }
    }
    raise_not_enum_or_name(cls, object);
    return false;
  }
  [[nodiscard]] OrName<E> get() const noexcept { return {value}; }
  E value = enum_from_index<E>(0);
};

// The parameter types of a callable (a function pointer or a member pointer, whose
// object is then the first parameter).
template <class F>
struct Callable;
template <class R, class... A>
struct Callable<R (*)(A...)> {
  using parameters = std::tuple<std::remove_cvref_t<A>...>;
};
template <class R, class... A>
struct Callable<R (*)(A...) noexcept> : Callable<R (*)(A...)> {};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...) const> {
  using parameters = std::tuple<C, std::remove_cvref_t<A>...>;
};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...) const noexcept> : Callable<R (C::*)(A...) const> {};

// Calls a core function, or a member function of the value given first, or reads a
// member; what std::invoke does, without <functional> in every unit.
template <auto Fn, class First, class... Rest>
decltype(auto) call_core(First&& first, Rest&&... rest) {
  if constexpr (std::is_member_function_pointer_v<decltype(Fn)>)
    return (std::forward<First>(first).*Fn)(std::forward<Rest>(rest)...);
  else if constexpr (std::is_member_object_pointer_v<decltype(Fn)>)
    return (std::forward<First>(first).*Fn);
  else
    return Fn(std::forward<First>(first), std::forward<Rest>(rest)...);
}

// Throws what the fault points of a test build ask for, where a core operation would
// be called; compiles to nothing in any other build.
inline void core_fault_points() {
  if (fault_point("internal_failure")) fail_internal("fault point: internal failure");
  if (fault_point("bad_alloc")) throw std::bad_alloc();
  if (fault_point("std_exception")) throw std::runtime_error("fault point: a standard exception");
  if (fault_point("unknown_exception")) throw 42;
}

template <auto Fn, class Params = typename Callable<decltype(Fn)>::parameters>
struct Invoker;
template <auto Fn, class... A>
struct Invoker<Fn, std::tuple<A...>> {
  static PyObject* call(const Signature& signature, PyObject* const* slots) {
    return call(signature, slots, std::index_sequence_for<A...>{});
  }

  template <std::size_t... I>
  static PyObject* call(const Signature& signature, PyObject* const* slots, std::index_sequence<I...>) {
    std::tuple<Argument<A>...> arguments;
    // Parameters are converted in declaration order; the first failure ends the call.
    const bool loaded = ([&] {
      if (std::get<I>(arguments).load(slots[I])) return true;
      add_parameter_note(signature.parameters[I]);
      return false;
    }() && ...);
    if (!loaded) return nullptr;
    core_fault_points();
    return to_python(call_core<Fn>(std::get<I>(arguments).get()...));
  }
};

}  // namespace quiva::py
