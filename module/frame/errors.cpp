#include "module/frame/errors.hpp"

#include <array>
#include <utility>

#include "module/frame/cell.hpp"

namespace quiva::py {
namespace {

OnceCell internal_failure_cell;

PyObject* internal_failure_type() {
  return internal_failure_cell.get([] {
    return PyErr_NewExceptionWithDoc(
        "quiva.InternalError",
        "A broken invariant inside quiva (an unreachable guard was reached). Not an error in the input.",
        PyExc_BaseException, nullptr);
  });
}

}  // namespace

Ref qualname_of(PyObject* type) {
  Ref name = Ref::steal(PyObject_GetAttrString(type, "__qualname__"));
  if (!name || !PyUnicode_Check(name.get())) {
    PyErr_Clear();
    return Ref();
  }
  return name;
}

void raise_from_current(PyObject* type, const char* text) noexcept {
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

void raise_internal_failure(const char* text) noexcept {
  // Called from the boundary's handlers, so it must not throw itself: should the
  // cell's guard fail, the failure is still reported, as a SystemError.
  PyObject* type = nullptr;
  try {
    type = internal_failure_type();
  } catch (...) {
    PyErr_SetString(PyExc_SystemError, text);
    return;
  }
  if (type != nullptr) PyErr_SetString(type, text);
}

void raise_value_error(std::string_view message) noexcept {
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

void raise_wrong_type(PyObject* value, const char* expected) noexcept {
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

void add_parameter_note(const char* parameter) noexcept {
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

}  // namespace quiva::py
