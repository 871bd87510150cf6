// The module quiva_extra: the further documents, on the same core and frame as quiva.
// Its definition and the order in which it registers its names.
#include <span>

#include "module/extra/documents.hpp"
#include "module/frame/registry.hpp"
#include "module/python.hpp"

namespace quiva::py {
namespace {

int execute(PyObject* module) {
  // Each document's names, in the order the module registers them.
  const std::span<const Entry> groups[] = {
      PIS_NAMES, CNH_NAMES,   TITULO_NAMES,   RENAVAM_NAMES,  CNS_NAMES,
      CERTIDAO_NAMES, PLACA_NAMES, TELEFONE_NAMES, PROCESSO_NAMES,
      IE_NAMES,
      CHAVE_NAMES,
      BOLETO_NAMES,
      PIX_NAMES,
      MUNICIPIO_NAMES,
      FIND_NAMES,
      PROTECT_NAMES,
  };
  return register_module(module, "quiva_extra", groups);
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&execute)},
    {0, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "quiva_extra", "", 0, nullptr, module_slots, nullptr, nullptr, nullptr,
};

}  // namespace
}  // namespace quiva::py

PyMODINIT_FUNC PyInit_quiva_extra(void) { return PyModuleDef_Init(&quiva::py::module_definition); }
