// Errors: raising the module's Python exceptions, and the boundary that turns C++
// exceptions into Python exceptions so nothing unwinds into the interpreter.
#pragma once

#include <exception>
#include <new>
#include <string_view>
#include <type_traits>

#include "module/python.hpp"
#include "module/ref.hpp"
#include "quiva/result.hpp"

namespace quiva::py {

// Raises `type` with `text`, with the error currently set (if any) as its cause.
void raise_from_current(PyObject* type, const char* text) noexcept;
// The dedicated exception for broken core invariants, derived from BaseException.
void raise_internal_failure(const char* text) noexcept;
void raise_value_error(std::string_view message) noexcept;
// "'<type>' object is not an instance of '<expected>'" (or the None form).
void raise_wrong_type(PyObject* value, const char* expected) noexcept;
// Adds "while processing '<parameter>'" to the current exception where notes exist.
void add_parameter_note(const char* parameter) noexcept;
// The __qualname__ of a type as a str, or nothing (no error set) when it cannot be read.
Ref qualname_of(PyObject* type);

// Thrown where a call back into Python failed: the interpreter's error is already set,
// and the boundary only answers `failure`.
struct PythonErrorSet {};

// Runs an entry point's body, turning every C++ exception into a Python exception
// and answering `failure`: nothing unwinds into the interpreter.
template <class Body, class R = std::invoke_result_t<Body&>>
R guarded(Body&& body, R failure = R()) noexcept {
  try {
    return body();
  } catch (const PythonErrorSet&) {
  } catch (const InternalFailure& internal) {
    raise_internal_failure(internal.what());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& error) {
    raise_internal_failure(error.what());
  } catch (...) {
    raise_internal_failure("unexpected C++ exception");
  }
  return failure;
}

}  // namespace quiva::py
