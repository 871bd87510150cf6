#include "columns/column.hpp"

#include <memory>
#include <string_view>
#include <utility>

namespace quiva::columns {
namespace {

struct ColumnObject {
  PyObject_HEAD
  Result* result;
};

}  // namespace

Ref new_column(PyObject* module, Result result) {
  auto* type = reinterpret_cast<PyTypeObject*>(state_of(module).column_type);
  auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
  auto owned = std::make_unique<Result>(std::move(result));
  Ref object = check(alloc(type, 0));
  reinterpret_cast<ColumnObject*>(object.get())->result = owned.release();
  return object;
}

namespace {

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

}  // namespace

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
        case OutKind::Int32: out.int32(chunk->int32(i)); break;
        case OutKind::Bytes: out.byte(chunk->byte(i)); break;
      }
    }
  }
  return joined;
}

namespace {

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

}  // namespace

Ref element_to_python(const Chunk& chunk, std::int64_t i) {
  if (chunk.is_null(i)) return Ref::borrow(Py_None);
  switch (chunk.kind()) {
    case OutKind::Bool: return Ref::borrow(chunk.boolean(i) ? Py_True : Py_False);
    case OutKind::Text: {
      const std::string_view text = chunk.text(i);
      return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
    }
    case OutKind::Int32: return check(PyLong_FromLong(chunk.int32(i)));
    default: return check(PyLong_FromLong(chunk.byte(i)));
  }
}

Ref to_list(const Result& result) {
  Ref list = check(PyList_New(static_cast<Py_ssize_t>(result.length)));
  Py_ssize_t at = 0;
  for (const SharedChunk& chunk : result.chunks) {
    if (chunk->kind() == OutKind::Bool) {
      // The common answer, a bool per row, without asking each row its kind.
      for (std::int64_t i = 0; i < chunk->length; ++i) {
        PyObject* item = chunk->is_null(i) ? Py_None : chunk->boolean(i) ? Py_True : Py_False;
        PyList_SetItem(list.get(), at++, Ref::borrow(item).release());
      }
      continue;
    }
    for (std::int64_t i = 0; i < chunk->length; ++i) PyList_SetItem(list.get(), at++, element_to_python(*chunk, i).release());
  }
  return list;
}

namespace {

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

}  // namespace

int add_column_type(PyObject* module) {
  PyObject* type = PyType_FromSpec(&column_spec);
  if (type == nullptr) return -1;
  state_of(module).column_type = type;
  Py_IncRef(type);
  if (PyModule_AddObject(module, "Column", type) < 0) {
    Py_DecRef(type);
    return -1;
  }
  return 0;
}

}  // namespace quiva::columns
