#include "quiva/pis.hpp"

#include <array>
#include <cstddef>

#include "../layout.hpp"
#include "quiva/text.hpp"

namespace quiva::pis {

// The one way a checked array of digits becomes a Pis.
class PisBuilder {
 public:
  static Pis make(const std::array<char, 11>& digits) noexcept { return Pis(digits); }
};

namespace {

using layout::all_equal;
using layout::digit_char;
using layout::digit_value;
using layout::LayoutError;

constexpr std::size_t LENGTH = 11;
constexpr std::size_t BASE_LENGTH = 10;
constexpr std::size_t FORMATTED_LENGTH = 14;
constexpr std::string_view MASK = "###.#####.##-#";
static_assert(MASK.size() == FORMATTED_LENGTH && layout::digit_slots(MASK) == LENGTH);

using Digits = std::array<char, LENGTH>;

constexpr std::array<std::uint32_t, BASE_LENGTH> WEIGHTS = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};

constexpr std::array<std::string_view, 5> MESSAGES = {
    "PIS must contain exactly 11 digits",
    "PIS contains invalid characters",
    "PIS format must be ###.#####.##-# or 11 digits",
    "PIS with all equal digits is invalid",
    "PIS check digit is invalid",
};

// Eleven minus the weighted sum modulo eleven; 10 and 11 give 0.
template <std::size_t N>
constexpr std::uint8_t check_digit_of(const std::array<char, N>& digits) noexcept {
  static_assert(N >= BASE_LENGTH);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < BASE_LENGTH; ++i) sum += digit_value(digits[i]) * WEIGHTS[i];
  const std::uint32_t d = 11 - sum % 11;
  return static_cast<std::uint8_t>(d >= 10 ? 0 : d);
}

// 123.45678.91-9: weighted sum 233, remainder 2.
static_assert(check_digit_of(std::array<char, 10>{'1', '2', '3', '4', '5', '6', '7', '8', '9', '1'}) == 9);

constexpr bool digits_are_valid(const Digits& digits) noexcept {
  return !all_equal(digits) && digits[BASE_LENGTH] == digit_char(check_digit_of(digits));
}

constexpr PisError error_of(LayoutError error) noexcept {
  switch (error) {
    case LayoutError::Length: return PisError::InvalidLength;
    case LayoutError::Format: return PisError::InvalidFormat;
    case LayoutError::Characters: break;
  }
  return PisError::InvalidCharacters;
}

}  // namespace

std::string_view message(PisError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

std::string Pis::formatted() const {
  std::string out(FORMATTED_LENGTH, '\0');
  layout::write_masked(digits_, MASK, out);
  return out;
}

std::ostream& operator<<(std::ostream& out, const Pis& pis) { return out << pis.formatted(); }

Result<Pis, PisError> parse(std::string_view text) noexcept {
  Digits digits{};
  if (const auto error = layout::read_strict(text, MASK, digits)) return error_of(*error);
  if (all_equal(digits)) return PisError::RepeatedDigits;
  if (digits[BASE_LENGTH] != digit_char(check_digit_of(digits))) return PisError::InvalidCheckDigit;
  return PisBuilder::make(digits);
}

bool is_valid(std::string_view text) noexcept {
  Digits digits{};
  return collect_ascii_digits(text, digits) == LENGTH && digits_are_valid(digits);
}

std::optional<PisError> is_valid_strict(std::string_view text) noexcept {
  const auto result = parse(text);
  if (result.ok()) return std::nullopt;
  return result.error();
}

bool format_into(std::string_view text, std::span<char, FORMATTED_LENGTH> out) noexcept {
  Digits digits{};
  if (collect_ascii_digits(text, digits) != LENGTH) return false;
  layout::write_masked(digits, MASK, out);
  return true;
}

std::optional<std::string> format(std::string_view text) {
  std::array<char, FORMATTED_LENGTH> out{};
  if (!format_into(text, out)) return std::nullopt;
  return std::string(out.data(), out.size());
}

std::string remove_symbols(std::string_view text) { return keep_ascii_digits(text); }

std::optional<std::uint8_t> compute_check_digit(std::string_view base) noexcept {
  std::array<char, BASE_LENGTH> digits{};
  if (collect_ascii_digits(base, digits) != BASE_LENGTH) return std::nullopt;
  const std::uint8_t d = check_digit_of(digits);
  if (d == 0 && all_equal(digits) && digits[0] == '0') return std::nullopt;
  return d;
}

Pis generate_from(RandomSource& source) {
  Digits digits{};
  do {
    for (std::size_t i = 0; i < BASE_LENGTH; ++i) digits[i] = digit_char(source.below_u8(10));
    digits[BASE_LENGTH] = digit_char(check_digit_of(digits));
  } while (all_equal(digits));
  return PisBuilder::make(digits);
}

Pis generate() {
  RandomSource source = RandomSource::seeded();
  return generate_from(source);
}

std::string generate_string() { return std::string(generate().as_str()); }

}  // namespace quiva::pis
