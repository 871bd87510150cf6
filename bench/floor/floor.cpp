// quiva_floor: the floors of the benchmark. Two module functions that do no work, entered
// exactly as quiva's functions are (METH_VARARGS | METH_KEYWORDS, the frame's argument
// parser, its text converter and its result conversion), so that the difference between
// a quiva function and its floor is the document's own work; and one METH_O function
// that returns True, the cheapest call into C that CPython has, so that the cost of
// quiva's calling convention itself shows. Built only for the benchmark; never installed
// with the package.
#include "module/frame/entries.hpp"

namespace quiva::py {
namespace {

// A parameter the callee never looks at: loading it converts nothing.
struct Untouched {};

}  // namespace

template <>
struct Argument<Untouched> {
  bool load(PyObject*) noexcept { return true; }
  [[nodiscard]] Untouched get() const noexcept { return {}; }
};

namespace {

bool noop(Untouched) noexcept { return true; }
// The floor of the functions that take a state as well, ie_is_valid(ie, uf).
bool noop2(Untouched, Untouched) noexcept { return true; }
// The argument has been converted to UTF-8 by quiva's own converter before it arrives.
bool noop_utf8(std::string_view) noexcept { return true; }

// No frame at all: CPython hands the one argument over directly.
PyObject* noop_o(PyObject*, PyObject*) noexcept {
  Py_INCREF(Py_True);
  return Py_True;
}

constexpr Signature NOOP = function_signature("noop", "x");
constexpr Signature NOOP_UTF8 = function_signature("noop_utf8", "x");
constexpr Signature NOOP2 = function_signature("noop2", "x", "uf");

PyMethodDef FUNCTIONS[] = {
    function<NOOP, &noop>("noop(x)\n--\n\nReturn True without touching the argument."),
    function<NOOP_UTF8, &noop_utf8>(
        "noop_utf8(x)\n--\n\nConvert the str argument to UTF-8 as quiva does, then return True."),
    function<NOOP2, &noop2>("noop2(x, uf)\n--\n\nReturn True without touching either argument."),
    {"noop_o", noop_o, METH_O, "noop_o(x)\n--\n\nReturn True: a METH_O call, with no argument parsing."},
    {},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "quiva_floor", "", 0, FUNCTIONS, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace
}  // namespace quiva::py

PyMODINIT_FUNC PyInit_quiva_floor(void) { return PyModule_Create(&quiva::py::module_definition); }
