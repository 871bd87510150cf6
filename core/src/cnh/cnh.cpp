#include "quiva/cnh.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "../document.hpp"
#include "../layout.hpp"
#include "quiva/text.hpp"

namespace quiva::cnh {

// The one way a checked array of digits becomes a Cnh.
class CnhBuilder {
 public:
  static Cnh make(const std::array<char, 11>& digits) noexcept { return Cnh(digits); }
};

namespace {

using layout::all_equal;
using layout::digit_char;
using layout::digit_value;

constexpr std::size_t LENGTH = 11;
constexpr std::size_t BASE_LENGTH = 9;
// Written as the bare digits: the mask has no separators.
constexpr std::string_view MASK = "###########";
static_assert(MASK.size() == LENGTH && layout::digit_slots(MASK) == LENGTH);

using Digits = std::array<char, LENGTH>;

constexpr std::array<std::uint32_t, BASE_LENGTH> FIRST_DIGIT_WEIGHTS = {9, 8, 7, 6, 5, 4, 3, 2, 1};
constexpr std::array<std::uint32_t, BASE_LENGTH> SECOND_DIGIT_WEIGHTS = {1, 2, 3, 4, 5, 6, 7, 8, 9};
// What the second digit loses when the first remainder was 10.
constexpr std::uint32_t SECOND_DIGIT_DECREMENT = 2;

constexpr std::array<std::string_view, 5> MESSAGES = {
    "CNH must contain exactly 11 digits",
    "CNH contains invalid characters",
    "CNH format must be its 11 digits without separators",
    "CNH with all equal digits is invalid",
    "CNH check digits are invalid",
};

template <std::size_t N>
constexpr CheckDigits check_digits_of(const std::array<char, N>& digits) noexcept {
  const std::uint32_t r1 = layout::weighted_sum(digits, FIRST_DIGIT_WEIGHTS) % 11;
  std::uint32_t r2 = layout::weighted_sum(digits, SECOND_DIGIT_WEIGHTS) % 11;
  // Adding 11 before taking 2 keeps the wrap below 0 in unsigned arithmetic.
  if (r1 == 10) r2 = (r2 + 11 - SECOND_DIGIT_DECREMENT) % 11;
  return {static_cast<std::uint8_t>(r1 >= 10 ? 0 : r1), static_cast<std::uint8_t>(r2 >= 10 ? 0 : r2)};
}

// 123456789: sums 165 and 285, remainders 0 and 10.
static_assert(check_digits_of(std::array<char, 9>{'1', '2', '3', '4', '5', '6', '7', '8', '9'}) == CheckDigits{0, 0});

constexpr bool check_digits_match(const Digits& digits) noexcept {
  const auto [d1, d2] = check_digits_of(digits);
  return digits[9] == digit_char(d1) && digits[10] == digit_char(d2);
}

struct CnhDocument {
  using Value = Cnh;
  using Error = CnhError;
  static constexpr std::size_t LENGTH = cnh::LENGTH;
  static constexpr std::string_view MASK = cnh::MASK;

  static constexpr std::optional<CnhError> rule_error(const Digits& digits) noexcept {
    if (all_equal(digits)) return CnhError::RepeatedDigits;
    if (!check_digits_match(digits)) return CnhError::InvalidCheckDigits;
    return std::nullopt;
  }
  static Cnh make(const Digits& digits) noexcept { return CnhBuilder::make(digits); }
};

}  // namespace

std::string_view message(CnhError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

CheckDigits Cnh::check_digits() const noexcept { return {digit_value(digits_[9]), digit_value(digits_[10])}; }

std::ostream& operator<<(std::ostream& out, const Cnh& cnh) { return out << cnh.as_str(); }

Result<Cnh, CnhError> parse(std::string_view text) noexcept { return document::parse<CnhDocument>(text); }

bool is_valid(std::string_view text) noexcept { return document::is_valid<CnhDocument>(text); }

std::optional<CnhError> is_valid_strict(std::string_view text) noexcept {
  return document::is_valid_strict<CnhDocument>(text);
}

bool format_into(std::string_view text, std::span<char, LENGTH> out) noexcept {
  return document::format_into<CnhDocument>(text, out);
}

std::optional<std::string> format(std::string_view text) { return document::format<CnhDocument>(text); }

std::string remove_symbols(std::string_view text) { return keep_ascii_digits(text); }

std::optional<CheckDigits> compute_check_digits(std::string_view base) noexcept {
  std::array<char, BASE_LENGTH> digits{};
  if (collect_ascii_digits(base, digits) != BASE_LENGTH || all_equal(digits)) return std::nullopt;
  return check_digits_of(digits);
}

Cnh generate_from(RandomSource& source) {
  Digits digits{};
  do {
    for (std::size_t i = 0; i < BASE_LENGTH; ++i) digits[i] = digit_char(source.below_u8(10));
  } while (std::all_of(digits.begin(), digits.begin() + BASE_LENGTH, [&](char c) { return c == digits[0]; }));
  const auto [d1, d2] = check_digits_of(digits);
  digits[9] = digit_char(d1);
  digits[10] = digit_char(d2);
  return CnhBuilder::make(digits);
}

Cnh generate() { return document::draw_seeded(generate_from); }

std::string generate_string() { return std::string(generate().as_str()); }

}  // namespace quiva::cnh
