// Importing Arrow columns handed over through the PyCapsule interface: an array with
// its schema, or a stream of arrays.
#include <cerrno>
#include <cstring>
#include <string>

#include "columns/entries.hpp"
#include "columns/run.hpp"

namespace quiva::columns {
namespace {

template <class T>
T* capsule_pointer(PyObject* capsule, const char* name) {
  if (!PyCapsule_CheckExact(capsule) || !PyCapsule_IsValid(capsule, name))
    fail_type(std::string("expected a PyCapsule named '") + name + "'");
  auto* pointer = static_cast<T*>(PyCapsule_GetPointer(capsule, name));
  if (pointer == nullptr) throw PythonError{};
  if (pointer->release == nullptr) fail_value(std::string("the ") + name + " capsule was already consumed");
  return pointer;
}

[[noreturn]] void fail_stream(ArrowArrayStream& stream, int code, const char* what) {
  const char* detail = stream.get_last_error != nullptr ? stream.get_last_error(&stream) : nullptr;
  const std::string message = std::string("the Arrow stream failed to ") + what + ": " +
                              (detail != nullptr ? detail : std::strerror(code));
  PyObject* type = code == EINVAL  ? PyExc_ValueError
                   : code == ENOMEM ? PyExc_MemoryError
                   : code == ENOSYS ? PyExc_NotImplementedError
                                    : PyExc_OSError;
  if (type == PyExc_OSError) {
    Ref error = check(Py_BuildValue("(is)", code, message.c_str()));
    PyErr_SetObject(PyExc_OSError, error.get());
  } else {
    PyErr_SetString(type, message.c_str());
  }
  throw PythonError{};
}

}  // namespace

Ref run_array(PyObject* module, const Function& function, PyObject* schema_capsule, PyObject* array_capsule,
              PyObject* uf_object, int threads) {
  const ArrowSchema* schema = capsule_pointer<ArrowSchema>(schema_capsule, "arrow_schema");
  // The array is moved out of its capsule: from here on it is ours to release, once,
  // on every path.
  Received<ArrowArray> array(capsule_pointer<ArrowArray>(array_capsule, "arrow_array"));
  const UfArgument uf(uf_object, function);
  const ColumnView view = column_view(single_column_schema(*schema), want_of(function));
  Collector collector(function, threads);
  collector.add_array(*schema, view, *array, uf);
  array.reset();
  return answer(module, function, collector.finish(uf));
}

Ref run_stream(PyObject* module, const Function& function, PyObject* stream_capsule, PyObject* uf_object,
               int threads) {
  Received<ArrowArrayStream> stream(capsule_pointer<ArrowArrayStream>(stream_capsule, "arrow_array_stream"));
  const UfArgument uf(uf_object, function);
  Received<ArrowSchema> schema;
  if (const int code = stream.get()->get_schema(stream.get(), schema.get()); code != 0)
    fail_stream(*stream.get(), code, "give its schema");
  const ColumnView view = column_view(single_column_schema(*schema), want_of(function));
  Collector collector(function, threads);
  // One chunk at a time: each input chunk is released before the next is asked for.
  // Between chunks, with the lock held, a pending signal is handled: Ctrl-C stops an
  // endless stream with KeyboardInterrupt, and what was taken is released on the way.
  for (;;) {
    if (PyErr_CheckSignals() != 0) throw PythonError{};
    Received<ArrowArray> array;
    if (const int code = stream.get()->get_next(stream.get(), array.get()); code != 0)
      fail_stream(*stream.get(), code, "give its next chunk");
    if (!array.holds()) break;
    collector.add_array(*schema, view, *array, uf);
  }
  return answer(module, function, collector.finish(uf));
}

}  // namespace quiva::columns
