#include "module/frame/classes.hpp"

#include <cstring>
#include <optional>
#include <string>

#include "module/frame/arguments.hpp"
#include "module/frame/errors.hpp"
#include "module/frame/faults.hpp"
#include "module/ref.hpp"

namespace quiva::py {
namespace {

PyObject* refuse_construction(PyTypeObject* type, PyObject*, PyObject*) {
  PyObject* object = reinterpret_cast<PyObject*>(type);
  Ref module = Ref::steal(PyObject_GetAttrString(object, "__module__"));
  if (!module || !PyUnicode_Check(module.get())) {
    PyErr_Clear();
    module = Ref::steal(PyUnicode_FromString("<unknown>"));
  }
  Ref name = qualname_of(object);
  if (!name) name = Ref::steal(PyUnicode_FromString("<unknown>"));
  if (!module || !name) return nullptr;
  PyErr_Format(PyExc_TypeError, "cannot create '%U.%U' instances", module.get(), name.get());
  return nullptr;
}

std::uint8_t index_of(PyObject* variant) { return reinterpret_cast<EnumObject*>(variant)->index; }

PyObject* enum_repr(PyObject* self) {
  const EnumClass& cls = *reinterpret_cast<EnumObject*>(self)->cls;
  return PyUnicode_FromFormat("%s.%s", cls.name(), cls.variants[index_of(self)]);
}

PyObject* enum_int(PyObject* self) { return PyLong_FromLong(index_of(self)); }

PyObject* not_implemented() {
  Py_IncRef(Py_NotImplemented);
  return Py_NotImplemented;
}

// Whether the error set is an ordinary failure of the operand to be an integer (a
// TypeError without __index__, an OverflowError beyond 64 bits, whatever an
// __index__ raised as an Exception), as opposed to an interrupt, an exit, running out
// of memory or an internal failure, which must reach the caller.
bool ordinary_error_set() {
  return PyErr_ExceptionMatches(PyExc_Exception) && !PyErr_ExceptionMatches(PyExc_MemoryError);
}

// Variants equal their own variants and the integers (int, or an object with
// __index__) of their index; any other operand is NotImplemented. Ordering is
// NotImplemented too, after the operand was read, as for equality.
PyObject* enum_richcompare(PyObject* self, PyObject* other, int op) {
  if (op < Py_LT || op > Py_GE) return not_implemented();
  long long theirs = 0;
  if (PyObject_TypeCheck(other, Py_TYPE(self))) {
    theirs = index_of(other);
  } else if (const std::optional<long long> value = read_integer(other)) {
    theirs = *value;
  } else {
    if (!ordinary_error_set()) return nullptr;
    PyErr_Clear();
    return not_implemented();
  }
  if (op == Py_EQ || op == Py_NE) {
    const bool equal = theirs == index_of(self);
    return PyBool_FromLong(op == Py_EQ ? equal : !equal);
  }
  return not_implemented();
}

// The error of a class whose attribute could not be initialised, caused by the
// interpreter's own error.
PyObject* attribute_error(const char* class_name, const char* attribute) {
  const std::string text =
      std::string("An error occurred while initializing `") + class_name + "." + attribute + "`";
  raise_from_current(PyExc_RuntimeError, text.c_str());
  return nullptr;
}

PyObject* create_type(const char* qualified_name, int instance_size, PyType_Slot* slots) {
  PyType_Spec type_spec{qualified_name, instance_size, 0, Py_TPFLAGS_DEFAULT, slots};
  PyObject* type = fault_point("type") ? PyErr_NoMemory() : PyType_FromSpec(&type_spec);
  if (type == nullptr) {
    const std::string text =
        std::string("An error occurred while initializing class ") + (std::strchr(qualified_name, '.') + 1);
    raise_from_current(PyExc_RuntimeError, text.c_str());
  }
  return type;
}

// Takes the variants set so far off a class whose creation failed, so that the class
// and its variants (which refer to each other, and the variants are invisible to the
// cycle collector) are freed; the error that ended the creation stays set.
PyObject* abandon(PyObject* type, std::span<const char* const> set) {
  PyObject *error_type = nullptr, *error = nullptr, *traceback = nullptr;
  PyErr_Fetch(&error_type, &error, &traceback);
  for (const char* variant : set)
    if (PyObject_DelAttrString(type, variant) < 0) PyErr_Clear();
  PyErr_Restore(error_type, error, traceback);
  return nullptr;
}

}  // namespace

const char* EnumClass::name() const noexcept { return std::strchr(qualified_name, '.') + 1; }
const char* ValueClass::name() const noexcept { return std::strchr(qualified_name, '.') + 1; }

namespace {

// The class `name` of the module `home` and its variants, checked to be the variants
// of this description in its order; the objects are kept for the life of the process.
PyObject* adopt_enum_class(const char* home, const char* name, std::span<const char* const> variants,
                           std::array<PyObject*, MAX_VARIANTS>& objects) {
  Ref module = Ref::steal(PyImport_ImportModule(home));
  if (!module) return nullptr;
  Ref type = Ref::steal(PyObject_GetAttrString(module.get(), name));
  if (!type) return nullptr;
  if (!PyType_Check(type.get())) {
    PyErr_Format(PyExc_TypeError, "%s.%s is not a class", home, name);
    return nullptr;
  }
  std::array<Ref, MAX_VARIANTS> found;
  for (std::size_t i = 0; i < variants.size(); ++i) {
    found[i] = Ref::steal(PyObject_GetAttrString(type.get(), variants[i]));
    if (!found[i]) return nullptr;
    if (!PyObject_TypeCheck(found[i].get(), reinterpret_cast<PyTypeObject*>(type.get())) ||
        index_of(found[i].get()) != i) {
      PyErr_Format(PyExc_TypeError, "%s.%s.%s is not the variant this module expects", home, name, variants[i]);
      return nullptr;
    }
  }
  for (std::size_t i = 0; i < variants.size(); ++i) objects[i] = found[i].release();
  return type.release();
}

}  // namespace

PyObject* EnumClass::type() {
  if (home_module != nullptr)
    return type_cell.get([this] { return adopt_enum_class(home_module, name(), variants, variant_objects); });
  return type_cell.get([this]() -> PyObject* {
    PyType_Slot slots[] = {
        {Py_tp_repr, reinterpret_cast<void*>(&enum_repr)},
        {Py_nb_int, reinterpret_cast<void*>(&enum_int)},
        {Py_tp_richcompare, reinterpret_cast<void*>(&enum_richcompare)},
        {Py_tp_new, reinterpret_cast<void*>(&refuse_construction)},
        {0, nullptr},
    };
    Ref type = Ref::steal(create_type(qualified_name, sizeof(EnumObject), slots));
    if (!type) return nullptr;
    // The variants are made into a local array and published with the class only when
    // every one of them is set on it: a failure part-way drops the class and the
    // variants made so far, and a later attempt starts clean.
    std::array<Ref, MAX_VARIANTS> made;
    PyTypeObject* type_object = reinterpret_cast<PyTypeObject*>(type.get());
    for (std::size_t i = 0; i < variants.size(); ++i) {
      made[i] = Ref::steal(fault_point("variant") ? PyErr_NoMemory() : PyType_GenericAlloc(type_object, 0));
      if (!made[i]) {
        attribute_error(name(), variants[i]);
        return abandon(type.get(), variants.first(i));
      }
      reinterpret_cast<EnumObject*>(made[i].get())->cls = this;
      reinterpret_cast<EnumObject*>(made[i].get())->index = static_cast<std::uint8_t>(i);
      const int set = fault_point("variant_attribute") ? (PyErr_NoMemory(), -1)
                                                        : PyObject_SetAttrString(type.get(), variants[i], made[i].get());
      if (set < 0) {
        attribute_error(name(), "__dict__");
        return abandon(type.get(), variants.first(i));
      }
    }
    for (std::size_t i = 0; i < variants.size(); ++i) variant_objects[i] = made[i].release();
    return type.release();  // the class and its variants live as long as the process
  });
}

PyObject* EnumClass::variant(std::uint8_t index) {
  if (type() == nullptr) return nullptr;
  PyObject* object = variant_objects[index];
  Py_IncRef(object);
  return object;
}

PyObject* ValueClass::type() {
  return type_cell.get([this]() -> PyObject* {
    PyType_Slot slots[7] = {
        {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
        {Py_tp_str, reinterpret_cast<void*>(str)},
        {Py_tp_repr, reinterpret_cast<void*>(repr)},
        {Py_tp_new, reinterpret_cast<void*>(&refuse_construction)},
    };
    // Classes without methods or properties leave those slots out.
    PyType_Slot* end = slots + 4;
    if (methods != nullptr) *end++ = {Py_tp_methods, methods};
    if (properties != nullptr) *end++ = {Py_tp_getset, properties};
    *end = {0, nullptr};
    return create_type(qualified_name, instance_size, slots);
  });
}

PyObject* allocate_instance(ValueClass& cls) {
  PyObject* type = cls.type();
  if (type == nullptr) return nullptr;
  // Value classes are fixed-size and not tracked by the cycle collector, so an instance
  // is plain object memory, released by the class's free function (PyObject_Free).
  PyObject* object = static_cast<PyObject*>(PyObject_Malloc(static_cast<std::size_t>(cls.instance_size)));
  if (object == nullptr) return PyErr_NoMemory();
  return PyObject_Init(object, reinterpret_cast<PyTypeObject*>(type));
}

}  // namespace quiva::py
