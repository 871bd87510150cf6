// The extension _quiva_columns: the compiled half of quiva_columns. It reads a column
// (a list or tuple, an Arrow array, an Arrow stream), runs one kernel over it with the
// interpreter lock released, and answers a list or a Column, the result object that
// hands its buffers out through the Arrow PyCapsule interface. The pure-Python package
// turns a Column into the caller's kind.
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "columns/functions.hpp"
#include "columns/input.hpp"
#include "columns/kernels.hpp"
#include "columns/output.hpp"
#include "module/frame/errors.hpp"
#include "module/python.hpp"
#include "module/ref.hpp"
#include "quiva/result.hpp"

namespace quiva::columns {
namespace {

using py::Ref;

// A Python error is already set; unwinds to the entry point, which answers failure.
struct PythonError {};

Ref check(PyObject* object) {
  if (object == nullptr) throw PythonError{};
  return Ref::steal(object);
}

// Runs an entry point's body: every C++ exception becomes a Python exception and
// nothing unwinds into the interpreter. A column the caller got wrong is TypeError or
// ValueError; anything else that is thrown is a broken invariant of quiva's, raised as
// quiva's internal failure, never as an error in the input.
template <class Body>
PyObject* guarded(Body&& body) noexcept {
  try {
    return body().release();
  } catch (const PythonError&) {
  } catch (const ColumnError& error) {
    PyErr_SetString(error.kind() == ColumnError::Kind::Type ? PyExc_TypeError : PyExc_ValueError, error.what());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& error) {
    py::raise_internal_failure(error.what());
  } catch (...) {
    py::raise_internal_failure("unexpected C++ exception");
  }
  return nullptr;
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

// ---------------------------------------------------------------------------------
// Column, the result object

struct Result {
  OutKind kind;
  std::vector<SharedChunk> chunks;
  std::int64_t length = 0;
};

struct ColumnObject {
  PyObject_HEAD
  Result* result;
};

struct ModuleState {
  PyObject* column_type;
};

ModuleState& state_of(PyObject* module) { return *static_cast<ModuleState*>(PyModule_GetState(module)); }

Ref new_column(PyObject* module, Result result) {
  auto* type = reinterpret_cast<PyTypeObject*>(state_of(module).column_type);
  auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
  auto owned = std::make_unique<Result>(std::move(result));
  Ref object = check(alloc(type, 0));
  reinterpret_cast<ColumnObject*>(object.get())->result = owned.release();
  return object;
}

const Result& result_of(PyObject* self) { return *reinterpret_cast<ColumnObject*>(self)->result; }

// A Column is made only here, with its result: the class cannot be called.
PyObject* column_new(PyTypeObject*, PyObject*, PyObject*) {
  PyErr_SetString(PyExc_TypeError, "cannot create 'quiva_columns.Column' instances");
  return nullptr;
}

void column_dealloc(PyObject* self) {
  delete reinterpret_cast<ColumnObject*>(self)->result;
  PyTypeObject* type = Py_TYPE(self);
  reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free))(self);
  Py_DecRef(reinterpret_cast<PyObject*>(type));
}

void free_schema_capsule(PyObject* capsule) {
  auto* schema = static_cast<ArrowSchema*>(PyCapsule_GetPointer(capsule, "arrow_schema"));
  if (schema == nullptr) return PyErr_Clear();
  if (schema->release != nullptr) schema->release(schema);
  delete schema;
}
void free_array_capsule(PyObject* capsule) {
  auto* array = static_cast<ArrowArray*>(PyCapsule_GetPointer(capsule, "arrow_array"));
  if (array == nullptr) return PyErr_Clear();
  if (array->release != nullptr) array->release(array);
  delete array;
}
void free_stream_capsule(PyObject* capsule) {
  auto* stream = static_cast<ArrowArrayStream*>(PyCapsule_GetPointer(capsule, "arrow_array_stream"));
  if (stream == nullptr) return PyErr_Clear();
  if (stream->release != nullptr) stream->release(stream);
  delete stream;
}

Ref schema_capsule(OutKind kind) {
  auto schema = std::make_unique<ArrowSchema>();
  export_schema(kind, schema.get());
  Ref capsule = check(PyCapsule_New(schema.get(), "arrow_schema", free_schema_capsule));
  schema.release();
  return capsule;
}

// A result of one chunk, or several joined into one.
SharedChunk single_chunk(const Result& result) {
  if (result.chunks.size() == 1) return result.chunks[0];
  auto joined = std::make_shared<Chunk>(result.kind);
  Builder out(*joined);
  out.reserve(result.length);
  for (const SharedChunk& chunk : result.chunks) {
    for (std::int64_t i = 0; i < chunk->length; ++i) {
      if (chunk->is_null(i)) {
        out.null();
        continue;
      }
      switch (result.kind) {
        case OutKind::Bool: out.boolean(chunk->boolean(i)); break;
        case OutKind::Text: out.text(chunk->text(i)); break;
        case OutKind::Int32: out.int32(chunk->ints[static_cast<std::size_t>(i)]); break;
        case OutKind::Bytes: out.byte(static_cast<std::uint8_t>(chunk->data[static_cast<std::size_t>(i)])); break;
      }
    }
  }
  return joined;
}

PyObject* column_arrow_c_array(PyObject* self, PyObject* args, PyObject* kwargs) {
  return guarded([&] {
    static const char* keywords[] = {"requested_schema", nullptr};
    PyObject* requested = Py_None;  // the one type a Column has is the one it gives
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|O:__arrow_c_array__", const_cast<char**>(keywords), &requested))
      throw PythonError{};
    const Result& result = result_of(self);
    Ref schema = schema_capsule(result.kind);
    auto array = std::make_unique<ArrowArray>();
    export_array(single_chunk(result), array.get());
    Ref array_capsule = check(PyCapsule_New(array.get(), "arrow_array", free_array_capsule));
    array.release();
    return check(PyTuple_Pack(2, schema.get(), array_capsule.get()));
  });
}

PyObject* column_arrow_c_stream(PyObject* self, PyObject* args, PyObject* kwargs) {
  return guarded([&] {
    static const char* keywords[] = {"requested_schema", nullptr};
    PyObject* requested = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|O:__arrow_c_stream__", const_cast<char**>(keywords), &requested))
      throw PythonError{};
    const Result& result = result_of(self);
    auto stream = std::make_unique<ArrowArrayStream>();
    export_stream(result.kind, result.chunks, stream.get());
    Ref capsule = check(PyCapsule_New(stream.get(), "arrow_array_stream", free_stream_capsule));
    stream.release();
    return capsule;
  });
}

Ref element_to_python(const Chunk& chunk, std::int64_t i) {
  if (chunk.is_null(i)) return Ref::borrow(Py_None);
  switch (chunk.kind) {
    case OutKind::Bool: return Ref::borrow(chunk.boolean(i) ? Py_True : Py_False);
    case OutKind::Text: {
      const std::string_view text = chunk.text(i);
      return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
    }
    default: return check(PyLong_FromLong(chunk.ints[static_cast<std::size_t>(i)]));
  }
}

Ref to_list(const Result& result) {
  Ref list = check(PyList_New(static_cast<Py_ssize_t>(result.length)));
  Py_ssize_t at = 0;
  for (const SharedChunk& chunk : result.chunks)
    for (std::int64_t i = 0; i < chunk->length; ++i) PyList_SetItem(list.get(), at++, element_to_python(*chunk, i).release());
  return list;
}

PyObject* column_to_pylist(PyObject* self, PyObject*) {
  return guarded([&] { return to_list(result_of(self)); });
}

Py_ssize_t column_length(PyObject* self) { return static_cast<Py_ssize_t>(result_of(self).length); }

PyObject* column_chunk_lengths(PyObject* self, void*) {
  return guarded([&] {
    const Result& result = result_of(self);
    Ref list = check(PyList_New(static_cast<Py_ssize_t>(result.chunks.size())));
    for (std::size_t i = 0; i < result.chunks.size(); ++i)
      PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), check(PyLong_FromLongLong(result.chunks[i]->length)).release());
    return list;
  });
}

PyObject* column_repr(PyObject* self) {
  const Result& result = result_of(self);
  const char* type = result.kind == OutKind::Bool ? "bool" : result.kind == OutKind::Text ? "string" : "int32";
  return PyUnicode_FromFormat("<quiva_columns.Column of %lld %s values in %zd chunk(s)>",
                              static_cast<long long>(result.length), type,
                              static_cast<Py_ssize_t>(result.chunks.size()));
}

PyMethodDef column_methods[] = {
    {"__arrow_c_array__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(column_arrow_c_array)),
     METH_VARARGS | METH_KEYWORDS,
     "__arrow_c_array__($self, /, requested_schema=None)\n--\n\n"
     "The whole column as one Arrow array: (schema capsule, array capsule)."},
    {"__arrow_c_stream__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(column_arrow_c_stream)),
     METH_VARARGS | METH_KEYWORDS,
     "__arrow_c_stream__($self, /, requested_schema=None)\n--\n\n"
     "The column as an Arrow stream of its chunks: an array stream capsule."},
    {"to_pylist", column_to_pylist, METH_NOARGS,
     "to_pylist($self, /)\n--\n\nThe values as a list, None for a null."},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef column_getset[] = {
    {"chunk_lengths", column_chunk_lengths, nullptr, "The length of each chunk, in order.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot column_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(column_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(column_dealloc)},
    {Py_tp_repr, reinterpret_cast<void*>(column_repr)},
    {Py_tp_methods, column_methods},
    {Py_tp_getset, column_getset},
    {Py_sq_length, reinterpret_cast<void*>(column_length)},
    {Py_tp_doc, const_cast<char*>("A result column of quiva_columns. It exports its values through the Arrow "
                                  "PyCapsule interface (__arrow_c_array__, __arrow_c_stream__), so pyarrow, polars, "
                                  "DuckDB or nanoarrow read it without a copy.")},
    {0, nullptr},
};

PyType_Spec column_spec = {"quiva_columns.Column", sizeof(ColumnObject), 0, Py_TPFLAGS_DEFAULT, column_slots};

// ---------------------------------------------------------------------------------
// Reading the input

// A received struct released with the error indicator put aside: a producer's release
// callback may run Python code, which must not see (or clear) an exception already
// raised on the way out.
template <class Owned>
struct Held : Owned {
  ~Held() {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    this->reset();
    PyErr_Restore(type, value, traceback);
  }
};

// Each row's uf, from None, a state index, or bytes with one state index per row.
struct UfArgument {
  Ufs ufs;
  Py_ssize_t rows = -1;  // the number of rows bytes gave, -1 for one state for all

  UfArgument(PyObject* object, const Function& function) {
    if (object == Py_None) {
      if (function.takes(Parameter::Uf)) fail_type("this operation needs a uf");
      return;
    }
    if (PyBytes_Check(object)) {
      char* data = nullptr;
      if (PyBytes_AsStringAndSize(object, &data, &rows) < 0) throw PythonError{};
      ufs.rows = reinterpret_cast<const std::uint8_t*>(data);
      ufs.row_count = static_cast<std::size_t>(rows);
      return;
    }
    const long index = PyLong_AsLong(object);
    if (index == -1 && PyErr_Occurred()) throw PythonError{};
    if (index < 0 || index >= State::COUNT) fail_value("state index out of range");
    ufs.all = State::from_index(static_cast<std::uint8_t>(index));
  }

  // Rows first_row .. first_row + count must have their uf.
  void check_rows(std::int64_t end_row) const {
    if (rows >= 0 && end_row > rows)
      fail_value("the uf column has " + std::to_string(rows) + " rows, fewer than the column");
  }
  void check_total(std::int64_t total) const {
    if (rows >= 0 && total != rows)
      fail_value("the uf column has " + std::to_string(rows) + " rows, the column " + std::to_string(total));
  }
};

// Accumulates chunk results: one result chunk per input chunk, so that a stream of many
// small chunks costs what its rows cost (a chunk, once built, is never copied to make
// room for the next). A stream of no chunks gives a result of no chunks.
class Collector {
 public:
  explicit Collector(const Function& function) : function_(function) { result_.kind = function.result; }

  // Runs the kernel over one checked input chunk, without the interpreter lock.
  template <class Input>
  void add(const Input& input, const UfArgument& uf) {
    uf.check_rows(result_.length + input.length);
    auto chunk = std::make_shared<Chunk>(result_.kind);
    const std::int64_t first_row = result_.length;
    const Parameters parameters{uf.ufs};
    without_gil([&] {
      Builder out(*chunk);
      if constexpr (std::is_same_v<Input, TextChunk>)
        function_.kernel.text(input, parameters, first_row, out);
      else
        function_.kernel.code(input, parameters, out);
    });
    result_.length += input.length;
    result_.chunks.push_back(std::move(chunk));
  }

  Result finish(const UfArgument& uf) {
    uf.check_total(result_.length);
    return std::move(result_);
  }

 private:
  const Function& function_;
  Result result_;
};

// What a function's column is read as.
Want want_of(const Function& function) {
  return function.argument() == Argument::Code ? Want::Integers : Want::Text;
}

void add_array(Collector& collector, const Function& function, const ArrowSchema& schema, ColumnType type,
               const ArrowArray& array, const UfArgument& uf) {
  const ArrowArray column = single_column_array(schema, array);
  if (function.argument() == Argument::Text)
    collector.add(text_chunk(type, column), uf);
  else
    collector.add(int_chunk(type, column), uf);
}

// What an entry point answers: bytes for the uf codes, a Column otherwise.
Ref answer(PyObject* module, const Function& function, Result result) {
  if (&function == &uf_codes_reader()) {
    const SharedChunk chunk = single_chunk(result);
    return check(PyBytes_FromStringAndSize(chunk->data.data(), static_cast<Py_ssize_t>(chunk->data.size())));
  }
  return new_column(module, std::move(result));
}

// The function of a row number; the number after the last row is the uf reader's.
const Function& function_at(int number) {
  const std::span<const Function> table = functions();
  if (number >= 0 && static_cast<std::size_t>(number) < table.size()) return table[static_cast<std::size_t>(number)];
  if (static_cast<std::size_t>(number) == table.size()) return uf_codes_reader();
  fail_value("unknown operation");
}

// The function of a row number that reads a column.
const Function& column_function_at(int number) {
  const Function& function = function_at(number);
  if (function.argument() == Argument::Count) fail_value(std::string(function.name) + " reads no column");
  return function;
}

template <class T>
T* capsule_pointer(PyObject* capsule, const char* name) {
  if (!PyCapsule_CheckExact(capsule) || !PyCapsule_IsValid(capsule, name))
    fail_type(std::string("expected a PyCapsule named '") + name + "'");
  auto* pointer = static_cast<T*>(PyCapsule_GetPointer(capsule, name));
  if (pointer == nullptr) throw PythonError{};
  if (pointer->release == nullptr) fail_value(std::string("the ") + name + " capsule was already consumed");
  return pointer;
}

// apply_array(op, schema_capsule, array_capsule, uf)
PyObject* apply_array(PyObject* module, PyObject* args) {
  return guarded([&] {
    int number = 0;
    PyObject* schema_object = nullptr;
    PyObject* array_object = nullptr;
    PyObject* uf_object = nullptr;
    if (!PyArg_ParseTuple(args, "iOOO:apply_array", &number, &schema_object, &array_object, &uf_object))
      throw PythonError{};
    const Function& function = column_function_at(number);
    // The array is moved out of its capsule: from here on it is ours to release,
    // once, on every path.
    Held<OwnedArray> array;
    const ArrowSchema* schema = capsule_pointer<ArrowSchema>(schema_object, "arrow_schema");
    ArrowArray* source = capsule_pointer<ArrowArray>(array_object, "arrow_array");
    array.array = *source;
    source->release = nullptr;
    const UfArgument uf(uf_object, function);
    const ColumnType type = column_type(single_column_schema(*schema), want_of(function));
    Collector collector(function);
    add_array(collector, function, *schema, type, array.array, uf);
    array.reset();
    return answer(module, function, collector.finish(uf));
  });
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

// apply_stream(op, stream_capsule, uf)
PyObject* apply_stream(PyObject* module, PyObject* args) {
  return guarded([&] {
    int number = 0;
    PyObject* stream_object = nullptr;
    PyObject* uf_object = nullptr;
    if (!PyArg_ParseTuple(args, "iOO:apply_stream", &number, &stream_object, &uf_object)) throw PythonError{};
    const Function& function = column_function_at(number);
    Held<OwnedStream> stream;
    ArrowArrayStream* source = capsule_pointer<ArrowArrayStream>(stream_object, "arrow_array_stream");
    stream.stream = *source;
    source->release = nullptr;
    const UfArgument uf(uf_object, function);
    Held<OwnedSchema> schema;
    if (const int code = stream.stream.get_schema(&stream.stream, &schema.schema); code != 0)
      fail_stream(stream.stream, code, "give its schema");
    const ColumnType type = column_type(single_column_schema(schema.schema), want_of(function));
    Collector collector(function);
    // One chunk at a time: each input chunk is released before the next is asked for.
    // Between chunks, with the lock held, a pending signal is handled: Ctrl-C stops an
    // endless stream with KeyboardInterrupt, and what was taken is released on the way.
    for (;;) {
      if (PyErr_CheckSignals() != 0) throw PythonError{};
      Held<OwnedArray> array;
      if (const int code = stream.stream.get_next(&stream.stream, &array.array); code != 0)
        fail_stream(stream.stream, code, "give its next chunk");
      if (array.array.release == nullptr) break;
      add_array(collector, function, schema.schema, type, array.array, uf);
    }
    return answer(module, function, collector.finish(uf));
  });
}

// The type name of an object, for messages.
std::string type_name(PyObject* object) {
  Ref name = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__qualname__"));
  if (!name) {
    PyErr_Clear();
    return "?";
  }
  Ref bytes = Ref::steal(PyUnicode_AsUTF8String(name.get()));
  if (!bytes) {
    PyErr_Clear();
    return "?";
  }
  return PyBytes_AsString(bytes.get());
}

// A list or tuple of str or None gathered into one large_utf8 layout.
struct GatheredText {
  std::vector<std::int64_t> offsets{0};
  std::string data;
  std::vector<std::uint8_t> validity;
  bool any_null = false;

  void append_utf8(PyObject* text) {
    // Most columns hold short ASCII text: read it as code points into a small buffer
    // without a temporary object; anything else goes through the UTF-8 encoder, which
    // also raises for an unpaired surrogate.
    const Py_ssize_t length = PyUnicode_GetLength(text);
    if (length < 0) throw PythonError{};
    Py_UCS4 buffer[64];
    if (length <= 64) {
      if (PyUnicode_AsUCS4(text, buffer, 64, 0) == nullptr) throw PythonError{};
      const std::size_t start = data.size();
      data.resize(start + static_cast<std::size_t>(length));
      char* out = data.data() + start;
      Py_UCS4 high = 0;
      for (Py_ssize_t i = 0; i < length; ++i) {
        high |= buffer[i];
        out[i] = static_cast<char>(buffer[i]);
      }
      if (high < 0x80) return;
      data.resize(start);
    }
    Ref bytes = check(PyUnicode_AsUTF8String(text));
    char* raw = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(bytes.get(), &raw, &size) < 0) throw PythonError{};
    data.append(raw, static_cast<std::size_t>(size));
  }
};

// The items of a tuple (a list is read through a tuple of its storage; see apply_list).
PyObject* item_of(PyObject* tuple, Py_ssize_t i) {
  PyObject* item = PyTuple_GetItem(tuple, i);
  if (item == nullptr) throw PythonError{};
  return item;
}

Py_ssize_t size_of(PyObject* tuple) {
  const Py_ssize_t size = PyTuple_Size(tuple);
  if (size < 0) throw PythonError{};
  return size;
}

void set_bit(std::vector<std::uint8_t>& bits, Py_ssize_t i, bool value) {
  if (value) bits[static_cast<std::size_t>(i >> 3)] = static_cast<std::uint8_t>(bits[static_cast<std::size_t>(i >> 3)] | (1u << (i & 7)));
}

[[noreturn]] void fail_element(Py_ssize_t i, PyObject* item, const char* expected) {
  fail_type("element " + std::to_string(i) + " is of type '" + type_name(item) + "', expected " + expected);
}

GatheredText gather_text(PyObject* sequence) {
  const Py_ssize_t size = size_of(sequence);
  GatheredText gathered;
  gathered.offsets.reserve(static_cast<std::size_t>(size) + 1);
  gathered.data.reserve(static_cast<std::size_t>(size) * 14);
  gathered.validity.assign(static_cast<std::size_t>(size / 8 + 1), 0);
  for (Py_ssize_t i = 0; i < size; ++i) {
    PyObject* item = item_of(sequence, i);
    if (item == Py_None) {
      gathered.any_null = true;
    } else if (PyUnicode_Check(item)) {
      gathered.append_utf8(item);
      set_bit(gathered.validity, i, true);
    } else {
      fail_element(i, item, "str or None");
    }
    gathered.offsets.push_back(static_cast<std::int64_t>(gathered.data.size()));
  }
  return gathered;
}

Result run_on_text_list(const Function& function, const GatheredText& gathered, Py_ssize_t size, const UfArgument& uf) {
  TextChunk chunk;
  chunk.type = ColumnType::LargeUtf8;
  chunk.length = size;
  chunk.validity = gathered.any_null ? gathered.validity.data() : nullptr;
  chunk.offsets_or_views = gathered.offsets.data();
  chunk.data = gathered.data.data();
  Collector collector(function);
  collector.add(chunk, uf);
  return collector.finish(uf);
}

Result run_on_integer_list(const Function& function, PyObject* sequence, const UfArgument& uf) {
  const Py_ssize_t size = size_of(sequence);
  std::vector<std::int64_t> values(static_cast<std::size_t>(size), -1);
  std::vector<std::uint8_t> validity(static_cast<std::size_t>(size / 8 + 1), 0);
  bool any_null = false;
  for (Py_ssize_t i = 0; i < size; ++i) {
    PyObject* item = item_of(sequence, i);
    if (item == Py_None) {
      any_null = true;
      continue;
    }
    Ref number;
    if (PyLong_Check(item)) {
      number = Ref::borrow(item);
    } else if (PyIndex_Check(item)) {
      number = check(PyNumber_Index(item));
    } else {
      fail_element(i, item, "int or None");
    }
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number.get(), &overflow);
    if (value == -1 && PyErr_Occurred()) throw PythonError{};
    // A code no municipality can have (negative, or beyond 64 bits) finds none: -1.
    values[static_cast<std::size_t>(i)] = overflow != 0 ? -1 : value;
    set_bit(validity, i, true);
  }
  IntChunk chunk;
  chunk.type = ColumnType::Int64;
  chunk.length = size;
  chunk.validity = any_null ? validity.data() : nullptr;
  chunk.values = values.data();
  Collector collector(function);
  collector.add(chunk, uf);
  return collector.finish(uf);
}

// apply_list(op, sequence, uf): a list for a list, bytes for the uf codes.
PyObject* apply_list(PyObject*, PyObject* args) {
  return guarded([&] {
    int number = 0;
    PyObject* sequence = nullptr;
    PyObject* uf_object = nullptr;
    if (!PyArg_ParseTuple(args, "iOO:apply_list", &number, &sequence, &uf_object)) throw PythonError{};
    const Function& function = column_function_at(number);
    if (!PyList_Check(sequence) && !PyTuple_Check(sequence)) fail_type("expected a list or tuple");
    const UfArgument uf(uf_object, function);
    // A list is read through a snapshot of its storage, the same way by every operation:
    // a subclass's own __iter__ or __getitem__ is not called, and no code that runs while
    // it is read (an element's __index__) nor another thread while the kernel runs
    // without the lock can change what was read; the items answered below are those.
    Ref snapshot = PyList_Check(sequence) ? check(PyList_AsTuple(sequence)) : Ref::borrow(sequence);
    sequence = snapshot.get();
    if (function.argument() == Argument::Code) return to_list(run_on_integer_list(function, sequence, uf));
    const GatheredText gathered = gather_text(sequence);
    const Result result = run_on_text_list(function, gathered, size_of(sequence), uf);
    if (&function == &uf_codes_reader()) return answer(nullptr, function, Result(result));
    if (result.kind != OutKind::Text) return to_list(result);
    // A text that comes out as it went in (a CPF already formatted) is answered with
    // the caller's own str: equal, immutable, and no new object to make.
    const Chunk& chunk = *result.chunks[0];
    Ref list = check(PyList_New(static_cast<Py_ssize_t>(chunk.length)));
    for (std::int64_t i = 0; i < chunk.length; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const std::string_view input(gathered.data.data() + gathered.offsets[at],
                                   static_cast<std::size_t>(gathered.offsets[at + 1] - gathered.offsets[at]));
      const bool same = !chunk.is_null(i) && chunk.text(i) == input;
      PyObject* item = same ? item_of(sequence, static_cast<Py_ssize_t>(i)) : nullptr;
      PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i),
                     same ? Ref::borrow(item).release() : element_to_python(chunk, i).release());
    }
    return list;
  });
}

// generate(op, n, cnpj_kind=0)
PyObject* generate_column(PyObject* module, PyObject* args) {
  return guarded([&] {
    int number = 0;
    Py_ssize_t count = 0;
    int cnpj_kind = 0;
    if (!PyArg_ParseTuple(args, "in|i:generate", &number, &count, &cnpj_kind)) throw PythonError{};
    const Function& function = function_at(number);
    if (function.argument() != Argument::Count) fail_value(std::string(function.name) + " is not a generator");
    if (cnpj_kind < 0 || cnpj_kind > 1) fail_value("unknown generator");
    if (count < 0) fail_value("n must not be negative");
    Parameters parameters;
    parameters.cnpj_kind = static_cast<std::uint8_t>(cnpj_kind);
    Result result;
    result.kind = function.result;
    auto chunk = std::make_shared<Chunk>(function.result);
    without_gil([&] {
      Builder out(*chunk);
      function.kernel.count(count, parameters, out);
    });
    result.length = chunk->length;
    result.chunks.push_back(std::move(chunk));
    return new_column(module, std::move(result));
  });
}

PyMethodDef module_methods[] = {
    {"apply_list", apply_list, METH_VARARGS, "apply_list(op, sequence, uf, /)\n--\n\nRun an operation over a list or tuple."},
    {"apply_array", apply_array, METH_VARARGS,
     "apply_array(op, schema_capsule, array_capsule, uf, /)\n--\n\nRun an operation over one Arrow array."},
    {"apply_stream", apply_stream, METH_VARARGS,
     "apply_stream(op, stream_capsule, uf, /)\n--\n\nRun an operation over an Arrow stream, chunk by chunk."},
    {"generate", generate_column, METH_VARARGS, "generate(op, count, cnpj_kind=0, /)\n--\n\nA column of generated values."},
    {nullptr, nullptr, 0, nullptr},
};

Ref text_of(std::string_view text) {
  return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

// FUNCTIONS: one (name, document, argument, parameters, result, doc) per row, in row
// order, so that a row's index is the number the entry points take.
Ref functions_table() {
  try {
    const std::span<const Function> table = functions();
    Ref rows = check(PyTuple_New(static_cast<Py_ssize_t>(table.size())));
    for (std::size_t i = 0; i < table.size(); ++i) {
      const Function& function = table[i];
      Ref parameters = check(PyTuple_New(static_cast<Py_ssize_t>(function.parameters.size())));
      for (std::size_t p = 0; p < function.parameters.size(); ++p)
        PyTuple_SetItem(parameters.get(), static_cast<Py_ssize_t>(p), text_of(parameter_name(function.parameters[p])).release());
      Ref row = check(PyTuple_Pack(6, text_of(function.name).get(), text_of(function.document).get(),
                                   text_of(argument_name(function.argument())).get(), parameters.get(),
                                   text_of(result_name(function.result)).get(), text_of(function.doc).get()));
      PyTuple_SetItem(rows.get(), static_cast<Py_ssize_t>(i), row.release());
    }
    return rows;
  } catch (const PythonError&) {
    return Ref{};
  }
}

int execute(PyObject* module) {
  PyObject* type = PyType_FromSpec(&column_spec);
  if (type == nullptr) return -1;
  state_of(module).column_type = type;
  Py_IncRef(type);
  if (PyModule_AddObject(module, "Column", type) < 0) {
    Py_DecRef(type);
    return -1;
  }
  Ref table = functions_table();
  if (!table) return -1;
  // PyModule_AddObject steals the reference only when it succeeds.
  if (PyModule_AddObject(module, "FUNCTIONS", table.get()) < 0) return -1;
  static_cast<void>(table.release());
  return PyModule_AddIntConstant(module, "UF_CODES", static_cast<long>(functions().size()));
}

int traverse(PyObject* module, visitproc visit, void* arg) {
  auto* state = static_cast<ModuleState*>(PyModule_GetState(module));
  if (state != nullptr && state->column_type != nullptr) return visit(state->column_type, arg);
  return 0;
}

int clear(PyObject* module) {
  auto* state = static_cast<ModuleState*>(PyModule_GetState(module));
  if (state != nullptr && state->column_type != nullptr) {
    PyObject* type = std::exchange(state->column_type, nullptr);
    Py_DecRef(type);
  }
  return 0;
}

void free_module(void* module) { clear(static_cast<PyObject*>(module)); }

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&execute)},
    {0, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "_quiva_columns", "The compiled kernels of quiva_columns.", sizeof(ModuleState),
    module_methods, module_slots, traverse, clear, free_module,
};

}  // namespace
}  // namespace quiva::columns

PyMODINIT_FUNC PyInit__quiva_columns(void) { return PyModuleDef_Init(&quiva::columns::module_definition); }
