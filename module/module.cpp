// The module quiva: its definition and the order in which it registers its names.
#include <span>

#include "module/cep.hpp"
#include "module/cnpj.hpp"
#include "module/cpf.hpp"
#include "module/frame/registry.hpp"
#include "module/municipio.hpp"
#include "module/python.hpp"
#include "module/rg.hpp"
#include "module/states.hpp"

namespace quiva::py {
namespace {

int execute(PyObject* module) {
  // Each document's names, in the order the module registers them.
  const std::span<const Entry> groups[] = {
      STATE_NAMES, CPF_NAMES, CNPJ_NAMES, CEP_NAMES, RG_NAMES, MUNICIPIO_NAMES,
  };
  return register_module(module, "quiva", groups);
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&execute)},
    {0, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "quiva", "", 0, nullptr, module_slots, nullptr, nullptr, nullptr,
};

}  // namespace
}  // namespace quiva::py

PyMODINIT_FUNC PyInit_quiva(void) { return PyModuleDef_Init(&quiva::py::module_definition); }
