// The boundary between the interpreter and the kernels: the frame's error boundary with
// the columns' own errors added, the interpreter lock released around a kernel, and the
// Arrow structs received from a producer.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "columns/input.hpp"
#include "module/frame/errors.hpp"
#include "module/python.hpp"
#include "module/ref.hpp"

namespace quiva::columns {

using py::Ref;

// A Python error is already set; unwinds to the entry point, which answers failure.
struct PythonError {};

inline Ref check(PyObject* object) {
  if (object == nullptr) throw PythonError{};
  return Ref::steal(object);
}

// Runs an entry point's body through the frame's boundary: a column the caller got
// wrong is TypeError or ValueError; anything else thrown is a broken invariant of
// quiva's, raised as quiva's internal failure, never as an error in the input.
template <class Body>
PyObject* guarded(Body&& body) noexcept {
  return py::guarded(
      [&]() -> PyObject* {
        try {
          return body().release();
        } catch (const PythonError&) {
        } catch (const ColumnError& error) {
          PyErr_SetString(error.kind() == ColumnError::Kind::Type ? PyExc_TypeError : PyExc_ValueError, error.what());
        }
        return nullptr;
      },
      static_cast<PyObject*>(nullptr));
}

// Runs `work` with the interpreter lock released, then rethrows what it threw.
template <class Work>
void without_gil(Work&& work) {
  std::exception_ptr failure;
  Py_BEGIN_ALLOW_THREADS
  try {
    work();
  } catch (...) {
    failure = std::current_exception();
  }
  Py_END_ALLOW_THREADS
  if (failure) std::rethrow_exception(failure);
}

// The error indicator put aside while a producer's release callback runs: the callback
// may run Python code, which must not see (or clear) an exception already raised on
// the way out.
class KeepPythonError {
 public:
  KeepPythonError() noexcept { PyErr_Fetch(&type_, &value_, &traceback_); }
  ~KeepPythonError() { PyErr_Restore(type_, value_, traceback_); }
  KeepPythonError(const KeepPythonError&) = delete;
  KeepPythonError& operator=(const KeepPythonError&) = delete;

 private:
  PyObject* type_ = nullptr;
  PyObject* value_ = nullptr;
  PyObject* traceback_ = nullptr;
};

// A struct received from a producer.
template <class T>
using Received = Unique<T, KeepPythonError>;

// The qualified name of an object's type, for messages.
[[nodiscard]] std::string type_name(PyObject* object);

}  // namespace quiva::columns
