#include "quiva/placa.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "quiva/text.hpp"

namespace quiva::placa {

// The one way a checked array of characters becomes a Placa.
class PlacaBuilder {
 public:
  static Placa make(const std::array<char, 7>& chars) noexcept { return Placa(chars); }
};

namespace {

constexpr std::size_t LENGTH = 7;
constexpr std::size_t HYPHENATED_LENGTH = 8;
constexpr std::size_t HYPHEN_AT = 3;
// The fifth character: a digit on an older plate, a letter on a Mercosul one.
constexpr std::size_t FIFTH = 4;

using Chars = std::array<char, LENGTH>;

constexpr std::array<std::string_view, 3> MESSAGES = {
    "Placa must contain exactly 7 characters",
    "Placa contains invalid characters",
    "Placa format must be AAA9999, AAA-9999, AAA9A99 or AAA-9A99",
};

constexpr bool is_placa_char(char c) noexcept { return is_ascii_digit(c) || is_ascii_upper(c); }

// Three letters, a digit, a letter or digit, two digits; upper-case letters only.
constexpr bool fits_pattern(const Chars& chars) noexcept {
  return is_ascii_upper(chars[0]) && is_ascii_upper(chars[1]) && is_ascii_upper(chars[2]) &&
         is_ascii_digit(chars[3]) && is_placa_char(chars[FIFTH]) && is_ascii_digit(chars[5]) &&
         is_ascii_digit(chars[6]);
}

constexpr PlacaKind kind_of(const Chars& chars) noexcept {
  return is_ascii_digit(chars[FIFTH]) ? PlacaKind::Antiga : PlacaKind::Mercosul;
}

// DENATRAN's conversion: the digit 0-9 in the fifth place becomes the letter A-J.
constexpr Chars mercosul_of(Chars chars) noexcept {
  if (is_ascii_digit(chars[FIFTH])) chars[FIFTH] = static_cast<char>('A' + (chars[FIFTH] - '0'));
  return chars;
}

static_assert(mercosul_of(Chars{'A', 'A', 'A', '0', '0', '0', '4'}) == Chars{'A', 'A', 'A', '0', 'A', '0', '4'});
static_assert(mercosul_of(Chars{'G', 'G', 'G', '5', '5', '5', '5'}) == Chars{'G', 'G', 'G', '5', 'F', '5', '5'});

std::string formatted_of(const Chars& chars) {
  std::string out(chars.begin(), chars.end());
  if (kind_of(chars) == PlacaKind::Antiga) out.insert(HYPHEN_AT, 1, '-');
  return out;
}

bool read_lenient(std::string_view text, Chars& chars) noexcept {
  return collect_ascii_alphanumerics_upper(text, chars) == LENGTH && fits_pattern(chars);
}

}  // namespace

std::string_view message(PlacaError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

std::string_view name(PlacaKind kind) noexcept { return kind == PlacaKind::Antiga ? "antiga" : "mercosul"; }

std::string Placa::formatted() const { return formatted_of(chars_); }

PlacaKind Placa::kind() const noexcept { return kind_of(chars_); }

Placa Placa::to_mercosul() const noexcept { return PlacaBuilder::make(mercosul_of(chars_)); }

std::ostream& operator<<(std::ostream& out, const Placa& placa) { return out << placa.formatted(); }

// Length, then the hyphen's place, then the characters, then their pattern.
Result<Placa, PlacaError> parse(std::string_view text) noexcept {
  if (text.size() == HYPHENATED_LENGTH) {
    if (text[HYPHEN_AT] != '-') return PlacaError::InvalidFormat;
  } else if (text.size() != LENGTH) {
    return PlacaError::InvalidLength;
  }
  Chars chars{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.size() == HYPHENATED_LENGTH && i == HYPHEN_AT) continue;
    if (!is_placa_char(text[i])) return PlacaError::InvalidCharacters;
    chars[at++] = text[i];
  }
  if (!fits_pattern(chars)) return PlacaError::InvalidFormat;
  return PlacaBuilder::make(chars);
}

bool is_valid(std::string_view text) noexcept {
  Chars chars{};
  return read_lenient(text, chars);
}

std::optional<PlacaError> is_valid_strict(std::string_view text) noexcept {
  const auto result = parse(text);
  if (result.ok()) return std::nullopt;
  return result.error();
}

std::optional<PlacaKind> kind(std::string_view text) noexcept {
  Chars chars{};
  if (!read_lenient(text, chars)) return std::nullopt;
  return kind_of(chars);
}

std::optional<std::string> to_mercosul(std::string_view text) {
  Chars chars{};
  if (!read_lenient(text, chars)) return std::nullopt;
  const Chars mercosul = mercosul_of(chars);
  return std::string(mercosul.begin(), mercosul.end());
}

std::optional<std::string> format(std::string_view text) {
  Chars chars{};
  if (!read_lenient(text, chars)) return std::nullopt;
  return formatted_of(chars);
}

std::string remove_symbols(std::string_view text) { return keep_ascii_alphanumerics_upper(text); }

Placa generate_for_kind_from(RandomSource& source, PlacaKind kind) {
  Chars chars{};
  for (std::size_t i = 0; i < 3; ++i) chars[i] = static_cast<char>('A' + source.below_u8(26));
  chars[3] = static_cast<char>('0' + source.below_u8(10));
  chars[FIFTH] = kind == PlacaKind::Antiga ? static_cast<char>('0' + source.below_u8(10))
                                           : static_cast<char>('A' + source.below_u8(26));
  for (std::size_t i = 5; i < LENGTH; ++i) chars[i] = static_cast<char>('0' + source.below_u8(10));
  return PlacaBuilder::make(chars);
}

Placa generate_from(RandomSource& source) { return generate_for_kind_from(source, PlacaKind::Mercosul); }

Placa generate() {
  RandomSource source = RandomSource::seeded();
  return generate_from(source);
}

std::string generate_string() { return std::string(generate().as_str()); }

}  // namespace quiva::placa
