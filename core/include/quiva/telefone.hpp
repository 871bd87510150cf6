// Telefone, a Brazilian telephone number in ANATEL's national plan: a two-digit DDD
// (one of the 67 area codes in use) and the subscriber's number, either a mobile
// 9XXXX-XXXX (nine digits, the first a 9) or a landline [2-5]XXX-XXXX (eight digits,
// the first 2 to 5). Written (11) 91234-5678 and (11) 3123-4567; +5511912345678 in
// E.164. Eight-digit numbers starting with 6-9 (mobiles before the ninth digit) are
// refused.
//
// ANATEL's non-geographic numbers have no DDD and no state: a Código Não Geográfico
// 0X00 and seven digits (0800 123 4567), and the eight-digit numbers 300X-XXXX,
// 400X-XXXX and 4020-XXXX that are charged as a local call wherever they are dialled
// from (4004-0001). Their codes are for calls inside Brazil: they have no E.164 form.
//
// The strict reading takes the national digits (8, 10 or 11), the written form, and
// the E.164 form of a geographic number. The lenient functions drop spaces, hyphens, dots and parentheses, and a
// '+' before the first digit; any other character makes the text invalid. They then
// read the digits by their count, since no DDD starts with 0 and no national number
// has more than 11 digits:
//   8            a non-geographic 300X/400X/4020 number
//   10, 11       the national number (11 starting with 0: a non-geographic 0X00
//                number, or the trunk prefix 0 and a landline, which cannot start
//                with 0)
//   12, 13       55 and the national number, or the trunk prefix 0 and a mobile (12)
//                or 0, a two-digit carrier selection code and a landline (13)
//   14           0, a carrier selection code and a mobile
// After a '+', only 55 and the national number are read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "quiva/rand.hpp"
#include "quiva/result.hpp"
#include "quiva/rules.hpp"
#include "quiva/state.hpp"

namespace quiva::telefone {

enum class TelefoneError : std::uint8_t {
  InvalidLength,
  InvalidCharacters,
  InvalidFormat,
  InvalidDdd,
  InvalidNumber,
  InvalidCode,  // an 11-digit number from 0 whose 0X00 code ANATEL has not defined
};
[[nodiscard]] std::string_view message(TelefoneError error) noexcept;

// A geographic number is a mobile or a landline; a non-geographic one is named by
// who pays for the call: the called party (0800), caller and called party in shares
// (0300, 0303, 0304 and the local-rate 300X/400X/4020), a donation (0500), or the
// caller, for a value-added service (0900).
enum class TelefoneKind : std::uint8_t { Movel, Fixo, Gratuito, Compartilhado, Doacao, ValorAdicionado };
// "movel", "fixo", "gratuito", "compartilhado", "doacao", "valor_adicionado"
[[nodiscard]] std::string_view name(TelefoneKind kind) noexcept;
// Whether numbers of the kind have a DDD (and so a state and an E.164 form).
[[nodiscard]] constexpr bool is_geographic(TelefoneKind kind) noexcept {
  return kind == TelefoneKind::Movel || kind == TelefoneKind::Fixo;
}

inline constexpr std::size_t DDD_COUNT = 67;
// The DDDs in use, ascending.
[[nodiscard]] std::span<const std::uint8_t, DDD_COUNT> ddds() noexcept;
// The state of a DDD in use; nothing for any other code. 61 is the Federal
// District's, though it also serves the towns of Goiás around it.
[[nodiscard]] std::optional<State> state_of_ddd(std::uint8_t ddd) noexcept;

// A validated number: the DDD and the subscriber's number, 10 or 11 ASCII digits; or
// a non-geographic number, 0X00 and seven digits, or eight digits.
class Telefone {
 public:
  // The national digits, DDD first.
  [[nodiscard]] std::string_view as_str() const noexcept { return {digits_.data(), size_}; }
  // (11) 91234-5678, (11) 3123-4567, 0800 123 4567 or 4004-0001
  [[nodiscard]] std::string formatted() const;
  // +5511912345678; nothing for a non-geographic number.
  [[nodiscard]] std::optional<std::string> e164() const;
  // The DDD, and its state; nothing for a non-geographic number.
  [[nodiscard]] std::optional<std::uint8_t> ddd() const noexcept;
  [[nodiscard]] TelefoneKind kind() const noexcept;
  [[nodiscard]] std::optional<State> state() const noexcept;

  friend bool operator==(const Telefone&, const Telefone&) = default;

 private:
  friend class TelefoneBuilder;
  Telefone(const std::array<char, 11>& digits, std::uint8_t size) noexcept : digits_(digits), size_(size) {}
  std::array<char, 11> digits_;  // a shorter number leaves the last bytes '\0'
  std::uint8_t size_;
};

std::ostream& operator<<(std::ostream& out, const Telefone& telefone);  // the formatted form

[[nodiscard]] Result<Telefone, TelefoneError> parse(std::string_view text) noexcept;
[[nodiscard]] bool is_valid(std::string_view text) noexcept;
[[nodiscard]] std::optional<TelefoneError> is_valid_strict(std::string_view text) noexcept;
// The kind, state and E.164 form of a leniently read, valid number; nothing for an
// invalid one (and, for state and e164, for a non-geographic one).
[[nodiscard]] std::optional<TelefoneKind> kind(std::string_view text) noexcept;
[[nodiscard]] std::optional<State> state(std::string_view text) noexcept;
[[nodiscard]] std::optional<std::string> e164(std::string_view text);
// The written form of a leniently read, valid number; nothing for an invalid one.
[[nodiscard]] std::optional<std::string> format(std::string_view text);
// format without allocating: the written form at the start of `out`; its length (9,
// 13, 14 or 15), or 0 (and `out` unchanged) where format gives nothing.
[[nodiscard]] std::size_t format_into(std::string_view text, std::span<char, 15> out) noexcept;
[[nodiscard]] std::string remove_symbols(std::string_view text);

[[nodiscard]] Telefone generate();
[[nodiscard]] std::string generate_string();
// A DDD uniform over those in use, a kind uniform over mobile and landline, and the
// number's digits uniform but its first: generate draws geographic numbers only.
[[nodiscard]] Telefone generate_from(RandomSource& source);
// A number of the kind; a non-geographic one under a code of that kind, uniform.
[[nodiscard]] Telefone generate_for_kind_from(RandomSource& source, TelefoneKind kind);

// This document's row of the README's rules table (tools/gen_rules_table.py).
inline constexpr DocumentRules RULES{
    .document = "telefone",
    .body = "ANATEL",
    .source = "Regulamento de Numeração (Resolução ANATEL 749/2022); the non-geographic codes page; "
        "Resoluções 388/2004, 538/2010; Ato 10.413/2021",
    .shape = "`(##) #####-####`, `(##) ####-####`, `+55` and 10 or 11 digits; `0X00 ### ####`; `####-####`",
    .check = "none (no check digit)",
    .constraints = "DDD one of the 67 in use; mobile 9 and 8 digits, landline 2–5 and 7 digits; codes 0300, "
        "0303, 0304, 0500, 0800, 0900; 8-digit 300X, 400X, 4020",
    .silent = "non-geographic numbers have no state and no E.164 form; the 8-digit prefixes follow "
        "libphonenumber's shared-cost list, as ANATEL publishes none",
    .leading_zeros = "none can be dropped: no DDD starts with 0 (a leading 0 is the trunk prefix)",
};

}  // namespace quiva::telefone
