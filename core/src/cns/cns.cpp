#include "quiva/cns.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "../document.hpp"
#include "../layout.hpp"
#include "quiva/text.hpp"

namespace quiva::cns {

// The one way a checked array of digits becomes a Cns.
class CnsBuilder {
 public:
  static Cns make(const std::array<char, 15>& digits) noexcept { return Cns(digits); }
};

namespace {

using layout::digit_char;
using layout::digit_value;

constexpr std::size_t LENGTH = 15;
constexpr std::size_t PIS_LENGTH = 11;
constexpr std::size_t FORMATTED_LENGTH = 18;
constexpr std::string_view MASK = "### #### #### ####";
static_assert(MASK.size() == FORMATTED_LENGTH && layout::digit_slots(MASK) == LENGTH);

using Digits = std::array<char, LENGTH>;
using Tail = std::array<char, 4>;

constexpr std::array<std::string_view, 5> MESSAGES = {
    "CNS must contain exactly 15 digits",
    "CNS contains invalid characters",
    "CNS format must be ### #### #### #### or 15 digits",
    "CNS must begin with 1, 2, 7, 8 or 9",
    "CNS check digits are invalid",
};

constexpr std::array<char, 5> FIRST_DIGITS = {'1', '2', '7', '8', '9'};

constexpr std::optional<CnsKind> kind_of_first(char first) noexcept {
  if (first == '1' || first == '2') return CnsKind::Definitivo;
  if (first == '7' || first == '8' || first == '9') return CnsKind::Provisorio;
  return std::nullopt;
}

// The digits weighted 15 down to 16 - N.
template <std::size_t N>
constexpr std::uint32_t weighted_sum(const std::array<char, N>& digits, std::size_t count) noexcept {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += digit_value(digits[i]) * static_cast<std::uint32_t>(LENGTH - i);
  return sum;
}

// The Ministry's derivation: the PIS weighted 15 down to 5; eleven minus the
// remainder (11 gives 0) after 000, or, where that would be 10, the sum with 001's
// weight of 2 taken again after 001.
template <std::size_t N>
constexpr Tail tail_of(const std::array<char, N>& digits) noexcept {
  static_assert(N >= PIS_LENGTH);
  const std::uint32_t sum = weighted_sum(digits, PIS_LENGTH);
  std::uint32_t d = 11 - sum % 11;
  if (d == 11) d = 0;
  if (d != 10) return {'0', '0', '0', digit_char(d)};
  d = 11 - (sum + 2) % 11;
  return {'0', '0', '1', digit_char(d)};
}

// 10000000006 weighs 45, remainder 1: the 001 tail, and (45 + 2) mod 11 = 3 gives 8.
static_assert(tail_of(std::array<char, 11>{'1', '0', '0', '0', '0', '0', '0', '0', '0', '0', '6'}) ==
              Tail{'0', '0', '1', '8'});

constexpr bool definitivo_matches(const Digits& digits) noexcept {
  const Tail tail = tail_of(digits);
  return std::equal(tail.begin(), tail.end(), digits.begin() + PIS_LENGTH);
}

constexpr bool provisorio_matches(const Digits& digits) noexcept { return weighted_sum(digits, LENGTH) % 11 == 0; }

constexpr bool rule_matches(CnsKind kind, const Digits& digits) noexcept {
  return kind == CnsKind::Definitivo ? definitivo_matches(digits) : provisorio_matches(digits);
}

struct CnsDocument {
  using Value = Cns;
  using Error = CnsError;
  static constexpr std::size_t LENGTH = cns::LENGTH;
  static constexpr std::string_view MASK = cns::MASK;

  static constexpr std::optional<CnsError> rule_error(const Digits& digits) noexcept {
    const auto kind = kind_of_first(digits[0]);
    if (!kind) return CnsError::InvalidFirstDigit;
    if (!rule_matches(*kind, digits)) return CnsError::InvalidCheckDigits;
    return std::nullopt;
  }
  static Cns make(const Digits& digits) noexcept { return CnsBuilder::make(digits); }
};

}  // namespace

std::string_view message(CnsError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

std::string_view name(CnsKind kind) noexcept { return kind == CnsKind::Definitivo ? "definitivo" : "provisorio"; }

std::string Cns::formatted() const { return document::formatted<CnsDocument>(digits_); }

CnsKind Cns::kind() const noexcept {
  return digits_[0] == '1' || digits_[0] == '2' ? CnsKind::Definitivo : CnsKind::Provisorio;
}

std::ostream& operator<<(std::ostream& out, const Cns& cns) { return out << cns.formatted(); }

Result<Cns, CnsError> parse(std::string_view text) noexcept { return document::parse<CnsDocument>(text); }

bool is_valid(std::string_view text) noexcept { return document::is_valid<CnsDocument>(text); }

std::optional<CnsError> is_valid_strict(std::string_view text) noexcept {
  return document::is_valid_strict<CnsDocument>(text);
}

std::optional<CnsKind> kind(std::string_view text) noexcept {
  Digits digits{};
  if (!document::read_valid<CnsDocument>(text, digits)) return std::nullopt;
  return kind_of_first(digits[0]);
}

bool format_into(std::string_view text, std::span<char, FORMATTED_LENGTH> out) noexcept {
  return document::format_into<CnsDocument>(text, out);
}

std::optional<std::string> format(std::string_view text) { return document::format<CnsDocument>(text); }

std::string remove_symbols(std::string_view text) { return keep_ascii_digits(text); }

std::optional<std::array<char, 4>> compute_check_digits(std::string_view pis) noexcept {
  std::array<char, PIS_LENGTH> digits{};
  if (collect_ascii_digits(pis, digits) != PIS_LENGTH || kind_of_first(digits[0]) != CnsKind::Definitivo)
    return std::nullopt;
  return tail_of(digits);
}

Cns generate_for_kind_from(RandomSource& source, CnsKind kind) {
  Digits digits{};
  if (kind == CnsKind::Definitivo) {
    digits[0] = digit_char(1 + source.below_u8(2));
    for (std::size_t i = 1; i < PIS_LENGTH; ++i) digits[i] = digit_char(source.below_u8(10));
    const Tail tail = tail_of(digits);
    std::copy(tail.begin(), tail.end(), digits.begin() + PIS_LENGTH);
    return CnsBuilder::make(digits);
  }
  std::uint32_t last = 0;
  do {
    digits[0] = digit_char(7 + source.below_u8(3));
    for (std::size_t i = 1; i < LENGTH - 1; ++i) digits[i] = digit_char(source.below_u8(10));
    // The last digit weighs 1: it must bring the sum to the next multiple of 11.
    last = (11 - weighted_sum(digits, LENGTH - 1) % 11) % 11;
  } while (last == 10);
  digits[LENGTH - 1] = digit_char(last);
  return CnsBuilder::make(digits);
}

Cns generate_from(RandomSource& source) {
  const char first = FIRST_DIGITS[source.below_u8(FIRST_DIGITS.size())];
  return generate_for_kind_from(source, first <= '2' ? CnsKind::Definitivo : CnsKind::Provisorio);
}

Cns generate() { return document::draw_seeded(generate_from); }

std::string generate_string() { return std::string(generate().as_str()); }

}  // namespace quiva::cns
