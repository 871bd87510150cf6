#include "quiva/cpf.hpp"
#include "quiva/cpf_inline.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <cstddef>
#include <span>

#include "quiva/text.hpp"

namespace quiva::cpf {

// The one way to make a Cpf: from eleven ASCII digits that already satisfy its
// invariants (not all equal, correct check digits).
class CpfBuilder {
 public:
  static Cpf make(const std::array<char, 11>& digits) noexcept { return Cpf(digits); }
};

namespace {

constexpr std::size_t LENGTH = 11;
constexpr std::size_t BASE_LENGTH = 9;
constexpr std::size_t FORMATTED_LENGTH = 14;

using Digits = std::array<char, LENGTH>;
using Base = std::span<const char, BASE_LENGTH>;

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

// The weighted sum times ten, modulo eleven; a remainder of 10 gives 0.
constexpr std::uint8_t digit_from_sum(std::uint32_t sum) noexcept {
  const std::uint32_t r = (sum * 10) % 11;
  return static_cast<std::uint8_t>(r == 10 ? 0 : r);
}

// Both check digits of nine digits in one pass; the second also weighs the first.
constexpr CheckDigits check_digits_of(Base base) noexcept {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  for (std::size_t i = 0; i < BASE_LENGTH; ++i) {
    first += digit_value(base[i]) * FIRST_DIGIT_WEIGHTS[i];
    second += digit_value(base[i]) * SECOND_DIGIT_WEIGHTS[i];
  }
  const std::uint8_t d1 = digit_from_sum(first);
  second += d1 * SECOND_DIGIT_WEIGHTS[BASE_LENGTH];
  return {d1, digit_from_sum(second)};
}

static_assert(check_digits_of(Base("123456789", BASE_LENGTH)) == CheckDigits{0, 9});

constexpr Base base_of(const Digits& digits) noexcept { return Base(digits.data(), BASE_LENGTH); }

template <std::size_t N>
constexpr bool all_equal(std::span<const char, N> digits) noexcept {
  return std::all_of(digits.begin(), digits.end(), [&](char c) { return c == digits[0]; });
}

constexpr bool check_digits_match(const Digits& digits) noexcept {
  const auto [d1, d2] = check_digits_of(base_of(digits));
  return digits[9] == '0' + d1 && digits[10] == '0' + d2;
}

// Appends the check digits of the first nine.
constexpr Digits complete(Digits digits) noexcept {
  const auto [d1, d2] = check_digits_of(base_of(digits));
  digits[9] = static_cast<char>('0' + d1);
  digits[10] = static_cast<char>('0' + d2);
  return digits;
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

FiscalRegion Cpf::fiscal_region() const { return from_digit(digit_value(digits_[8])); }

CheckDigits Cpf::check_digits() const noexcept { return {digit_value(digits_[9]), digit_value(digits_[10])}; }

std::ostream& operator<<(std::ostream& out, const Cpf& cpf) { return out << cpf.formatted(); }

Result<Cpf, CpfError> parse(std::string_view text) noexcept {
  Digits digits{};
  if (text.size() == LENGTH) {
    if (!all_ascii_digits(text)) return CpfError::InvalidCharacters;
    std::copy_n(text.begin(), LENGTH, digits.begin());
  } else if (text.size() == FORMATTED_LENGTH) {
    for (const Separator& separator : FORMATTED_SEPARATORS)
      if (text[separator.position] != separator.symbol) return CpfError::InvalidFormat;
    for (std::size_t i = 0; i < LENGTH; ++i) {
      digits[i] = text[FORMATTED_DIGIT_POSITIONS[i]];
      if (!is_ascii_digit(digits[i])) return CpfError::InvalidCharacters;
    }
  } else {
    return CpfError::InvalidLength;
  }
  if (all_equal<LENGTH>(digits)) return CpfError::RepeatedDigits;
  if (!check_digits_match(digits)) return CpfError::InvalidCheckDigits;
  return CpfBuilder::make(digits);
}

bool is_valid_general(std::string_view text) noexcept {
  Digits digits{};
  return collect_ascii_digits(text, digits) == LENGTH && !all_equal<LENGTH>(digits) && check_digits_match(digits);
}

bool is_valid(std::string_view text) noexcept { return is_valid_inline(text); }

std::optional<CpfError> is_valid_strict(std::string_view text) noexcept {
  const auto result = parse(text);
  if (result.ok()) return std::nullopt;
  return result.error();
}

bool format_into_general(std::string_view text, std::span<char, FORMATTED_LENGTH> out) noexcept {
  Digits digits{};
  if (collect_ascii_digits(text, digits) != LENGTH) return false;
  for (std::size_t i = 0; i < LENGTH; ++i) out[FORMATTED_DIGIT_POSITIONS[i]] = digits[i];
  for (const Separator& separator : FORMATTED_SEPARATORS) out[separator.position] = separator.symbol;
  return true;
}

bool format_into(std::string_view text, std::span<char, FORMATTED_LENGTH> out) noexcept {
  return format_into_inline(text, out);
}

std::optional<std::string> format(std::string_view text) {
  std::array<char, FORMATTED_LENGTH> out{};
  if (!format_into(text, out)) return std::nullopt;
  return std::string(out.data(), out.size());
}

std::string remove_symbols(std::string_view text) { return keep_ascii_digits(text); }

std::optional<CheckDigits> compute_check_digits(std::string_view base) noexcept {
  std::array<char, BASE_LENGTH> digits{};
  if (collect_ascii_digits(base, digits) != BASE_LENGTH || all_equal<BASE_LENGTH>(digits)) return std::nullopt;
  return check_digits_of(digits);
}

// Draws digits 1 to `drawn` in order, one draw each, until the nine are not all equal;
// the digits after `drawn` (a fiscal region's) are fixed by the caller and take part in
// the test.
Cpf draw(RandomSource& source, Digits digits, std::size_t drawn) {
  do {
    for (std::size_t i = 0; i < drawn; ++i) digits[i] = static_cast<char>('0' + source.below_u8(10));
  } while (all_equal(base_of(digits)));
  return CpfBuilder::make(complete(digits));
}

Cpf generate_from(RandomSource& source) { return draw(source, Digits{}, BASE_LENGTH); }

Cpf generate_for_region_from(RandomSource& source, FiscalRegion region) {
  Digits digits{};
  digits[8] = static_cast<char>('0' + digit(region));
  return draw(source, digits, 8);
}

void generate_many_from(RandomSource& source, std::span<char> out) {
  if (out.size() % LENGTH != 0) fail_internal("internal error: CPF output is not a whole number of CPFs");
  constexpr std::uint64_t BASES = 1'000'000'000;  // nine uniform digits: one value below 10^9
  constexpr std::uint32_t REPEATED = 111'111'111;  // the bases of nine equal digits are its multiples
  for (std::size_t at = 0; at < out.size(); at += LENGTH) {
    std::uint32_t value = 0;
    do {
      value = static_cast<std::uint32_t>(source.below(BASES));
    } while (value % REPEATED == 0);
    char* const cpf = out.data() + at;
    // Two independent chains of divisions, digits 1-4 and 5-8, then digit 0.
    std::uint32_t head = value / 10'000;
    std::uint32_t tail = value % 10'000;
    for (std::size_t i = 4; i >= 1; --i, head /= 10, tail /= 10) {
      cpf[i] = static_cast<char>('0' + head % 10);
      cpf[i + 4] = static_cast<char>('0' + tail % 10);
    }
    cpf[0] = static_cast<char>('0' + head);
    const auto [d1, d2] = check_digits_of(Base(cpf, BASE_LENGTH));
    cpf[9] = static_cast<char>('0' + d1);
    cpf[10] = static_cast<char>('0' + d2);
  }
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
