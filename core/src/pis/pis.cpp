#include "quiva/pis.hpp"

#include <array>
#include <cstddef>

#include "../document.hpp"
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
  const std::uint32_t d = 11 - layout::weighted_sum(digits, WEIGHTS) % 11;
  return static_cast<std::uint8_t>(d >= 10 ? 0 : d);
}

// 123.45678.91-9: weighted sum 233, remainder 2.
static_assert(check_digit_of(std::array<char, 10>{'1', '2', '3', '4', '5', '6', '7', '8', '9', '1'}) == 9);

struct PisDocument {
  using Value = Pis;
  using Error = PisError;
  static constexpr std::size_t LENGTH = pis::LENGTH;
  static constexpr std::string_view MASK = pis::MASK;

  static constexpr std::optional<PisError> rule_error(const Digits& digits) noexcept {
    if (all_equal(digits)) return PisError::RepeatedDigits;
    if (digits[BASE_LENGTH] != digit_char(check_digit_of(digits))) return PisError::InvalidCheckDigit;
    return std::nullopt;
  }
  static Pis make(const Digits& digits) noexcept { return PisBuilder::make(digits); }
};

}  // namespace

std::string_view message(PisError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

std::string Pis::formatted() const { return document::formatted<PisDocument>(digits_); }

std::ostream& operator<<(std::ostream& out, const Pis& pis) { return out << pis.formatted(); }

Result<Pis, PisError> parse(std::string_view text) noexcept { return document::parse<PisDocument>(text); }

bool is_valid(std::string_view text) noexcept { return document::is_valid<PisDocument>(text); }

std::optional<PisError> is_valid_strict(std::string_view text) noexcept {
  return document::is_valid_strict<PisDocument>(text);
}

bool format_into(std::string_view text, std::span<char, FORMATTED_LENGTH> out) noexcept {
  return document::format_into<PisDocument>(text, out);
}

std::optional<std::string> format(std::string_view text) { return document::format<PisDocument>(text); }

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

Pis generate() { return document::draw_seeded(generate_from); }

std::string generate_string() { return std::string(generate().as_str()); }

}  // namespace quiva::pis
