// Boleto: bank and utility bills, between their barcode and their linha digitável.
#include "module/extra/documents.hpp"
#include "module/frame/entries.hpp"
#include "quiva/boleto.hpp"

namespace quiva::py {

template <>
struct RecordOf<boleto::BoletoFields> {
  using F = boleto::BoletoFields;
  static constexpr auto fields = std::tuple{
      field("kind", &F::kind),     field("bank", &F::bank),         field("segment", &F::segment),
      field("amount", &F::amount), field("currency", &F::currency), field("due_date", &F::due_date),
      field("barcode", &F::barcode),
  };
};

namespace {

constexpr Signature IS_VALID = function_signature("boleto_is_valid", "boleto");
constexpr Signature IS_VALID_STRICT = function_signature("boleto_is_valid_strict", "boleto");
constexpr Signature FORMAT = function_signature("boleto_format", "boleto");
constexpr Signature REMOVE_SYMBOLS = function_signature("boleto_remove_symbols", "boleto");
constexpr Signature TO_BARCODE = function_signature("boleto_to_barcode", "boleto");
constexpr Signature TO_LINHA = function_signature("boleto_to_linha", "boleto");
constexpr Signature FIELDS = function_signature("boleto_fields", "boleto");

PyMethodDef FUNCTIONS[] = {
    function<IS_VALID, &boleto::is_valid>(
        "boleto_is_valid(boleto)\n--\n\nLenient boleto validation (strips non-digit characters first): a 44-digit "
        "barcode, a 47-digit bank linha digitável or a 48-digit utility linha, with every check digit right.\n"
        "Bank bills: mod 10 per field, mod 11 over the barcode. Utility bills (starting with 8): mod 10 or "
        "mod 11 by the value identifier (6/7 or 8/9)."),
    function<IS_VALID_STRICT, &boleto::is_valid_strict>(
        "boleto_is_valid_strict(boleto)\n--\n\nStrict boleto validation (accepts only the 44, 47 or 48 digits, "
        "`#####.##### #####.###### #####.###### # ##############` or "
        "`###########-# ###########-# ###########-# ###########-#`).\nRaises `ValueError` naming the first "
        "fault: length, characters, format, currency digit (9 real, 0 another currency), segment, value "
        "identifier, field check digit, check digit."),
    function<FORMAT, &boleto::format>(
        "boleto_format(boleto)\n--\n\nThe linha digitável's written form of a valid boleto given as a barcode "
        "or a linha.\nReturns `None` for an invalid boleto."),
    function<REMOVE_SYMBOLS, &boleto::remove_symbols>(
        "boleto_remove_symbols(boleto)\n--\n\nRemove all non-digit characters from a boleto string."),
    function<TO_BARCODE, &boleto::to_barcode>(
        "boleto_to_barcode(boleto)\n--\n\nThe 44 barcode digits of a valid boleto; `None` for an invalid one."),
    function<TO_LINHA, &boleto::to_linha>(
        "boleto_to_linha(boleto)\n--\n\nThe linha digitável's digits (47 for a bank bill, 48 for a utility "
        "bill) of a valid boleto; `None` for an invalid one."),
    function<FIELDS, &boleto::fields>(
        "boleto_fields(boleto)\n--\n\nThe fields of a valid boleto as a dict: kind (\"bancario\" or "
        "\"arrecadacao\"), bank (three digits) or segment (an int), amount (`decimal.Decimal`, `None` when the "
        "bill leaves it open, gives a reference quantity or counts another currency), currency (\"real\"; "
        "\"other\" for a bank bill whose currency digit is 0; `None` for a reference quantity), due_date "
        "(`datetime.date` from the factor, read "
        "in the cycle that began with 1000 on 2025-02-22; `None` without a factor and for utility bills), "
        "barcode.\nReturns `None` for an invalid boleto."),
};

const Entry NAMES[] = {std::span<PyMethodDef>(FUNCTIONS)};

}  // namespace

const std::span<const Entry> BOLETO_NAMES = NAMES;

}  // namespace quiva::py
