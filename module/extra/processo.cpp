// Processo judicial: the CNJ's single numbering of lawsuits, and its fields.
#include "module/extra/documents.hpp"
#include "module/frame/entries.hpp"
#include "quiva/processo.hpp"

namespace quiva::py {

template <>
struct RecordOf<processo::ProcessoFields> {
  using F = processo::ProcessoFields;
  static constexpr auto fields = std::tuple{
      field("sequencial", &F::sequencial),   field("digito_verificador", &F::check_digits),
      field("ano", &F::ano),                 field("segmento", &F::segmento),
      field("tribunal", &F::tribunal),       field("origem", &F::origem),
      field("segmento_nome", &F::segmento_nome), field("tribunal_sigla", &F::tribunal_sigla),
  };
};

namespace {

constexpr Signature IS_VALID = function_signature("processo_is_valid", "processo");
constexpr Signature IS_VALID_STRICT = function_signature("processo_is_valid_strict", "processo");
constexpr Signature FORMAT = function_signature("processo_format", "processo");
constexpr Signature REMOVE_SYMBOLS = function_signature("processo_remove_symbols", "processo");
constexpr Signature GENERATE = function_signature("processo_generate");
constexpr Signature FIELDS = function_signature("processo_fields", "processo");

PyMethodDef FUNCTIONS[] = {
    function<IS_VALID, &processo::is_valid>(
        "processo_is_valid(processo)\n--\n\nLenient CNJ case number validation (strips non-digit characters "
        "first).\nThe segment (J) must be 1-9 and the court (TR) one of its segment's (CNJ Resolução 65/2008); "
        "a superior court's or council's number (TR 00 or 90) has the origin 0000; then the check digits "
        "(ISO 7064 MOD 97-10). The sequence's hidden leading zeros are written back where it stands as a "
        "group of its own (`58967-77.2016.8.19.0000`)."),
    function<IS_VALID_STRICT, &processo::is_valid_strict>(
        "processo_is_valid_strict(processo)\n--\n\nStrict CNJ case number validation (accepts only "
        "`NNNNNNN-DD.AAAA.J.TR.OOOO` or 20 digits).\n"
        "Raises `ValueError` naming the first fault: length, format, characters, segment, court, origin, "
        "check digits."),
    function<FORMAT, &processo::format>(
        "processo_format(processo)\n--\n\nFormat a case number as `NNNNNNN-DD.AAAA.J.TR.OOOO`, its sequence's "
        "hidden leading zeros written back.\n"
        "Returns `None` if the input doesn't hold 20 digits, or the sequence's group and the 13 after it."),
    function<REMOVE_SYMBOLS, &processo::remove_symbols>(
        "processo_remove_symbols(processo)\n--\n\nRemove all non-digit characters from a case number string."),
    function<GENERATE, &processo::generate_string>(
        "processo_generate()\n--\n\nGenerate a random valid case number as a 20-digit string (test data: a "
        "segment's existing court, a year from 2000 to the current one)."),
    function<FIELDS, &processo::fields>(
        "processo_fields(processo)\n--\n\nThe fields of a valid case number as a dict of ints: sequencial, "
        "digito_verificador, ano, segmento (the segment of the judiciary, J), tribunal (TR), origem "
        "(OOOO), and the names segmento_nome (`'Justiça Federal'`) and tribunal_sigla (`'TRF6'`, `'TJSP'`).\n"
        "Returns `None` for an invalid number."),
};

const Entry NAMES[] = {std::span<PyMethodDef>(FUNCTIONS)};

}  // namespace

const std::span<const Entry> PROCESSO_NAMES = NAMES;

}  // namespace quiva::py
