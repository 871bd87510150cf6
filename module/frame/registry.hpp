// Registration: a module's one execution slot, which sets each document's names on the
// module (and in its __all__) in the order the module's table lists them.
#pragma once

#include <span>

#include "module/frame/classes.hpp"
#include "module/python.hpp"

namespace quiva::py {

// The body of a module's Py_mod_exec slot: refuses a sub-interpreter (the class
// objects live in process-wide cells, which interpreters of one process must not
// share), then registers every entry of every group. 0, or -1 with the error set.
int register_module(PyObject* module, const char* module_name, std::span<const std::span<const Entry>> groups);

}  // namespace quiva::py
