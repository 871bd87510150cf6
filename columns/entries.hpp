// What the module's entry points run: a function over a column of each kind the
// extension reads itself. Each answers a new reference, or throws.
#pragma once

#include "columns/boundary.hpp"
#include "columns/functions.hpp"

namespace quiva::columns {

// Over one Arrow array handed over in a pair of capsules (the array is taken from its
// capsule and released here, once, on every path).
[[nodiscard]] Ref run_array(PyObject* module, const Function& function, PyObject* schema_capsule,
                            PyObject* array_capsule, PyObject* uf);
// Over an Arrow stream handed over in a capsule, one chunk at a time.
[[nodiscard]] Ref run_stream(PyObject* module, const Function& function, PyObject* stream_capsule, PyObject* uf);
// Over a list or tuple: a list, or bytes for the uf reader.
[[nodiscard]] Ref run_sequence(const Function& function, PyObject* sequence, PyObject* uf);

}  // namespace quiva::columns
