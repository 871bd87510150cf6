// Boleto: the bills paid through the banks, in their two FEBRABAN layouts.
//
// Bank bills (boleto de cobrança): a 44-digit barcode
//   banco (3), moeda (1), DV (1), fator de vencimento (4), valor (10, in cents),
//   campo livre (25)
// The código da moeda (FEBRABAN's layout of the código de barras, fourth digit) is 9
// for the real and 0 for another currency, whose value is then not in reais; the
// layout gives no other code, so 1-8 are refused.
// and a 47-digit linha digitável of five fields, the first three each closed by a
// mod-10 check digit, the fourth the barcode's DV, the fifth the factor and the value:
//   AAABC.CCCCX DDDDD.DDDDDY EEEEE.EEEEEZ K UUUUVVVVVVVVVV
// The DV is mod 11 over the other 43 digits, weights 2-9 from the right; 0, 10 and 11
// give 1. The factor counts days: 1000 was 2000-07-03 and 9999 2025-02-21, and on
// 2025-02-22 it started again from 1000. A factor is read in the current cycle (1000
// is 2025-02-22); 0000 means no due date.
//
// Utility and tax bills (arrecadação): a 44-digit barcode starting with 8
//   8, segmento (1), identificador de valor (1), DV (1), valor (11), empresa or órgão,
//   campo livre
// and a 48-digit linha of four blocks of eleven barcode digits, each closed by a check
// digit. The value identifier chooses the check digits' module and what the value is:
// 6 (value in reais) and 7 (reference quantity) use mod 10; 8 and 9 the same with
// mod 11, where remainders 0 and 1 give 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quiva/rules.hpp"
#include "quiva/values.hpp"

namespace quiva::boleto {

enum class BoletoError : std::uint8_t {
  InvalidLength,
  InvalidCharacters,
  InvalidFormat,
  InvalidCurrency,
  InvalidSegment,
  InvalidValueIdentifier,
  InvalidFieldCheckDigit,
  InvalidCheckDigit,
};
[[nodiscard]] std::string_view message(BoletoError error) noexcept;

enum class Kind : std::uint8_t { Bancario, Arrecadacao };
[[nodiscard]] std::string_view name(Kind kind) noexcept;  // "bancario", "arrecadacao"

// What the bill's value counts: reais, or (a bank bill's currency code 0) another
// currency the bank converts.
enum class Currency : std::uint8_t { Real, Other };
[[nodiscard]] std::string_view name(Currency currency) noexcept;  // "real", "other"

struct BoletoFields {
  Kind kind;
  std::optional<std::string> bank;        // bank bills: the bank's three-digit code
  std::optional<std::uint8_t> segment;    // utility bills: the segment, 1-7 or 9
  std::optional<Amount> amount;           // none when the bill leaves it open, gives a quantity, or
                                          // counts another currency
  std::optional<Currency> currency;       // bank bills; utility bills whose value is in reais
  std::optional<Date> due_date;           // bank bills with a factor
  std::string barcode;                    // the 44 digits
};

// The due date of a factor (1000-9999, in the cycle started on 2025-02-22); nothing
// for 0000 and for factors below 1000, which the current cycle does not use.
[[nodiscard]] std::optional<Date> due_date_of_factor(std::uint16_t factor) noexcept;

// Strict: the 44 barcode digits, the 47 or 48 digits of a linha, or a linha's
// written form; nothing else.
[[nodiscard]] std::optional<BoletoError> is_valid_strict(std::string_view text) noexcept;
// Lenient: whatever is around them, 44, 47 or 48 digits making a valid bill.
[[nodiscard]] bool is_valid(std::string_view text) noexcept;
// The linha's written form of a valid bill given in any form; nothing for an invalid one.
[[nodiscard]] std::optional<std::string> format(std::string_view text);
[[nodiscard]] std::optional<std::string> to_barcode(std::string_view text);
[[nodiscard]] std::optional<std::string> to_linha(std::string_view text);
[[nodiscard]] std::optional<BoletoFields> fields(std::string_view text);
[[nodiscard]] std::string remove_symbols(std::string_view text);

// The check digits the layouts use: mod 10 (weights 2, 1 from the right, the digits
// of each product summed) and the two mod 11s over a digit string.
[[nodiscard]] std::uint8_t mod10(std::string_view digits) noexcept;
[[nodiscard]] std::uint8_t mod11_bancario(std::string_view digits) noexcept;
[[nodiscard]] std::uint8_t mod11_arrecadacao(std::string_view digits) noexcept;

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules RULES{
    .document = "boleto",
    .body = "FEBRABAN",
    .source = "FEBRABAN's layouts of the código de barras and linha digitável (bank and utility bills)",
    .shape = "44-digit barcode; 47-digit bank linha; 48-digit utility linha",
    .check = "mod 10 per field; mod 11 (bank barcode) or mod 10/11 by the value identifier (utility)",
    .constraints = "currency digit 9 (real) or 0 (another currency: no amount in reais); segment 1–7, 9; "
        "value identifier 6–9",
    .silent = "the due-date factor is read in the cycle that began 2025-02-22 (a bill from before reads"
        " 9,000 days late)",
    .leading_zeros = "refused: 44, 47 or 48 digits",
};

}  // namespace quiva::boleto
