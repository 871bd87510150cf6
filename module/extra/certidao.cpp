// Certidão: the national matrícula of a civil-registry record, and its fields.
#include "module/extra/documents.hpp"
#include "module/frame/entries.hpp"
#include "quiva/certidao.hpp"

namespace quiva::py {

template <>
struct RecordOf<certidao::CertidaoFields> {
  using F = certidao::CertidaoFields;
  static constexpr auto fields = std::tuple{
      field("serventia", &F::serventia), field("acervo", &F::acervo),         field("servico", &F::servico),
      field("ano", &F::ano),             field("tipo_livro", &F::tipo_livro), field("livro", &F::livro),
      field("folha", &F::folha),         field("termo", &F::termo),
  };
};

namespace {

constexpr Signature IS_VALID = function_signature("certidao_is_valid", "certidao");
constexpr Signature IS_VALID_STRICT = function_signature("certidao_is_valid_strict", "certidao");
constexpr Signature FORMAT = function_signature("certidao_format", "certidao");
constexpr Signature REMOVE_SYMBOLS = function_signature("certidao_remove_symbols", "certidao");
constexpr Signature GENERATE = function_signature("certidao_generate");
constexpr Signature FIELDS = function_signature("certidao_fields", "certidao");

PyMethodDef FUNCTIONS[] = {
    function<IS_VALID, &certidao::is_valid>(
        "certidao_is_valid(certidao)\n--\n\nLenient certidão (matrícula) validation (strips non-digit characters "
        "first).\nServiço 55, acervo 01-99 and tipo do livro 1-9 (CNJ provimentos on the matrícula), not all "
        "digits equal, then the two check digits; the year and the office's code are not checked."),
    function<IS_VALID_STRICT, &certidao::is_valid_strict>(
        "certidao_is_valid_strict(certidao)\n--\n\nStrict certidão validation (accepts only "
        "`###### ## ## #### # ##### ### ####### ##` or 32 digits).\n"
        "Raises `ValueError` naming the first fault: length, format, characters, repeated digits, acervo, "
        "serviço, tipo do livro, check digits."),
    function<FORMAT, &certidao::format>(
        "certidao_format(certidao)\n--\n\nFormat a matrícula as `###### ## ## #### # ##### ### ####### ##`.\n"
        "Returns `None` if the input doesn't contain exactly 32 digits."),
    function<REMOVE_SYMBOLS, &certidao::remove_symbols>(
        "certidao_remove_symbols(certidao)\n--\n\nRemove all non-digit characters from a matrícula string."),
    function<GENERATE, &certidao::generate_string>(
        "certidao_generate()\n--\n\nGenerate a random valid matrícula as a 32-digit string (test data: "
        "acervo 01, serviço 55, a year from 2010 to the current one)."),
    function<FIELDS, &certidao::fields>(
        "certidao_fields(certidao)\n--\n\nThe fields of a valid matrícula as a dict of ints: serventia, acervo, "
        "servico, ano, tipo_livro, livro, folha, termo.\nReturns `None` for an invalid matrícula."),
};

const Entry NAMES[] = {std::span<PyMethodDef>(FUNCTIONS)};

}  // namespace

const std::span<const Entry> CERTIDAO_NAMES = NAMES;

}  // namespace quiva::py
