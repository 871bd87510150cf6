// What the module's entry points run: a function over a column of each kind the
// extension reads itself. Each answers a new reference, or throws.
#pragma once

#include "columns/boundary.hpp"
#include "columns/functions.hpp"

namespace quiva::columns {

// Over one Arrow array handed over in a pair of capsules (the array is taken from its
// capsule and released here, once, on every path).
// `threads`: at most how many threads run the kernel over one chunk.
[[nodiscard]] Ref run_array(PyObject* module, const Function& function, PyObject* schema_capsule,
                            PyObject* array_capsule, PyObject* uf, int threads = 1);
// Over an Arrow stream handed over in a capsule, one chunk at a time.
[[nodiscard]] Ref run_stream(PyObject* module, const Function& function, PyObject* stream_capsule, PyObject* uf,
                             int threads = 1);
// How a list or tuple is read and answered. `missing`: a tuple of further markers of a
// missing value (pandas' pd.NA, pd.NaT), which also makes a float NaN missing, as in a
// pandas object column; nullptr: None only. `numpy`: a Bool or Int32 result answered as
// NumPy reads it, (values bytes, mask bytes), rather than as a list. `threads`: at most
// how many threads run the kernel; the elements are read on the calling thread, with
// the interpreter lock, before any of them starts.
// Rows of a list gathered and run at a time on one thread. The gathered text of a block
// (some 1.5 MB) is reused block after block, where a whole long list's would be memory
// fresh from the system, paid for page by page on every call.
inline constexpr Py_ssize_t LIST_BLOCK_ROWS = 65536;

struct SequenceOptions {
  PyObject* missing = nullptr;
  bool numpy = false;
  int threads = 1;
  bool owned = false;  // a list made for this call, that no other code holds
  bool objects = false;  // not a list or tuple: a NumPy array of Python objects
};

// Over a list or tuple: a list, or bytes for the uf reader.
[[nodiscard]] Ref run_sequence(const Function& function, PyObject* sequence, PyObject* uf,
                               const SequenceOptions& options = {});

}  // namespace quiva::columns
