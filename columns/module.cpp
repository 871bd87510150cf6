// The extension _quiva_columns: the compiled half of quiva_columns. It reads a column
// (a list or tuple, an Arrow array, an Arrow stream), runs one function of the table
// over it with the interpreter lock released, and answers a list or a Column, the
// result object that hands its buffers out through the Arrow PyCapsule interface. The
// pure-Python package turns a Column into the caller's kind.
#include <string>
#include <string_view>
#include <utility>

#include "columns/column.hpp"
#include "columns/csv_scan.hpp"
#include "columns/entries.hpp"
#include "columns/functions.hpp"
#include "columns/run.hpp"

namespace quiva::columns {
namespace {

// An attribute of `object`, or nothing when it has none.
Ref attribute(PyObject* object, const char* name) {
  Ref value = Ref::steal(PyObject_GetAttrString(object, name));
  if (!value) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PythonError{};
    PyErr_Clear();
  }
  return value;
}

// apply(op, column, uf=None, /, *, prefer_array=False, missing=None, numpy=False,
// threads=1, owned=False, objects=False): a list or tuple, or with `objects` a NumPy
// array of Python objects, read as a sequence (`missing`, `numpy`, `owned` and
// `objects` as SequenceOptions says), anything else through the Arrow PyCapsule interface, the
// stream preferred unless `prefer_array` says otherwise; each chunk run on up to
// `threads` threads (0: one per core). Every container's functions come here, so the
// thread count is checked here, once.
PyObject* apply(PyObject* module, PyObject* args, PyObject* kwargs) {
  return guarded([&] {
    static const char* keywords[] = {"", "", "", "prefer_array", "missing", "numpy", "threads", "owned", "objects", nullptr};
    int number = 0;
    PyObject* column = nullptr;
    PyObject* uf = Py_None;
    int prefer_array = 0;
    PyObject* missing = nullptr;
    int numpy = 0;
    PyObject* threads_object = nullptr;
    int owned = 0;
    int objects = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "iO|O$pO!pOpp:apply", const_cast<char**>(keywords), &number, &column,
                                     &uf, &prefer_array, &PyTuple_Type, &missing, &numpy, &threads_object, &owned, &objects))
      throw PythonError{};
    const int threads = threads_argument(threads_object);
    const Function& function = column_function_at(number);
    if (PyList_Check(column) || PyTuple_Check(column) || objects)
      return run_sequence(function, column, uf, SequenceOptions{missing, numpy != 0, threads, owned != 0, objects != 0});
    // A missing attribute is a costly lookup (an AttributeError made and dropped; on a
    // polars Series a fall-back through its expressions' names), so each export is asked
    // for only when it can be used: the preferred one first.
    Ref array = prefer_array ? attribute(column, "__arrow_c_array__") : Ref{};
    Ref stream = array ? Ref{} : attribute(column, "__arrow_c_stream__");
    if (!array && !stream && !prefer_array) array = attribute(column, "__arrow_c_array__");
    if (stream) {
      Ref capsule = check(PyObject_CallObject(stream.get(), nullptr));
      return run_stream(module, function, capsule.get(), uf, threads);
    }
    if (array) {
      Ref pair = check(PyObject_CallObject(array.get(), nullptr));
      if (!PyTuple_Check(pair.get()) || PyTuple_Size(pair.get()) != 2)
        fail_type("__arrow_c_array__ must return a (schema capsule, array capsule) pair, got " + type_name(pair.get()));
      return run_array(module, function, PyTuple_GetItem(pair.get(), 0), PyTuple_GetItem(pair.get(), 1), uf, threads);
    }
    fail_type("expected a column (list or tuple, pandas or polars Series, pyarrow Array or ChunkedArray, or an object "
              "with __arrow_c_array__ or __arrow_c_stream__), got " + type_name(column));
  });
}

// apply_list(op, sequence, uf=None, /)
PyObject* apply_list(PyObject*, PyObject* args) {
  return guarded([&] {
    int number = 0;
    PyObject* sequence = nullptr;
    PyObject* uf = Py_None;
    if (!PyArg_ParseTuple(args, "iO|O:apply_list", &number, &sequence, &uf)) throw PythonError{};
    return run_sequence(column_function_at(number), sequence, uf);
  });
}

// apply_array(op, schema_capsule, array_capsule, uf=None, /)
PyObject* apply_array(PyObject* module, PyObject* args) {
  return guarded([&] {
    int number = 0;
    PyObject* schema = nullptr;
    PyObject* array = nullptr;
    PyObject* uf = Py_None;
    if (!PyArg_ParseTuple(args, "iOO|O:apply_array", &number, &schema, &array, &uf)) throw PythonError{};
    return run_array(module, column_function_at(number), schema, array, uf);
  });
}

// apply_stream(op, stream_capsule, uf=None, /)
PyObject* apply_stream(PyObject* module, PyObject* args) {
  return guarded([&] {
    int number = 0;
    PyObject* stream = nullptr;
    PyObject* uf = Py_None;
    if (!PyArg_ParseTuple(args, "iO|O:apply_stream", &number, &stream, &uf)) throw PythonError{};
    return run_stream(module, column_function_at(number), stream, uf);
  });
}

// generate(op, n, kind=None, /)
PyObject* generate_column(PyObject* module, PyObject* args) {
  return guarded([&] {
    int number = 0;
    PyObject* n = nullptr;
    PyObject* kind = nullptr;
    if (!PyArg_ParseTuple(args, "iO|O:generate", &number, &n, &kind)) throw PythonError{};
    const Function& function = function_at(number);
    if (function.argument() != Argument::Count) fail_value(std::string(function.name) + " is not a generator");
    const std::int64_t count = count_argument(n);
    const Parameters parameters = generator_parameters(function, kind);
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

Ref bytes_of(const void* data, std::size_t size) {
  return check(PyBytes_FromStringAndSize(static_cast<const char*>(data), static_cast<Py_ssize_t>(size)));
}

template <class T>
Ref bytes_of(const std::vector<T>& values) {
  return bytes_of(values.data(), values.size() * sizeof(T));
}

// A kept column's validity as Arrow's bitmap (a bit per record, the first in the lowest
// bit), or None when every record has a value.
Ref validity_bitmap(const csv::ColumnText& column) {
  if (column.null_count == 0) return Ref::borrow(Py_None);
  std::vector<std::uint8_t> bits((column.valid.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < column.valid.size(); ++i)
    if (column.valid[i] != 0) bits[i / 8] = static_cast<std::uint8_t>(bits[i / 8] | (1u << (i % 8)));
  return bytes_of(bits);
}

// csv_scan(data, delimiter, quote, fields, final, wanted, max_records, /): the records of
// a block of CSV (bytes or bytearray, UTF-8) and the text of the columns `wanted` (a
// tuple of 0-based indices), as
// (consumed, lead, lines, starts, ends, columns, problem, problem_line, problem_fields,
// fields);
// positions are native int64 in bytes, each column (index, begins, ends, offsets, data,
// validity or None, null_count) with Arrow's int32 offsets.
PyObject* csv_scan(PyObject*, PyObject* args) {
  return guarded([&] {
    PyObject* data = nullptr;
    int delimiter = 0;
    int quote = 0;
    Py_ssize_t fields = 0;
    int final = 0;
    PyObject* wanted_object = nullptr;
    Py_ssize_t max_records = 0;
    if (!PyArg_ParseTuple(args, "OCCnpO!n:csv_scan", &data, &delimiter, &quote, &fields, &final, &PyTuple_Type,
                          &wanted_object, &max_records))
      throw PythonError{};
    if (delimiter > 127 || quote > 127 || delimiter == '\n' || delimiter == '\r' || quote == '\n' || quote == '\r' ||
        delimiter == quote)
      fail_value("csv_scan: the delimiter and the quote must be two ASCII characters other than a line end");
    if (fields < 0 || max_records < 0) fail_value("csv_scan: fields and max_records cannot be negative");
    const char* bytes = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_Check(data)) {
      if (PyBytes_AsStringAndSize(data, const_cast<char**>(&bytes), &size) < 0) throw PythonError{};
    } else if (PyByteArray_Check(data)) {
      bytes = PyByteArray_AsString(data);
      size = PyByteArray_Size(data);
    } else {
      fail_type("csv_scan: data must be bytes or bytearray, got " + type_name(data));
    }
    std::vector<std::size_t> wanted;
    for (Py_ssize_t i = 0; i < PyTuple_Size(wanted_object); ++i) {
      const Py_ssize_t index = PyLong_AsSsize_t(PyTuple_GetItem(wanted_object, i));
      if (index == -1 && PyErr_Occurred()) throw PythonError{};
      if (index < 0) fail_value("csv_scan: a column index cannot be negative");
      wanted.push_back(static_cast<std::size_t>(index));
    }
    const csv::Options options{static_cast<char>(delimiter), static_cast<char>(quote), static_cast<std::size_t>(fields),
                               final != 0, static_cast<std::size_t>(max_records)};
    // The bytes are read with the interpreter lock held: a bytearray may be resized by
    // another thread the moment it is let go.
    const csv::Scan found = csv::scan(std::string_view(bytes, static_cast<std::size_t>(size)), options, wanted);
    Ref columns = check(PyTuple_New(static_cast<Py_ssize_t>(found.columns.size())));
    for (std::size_t i = 0; i < found.columns.size(); ++i) {
      const csv::ColumnText& column = found.columns[i];
      Ref index = check(PyLong_FromSize_t(column.index));
      Ref nulls = check(PyLong_FromSize_t(column.null_count));
      Ref row = check(PyTuple_Pack(7, index.get(), bytes_of(column.begins).get(), bytes_of(column.ends).get(),
                                   bytes_of(column.offsets).get(), bytes_of(column.bytes.data(), column.bytes.size()).get(),
                                   validity_bitmap(column).get(), nulls.get()));
      PyTuple_SetItem(columns.get(), static_cast<Py_ssize_t>(i), row.release());
    }
    Ref starts = bytes_of(found.starts);
    Ref ends = bytes_of(found.ends);
    return check(Py_BuildValue("(nnnOOOinnn)", static_cast<Py_ssize_t>(found.consumed),
                               static_cast<Py_ssize_t>(found.lead), static_cast<Py_ssize_t>(found.lines), starts.get(),
                               ends.get(), columns.get(), static_cast<int>(found.problem),
                               static_cast<Py_ssize_t>(found.problem_line),
                               static_cast<Py_ssize_t>(found.problem_fields), static_cast<Py_ssize_t>(found.fields)));
  });
}

PyMethodDef module_methods[] = {
    {"apply", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(apply)), METH_VARARGS | METH_KEYWORDS,
     "apply(op, column, uf=None, /, *, prefer_array=False, missing=None, numpy=False, threads=1, owned=False, objects=False)\n--\n\n"
     "Run a function over a list or tuple, or an Arrow array or stream exporter, on up to `threads` threads."},
    {"apply_list", apply_list, METH_VARARGS,
     "apply_list(op, sequence, uf=None, /)\n--\n\nRun a function over a list or tuple."},
    {"apply_array", apply_array, METH_VARARGS,
     "apply_array(op, schema_capsule, array_capsule, uf=None, /)\n--\n\nRun a function over one Arrow array."},
    {"apply_stream", apply_stream, METH_VARARGS,
     "apply_stream(op, stream_capsule, uf=None, /)\n--\n\nRun a function over an Arrow stream, chunk by chunk."},
    {"generate", generate_column, METH_VARARGS,
     "generate(op, n, kind=None, /)\n--\n\nA column of n generated values."},
    {"csv_scan", csv_scan, METH_VARARGS,
     "csv_scan(data, delimiter, quote, fields, final, wanted, max_records, /)\n--\n\n"
     "The records of a block of CSV and the text of the columns asked for (the command line's reader)."},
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
  if (add_column_type(module) < 0) return -1;
  Ref table = functions_table();
  if (!table) return -1;
  // PyModule_AddObject steals the reference only when it succeeds.
  if (PyModule_AddObject(module, "FUNCTIONS", table.get()) < 0) return -1;
  static_cast<void>(table.release());
  // The fewest rows a thread is given: a chunk shorter than twice this runs on one.
  if (PyModule_AddIntConstant(module, "ROWS_PER_THREAD", static_cast<long>(ROWS_PER_THREAD)) < 0) return -1;
  if (PyModule_AddIntConstant(module, "LIST_BLOCK_ROWS", static_cast<long>(LIST_BLOCK_ROWS)) < 0) return -1;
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
