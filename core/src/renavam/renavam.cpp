#include "quiva/renavam.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "../document.hpp"
#include "../layout.hpp"
#include "quiva/text.hpp"

namespace quiva::renavam {

// The one way a checked array of digits becomes a Renavam.
class RenavamBuilder {
 public:
  static Renavam make(const std::array<char, 11>& digits) noexcept { return Renavam(digits); }
};

namespace {

using layout::all_equal;
using layout::digit_char;
using layout::digit_value;

constexpr std::size_t LENGTH = 11;
constexpr std::size_t LEGACY_LENGTH = 9;
constexpr std::size_t BASE_LENGTH = 10;
constexpr std::size_t LEGACY_BASE_LENGTH = 8;
// Written as the bare digits: the mask has no separators.
constexpr std::string_view MASK = "###########";
static_assert(MASK.size() == LENGTH && layout::digit_slots(MASK) == LENGTH);

using Digits = std::array<char, LENGTH>;

// The legacy rule weighed its eight digits 9 down to 2; the two zeros it gains in
// front take the next weights, 3 and 2, and change nothing.
constexpr std::array<std::uint32_t, BASE_LENGTH> WEIGHTS = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};

constexpr std::array<std::string_view, 4> MESSAGES = {
    "RENAVAM must contain exactly 11 digits, or 9 for a code issued before 2013",
    "RENAVAM contains invalid characters",
    "RENAVAM with all equal digits is invalid",
    "RENAVAM check digit is invalid",
};

// The weighted sum times ten, modulo eleven; a remainder of 10 gives 0.
template <std::size_t N>
constexpr std::uint8_t check_digit_of(const std::array<char, N>& digits) noexcept {
  const std::uint32_t r = (layout::weighted_sum(digits, WEIGHTS) * 10) % 11;
  return static_cast<std::uint8_t>(r == 10 ? 0 : r);
}

// The legacy 63988496-2, widened: weighted sum 284, times ten 2840, remainder 2.
static_assert(check_digit_of(std::array<char, 10>{'0', '0', '6', '3', '9', '8', '8', '4', '9', '6'}) == 2);

// 11 digits as they are, 9 moved right behind two zeros; false for other counts.
constexpr bool widen(std::size_t count, Digits& digits) noexcept {
  if (count == LENGTH) return true;
  if (count != LEGACY_LENGTH) return false;
  std::copy_backward(digits.begin(), digits.begin() + LEGACY_LENGTH, digits.end());
  digits[0] = digits[1] = '0';
  return true;
}

// The strict and lenient readings take the legacy nine digits as well, widened.
struct RenavamDocument {
  using Value = Renavam;
  using Error = RenavamError;
  static constexpr std::size_t LENGTH = renavam::LENGTH;
  static constexpr std::string_view MASK = renavam::MASK;

  static std::optional<RenavamError> read_strict(std::string_view text, Digits& digits) noexcept {
    if (text.size() != LENGTH && text.size() != LEGACY_LENGTH) return RenavamError::InvalidLength;
    if (!all_ascii_digits(text)) return RenavamError::InvalidCharacters;
    std::copy(text.begin(), text.end(), digits.begin());
    widen(text.size(), digits);
    return std::nullopt;
  }
  static bool read_lenient(std::string_view text, Digits& digits) noexcept {
    return widen(collect_ascii_digits(text, digits), digits);
  }
  static constexpr std::optional<RenavamError> rule_error(const Digits& digits) noexcept {
    if (all_equal(digits)) return RenavamError::RepeatedDigits;
    if (digits[BASE_LENGTH] != digit_char(check_digit_of(digits))) return RenavamError::InvalidCheckDigit;
    return std::nullopt;
  }
  static Renavam make(const Digits& digits) noexcept { return RenavamBuilder::make(digits); }
};

}  // namespace

std::string_view message(RenavamError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

std::ostream& operator<<(std::ostream& out, const Renavam& renavam) { return out << renavam.as_str(); }

Result<Renavam, RenavamError> parse(std::string_view text) noexcept {
  return document::parse<RenavamDocument>(text);
}

bool is_valid(std::string_view text) noexcept { return document::is_valid<RenavamDocument>(text); }

std::optional<RenavamError> is_valid_strict(std::string_view text) noexcept {
  return document::is_valid_strict<RenavamDocument>(text);
}

bool format_into(std::string_view text, std::span<char, LENGTH> out) noexcept {
  return document::format_into<RenavamDocument>(text, out);
}

std::optional<std::string> format(std::string_view text) { return document::format<RenavamDocument>(text); }

std::string remove_symbols(std::string_view text) { return keep_ascii_digits(text); }

std::optional<std::uint8_t> compute_check_digit(std::string_view base) noexcept {
  std::array<char, BASE_LENGTH> digits{};
  const std::size_t count = collect_ascii_digits(base, digits);
  if (count == LEGACY_BASE_LENGTH) {
    std::copy_backward(digits.begin(), digits.begin() + LEGACY_BASE_LENGTH, digits.end());
    digits[0] = digits[1] = '0';
  } else if (count != BASE_LENGTH) {
    return std::nullopt;
  }
  if (std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; })) return std::nullopt;
  return check_digit_of(digits);
}

Renavam generate_from(RandomSource& source) {
  Digits digits{};
  do {
    for (std::size_t i = 0; i < BASE_LENGTH; ++i) digits[i] = digit_char(source.below_u8(10));
    digits[BASE_LENGTH] = digit_char(check_digit_of(digits));
  } while (all_equal(digits));
  return RenavamBuilder::make(digits);
}

Renavam generate() { return document::draw_seeded(generate_from); }

std::string generate_string() { return std::string(generate().as_str()); }

}  // namespace quiva::renavam
