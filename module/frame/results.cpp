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

}  // namespace quiva::py
