// PIX: the keys of the DICT (the directory of payment identifiers) and the BR Code,
// the EMV merchant-presented payload that carries a key or a charge's URL.
//
// A key, as the DICT stores it, is one of
//   cpf        11 digits, a valid CPF
//   cnpj       14 characters, a valid CNPJ (the alphanumeric form included)
//   email      at most 77 characters, lowercase: local part of [a-z0-9.!#$&'*+/=?^_`{|}~-],
//              '@', dot-separated labels of [a-z0-9-] neither starting nor ending in '-'
//   telefone   E.164, +55 and a valid Brazilian number (DDD and 8 or 9 digits)
//   aleatoria  a random key: a lowercase UUID, 8-4-4-4-12 hexadecimal digits
//
// The BR Code is a string of TLV elements (two-digit ID, two-digit length, value):
// 00 payload format "01" first; 01 point of initiation (11 static, 12 dynamic); one
// merchant account template among 26-51 whose 00 is the GUI br.gov.bcb.pix, holding
// 01 the key or 25 the URL of a dynamic charge, and 02 a message to the payer; 52
// merchant category code; 53 currency "986"; 54 amount; 58 country "BR"; 59 merchant
// name (at most 25); 60 city (at most 15); 61 postal code; 62 additional data, whose
// 05 is the txid (at most 25, "***" for none); and 63 the CRC last: CRC16-CCITT-FALSE
// (polynomial 0x1021, initial 0xFFFF) over everything before its four hexadecimal
// digits, "6304" included. Lengths count characters, the CRC the UTF-8 bytes.
//
// brcode_parse and brcode_build share one set of field rules (Banco Central's Manual de
// Padrões para Iniciação do Pix, BR Code in the EMV QRCPS merchant-presented layout):
//   26-51/01   a PIX key as the DICT stores it (key_kind)
//   01 and 25  one or the other: a static code names its key, a dynamic one the URL of
//              its charge; a payload carrying both is refused
//   54         at most 13 characters: digits, '.' and up to two decimals; quiva writes
//              two decimals, so the largest amount either side takes is 9999999999.99
//   59, 60     1-25 and 1-15 characters (code points, as EMV lengths count them) of
//              UTF-8 text without control characters (C0, DEL, C1), line or paragraph
//              separators, or format characters (bidi overrides and isolates, zero
//              widths, ...); letters beyond ASCII are taken, as banks write them
//   62/05      1-25 ASCII letters and digits, or "***"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quiva/result.hpp"
#include "quiva/rules.hpp"
#include "quiva/rules.hpp"
#include "quiva/values.hpp"

namespace quiva::pix {

enum class KeyKind : std::uint8_t { Cpf, Cnpj, Email, Telefone, Aleatoria };
[[nodiscard]] std::string_view name(KeyKind kind) noexcept;  // "cpf", "cnpj", "email", "telefone", "aleatoria"

inline constexpr std::size_t EMAIL_MAX = 77;

// The kind of a key written exactly as the DICT stores it; nothing for any other text.
[[nodiscard]] std::optional<KeyKind> key_kind(std::string_view text) noexcept;
[[nodiscard]] bool key_is_valid(std::string_view text) noexcept;
// A key as people write it, in the DICT's form: spaces around it dropped; a CPF or
// CNPJ with or without its mask to bare characters; an e-mail or random key in
// lowercase; a national telephone number to +55 and its digits. A bare 11-digit text
// that is a valid CPF stays a CPF. Nothing when no kind fits.
[[nodiscard]] std::optional<std::string> key_normalize(std::string_view text);

enum class BrcodeError : std::uint8_t {
  InvalidStructure,
  InvalidCrc,
  MissingField,
  InvalidField,
  InvalidKey,
  InvalidAmount,
  InvalidName,
  InvalidCity,
  InvalidTxid,
  AmountTooLong,
  KeyAndUrl,
};
[[nodiscard]] std::string_view message(BrcodeError error) noexcept;

struct BrcodeFields {
  std::optional<std::string> key;          // 26-51/01
  std::optional<std::string> url;          // 26-51/25, a dynamic charge
  std::optional<std::string> info;         // 26-51/02
  std::optional<std::uint8_t> initiation;  // 01: 11 or 12
  std::string category;                    // 52
  std::optional<Amount> amount;            // 54
  std::string name;                        // 59
  std::string city;                        // 60
  std::optional<std::string> postal_code;  // 61
  std::string txid;                        // 62/05
  std::string crc;                         // 63
};

// CRC16-CCITT-FALSE of bytes.
[[nodiscard]] std::uint16_t crc16(std::string_view bytes) noexcept;

[[nodiscard]] std::optional<BrcodeError> brcode_error(std::string_view payload) noexcept;
[[nodiscard]] bool brcode_is_valid(std::string_view payload) noexcept;
[[nodiscard]] Result<BrcodeFields, BrcodeError> brcode_parse(std::string_view payload);
// A static BR Code for a key, under the rules brcode_parse reads with. The amount is
// written with two decimals.
[[nodiscard]] Result<std::string, BrcodeError> brcode_build(std::string_view key, std::optional<Amount> amount,
                                                             std::string_view name, std::string_view city,
                                                             std::string_view txid);

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules KEY_RULES{
    .document = "PIX key",
    .body = "Banco Central",
    .source = "Regulamento do Pix (Resolução BCB 1/2020) and the DICT's manual: the five kinds of key",
    .shape = "a CPF, a CNPJ, an e-mail (at most 77), `+55` and a phone, or a lowercase UUID",
    .check = "the CPF's or CNPJ's own digits; none for the others",
    .constraints = "e-mail lowercase, dot-separated labels of letters, digits and hyphens; phone a valid "
        "Brazilian number in E.164; UUID 8-4-4-4-12",
    .silent = "`pix_key_normalize` takes a key as people type it (masked CPF, national phone, "
        "upper-case e-mail)",
    .leading_zeros = "refused: a CPF or CNPJ key is its 11 or 14 characters",
};

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules BRCODE_RULES{
    .document = "BR Code",
    .body = "Banco Central",
    .source = "Manual de Padrões para Iniciação do Pix (BR Code, EMV QRCPS merchant-presented)",
    .shape = "ID-length-value elements, CRC last",
    .check = "CRC16-CCITT-FALSE over the UTF-8 bytes",
    .constraints = "26/01 a valid PIX key; a key or a URL, not both; 54 at most 13 characters, two decimals "
        "at most; 59 1–25, 60 1–15 characters, no control or format characters; 62/05 1–25 "
        "letters and digits or `***`",
    .silent = "letters beyond ASCII taken in name and city; build writes two decimals where they fit "
        "the 13 characters, the shortest exact form where they do not",
    .leading_zeros = "not applicable: a payload, not a number",
};

}  // namespace quiva::pix
