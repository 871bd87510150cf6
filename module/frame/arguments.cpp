#include "module/frame/arguments.hpp"

#include <array>
#include <cstdio>
#include <string>

namespace quiva::py {
namespace {

// "state_name()" or "Cep.parse()".
Ref display_name(const Signature& signature) {
  if (signature.owner != nullptr) return Ref::steal(PyUnicode_FromFormat("%s.%s()", signature.owner, signature.name));
  return Ref::steal(PyUnicode_FromFormat("%s()", signature.name));
}

void raise_too_many(const Signature& signature, Py_ssize_t given) {
  Ref name = display_name(signature);
  if (!name) return;
  PyErr_Format(PyExc_TypeError, "%U takes %zd positional arguments but %zd %s given", name.get(),
               static_cast<Py_ssize_t>(signature.positional_count()), given, given == 1 ? "was" : "were");
}

void raise_keyword_error(const Signature& signature, const char* what, PyObject* key) {
  Ref name = display_name(signature);
  if (!name) return;
  PyErr_Format(PyExc_TypeError, "%U %s '%U'", name.get(), what, key);
}

// "missing 2 required positional arguments: 'rg' and 'uf'": names in quotes, " and "
// before the last, a comma after every name but the last when there are more than two.
bool is_missing(const Signature& signature, PyObject* const* slots, std::size_t i) {
  return slots[i] == nullptr && !signature.is_optional(i);
}

void raise_missing(const Signature& signature, PyObject* const* slots) {
  std::string names;
  std::size_t missing = 0;
  bool keyword_only = true;
  for (std::size_t i = 0; i < signature.count; ++i) {
    if (!is_missing(signature, slots, i)) continue;
    ++missing;
    keyword_only = keyword_only && i >= signature.positional_count();
  }
  std::size_t listed = 0;
  for (std::size_t i = 0; i < signature.count; ++i) {
    if (!is_missing(signature, slots, i)) continue;
    if (listed > 0) names += listed + 1 == missing ? (missing > 2 ? ", and " : " and ") : ", ";
    names += '\'';
    names += signature.parameters[i];
    names += '\'';
    ++listed;
  }
  Ref name = display_name(signature);
  if (!name) return;
  PyErr_Format(PyExc_TypeError, "%U missing %zd required %s argument%s: %s", name.get(),
               static_cast<Py_ssize_t>(missing), keyword_only ? "keyword-only" : "positional", missing == 1 ? "" : "s",
               names.c_str());
}

}  // namespace

bool parse_arguments(const Signature& signature, PyObject* args, PyObject* kwargs, PyObject** slots) {
  const Py_ssize_t count = static_cast<Py_ssize_t>(signature.count);
  const Py_ssize_t given = PyTuple_Size(args);
  if (given > static_cast<Py_ssize_t>(signature.positional_count())) {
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
    if (is_missing(signature, slots, static_cast<std::size_t>(i))) {
      raise_missing(signature, slots);
      return false;
    }
  }
  return true;
}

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

bool Argument<bool>::load(PyObject* object) {
  const int truth = PyObject_IsTrue(object);
  if (truth < 0) return false;
  value = truth == 1;
  return true;
}

bool Argument<Names>::load(PyObject* object) {
  const auto add = [&](PyObject* item) {
    Argument<std::string_view> reader;
    if (!reader.load(item)) return false;
    value.names.push_back(reader.text);
    held.push_back(std::move(reader.bytes));
    return true;
  };
  if (PyUnicode_Check(object)) return add(object);
  Ref iterator = Ref::steal(PyObject_GetIter(object));
  if (!iterator) {
    PyErr_Clear();
    raise_wrong_type(object, "str or an iterable of str");
    return false;
  }
  while (Ref item = Ref::steal(PyIter_Next(iterator.get())))
    if (!add(item.get())) return false;
  return PyErr_Occurred() == nullptr;
}

bool Argument<NameOrFunction>::load(PyObject* object) {
  if (PyUnicode_Check(object)) {
    Argument<std::string_view> reader;
    if (!reader.load(object)) return false;
    value.name = reader.text;
    bytes = std::move(reader.bytes);
    return true;
  }
  if (PyCallable_Check(object)) {
    value.function = object;
    return true;
  }
  raise_wrong_type(object, "str or callable");
  return false;
}

bool Argument<Bytes>::load(PyObject* object) {
  if (!PyBytes_Check(object)) {
    raise_wrong_type(object, "bytes");
    return false;
  }
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(object, &data, &size) < 0) return false;
  value.data = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size));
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

std::optional<std::string_view> ascii_name(PyObject* text, std::array<char, NAME_BUFFER>& buffer) noexcept {
  const Py_ssize_t length = PyUnicode_GetLength(text);
  if (length < 0 || length > static_cast<Py_ssize_t>(NAME_BUFFER)) {
    PyErr_Clear();
    return std::nullopt;
  }
  for (Py_ssize_t i = 0; i < length; ++i) {
    const Py_UCS4 c = PyUnicode_ReadChar(text, i);
    if (c > 127) {  // and the error value (Py_UCS4)-1, with its error cleared
      PyErr_Clear();
      return std::nullopt;
    }
    buffer[static_cast<std::size_t>(i)] = static_cast<char>(c);
  }
  return std::string_view(buffer.data(), static_cast<std::size_t>(length));
}

void raise_not_enum_or_name(const EnumClass& cls, PyObject* object) noexcept {
  if (PyUnicode_Check(object)) {
    PyErr_Format(PyExc_ValueError, "%R is not a %s", object, cls.name());
    return;
  }
  // The class's name and the str the argument may also be, in the one wrong-type text.
  char expected[64];
  std::snprintf(expected, sizeof expected, "%s' or 'str", cls.name());
  raise_wrong_type(object, expected);
}

}  // namespace quiva::py

namespace quiva::py {

bool Argument<Amount>::load(PyObject* object) {
  if (!PyLong_Check(object) && !PyUnicode_Check(object)) {
    // decimal.Decimal is read through its text; no other type stands for an amount.
    Ref decimal = Ref::steal(PyImport_ImportModule("decimal"));
    if (!decimal) return false;
    Ref type = Ref::steal(PyObject_GetAttrString(decimal.get(), "Decimal"));
    if (!type) return false;
    const int is_decimal = PyObject_IsInstance(object, type.get());
    if (is_decimal < 0) return false;
    if (is_decimal == 0 || PyBool_Check(object)) {
      raise_wrong_type(object, "int, decimal.Decimal or str");
      return false;
    }
  }
  if (PyBool_Check(object)) {
    raise_wrong_type(object, "int, decimal.Decimal or str");
    return false;
  }
  Ref text = Ref::steal(PyObject_Str(object));
  if (!text) return false;
  Argument<std::string_view> reader;
  if (!reader.load(text.get())) return false;
  const std::optional<Amount> read = parse_amount(reader.get());
  if (!read) {
    PyErr_SetString(PyExc_ValueError, "amount must be digits with at most two decimals");
    return false;
  }
  value = *read;
  return true;
}

}  // namespace quiva::py
