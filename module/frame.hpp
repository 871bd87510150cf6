// The module frame: every piece of CPython plumbing lives here, so that a document's
// unit only declares what it exposes. It provides
//   - the once-only cells of the class and variant objects,
//   - the enumeration-class and value-class descriptions each unit fills in,
//   - argument parsing and conversion (text, enumeration, IBGE code) with their errors,
//   - result conversion of every core type and the mapping of core errors to ValueError,
//   - the boundary that turns C++ exceptions into Python exceptions,
//   - builders of method, property and slot entries from plain C++ functions.
#pragma once

#include <array>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "module/python.hpp"
#include "module/ref.hpp"
#include "quiva/cep.hpp"
#include "quiva/cnpj.hpp"
#include "quiva/cpf.hpp"
#include "quiva/municipio.hpp"
#include "quiva/result.hpp"
#include "quiva/rg.hpp"
#include "quiva/state.hpp"

namespace quiva::py {

// ---------------------------------------------------------------------------------
// Once-only cells

// A process-wide cell filled once under a guard. A filled cell is read without a lock.
// A thread that finds it empty releases the interpreter lock before it waits on the
// guard, so the thread filling the cell can always take the lock it needs.
class OnceCell {
 public:
  // Borrowed reference to the cell's object; nullptr with a Python error set when
  // `create` failed (the cell then stays empty and a later call tries again).
  template <class Create>
  PyObject* get(Create&& create) {
    if (PyObject* object = value_.load(std::memory_order_acquire)) return object;
    PyThreadState* thread = PyEval_SaveThread();
    std::unique_lock lock(guard_);
    PyEval_RestoreThread(thread);
    PyObject* object = value_.load(std::memory_order_acquire);
    if (object == nullptr) {
      object = create();
      if (object != nullptr) value_.store(object, std::memory_order_release);
    }
    return object;
  }

  [[nodiscard]] PyObject* peek() const noexcept { return value_.load(std::memory_order_acquire); }

 private:
  std::atomic<PyObject*> value_{nullptr};
  std::mutex guard_;
};

// ---------------------------------------------------------------------------------
// Errors

// Raises `type` with `text`, with the error currently set (if any) as its cause.
void raise_from_current(PyObject* type, const char* text);
// The dedicated exception for broken core invariants, derived from BaseException.
void raise_internal_failure(const char* text);
void raise_value_error(std::string_view message);
// "'<type>' object is not an instance of '<expected>'" (or the None form).
void raise_wrong_type(PyObject* value, const char* expected);
// Adds "while processing '<parameter>'" to the current exception where notes exist.
void add_parameter_note(const char* parameter);

// Runs an entry point's body, turning every C++ exception into a Python exception
// and answering `failure`: nothing unwinds into the interpreter.
template <class Body, class R = std::invoke_result_t<Body&>>
R guarded(Body&& body, R failure = R()) noexcept {
  try {
    return body();
  } catch (const InternalFailure& failure) {
    raise_internal_failure(failure.what());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& error) {
    raise_internal_failure(error.what());
  } catch (...) {
    raise_internal_failure("unexpected C++ exception");
  }
  return failure;
}

// ---------------------------------------------------------------------------------
// Classes

// An enumeration class: one shared object per variant, repr "Class.Variant", int(),
// equality with its own variants and with integers, no hash, no constructor.
struct EnumClass {
  const char* qualified_name;  // "builtins.State": the class's module is builtins
  std::span<const char* const> variants;

  [[nodiscard]] const char* name() const noexcept;
  // Borrowed; creates the class and all its variant objects on first need.
  PyObject* type();
  // New reference to the shared object of a variant.
  PyObject* variant(std::uint8_t index);

  OnceCell type_cell{};
  std::array<PyObject*, 32> variant_objects{};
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

// The classes of the module, each defined by its document's unit.
extern EnumClass REGION_CLASS, STATE_CLASS, FISCAL_REGION_CLASS, CNPJ_KIND_CLASS,
    ESTABLISHMENT_TYPE_CLASS, POSTAL_REGION_CLASS;
extern ValueClass CPF_CLASS, CNPJ_CLASS, CEP_CLASS, RG_CLASS, MUNICIPIO_CLASS;

// Which Python class stands for a core type.
template <class T>
struct PyClassOf;
template <> struct PyClassOf<Region> { static EnumClass& cls() { return REGION_CLASS; } };
template <> struct PyClassOf<State> { static EnumClass& cls() { return STATE_CLASS; } };
template <> struct PyClassOf<cpf::FiscalRegion> { static EnumClass& cls() { return FISCAL_REGION_CLASS; } };
template <> struct PyClassOf<cnpj::CnpjKind> { static EnumClass& cls() { return CNPJ_KIND_CLASS; } };
template <> struct PyClassOf<cnpj::EstablishmentType> {
  static EnumClass& cls() { return ESTABLISHMENT_TYPE_CLASS; }
};
template <> struct PyClassOf<cep::PostalRegion> { static EnumClass& cls() { return POSTAL_REGION_CLASS; } };
template <> struct PyClassOf<cpf::Cpf> { static ValueClass& cls() { return CPF_CLASS; } };
template <> struct PyClassOf<cnpj::Cnpj> { static ValueClass& cls() { return CNPJ_CLASS; } };
template <> struct PyClassOf<cep::Cep> { static ValueClass& cls() { return CEP_CLASS; } };
template <> struct PyClassOf<rg::Rg> { static ValueClass& cls() { return RG_CLASS; } };
template <> struct PyClassOf<Municipio> { static ValueClass& cls() { return MUNICIPIO_CLASS; } };

template <class T>
concept Enumeration = requires {
  { PyClassOf<T>::cls() } -> std::same_as<EnumClass&>;
};
template <class T>
concept Value = requires {
  { PyClassOf<T>::cls() } -> std::same_as<ValueClass&>;
};
template <class E>
concept CoreError = std::is_enum_v<E> && requires(E error) {
  { message(error) } -> std::convertible_to<std::string_view>;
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

// Records of the municipality table live as long as the process: an instance holds a
// pointer to its record instead of a copy.
template <class T>
struct Payload {
  using type = T;
  static const T& view(const T& stored) noexcept { return stored; }
  static T store(const T& value) noexcept { return value; }
};
template <>
struct Payload<Municipio> {
  using type = const Municipio*;
  static const Municipio& view(const Municipio* stored) noexcept { return *stored; }
  static const Municipio* store(const Municipio& value) noexcept { return &value; }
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
  std::destroy_at(&reinterpret_cast<ValueObject<T>*>(self)->payload);
  PyTypeObject* type = Py_TYPE(self);
  reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free))(self);
  Py_DecRef(reinterpret_cast<PyObject*>(type));
}

// A new instance of a value class, or nullptr with the error set.
PyObject* allocate_instance(ValueClass& cls);

// ---------------------------------------------------------------------------------
// Result conversion

template <class T> inline constexpr bool is_optional = false;
template <class T> inline constexpr bool is_optional<std::optional<T>> = true;
template <class T> inline constexpr bool is_result = false;
template <class T, class E> inline constexpr bool is_result<Result<T, E>> = true;
template <class T> inline constexpr bool is_pair = false;
template <class A, class B> inline constexpr bool is_pair<std::pair<A, B>> = true;

PyObject* text_to_python(std::string_view text);

// The Python object for a core result: a new reference, or nullptr with the error set.
template <class T>
PyObject* to_python(const T& result) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    PyObject* object = result ? Py_True : Py_False;
    Py_IncRef(object);
    return object;
  } else if constexpr (std::is_integral_v<U>) {
    if constexpr (std::is_signed_v<U>) return PyLong_FromLongLong(result);
    else return PyLong_FromUnsignedLongLong(result);
  } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
    return text_to_python(result);
  } else if constexpr (is_optional<U>) {
    if (result) {
      if constexpr (CoreError<typename U::value_type>) {
        raise_value_error(message(*result));
        return nullptr;
      } else {
        return to_python(*result);
      }
    }
    Py_IncRef(Py_None);
    return Py_None;
  } else if constexpr (is_result<U>) {
    if (!result.ok()) {
      raise_value_error(message(result.error()));
      return nullptr;
    }
    return to_python(result.value());
  } else if constexpr (std::is_pointer_v<U>) {
    if (result == nullptr) {
      Py_IncRef(Py_None);
      return Py_None;
    }
    return to_python(*result);
  } else if constexpr (is_pair<U>) {
    Ref first = Ref::steal(to_python(result.first));
    if (!first) return nullptr;
    Ref second = Ref::steal(to_python(result.second));
    if (!second) return nullptr;
    return PyTuple_Pack(2, first.get(), second.get());
  } else if constexpr (Enumeration<U>) {
    return PyClassOf<U>::cls().variant(enum_index(result));
  } else if constexpr (Value<U>) {
    PyObject* object = allocate_instance(PyClassOf<U>::cls());
    if (object != nullptr)
      new (&reinterpret_cast<ValueObject<U>*>(object)->payload)
          typename Payload<U>::type(Payload<U>::store(result));
    return object;
  } else if constexpr (std::ranges::sized_range<U>) {
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(std::ranges::size(result))));
    if (!list) return nullptr;
    Py_ssize_t index = 0;
    for (const auto& element : result) {
      PyObject* item = to_python(element);
      if (item == nullptr) return nullptr;
      PyList_SetItem(list.get(), index++, item);  // steals item
    }
    return list.release();
  } else {
    static_assert(sizeof(U) == 0, "no Python conversion for this core result");
  }
}

// ---------------------------------------------------------------------------------
// Argument parsing and conversion

inline constexpr std::size_t MAX_PARAMETERS = 3;

// The constant description of a callable with parameters: its name, the class of a
// static method (nullptr for a module function) and its parameter names.
struct Signature {
  const char* owner;
  const char* name;
  std::array<const char*, MAX_PARAMETERS> parameters;
  std::size_t count;
};

template <class... Names>
constexpr Signature function_signature(const char* name, Names... parameters) {
  static_assert(sizeof...(Names) <= MAX_PARAMETERS);
  return Signature{nullptr, name, {parameters...}, sizeof...(Names)};
}
template <class... Names>
constexpr Signature static_signature(const char* owner, const char* name, Names... parameters) {
  static_assert(sizeof...(Names) <= MAX_PARAMETERS);
  return Signature{owner, name, {parameters...}, sizeof...(Names)};
}

// Matches positional and keyword arguments to the parameters; fills `slots` with
// borrowed references. Allocates nothing unless it has to build an error.
bool parse_arguments(const Signature& signature, PyObject* args, PyObject* kwargs, PyObject** slots);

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

// The parameter types of a callable (a function pointer or a member pointer, whose
// object is then the first parameter) and the type it is invoked on.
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
    return to_python(std::invoke(Fn, std::get<I>(arguments).get()...));
  }
};

// ---------------------------------------------------------------------------------
// Entry points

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
  return guarded([]() -> PyObject* { return to_python(Fn()); });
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
  return guarded([&]() -> PyObject* { return to_python(std::invoke(Member, value_of<T>(self))); });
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

// ---------------------------------------------------------------------------------
// Registration

// One name of the module: a class or a run of functions, in registration order.
using Entry = std::variant<EnumClass*, ValueClass*, std::span<PyMethodDef>>;

// Each document's names, in the order the module registers them.
extern const std::span<const Entry> STATE_NAMES, CPF_NAMES, CNPJ_NAMES, CEP_NAMES, RG_NAMES,
    MUNICIPIO_NAMES;

}  // namespace quiva::py
