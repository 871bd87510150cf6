// Column, the result object: the result chunks of one call, handed out through the
// Arrow PyCapsule interface (__arrow_c_array__, __arrow_c_stream__) or as a list.
#pragma once

#include <cstdint>
#include <vector>

#include "columns/boundary.hpp"
#include "columns/output.hpp"

namespace quiva::columns {

struct Result {
  OutKind kind = OutKind::Bool;
  std::vector<SharedChunk> chunks;
  std::int64_t length = 0;
};

struct ModuleState {
  PyObject* column_type;
};

[[nodiscard]] inline ModuleState& state_of(PyObject* module) {
  return *static_cast<ModuleState*>(PyModule_GetState(module));
}

// Makes the Column class and adds it to the module; -1 with an error set on failure.
int add_column_type(PyObject* module);

// A Column holding `result`.
[[nodiscard]] Ref new_column(PyObject* module, Result result);
// A result of one chunk, or its chunks joined into one.
[[nodiscard]] SharedChunk single_chunk(const Result& result);
// An element as a Python object: None for a null.
[[nodiscard]] Ref element_to_python(const Chunk& chunk, std::int64_t i);
[[nodiscard]] Ref to_list(const Result& result);

}  // namespace quiva::columns
