#include "quiva/cpf.hpp"

#include <algorithm>
#include <cstddef>
#include <span>

#include "quiva/text.hpp"

namespace quiva::cpf {

// The one way to make a Cpf: from eleven digit values that already satisfy its
// invariants (not all equal, correct check digits).
class CpfBuilder {
 public:
  static Cpf from_values(const std::array<std::uint8_t, 11>& values) noexcept {
    std::array<char, 11> digits{};
    std::transform(values.begin(), values.end(), digits.begin(),
                   [](std::uint8_t value) { return static_cast<char>('0' + value); });
    return Cpf(digits);
  }
};

namespace {

constexpr std::size_t LENGTH = 11;
constexpr std::size_t BASE_LENGTH = 9;
constexpr std::size_t FORMATTED_LENGTH = 14;

constexpr std::array<std::uint32_t, 9> FIRST_DIGIT_WEIGHTS = {10, 9, 8, 7, 6, 5, 4, 3, 2};
constexpr std::array<std::uint32_t, 10> SECOND_DIGIT_WEIGHTS = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};

// Where the eleven digits stand in ###.###.###-##, and the separators between them.
constexpr std::array<std::size_t, 11> FORMATTED_DIGIT_POSITIONS = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13};
struct Separator {
  std::size_t position;
  char symbol;
};
constexpr std::array<Separator, 3> FORMATTED_SEPARATORS = {{{3, '.'}, {7, '.'}, {11, '-'}}};

constexpr std::string_view MASK_MIDDLE = ".***.***-";

constexpr std::array<std::string_view, 5> MESSAGES = {
    "CPF must contain exactly 11 digits",
    "CPF contains invalid characters",
    "CPF format must be ###.###.###-## or 11 digits",
    "CPF with all equal digits is invalid",
    "CPF check digits are invalid",
};

constexpr std::uint8_t digit_value(char c) noexcept { return static_cast<std::uint8_t>(c - '0'); }

// Weighted sum times ten, modulo eleven; a remainder of 10 gives 0.
template <std::size_t N>
constexpr std::uint8_t check_digit(std::span<const std::uint8_t, N> values,
                                   const std::array<std::uint32_t, N>& weights) noexcept {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < N; ++i) sum += values[i] * weights[i];
  const std::uint32_t r = (sum * 10) % 11;
  return static_cast<std::uint8_t>(r == 10 ? 0 : r);
}

// The base's nine values followed by their two check digits.
constexpr std::array<std::uint8_t, 11> complete(std::span<const std::uint8_t, BASE_LENGTH> base) noexcept {
  std::array<std::uint8_t, 11> values{};
  std::copy(base.begin(), base.end(), values.begin());
  values[9] = check_digit(std::span<const std::uint8_t, 9>(values.data(), 9), FIRST_DIGIT_WEIGHTS);
  values[10] = check_digit(std::span<const std::uint8_t, 10>(values.data(), 10), SECOND_DIGIT_WEIGHTS);
  return values;
}

template <std::size_t N>
constexpr bool all_equal(const std::array<std::uint8_t, N>& values) noexcept {
  return std::all_of(values.begin(), values.end(), [&](std::uint8_t v) { return v == values[0]; });
}

template <std::size_t N>
constexpr std::array<std::uint8_t, N> values_of(const std::array<char, N>& digits) noexcept {
  std::array<std::uint8_t, N> values{};
  std::transform(digits.begin(), digits.end(), values.begin(), digit_value);
  return values;
}

// Digits 10 and 11 are the check digits of digits 1-9.
constexpr bool check_digits_match(const std::array<std::uint8_t, 11>& values) noexcept {
  const auto expected = complete(std::span<const std::uint8_t, 9>(values.data(), 9));
  return expected[9] == values[9] && expected[10] == values[10];
}

std::string lay_out_formatted(std::string_view digits) {
  std::string out(FORMATTED_LENGTH, '\0');
  for (std::size_t i = 0; i < LENGTH; ++i) out[FORMATTED_DIGIT_POSITIONS[i]] = digits[i];
  for (const Separator& separator : FORMATTED_SEPARATORS) out[separator.position] = separator.symbol;
  return out;
}

}  // namespace

std::string_view message(CpfError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

FiscalRegion from_digit(std::uint8_t digit) {
  if (digit >= FISCAL_REGION_COUNT) fail_internal("digit must be 0..=9");
  return static_cast<FiscalRegion>(digit);
}

std::string Cpf::formatted() const { return lay_out_formatted(as_str()); }

std::string Cpf::masked() const {
  std::string out;
  out.reserve(FORMATTED_LENGTH);
  out.append(as_str().substr(0, 3)).append(MASK_MIDDLE).append(as_str().substr(9, 2));
  return out;
}

FiscalRegion Cpf::fiscal_region() const noexcept { return from_digit(digit_value(digits_[8])); }

CheckDigits Cpf::check_digits() const noexcept { return {digit_value(digits_[9]), digit_value(digits_[10])}; }

std::ostream& operator<<(std::ostream& out, const Cpf& cpf) { return out << cpf.formatted(); }

Result<Cpf, CpfError> parse(std::string_view text) noexcept {
  std::array<std::uint8_t, 11> values{};
  if (text.size() == LENGTH) {
    if (!all_ascii_digits(text)) return CpfError::InvalidCharacters;
    std::transform(text.begin(), text.end(), values.begin(), digit_value);
  } else if (text.size() == FORMATTED_LENGTH) {
    for (const Separator& separator : FORMATTED_SEPARATORS)
      if (text[separator.position] != separator.symbol) return CpfError::InvalidFormat;
    for (std::size_t i = 0; i < LENGTH; ++i) {
      const char c = text[FORMATTED_DIGIT_POSITIONS[i]];
      if (!is_ascii_digit(c)) return CpfError::InvalidCharacters;
      values[i] = digit_value(c);
    }
  } else {
    return CpfError::InvalidLength;
  }
  if (all_equal(values)) return CpfError::RepeatedDigits;
  if (!check_digits_match(values)) return CpfError::InvalidCheckDigits;
  return CpfBuilder::from_values(values);
}

bool is_valid(std::string_view text) noexcept {
  std::array<char, LENGTH> digits{};
  if (collect_ascii_digits(text, digits) != LENGTH) return false;
  const auto values = values_of(digits);
  return !all_equal(values) && check_digits_match(values);
}

std::optional<CpfError> is_valid_strict(std::string_view text) noexcept {
  const auto result = parse(text);
  if (result.ok()) return std::nullopt;
  return result.error();
}

std::optional<std::string> format(std::string_view text) {
  std::array<char, LENGTH> digits{};
  if (collect_ascii_digits(text, digits) != LENGTH) return std::nullopt;
  return lay_out_formatted({digits.data(), digits.size()});
}

std::string remove_symbols(std::string_view text) { return keep_ascii_digits(text); }

std::optional<CheckDigits> compute_check_digits(std::string_view base) noexcept {
  std::array<char, BASE_LENGTH> digits{};
  if (collect_ascii_digits(base, digits) != BASE_LENGTH) return std::nullopt;
  const auto values = values_of(digits);
  if (all_equal(values)) return std::nullopt;
  const auto full = complete(values);
  return CheckDigits{full[9], full[10]};
}

Cpf generate_from(RandomSource& source) {
  std::array<std::uint8_t, BASE_LENGTH> base{};
  do {
    for (std::uint8_t& value : base) value = source.below_u8(10);
  } while (all_equal(base));
  return CpfBuilder::from_values(complete(base));
}

Cpf generate_for_region_from(RandomSource& source, FiscalRegion region) {
  std::array<std::uint8_t, BASE_LENGTH> base{};
  base[8] = digit(region);
  do {
    for (std::size_t i = 0; i < 8; ++i) base[i] = source.below_u8(10);
  } while (all_equal(base));
  return CpfBuilder::from_values(complete(base));
}

Cpf generate() {
  RandomSource source = RandomSource::seeded();
  return generate_from(source);
}

Cpf generate_for_region(FiscalRegion region) {
  RandomSource source = RandomSource::seeded();
  return generate_for_region_from(source, region);
}

std::string generate_string() { return std::string(generate().as_str()); }

}  // namespace quiva::cpf
