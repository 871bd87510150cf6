#include "module/frame/results.hpp"

namespace quiva::py {

PyObject* text_to_python(std::string_view text) noexcept {
  return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

}  // namespace quiva::py
