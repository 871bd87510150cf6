// Entry points: the functions the interpreter calls, and the builders of method,
// property and class entries from plain C++ functions of the core.
#pragma once

#include "module/frame/arguments.hpp"
#include "module/frame/classes.hpp"
#include "module/frame/errors.hpp"
#include "module/frame/results.hpp"
#include "module/python.hpp"

namespace quiva::py {

template <const Signature& S, auto Fn>
PyObject* call_with_arguments(PyObject*, PyObject* args, PyObject* kwargs) noexcept {
  return guarded([&]() -> PyObject* {
    PyObject* slots[MAX_PARAMETERS] = {};
    if (!parse_arguments(S, args, kwargs, slots)) return nullptr;
    return Invoker<Fn>::call(S, slots);
  });
}

template <auto Fn>
PyObject* call_without_arguments(PyObject*, PyObject*) noexcept {
  return guarded([]() -> PyObject* {
    core_fault_points();
    return to_python(Fn());
  });
}

// The type whose instances a method, property or slot reads: the class of a member
// pointer, or the parameter of a free function taking the value.
template <class F>
struct Receiver;
template <class M, class C>
struct Receiver<M C::*> {
  using type = C;
};
template <class R, class C>
struct Receiver<R (*)(const C&)> {
  using type = C;
};
template <class R, class C>
struct Receiver<R (*)(const C&) noexcept> {
  using type = C;
};

template <auto Member>
PyObject* read_member(PyObject* self) noexcept {
  using T = typename Receiver<decltype(Member)>::type;
  return guarded([&]() -> PyObject* { return to_python(call_core<Member>(value_of<T>(self))); });
}

template <auto Member>
PyObject* method_entry(PyObject* self, PyObject*) noexcept {
  return read_member<Member>(self);
}

template <auto Member>
PyObject* property_entry(PyObject* self, void*) noexcept {
  return read_member<Member>(self);
}

template <class F>
PyCFunction as_cfunction(F function) noexcept {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

// A module function. Its docstring is "name(params)\n--\n\ndescription".
template <const Signature& S, auto Fn>
PyMethodDef function(const char* doc) noexcept {
  if constexpr (S.count == 0)
    return {S.name, as_cfunction(&call_without_arguments<Fn>), METH_NOARGS, doc};
  else
    return {S.name, as_cfunction(&call_with_arguments<S, Fn>), METH_VARARGS | METH_KEYWORDS, doc};
}

template <const Signature& S, auto Fn>
PyMethodDef static_method(const char* doc) noexcept {
  PyMethodDef def = function<S, Fn>(doc);
  def.ml_flags |= METH_STATIC;
  return def;
}

// An instance method without arguments; its docstring names $self.
template <auto Member>
PyMethodDef method(const char* name, const char* doc) noexcept {
  return {name, as_cfunction(&method_entry<Member>), METH_NOARGS, doc};
}

// A read-only property.
template <auto Member>
PyGetSetDef property(const char* name, const char* doc) noexcept {
  return {name, &property_entry<Member>, nullptr, doc, nullptr};
}

// A value class of core type T with its methods, properties and text forms.
template <Value T, auto Str, auto Repr>
ValueClass value_class(const char* qualified_name, PyMethodDef* methods, PyGetSetDef* properties) noexcept {
  return ValueClass{qualified_name, static_cast<int>(sizeof(ValueObject<T>)), &value_dealloc<T>,
                    &read_member<Str>, &read_member<Repr>, methods, properties};
}

}  // namespace quiva::py
