#include "module/frame/registry.hpp"

#include <variant>

#include "module/frame/errors.hpp"
#include "module/ref.hpp"

namespace quiva::py {
namespace {

// Appends `name` to the module's __all__ (creating it on first use) and sets it; a
// private name (a leading underscore, a helper of the companions) is set only.
bool register_name(PyObject* module, PyObject* name, PyObject* object) {
  if (PyUnicode_ReadChar(name, 0) == '_') return PyObject_SetAttr(module, name, object) == 0;
  Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
    PyErr_Clear();
    all = Ref::steal(PyList_New(0));
    if (!all || PyObject_SetAttrString(module, "__all__", all.get()) < 0) return false;
  }
  if (!PyList_Check(all.get())) {
    PyErr_SetString(PyExc_TypeError, "__all__ must be a list");
    return false;
  }
  return PyList_Append(all.get(), name) == 0 && PyObject_SetAttr(module, name, object) == 0;
}

bool register_class(PyObject* module, const char* class_name, PyObject* type) {
  if (type == nullptr) return false;
  Ref name = Ref::steal(PyUnicode_FromString(class_name));
  return name && register_name(module, name.get(), type);
}

bool register_functions(PyObject* module, std::span<PyMethodDef> functions) {
  Ref module_name = Ref::steal(PyModule_GetNameObject(module));
  if (!module_name) return false;
  for (PyMethodDef& def : functions) {
    Ref function = Ref::steal(PyCMethod_New(&def, module, module_name.get(), nullptr));
    if (!function) return false;
    Ref name = Ref::steal(PyObject_GetAttrString(function.get(), "__name__"));
    if (!name || !register_name(module, name.get(), function.get())) return false;
  }
  return true;
}

struct Registrar {
  PyObject* module;
  bool operator()(EnumClass* cls) const { return register_class(module, cls->name(), cls->type()); }
  bool operator()(ValueClass* cls) const { return register_class(module, cls->name(), cls->type()); }
  bool operator()(NamedTupleClass cls) const {
    return register_class(module, cls.name, reinterpret_cast<PyObject*>(cls.type()));
  }
  bool operator()(std::span<PyMethodDef> functions) const { return register_functions(module, functions); }
};

bool in_main_interpreter(const char* module_name) {
  if (PyInterpreterState_GetID(PyInterpreterState_Get()) == 0) return true;
  PyErr_Format(PyExc_ImportError, "%s does not support sub-interpreters; import it in the main interpreter",
               module_name);
  return false;
}

}  // namespace

int register_module(PyObject* module, const char* module_name, std::span<const std::span<const Entry>> groups) {
  return guarded(
      [&]() -> int {
        if (!in_main_interpreter(module_name)) return -1;
        for (const std::span<const Entry> group : groups)
          for (const Entry& entry : group)
            if (!std::visit(Registrar{module}, entry)) return -1;
        return 0;
      },
      -1);
}

}  // namespace quiva::py
