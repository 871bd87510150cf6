// Chave de acesso: the 44-character key of the electronic fiscal documents, and its fields.
#include <cstdint>
#include <optional>

#include "module/extra/documents.hpp"
#include "module/frame/entries.hpp"
#include "module/states.hpp"
#include "quiva/chave.hpp"

namespace quiva::py {

template <>
struct RecordOf<chave::ChaveFields> {
  using F = chave::ChaveFields;
  static constexpr auto fields = std::tuple{
      field("uf", &F::uf),         field("year", &F::year),     field("month", &F::month),
      field("emitter", &F::emitter), field("model", &F::model), field("series", &F::series),
      field("number", &F::number), field("emission_type", &F::emission_type),
      field("code", &F::code),     field("check_digit", &F::check_digit),
  };
};

namespace {

constexpr std::uint32_t NFE = 55;

// A model code beyond a byte is no model's either.
Result<std::string, chave::ChaveError> generate(std::optional<std::uint32_t> model) {
  const std::uint32_t code = model.value_or(NFE);
  if (code > 255) return chave::ChaveError::InvalidModel;
  return chave::generate(static_cast<std::uint8_t>(code));
}

constexpr Signature IS_VALID = function_signature("chave_is_valid", "chave");
constexpr Signature IS_VALID_STRICT = function_signature("chave_is_valid_strict", "chave");
constexpr Signature FORMAT = function_signature("chave_format", "chave");
constexpr Signature REMOVE_SYMBOLS = function_signature("chave_remove_symbols", "chave");
constexpr Signature FIELDS = function_signature("chave_fields", "chave");
constexpr Signature GENERATE = function_signature_with("chave_generate", 1, 0b1, "model");

PyMethodDef FUNCTIONS[] = {
    function<IS_VALID, &chave::is_valid>(
        "chave_is_valid(chave)\n--\n\nLenient access key validation (NF-e, NFC-e, CT-e, CT-e OS, MDF-e, BP-e, "
        "NF3e, NFCom): exactly 44 letters and digits once separators are dropped.\n"
        "Checks the IBGE state code, the month, the emitter (a valid CNPJ, the alphanumeric form included, or "
        "a CPF after 000), the model and the mod-11 check digit."),
    function<IS_VALID_STRICT, &chave::is_valid_strict>(
        "chave_is_valid_strict(chave)\n--\n\nStrict access key validation (accepts only 44 characters or eleven "
        "groups of four separated by spaces).\nRaises `ValueError` naming the first fault: length, format, "
        "characters, UF code, month, emitter, model, check digit."),
    function<FORMAT, &chave::format>(
        "chave_format(chave)\n--\n\nFormat an access key in eleven groups of four.\n"
        "Returns `None` if the input doesn't contain exactly 44 letters and digits."),
    function<REMOVE_SYMBOLS, &chave::remove_symbols>(
        "chave_remove_symbols(chave)\n--\n\nRemove every character but letters and digits from an access key "
        "(letters in uppercase: an alphanumeric CNPJ may stand in it)."),
    function<FIELDS, &chave::fields>(
        "chave_fields(chave)\n--\n\nThe fields of a valid access key as a dict: uf (a `quiva.State`), year, "
        "month, emitter (14 characters), model (\"NF-e\", \"NFC-e\", \"CT-e\", \"CT-e OS\", \"MDF-e\", "
        "\"BP-e\", \"NF3e\", \"NFCom\"), series, number, emission_type, code (cNF, 8 digits) and "
        "check_digit.\nReturns `None` for an invalid key."),
    function<GENERATE, &generate>(
        "chave_generate(model=55)\n--\n\nGenerate a random valid access key of the given model code (55 NF-e, "
        "65 NFC-e, 57 CT-e, 67 CT-e OS, 58 MDF-e, 63 BP-e, 66 NF3e, 62 NFCom) with a numeric CNPJ, dated from "
        "the model's start to the current month, an emission type of its model and a number of 1 or more; test "
        "data.\nRaises `ValueError` for any other model code."),
};

const Entry NAMES[] = {std::span<PyMethodDef>(FUNCTIONS)};

}  // namespace

const std::span<const Entry> CHAVE_NAMES = NAMES;

}  // namespace quiva::py
