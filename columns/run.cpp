#include "columns/run.hpp"

#include <span>

#include "quiva/chave.hpp"

namespace quiva::columns {
namespace {

constexpr const char* UF_EXPECTED = "uf must be a quiva.State or a column of state abbreviations, got ";
constexpr const char* UF_EXPECTED_ONE = "uf must be a quiva.State or a state abbreviation, got ";

// Whether `object` is an instance of quiva's class `name` (quiva.State, quiva.CnpjKind).
bool is_quiva(PyObject* object, const char* name) {
  Ref quiva = check(PyImport_ImportModule("quiva"));
  Ref type = check(PyObject_GetAttrString(quiva.get(), name));
  const int is = PyObject_IsInstance(object, type.get());
  if (is < 0) throw PythonError{};
  return is == 1;
}

// The index of a quiva enumeration member (its int()).
long member_index(PyObject* member) {
  Ref number = check(PyNumber_Long(member));
  const long index = PyLong_AsLong(number.get());
  if (index == -1 && PyErr_Occurred()) throw PythonError{};
  return index;
}

std::string utf8_of(PyObject* text) {
  Ref bytes = check(PyUnicode_AsUTF8String(text));
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(bytes.get(), &data, &size) < 0) throw PythonError{};
  return {data, static_cast<std::size_t>(size)};
}

}  // namespace

const Function& function_at(int number) {
  const std::span<const Function> table = functions();
  if (number >= 0 && static_cast<std::size_t>(number) < table.size()) return table[static_cast<std::size_t>(number)];
  if (static_cast<std::size_t>(number) == table.size()) return uf_codes_reader();
  fail_value("unknown operation");
}

const Function& column_function_at(int number) {
  const Function& function = function_at(number);
  if (function.argument() == Argument::Count) fail_value(std::string(function.name) + " reads no column");
  return function;
}

UfArgument::UfArgument(PyObject* object, const Function& function) {
  const bool takes = function.takes(Parameter::Uf);
  if (object == Py_None) {
    if (takes) fail_type(UF_EXPECTED + type_name(object));
    return;
  }
  if (!takes) fail_type(std::string(function.name) + " takes no uf");
  if (PyBytes_Check(object)) {
    char* data = nullptr;
    if (PyBytes_AsStringAndSize(object, &data, &rows) < 0) throw PythonError{};
    ufs.rows = reinterpret_cast<const std::uint8_t*>(data);
    ufs.row_count = static_cast<std::size_t>(rows);
    return;
  }
  if (PyUnicode_Check(object)) {
    // One abbreviation for every row, in any case: text pickles where a quiva.State
    // does not, so a partial function with uf="SP" can go to worker processes.
    const std::string abbreviation = utf8_of(object);
    ufs.all = State::from_abbreviation(abbreviation);
    if (!ufs.all) fail_value("uf must be a state abbreviation such as 'SP', got '" + abbreviation + "'");
    return;
  }
  long index = 0;
  if (PyLong_Check(object) && !PyBool_Check(object)) {
    index = PyLong_AsLong(object);
    if (index == -1 && PyErr_Occurred()) throw PythonError{};
  } else if (is_quiva(object, "State")) {
    index = member_index(object);
  } else {
    fail_type(UF_EXPECTED + type_name(object));
  }
  if (index < 0 || index >= State::COUNT) fail_value("state index out of range");
  ufs.all = State::from_index(static_cast<std::uint8_t>(index));
}

void UfArgument::check_rows(std::int64_t end_row) const {
  if (rows >= 0 && end_row > rows)
    fail_value("the uf column has " + std::to_string(rows) + " rows, fewer than the column");
}

void UfArgument::check_total(std::int64_t total) const {
  if (rows >= 0 && total != rows)
    fail_value("the uf column has " + std::to_string(rows) + " rows, the column " + std::to_string(total));
}

Parameters generator_parameters(const Function& function, PyObject* kind) {
  Parameters parameters;
  if (function.takes(Parameter::Model)) {
    // An access key's model by its code (55 NF-e, 65 NFC-e, ...), refused as
    // quiva_extra.chave_generate refuses it.
    if (kind == nullptr || !PyLong_Check(kind) || PyBool_Check(kind))
      fail_type("model must be an int, got " + (kind == nullptr ? std::string("NoneType") : type_name(kind)));
    const long code = PyLong_AsLong(kind);
    if (code == -1 && PyErr_Occurred()) {
      if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw PythonError{};
      PyErr_Clear();
    }
    if (code < 0 || code > 255 || !chave::model_of_code(static_cast<std::uint8_t>(code)))
      fail_value(std::string(chave::message(chave::ChaveError::InvalidModel)));
    parameters.chave_model = static_cast<std::uint8_t>(code);
    return parameters;
  }
  if (function.takes(Parameter::Uf)) {
    // One state for every value drawn: a quiva.State or its abbreviation.
    if (kind == nullptr || kind == Py_None || PyBytes_Check(kind) || PyList_Check(kind) || PyTuple_Check(kind))
      fail_type(UF_EXPECTED_ONE + (kind == nullptr ? std::string("NoneType") : type_name(kind)));
    parameters.ufs = UfArgument(kind, function).ufs;
    return parameters;
  }
  if (!function.takes(Parameter::Kind)) {
    if (kind != nullptr && kind != Py_None) fail_type(std::string(function.name) + " takes no kind");
    return parameters;
  }
  if (kind == nullptr || !is_quiva(kind, "CnpjKind"))
    fail_type("kind must be a quiva.CnpjKind, got " + (kind == nullptr ? std::string("NoneType") : type_name(kind)));
  const long index = member_index(kind);
  if (index < 0 || index > 1) fail_value("unknown CnpjKind");
  parameters.cnpj_kind = static_cast<std::uint8_t>(index);
  return parameters;
}

std::int64_t count_argument(PyObject* n) {
  if (!PyLong_Check(n) || PyBool_Check(n)) fail_type("n must be an int, got " + type_name(n));
  const long long count = PyLong_AsLongLong(n);
  if (count == -1 && PyErr_Occurred()) throw PythonError{};
  if (count < 0) fail_value("n must not be negative");
  return count;
}

int threads_argument(PyObject* threads) {
  if (threads == nullptr) return 1;
  if (!PyLong_Check(threads) || PyBool_Check(threads)) fail_type("threads must be an int, got " + type_name(threads));
  int overflow = 0;
  const long long count = PyLong_AsLongLongAndOverflow(threads, &overflow);
  if (count == -1 && PyErr_Occurred()) throw PythonError{};
  // More threads than a column has ranges are never started: any count past that is one.
  if (overflow > 0) return 4096;
  if (overflow < 0 || count < 0) fail_value("threads must not be negative");
  if (count > 4096) return 4096;
  return count == 0 ? all_cores() : static_cast<int>(count);
}

void Collector::add_array(const ArrowSchema& schema, const ColumnView& view, const ArrowArray& array,
                          const UfArgument& uf) {
  const ArrowArray column = single_column_array(schema, array);
  if (view.type == ColumnType::Dictionary) {
    const DictionaryChunk dictionary(view, column);
    add(dictionary.rows(), uf);
  } else if (function_.argument() == Argument::Text) {
    add(text_chunk(view.type, column), uf);
  } else {
    add(int_chunk(view.type, column), uf);
  }
}

Ref answer(PyObject* module, const Function& function, Result result) {
  if (&function == &uf_codes_reader()) {
    const SharedChunk chunk = single_chunk(result);
    const std::string& bytes = chunk->as<ByteValues>().bytes;
    return check(PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
  }
  return new_column(module, std::move(result));
}

std::string type_name(PyObject* object) {
  Ref name = py::qualname_of(reinterpret_cast<PyObject*>(Py_TYPE(object)));
  if (!name) return "?";
  Ref bytes = Ref::steal(PyUnicode_AsUTF8String(name.get()));
  if (!bytes) {
    PyErr_Clear();
    return "?";
  }
  return PyBytes_AsString(bytes.get());
}

}  // namespace quiva::columns
