// Telefone, a Brazilian telephone number in ANATEL's national plan: a two-digit DDD
// (one of the 67 area codes in use) and the subscriber's number, either a mobile
// 9XXXX-XXXX (nine digits, the first a 9) or a landline [2-5]XXX-XXXX (eight digits,
// the first 2 to 5). Written (11) 91234-5678 and (11) 3123-4567; +5511912345678 in
// E.164. Eight-digit numbers starting with 6-9 (mobiles before the ninth digit) and
// the non-geographic 0300/0800/4004 numbers are refused.
//
// The strict reading takes the national digits (10 or 11), the written form, and the
// E.164 form. The lenient functions drop spaces, hyphens, dots and parentheses, and a
// '+' before the first digit; any other character makes the text invalid. They then
// read the digits by their count, since no DDD starts with 0 and no national number
// has more than 11 digits:
//   10, 11       the national number (11 starting with 0: the trunk prefix 0 and a
//                landline)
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
#include "quiva/state.hpp"

namespace quiva::telefone {

enum class TelefoneError : std::uint8_t {
  InvalidLength,
  InvalidCharacters,
  InvalidFormat,
  InvalidDdd,
  InvalidNumber,
};
[[nodiscard]] std::string_view message(TelefoneError error) noexcept;

enum class TelefoneKind : std::uint8_t { Movel, Fixo };
[[nodiscard]] std::string_view name(TelefoneKind kind) noexcept;  // "movel", "fixo"

inline constexpr std::size_t DDD_COUNT = 67;
// The DDDs in use, ascending.
[[nodiscard]] std::span<const std::uint8_t, DDD_COUNT> ddds() noexcept;
// The state of a DDD in use; nothing for any other code. 61 is the Federal
// District's, though it also serves the towns of Goiás around it.
[[nodiscard]] std::optional<State> state_of_ddd(std::uint8_t ddd) noexcept;

// A validated number: the DDD and the subscriber's number, 10 or 11 ASCII digits.
class Telefone {
 public:
  // The national digits, DDD first.
  [[nodiscard]] std::string_view as_str() const noexcept { return {digits_.data(), size_}; }
  [[nodiscard]] std::string formatted() const;  // (11) 91234-5678 or (11) 3123-4567
  [[nodiscard]] std::string e164() const;       // +5511912345678
  [[nodiscard]] std::uint8_t ddd() const noexcept;
  [[nodiscard]] TelefoneKind kind() const noexcept {
    return size_ == digits_.size() ? TelefoneKind::Movel : TelefoneKind::Fixo;
  }
  [[nodiscard]] State state() const noexcept;

  friend bool operator==(const Telefone&, const Telefone&) = default;

 private:
  friend class TelefoneBuilder;
  Telefone(const std::array<char, 11>& digits, std::uint8_t size) noexcept : digits_(digits), size_(size) {}
  std::array<char, 11> digits_;  // a landline leaves the last byte '\0'
  std::uint8_t size_;
};

std::ostream& operator<<(std::ostream& out, const Telefone& telefone);  // the formatted form

[[nodiscard]] Result<Telefone, TelefoneError> parse(std::string_view text) noexcept;
[[nodiscard]] bool is_valid(std::string_view text) noexcept;
[[nodiscard]] std::optional<TelefoneError> is_valid_strict(std::string_view text) noexcept;
// The kind, state and E.164 form of a leniently read, valid number; nothing for an
// invalid one.
[[nodiscard]] std::optional<TelefoneKind> kind(std::string_view text) noexcept;
[[nodiscard]] std::optional<State> state(std::string_view text) noexcept;
[[nodiscard]] std::optional<std::string> e164(std::string_view text);
// The written form of a leniently read, valid number; nothing for an invalid one.
[[nodiscard]] std::optional<std::string> format(std::string_view text);
// format without allocating: the written form at the start of `out`; its length (14
// or 15), or 0 (and `out` unchanged) where format gives nothing.
[[nodiscard]] std::size_t format_into(std::string_view text, std::span<char, 15> out) noexcept;
[[nodiscard]] std::string remove_symbols(std::string_view text);

[[nodiscard]] Telefone generate();
[[nodiscard]] std::string generate_string();
// A DDD uniform over those in use, a kind uniform over the two, and the number's
// digits uniform but its first.
[[nodiscard]] Telefone generate_from(RandomSource& source);
[[nodiscard]] Telefone generate_for_kind_from(RandomSource& source, TelefoneKind kind);

}  // namespace quiva::telefone
