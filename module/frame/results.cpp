#include "module/frame/results.hpp"

#include "module/ref.hpp"

namespace quiva::py {

PyObject* text_to_python(std::string_view text) noexcept {
  return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// Calls `attribute` of module `module_name` with `args` (a new tuple, stolen).
PyObject* call_attribute(const char* module_name, const char* attribute, PyObject* args) {
  Ref arguments = Ref::steal(args);
  if (!arguments) return nullptr;
  Ref module = Ref::steal(PyImport_ImportModule(module_name));
  if (!module) return nullptr;
  Ref callable = Ref::steal(PyObject_GetAttrString(module.get(), attribute));
  if (!callable) return nullptr;
  return PyObject_CallObject(callable.get(), arguments.get());
}

// decimal.Decimal of the amount's text, so it keeps its two places: Decimal('10.50').
PyObject* to_python(const Amount& amount) {
  Ref text = Ref::steal(PyUnicode_FromFormat("%llu.%02u", static_cast<unsigned long long>(amount.cents / 100),
                                             static_cast<unsigned>(amount.cents % 100)));
  if (!text) return nullptr;
  return call_attribute("decimal", "Decimal", PyTuple_Pack(1, text.get()));
}

PyObject* to_python(const Date& date) {
  return call_attribute("datetime", "date", Py_BuildValue("(iii)", date.year, date.month, date.day));
}

std::string text_from(PyObject* result, const char* role) {
  Ref held = Ref::steal(result);
  if (!held) throw PythonErrorSet{};
  if (!PyUnicode_Check(held.get())) {
    Ref type = Ref::steal(PyObject_Type(held.get()));
    Ref name = type ? qualname_of(type.get()) : Ref();
    if (name) PyErr_Format(PyExc_TypeError, "%s must return a str, not '%U'", role, name.get());
    else PyErr_Format(PyExc_TypeError, "%s must return a str", role);
    throw PythonErrorSet{};
  }
  Ref bytes = Ref::steal(PyUnicode_AsUTF8String(held.get()));
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (!bytes || PyBytes_AsStringAndSize(bytes.get(), &data, &size) < 0) throw PythonErrorSet{};
  return std::string(data, static_cast<std::size_t>(size));
}

PyTypeObject* struct_sequence_type(OnceCell& cell, PyStructSequence_Desc& desc) {
  return reinterpret_cast<PyTypeObject*>(
      cell.get([&] { return reinterpret_cast<PyObject*>(PyStructSequence_NewType(&desc)); }));
}

}  // namespace quiva::py
