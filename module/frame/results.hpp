// Result conversion: the Python object for each kind of core result, as overloads.
// Every to_python answers a new reference, or nullptr with the error set.
#pragma once

#include <concepts>
#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "module/frame/cell.hpp"
#include "module/frame/classes.hpp"
#include "module/frame/errors.hpp"
#include "module/python.hpp"
#include "module/ref.hpp"
#include "quiva/result.hpp"
#include "quiva/values.hpp"

namespace quiva::py {

// A document's error enumeration: converted to ValueError with its message.
template <class E>
concept CoreError = std::is_enum_v<E> && requires(E error) {
  { message(error) } -> std::convertible_to<std::string_view>;
};

// A text of the core (std::string or std::string_view) becomes a str.
template <class T>
concept Text = std::convertible_to<const T&, std::string_view>;

// A sequence of results (an array, a span, a vector) becomes a list; a text is not one.
template <class R>
concept ResultList = !Text<R> && requires(const R& list) {
  { list.size() } -> std::convertible_to<std::size_t>;
  list.begin();
  list.end();
};

// A record of the core returned as a dict: a unit specialises RecordOf<T> with
// `fields`, a tuple of field(key, &T::member) in the order the dict lists them.
template <class T>
struct RecordOf;
template <class T, class M>
struct Field {
  const char* key;
  M T::*member;
};
template <class T, class M>
constexpr Field<T, M> field(const char* key, M T::*member) noexcept {
  return {key, member};
}
template <class T>
concept Record = requires { RecordOf<T>::fields; };

// A record of the core returned as a named tuple (a struct sequence, as os.stat_result):
// a unit specialises NamedTupleOf<T> with `fields` as RecordOf's and `type()`, the
// class, made once by struct_sequence_type from the unit's PyStructSequence_Desc.
template <class T>
struct NamedTupleOf;
template <class T>
concept NamedTuple = requires {
  NamedTupleOf<T>::fields;
  { NamedTupleOf<T>::type() } -> std::same_as<PyTypeObject*>;
};
// The class described by `desc`, made on first use and kept for the process; nullptr
// with the error set when it cannot be made.
PyTypeObject* struct_sequence_type(OnceCell& cell, PyStructSequence_Desc& desc);

// A sequence the caller sees as a tuple rather than a list.
template <class R>
struct AsTuple {
  R items;
};

// A core enumeration that Python sees as its name, a str ("movel", "definitivo"):
// an enum with a name() of its own and no class of the module.
template <class E>
concept NamedKind = std::is_enum_v<E> && !Enumeration<E> && requires(E kind) {
  { name(kind) } -> std::convertible_to<std::string_view>;
};

// The overloads refer to one another, so all are declared before any is defined.
inline PyObject* to_python(bool value) noexcept;
template <std::integral T>
  requires(!std::same_as<T, bool>)
PyObject* to_python(T value) noexcept;
template <Text T>
PyObject* to_python(const T& text) noexcept;
template <Enumeration E>
PyObject* to_python(E value);
template <Value T>
PyObject* to_python(const T& value);
template <Record T>
PyObject* to_python(const T& record);
template <NamedTuple T>
PyObject* to_python(const T& record);
template <class R>
PyObject* to_python(const AsTuple<R>& sequence);
inline PyObject* to_python(double value) noexcept;
template <NamedKind E>
PyObject* to_python(E kind) noexcept;
PyObject* to_python(const Amount& amount);
PyObject* to_python(const Date& date);
template <class T>
PyObject* to_python(const T* pointer);
template <class T>
PyObject* to_python(const std::optional<T>& result);
template <CoreError E>
PyObject* to_python(const std::optional<E>& error);
template <class T, class E>
PyObject* to_python(const Result<T, E>& result);
template <class A, class B>
PyObject* to_python(const std::pair<A, B>& pair);
template <ResultList R>
PyObject* to_python(const R& list);

PyObject* text_to_python(std::string_view text) noexcept;

inline PyObject* none() noexcept {
  Py_IncRef(Py_None);
  return Py_None;
}

inline PyObject* to_python(bool value) noexcept {
  PyObject* object = value ? Py_True : Py_False;
  Py_IncRef(object);
  return object;
}

template <std::integral T>
  requires(!std::same_as<T, bool>)
PyObject* to_python(T value) noexcept {
  if constexpr (std::is_signed_v<T>) return PyLong_FromLongLong(value);
  else return PyLong_FromUnsignedLongLong(value);
}

template <Text T>
PyObject* to_python(const T& text) noexcept {
  return text_to_python(text);
}

// The shared object of the variant.
template <Enumeration E>
PyObject* to_python(E value) {
  return PyClassOf<E>::cls().variant(enum_index(value));
}

// A new instance of the value's class holding the value.
template <Value T>
PyObject* to_python(const T& value) {
  PyObject* object = allocate_instance(PyClassOf<T>::cls());
  if (object != nullptr)
    new (&reinterpret_cast<ValueObject<T>*>(object)->payload) typename Payload<T>::type(Payload<T>::store(value));
  return object;
}

// A dict of the record's fields, keyed as its RecordOf lists them.
template <Record T>
PyObject* to_python(const T& record) {
  Ref dict = Ref::steal(PyDict_New());
  if (!dict) return nullptr;
  const bool filled = std::apply(
      [&](const auto&... fields) {
        return ([&] {
          Ref value = Ref::steal(to_python(record.*(fields.member)));
          return value && PyDict_SetItemString(dict.get(), fields.key, value.get()) == 0;
        }() && ...);
      },
      RecordOf<T>::fields);
  return filled ? dict.release() : nullptr;
}

template <NamedTuple T>
PyObject* to_python(const T& record) {
  PyTypeObject* type = NamedTupleOf<T>::type();
  if (type == nullptr) return nullptr;
  Ref tuple = Ref::steal(PyStructSequence_New(type));
  if (!tuple) return nullptr;
  Py_ssize_t index = 0;
  const bool filled = std::apply(
      [&](const auto&... fields) {
        return ([&] {
          PyObject* value = to_python(record.*(fields.member));
          if (value == nullptr) return false;
          PyStructSequence_SetItem(tuple.get(), index++, value);  // steals value
          return true;
        }() && ...);
      },
      NamedTupleOf<T>::fields);
  return filled ? tuple.release() : nullptr;
}

template <class R>
PyObject* to_python(const AsTuple<R>& sequence) {
  Ref out = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(sequence.items.size())));
  if (!out) return nullptr;
  Py_ssize_t index = 0;
  for (const auto& element : sequence.items) {
    PyObject* item = to_python(element);
    if (item == nullptr) return nullptr;
    PyTuple_SetItem(out.get(), index++, item);  // steals item
  }
  return out.release();
}

inline PyObject* to_python(double value) noexcept { return PyFloat_FromDouble(value); }

template <NamedKind E>
PyObject* to_python(E kind) noexcept {
  return text_to_python(name(kind));
}

// A record found or not: the record, or None.
template <class T>
PyObject* to_python(const T* pointer) {
  return pointer == nullptr ? none() : to_python(*pointer);
}

// A value or nothing: the value, or None.
template <class T>
PyObject* to_python(const std::optional<T>& result) {
  return result ? to_python(*result) : none();
}

// An optional error (a strict validation): None when valid, else ValueError. More
// constrained than the optional value above, so it is chosen for error enumerations.
template <CoreError E>
PyObject* to_python(const std::optional<E>& error) {
  if (!error) return none();
  raise_value_error(message(*error));
  return nullptr;
}

template <class T, class E>
PyObject* to_python(const Result<T, E>& result) {
  if (!result.ok()) {
    raise_value_error(message(result.error()));
    return nullptr;
  }
  return to_python(result.value());
}

template <class A, class B>
PyObject* to_python(const std::pair<A, B>& pair) {
  Ref first = Ref::steal(to_python(pair.first));
  if (!first) return nullptr;
  Ref second = Ref::steal(to_python(pair.second));
  if (!second) return nullptr;
  return PyTuple_Pack(2, first.get(), second.get());
}

template <ResultList R>
PyObject* to_python(const R& list) {
  Ref out = Ref::steal(PyList_New(static_cast<Py_ssize_t>(list.size())));
  if (!out) return nullptr;
  Py_ssize_t index = 0;
  for (const auto& element : list) {
    PyObject* item = to_python(element);
    if (item == nullptr) return nullptr;
    PyList_SetItem(out.get(), index++, item);  // steals item
  }
  return out.release();
}

// Calls `function` with the Python form of `value` and answers the str it returns, as
// UTF-8; throws PythonErrorSet when the call raises or returns anything but a str
// (`role` names the function in that TypeError: "replace").
std::string text_from(PyObject* result, const char* role);
template <class T>
std::string call_for_text(PyObject* function, const T& value, const char* role) {
  Ref argument = Ref::steal(to_python(value));
  if (!argument) throw PythonErrorSet{};
  return text_from(PyObject_CallFunctionObjArgs(function, argument.get(), nullptr), role);
}

}  // namespace quiva::py
