#include "quiva/processo.hpp"

#include <array>
#include <cstddef>

#include "../document.hpp"
#include "../layout.hpp"
#include "quiva/text.hpp"

namespace quiva::processo {

// The one way a checked array of digits becomes a Processo.
class ProcessoBuilder {
 public:
  static Processo make(const std::array<char, 20>& digits) noexcept { return Processo(digits); }
};

namespace {

using layout::digit_char;
using layout::digit_value;

constexpr std::size_t LENGTH = 20;
constexpr std::size_t BASE_LENGTH = 18;
constexpr std::size_t FORMATTED_LENGTH = 25;
constexpr std::string_view MASK = "#######-##.####.#.##.####";
static_assert(MASK.size() == FORMATTED_LENGTH && layout::digit_slots(MASK) == LENGTH);

// Where the fields stand in the 20 digits.
constexpr std::size_t SEQUENCIAL_AT = 0;
constexpr std::size_t CHECK_AT = 7;
constexpr std::size_t ANO_AT = 9;
constexpr std::size_t SEGMENTO_AT = 13;
constexpr std::size_t TRIBUNAL_AT = 14;
constexpr std::size_t ORIGEM_AT = 16;

using Digits = std::array<char, LENGTH>;

constexpr std::array<std::string_view, 4> MESSAGES = {
    "Processo must contain exactly 20 digits",
    "Processo contains invalid characters",
    "Processo format must be #######-##.####.#.##.#### or 20 digits",
    "Processo check digits are invalid",
};

constexpr std::uint32_t number_at(std::span<const char> digits, std::size_t at, std::size_t count) noexcept {
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + count; ++i) value = value * 10 + digit_value(digits[i]);
  return value;
}

// Folds digits into a remainder modulo 97, one at a time, so that no 20-digit value
// is ever held.
constexpr std::uint32_t fold(std::uint32_t remainder, std::span<const char> digits) noexcept {
  for (const char c : digits) remainder = (remainder * 10 + digit_value(c)) % 97;
  return remainder;
}

// The eighteen digits other than DD, in written order: the sequence, then the rest.
constexpr std::uint8_t check_digits_of_base(std::span<const char, BASE_LENGTH> base) noexcept {
  const std::uint32_t r = fold(0, base);
  return static_cast<std::uint8_t>(98 - (r * 100) % 97);
}

constexpr std::uint8_t check_digits_of(const Digits& digits) noexcept {
  std::array<char, BASE_LENGTH> base{};
  for (std::size_t i = 0, at = 0; i < LENGTH; ++i)
    if (i != CHECK_AT && i != CHECK_AT + 1) base[at++] = digits[i];
  return check_digits_of_base(base);
}

// The CNJ's check: NNNNNNN AAAA J TR OOOO DD leaves 1 modulo 97.
constexpr bool check_digits_match(const Digits& digits) noexcept {
  const std::span<const char> all(digits);
  std::uint32_t r = fold(0, all.subspan(SEQUENCIAL_AT, CHECK_AT));
  r = fold(r, all.subspan(ANO_AT));
  r = fold(r, all.subspan(CHECK_AT, 2));
  return r == 1;
}

constexpr Digits digits_of(std::string_view text) noexcept {
  Digits digits{};
  for (std::size_t i = 0; i < LENGTH; ++i) digits[i] = text[i];
  return digits;
}
// Sequence 1 of 2010 at unit 0100 of a state court (8.26): 0000001 2010 8 26 0100 00
// leaves 68 modulo 97, so DD = 30.
static_assert(check_digits_of(digits_of("00000010020108260100")) == 30);
static_assert(check_digits_match(digits_of("00000013020108260100")));
static_assert(!check_digits_match(digits_of("00000013120108260100")));

struct ProcessoDocument {
  using Value = Processo;
  using Error = ProcessoError;
  static constexpr std::size_t LENGTH = processo::LENGTH;
  static constexpr std::string_view MASK = processo::MASK;

  static constexpr std::optional<ProcessoError> rule_error(const Digits& digits) noexcept {
    if (!check_digits_match(digits)) return ProcessoError::InvalidCheckDigits;
    return std::nullopt;
  }
  static Processo make(const Digits& digits) noexcept { return ProcessoBuilder::make(digits); }
};

ProcessoFields fields_of(const Digits& digits) noexcept {
  return {number_at(digits, SEQUENCIAL_AT, 7),
          static_cast<std::uint8_t>(number_at(digits, CHECK_AT, 2)),
          static_cast<std::uint16_t>(number_at(digits, ANO_AT, 4)),
          static_cast<std::uint8_t>(number_at(digits, SEGMENTO_AT, 1)),
          static_cast<std::uint8_t>(number_at(digits, TRIBUNAL_AT, 2)),
          static_cast<std::uint16_t>(number_at(digits, ORIGEM_AT, 4))};
}

}  // namespace

std::string_view message(ProcessoError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

std::string Processo::formatted() const { return document::formatted<ProcessoDocument>(digits_); }

ProcessoFields Processo::fields() const noexcept { return fields_of(digits_); }

std::ostream& operator<<(std::ostream& out, const Processo& processo) { return out << processo.formatted(); }

Result<Processo, ProcessoError> parse(std::string_view text) noexcept {
  return document::parse<ProcessoDocument>(text);
}

bool is_valid(std::string_view text) noexcept { return document::is_valid<ProcessoDocument>(text); }

std::optional<ProcessoError> is_valid_strict(std::string_view text) noexcept {
  return document::is_valid_strict<ProcessoDocument>(text);
}

std::optional<ProcessoFields> fields(std::string_view text) noexcept {
  Digits digits{};
  if (!document::read_valid<ProcessoDocument>(text, digits)) return std::nullopt;
  return fields_of(digits);
}

bool format_into(std::string_view text, std::span<char, FORMATTED_LENGTH> out) noexcept {
  return document::format_into<ProcessoDocument>(text, out);
}

std::optional<std::string> format(std::string_view text) { return document::format<ProcessoDocument>(text); }

std::string remove_symbols(std::string_view text) { return keep_ascii_digits(text); }

std::optional<std::uint8_t> compute_check_digits(std::string_view base) noexcept {
  std::array<char, BASE_LENGTH> digits{};
  if (collect_ascii_digits(base, digits) != BASE_LENGTH) return std::nullopt;
  return check_digits_of_base(digits);
}

Processo generate_from(RandomSource& source) {
  constexpr std::uint32_t FIRST_YEAR = 2000;
  constexpr std::uint32_t YEARS = 30;
  Digits digits{};
  for (std::size_t i = SEQUENCIAL_AT; i < CHECK_AT; ++i) digits[i] = digit_char(source.below_u8(10));
  std::uint32_t ano = FIRST_YEAR + source.below_u32(YEARS);
  for (std::size_t i = ANO_AT + 4; i-- > ANO_AT; ano /= 10) digits[i] = digit_char(ano % 10);
  digits[SEGMENTO_AT] = digit_char(1 + source.below_u8(9));
  for (std::size_t i = TRIBUNAL_AT; i < LENGTH; ++i) digits[i] = digit_char(source.below_u8(10));
  const std::uint8_t dd = check_digits_of(digits);
  digits[CHECK_AT] = digit_char(dd / 10u);
  digits[CHECK_AT + 1] = digit_char(dd % 10u);
  return ProcessoBuilder::make(digits);
}

Processo generate() { return document::draw_seeded(generate_from); }

std::string generate_string() { return std::string(generate().as_str()); }

}  // namespace quiva::processo
