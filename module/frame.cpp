#include "module/frame.hpp"

#include <cstring>
#include <string>

namespace quiva::py {
namespace {

// ---------------------------------------------------------------------------------
// Errors

OnceCell internal_failure_cell;

PyObject* internal_failure_type() {
  return internal_failure_cell.get([] {
    return PyErr_NewExceptionWithDoc(
        "quiva.InternalError",
        "A broken invariant inside quiva (an unreachable guard was reached). Not an error in the input.",
        PyExc_BaseException, nullptr);
  });
}

// The __qualname__ of a type as UTF-8, or `fallback` when it cannot be read.
Ref qualname_of(PyObject* type) {
  Ref name = Ref::steal(PyObject_GetAttrString(type, "__qualname__"));
  if (!name || !PyUnicode_Check(name.get())) {
    PyErr_Clear();
    return Ref();
  }
  return name;
}

// "state_name()" or "Cep.parse()".
Ref display_name(const Signature& signature) {
  if (signature.owner != nullptr) return Ref::steal(PyUnicode_FromFormat("%s.%s()", signature.owner, signature.name));
  return Ref::steal(PyUnicode_FromFormat("%s()", signature.name));
}

void raise_too_many(const Signature& signature, Py_ssize_t given) {
  Ref name = display_name(signature);
  if (!name) return;
  PyErr_Format(PyExc_TypeError, "%U takes %zd positional arguments but %zd %s given", name.get(),
               static_cast<Py_ssize_t>(signature.count), given, given == 1 ? "was" : "were");
}

void raise_keyword_error(const Signature& signature, const char* what, PyObject* key) {
  Ref name = display_name(signature);
  if (!name) return;
  PyErr_Format(PyExc_TypeError, "%U %s '%U'", name.get(), what, key);
}

// "missing 2 required positional arguments: 'rg' and 'uf'": names in quotes, " and "
// before the last, a comma after every name but the last when there are more than two.
void raise_missing(const Signature& signature, PyObject* const* slots) {
  std::string names;
  std::size_t missing = 0;
  for (std::size_t i = 0; i < signature.count; ++i) missing += slots[i] == nullptr;
  std::size_t listed = 0;
  for (std::size_t i = 0; i < signature.count; ++i) {
    if (slots[i] != nullptr) continue;
    if (listed > 0) names += listed + 1 == missing ? (missing > 2 ? ", and " : " and ") : ", ";
    names += '\'';
    names += signature.parameters[i];
    names += '\'';
    ++listed;
  }
  Ref name = display_name(signature);
  if (!name) return;
  PyErr_Format(PyExc_TypeError, "%U missing %zd required positional argument%s: %s", name.get(),
               static_cast<Py_ssize_t>(missing), missing == 1 ? "" : "s", names.c_str());
}

// ---------------------------------------------------------------------------------
// Classes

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

// Reads an int, or an object with __index__, as a signed 64-bit value.
std::optional<long long> read_integer(PyObject* object) {
  Ref index;
  if (!PyLong_Check(object)) {
    index = Ref::steal(PyNumber_Index(object));
    if (!index) return std::nullopt;
    object = index.get();
  }
  const long long value = PyLong_AsLongLong(object);
  if (value == -1 && PyErr_Occurred()) return std::nullopt;
  return value;
}

PyObject* enum_richcompare(PyObject* self, PyObject* other, int op) {
  if (op < Py_LT || op > Py_GE) return not_implemented();
  PyTypeObject* type = Py_TYPE(self);
  long long theirs = 0;
  if (PyObject_TypeCheck(other, type)) {
    theirs = index_of(other);
  } else if (const std::optional<long long> value = read_integer(other)) {
    theirs = *value;
  } else {
    PyErr_Clear();
    if (!PyObject_TypeCheck(other, type)) return not_implemented();
    theirs = index_of(other);
  }
  if (op == Py_EQ || op == Py_NE) {
    const bool equal = theirs == index_of(self);
    return to_python(op == Py_EQ ? equal : !equal);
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
  PyType_Spec spec{qualified_name, instance_size, 0, Py_TPFLAGS_DEFAULT, slots};
  PyObject* type = PyType_FromSpec(&spec);
  if (type == nullptr) {
    const std::string text =
        std::string("An error occurred while initializing class ") + (std::strchr(qualified_name, '.') + 1);
    raise_from_current(PyExc_RuntimeError, text.c_str());
  }
  return type;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Errors

void raise_from_current(PyObject* type, const char* text) {
  PyObject *cause_type = nullptr, *cause = nullptr, *traceback = nullptr;
  PyErr_Fetch(&cause_type, &cause, &traceback);
  PyErr_NormalizeException(&cause_type, &cause, &traceback);
  if (cause != nullptr && traceback != nullptr) PyException_SetTraceback(cause, traceback);
  Py_DecRef(cause_type);
  Py_DecRef(traceback);
  Ref error = Ref::steal(PyObject_CallFunction(type, "s", text));
  if (!error) {
    Py_DecRef(cause);
    return;
  }
  if (cause != nullptr) PyException_SetCause(error.get(), cause);  // steals cause
  PyErr_SetObject(type, error.get());
}

void raise_internal_failure(const char* text) {
  PyObject* type = internal_failure_type();
  if (type != nullptr) PyErr_SetString(type, text);
}

void raise_value_error(std::string_view message) {
  // Core error messages are constants of the core, so each message's str is made once
  // and kept; the table is only touched under the interpreter lock.
  static std::array<std::pair<const char*, PyObject*>, 32> made{};
  for (auto& [key, text] : made) {
    if (key == nullptr) {
      text = PyUnicode_FromStringAndSize(message.data(), static_cast<Py_ssize_t>(message.size()));
      if (text == nullptr) return;
      key = message.data();
    }
    if (key == message.data()) {
      PyErr_SetObject(PyExc_ValueError, text);
      return;
    }
  }
  Ref text = Ref::steal(PyUnicode_FromStringAndSize(message.data(), static_cast<Py_ssize_t>(message.size())));
  if (text) PyErr_SetObject(PyExc_ValueError, text.get());
}

void raise_wrong_type(PyObject* value, const char* expected) {
  if (value == Py_None) {
    PyErr_Format(PyExc_TypeError, "'None' is not an instance of '%s'", expected);
    return;
  }
  Ref name = qualname_of(reinterpret_cast<PyObject*>(Py_TYPE(value)));
  if (name)
    PyErr_Format(PyExc_TypeError, "'%U' object is not an instance of '%s'", name.get(), expected);
  else
    PyErr_Format(PyExc_TypeError, "'<failed to extract type name>' object is not an instance of '%s'", expected);
}

void add_parameter_note(const char* parameter) {
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  if (value != nullptr) {
    // add_note exists from Python 3.11 on; where it is missing the error stays as it was.
    Ref note = Ref::steal(PyUnicode_FromFormat("while processing '%s'", parameter));
    if (note) Ref added = Ref::steal(PyObject_CallMethod(value, "add_note", "O", note.get()));
    PyErr_Clear();
  }
  PyErr_Restore(type, value, traceback);
}

// ---------------------------------------------------------------------------------
// Argument parsing and conversion

bool parse_arguments(const Signature& signature, PyObject* args, PyObject* kwargs, PyObject** slots) {
  const Py_ssize_t count = static_cast<Py_ssize_t>(signature.count);
  const Py_ssize_t given = PyTuple_Size(args);
  if (given > count) {
    raise_too_many(signature, given);
    return false;
  }
  for (Py_ssize_t i = 0; i < given; ++i) slots[i] = PyTuple_GetItem(args, i);
  if (kwargs != nullptr) {
    Py_ssize_t position = 0;
    PyObject *key = nullptr, *value = nullptr;
    while (PyDict_Next(kwargs, &position, &key, &value)) {
      Py_ssize_t match = -1;
      for (Py_ssize_t i = 0; i < count && match < 0; ++i)
        if (PyUnicode_Check(key) && PyUnicode_CompareWithASCIIString(key, signature.parameters[i]) == 0) match = i;
      if (match < 0) {
        raise_keyword_error(signature, "got an unexpected keyword argument", key);
        return false;
      }
      if (slots[match] != nullptr) {
        raise_keyword_error(signature, "got multiple values for argument", key);
        return false;
      }
      slots[match] = value;
    }
  }
  for (Py_ssize_t i = 0; i < count; ++i) {
    if (slots[i] == nullptr) {
      raise_missing(signature, slots);
      return false;
    }
  }
  return true;
}

bool Argument<std::string_view>::load(PyObject* object) {
  if (!PyUnicode_Check(object)) {
    raise_wrong_type(object, "str");
    return false;
  }
  bytes = Ref::steal(PyUnicode_AsUTF8String(object));
  if (!bytes) return false;
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(bytes.get(), &data, &size) < 0) return false;
  text = std::string_view(data, static_cast<std::size_t>(size));
  return true;
}

bool Argument<std::uint32_t>::load(PyObject* object) {
  const std::optional<long long> read = read_integer(object);
  if (!read) return false;
  if (*read < 0 || *read > 4294967295LL) {
    PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
    return false;
  }
  value = static_cast<std::uint32_t>(*read);
  return true;
}

// ---------------------------------------------------------------------------------
// Results

PyObject* text_to_python(std::string_view text) {
  return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// ---------------------------------------------------------------------------------
// Classes

const char* EnumClass::name() const noexcept { return std::strchr(qualified_name, '.') + 1; }
const char* ValueClass::name() const noexcept { return std::strchr(qualified_name, '.') + 1; }

PyObject* EnumClass::type() {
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
    PyTypeObject* type_object = reinterpret_cast<PyTypeObject*>(type.get());
    for (std::size_t i = 0; i < variants.size(); ++i) {
      if (variant_objects[i] == nullptr) {
        PyObject* object = PyType_GenericAlloc(type_object, 0);
        if (object == nullptr) return attribute_error(name(), variants[i]);
        reinterpret_cast<EnumObject*>(object)->cls = this;
        reinterpret_cast<EnumObject*>(object)->index = static_cast<std::uint8_t>(i);
        variant_objects[i] = object;  // kept for the life of the process
      }
      if (PyObject_SetAttrString(type.get(), variants[i], variant_objects[i]) < 0)
        return attribute_error(name(), "__dict__");
    }
    return type.release();  // kept for the life of the process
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
