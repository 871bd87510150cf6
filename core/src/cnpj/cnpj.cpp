#include "quiva/cnpj.hpp"
#include "quiva/cnpj_inline.hpp"

#include <algorithm>
#include <span>

#include "quiva/text.hpp"

namespace quiva::cnpj {

// The one way a checked array of characters becomes a Cnpj.
class CnpjBuilder {
 public:
  static Cnpj make(const std::array<char, 14>& chars) noexcept { return Cnpj(chars); }
};

namespace {

using rule::Base;
using rule::BASE_LENGTH;
using rule::Chars;
using rule::FORMATTED_LENGTH;
using rule::FORMATTED_POSITIONS;
using rule::LENGTH;
using rule::SEPARATORS;
using rule::Separator;
using rule::all_equal;
using rule::base_of;
using rule::check_digits_are_digits;
using rule::check_digits_match;
using rule::check_digits_of;
using rule::read_common_layout;

constexpr std::array<std::string_view, 5> MESSAGES = {
    "CNPJ must contain exactly 14 characters",
    "CNPJ contains invalid characters",
    "CNPJ format must be XX.XXX.XXX/XXXX-DD or 14 characters",
    "CNPJ with all equal characters is invalid",
    "CNPJ check digits are invalid",
};

constexpr std::string_view MATRIZ_ORDEM = "0001";
constexpr std::size_t ORDEM_START = 8;

// What one drawn character of each kind is taken from; indexed by CnpjKind. A numeric
// draw is the digit itself, since "0123456789"[d] is '0' + d.
constexpr std::array<std::string_view, 2> GENERATION_ALPHABETS = {
    "0123456789",
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ",
};

constexpr bool is_base_char(char c) noexcept { return is_ascii_digit(c) || is_ascii_upper(c); }

constexpr std::array<char, FORMATTED_LENGTH> layout(std::span<const char, LENGTH> chars) noexcept {
  std::array<char, FORMATTED_LENGTH> out{};
  for (const Separator& separator : SEPARATORS) out[separator.position] = separator.symbol;
  for (std::size_t i = 0; i < LENGTH; ++i) out[FORMATTED_POSITIONS[i]] = chars[i];
  return out;
}

// A drawn base is kept when its twelve characters are not all equal and, for an
// alphanumeric CNPJ, hold at least one letter (otherwise it would be a numeric one).
constexpr bool acceptable(Base base, CnpjKind kind) noexcept {
  return !all_equal(base) &&
         (kind == CnpjKind::Numeric || std::any_of(base.begin(), base.end(), is_ascii_upper));
}

// Draws the first `drawn` characters, in order and one draw each, until the base is
// acceptable. Characters after `drawn` (the head-office order) are fixed by the caller
// and take part in the test. The alphabet is a template argument so that its size, the
// bound of every draw, is a constant.
template <CnpjKind Kind>
Cnpj draw(RandomSource& source, Chars chars, std::size_t drawn) {
  constexpr std::string_view alphabet = GENERATION_ALPHABETS[static_cast<std::size_t>(Kind)];
  constexpr auto bound = static_cast<std::uint8_t>(alphabet.size());
  const Base base = base_of(chars);
  do {
    for (std::size_t i = 0; i < drawn; ++i) chars[i] = alphabet[source.below_u8(bound)];
  } while (!acceptable(base, Kind));
  const auto [d1, d2] = check_digits_of(base);
  chars[12] = static_cast<char>('0' + d1);
  chars[13] = static_cast<char>('0' + d2);
  return CnpjBuilder::make(chars);
}

Cnpj draw(RandomSource& source, CnpjKind kind, const Chars& chars, std::size_t drawn) {
  return kind == CnpjKind::Numeric ? draw<CnpjKind::Numeric>(source, chars, drawn)
                                   : draw<CnpjKind::Alphanumeric>(source, chars, drawn);
}

}  // namespace

std::string_view message(CnpjError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

std::string Cnpj::formatted() const {
  const auto out = layout(chars_);
  return std::string(out.data(), out.size());
}

std::string Cnpj::masked() const {
  auto out = layout(chars_);
  for (std::size_t i = ORDEM_START; i < LENGTH; ++i) out[FORMATTED_POSITIONS[i]] = '*';
  return std::string(out.data(), out.size());
}

CnpjKind Cnpj::kind() const noexcept {
  return all_ascii_digits(as_str().substr(0, BASE_LENGTH)) ? CnpjKind::Numeric : CnpjKind::Alphanumeric;
}

EstablishmentType Cnpj::establishment_type() const noexcept {
  return ordem() == MATRIZ_ORDEM ? EstablishmentType::Matriz : EstablishmentType::Filial;
}

CheckDigits Cnpj::check_digits() const noexcept {
  return {static_cast<std::uint8_t>(chars_[12] - '0'), static_cast<std::uint8_t>(chars_[13] - '0')};
}

std::ostream& operator<<(std::ostream& out, const Cnpj& cnpj) {
  const auto shown = layout(std::span<const char, LENGTH>(cnpj.as_str().data(), LENGTH));
  return out.write(shown.data(), static_cast<std::streamsize>(shown.size()));
}

Result<Cnpj, CnpjError> parse(std::string_view text) noexcept {
  Chars candidate{};
  if (text.size() == LENGTH) {
    std::copy_n(text.begin(), LENGTH, candidate.begin());
  } else if (text.size() == FORMATTED_LENGTH) {
    for (const Separator& separator : SEPARATORS)
      if (text[separator.position] != separator.symbol) return CnpjError::InvalidFormat;
    for (std::size_t i = 0; i < LENGTH; ++i) candidate[i] = text[FORMATTED_POSITIONS[i]];
  } else {
    return CnpjError::InvalidLength;
  }
  const Base base = base_of(candidate);
  if (!std::all_of(base.begin(), base.end(), is_base_char) || !check_digits_are_digits(candidate))
    return CnpjError::InvalidCharacters;
  if (all_equal(base)) return CnpjError::RepeatedCharacters;
  if (!check_digits_match(candidate)) return CnpjError::InvalidCheckDigits;
  return CnpjBuilder::make(candidate);
}

bool is_valid_general(std::string_view text) noexcept {
  Chars chars{};
  return collect_ascii_alphanumerics_upper(text, chars) == LENGTH && rule::is_valid(chars);
}

bool is_valid(std::string_view text) noexcept { return is_valid_inline(text); }

std::optional<CnpjError> is_valid_strict(std::string_view text) noexcept {
  const Result<Cnpj, CnpjError> result = parse(text);
  if (result.ok()) return std::nullopt;
  return result.error();
}

bool format_into(std::string_view text, std::span<char, FORMATTED_LENGTH> out) noexcept {
  Chars chars{};
  if (!read_common_layout(text, chars) && collect_ascii_alphanumerics_upper(text, chars) != LENGTH) return false;
  if (!check_digits_are_digits(chars)) return false;
  const auto formatted = layout(chars);
  std::copy(formatted.begin(), formatted.end(), out.begin());
  return true;
}

std::optional<std::string> format(std::string_view text) {
  std::array<char, FORMATTED_LENGTH> out{};
  if (!format_into(text, out)) return std::nullopt;
  return std::string(out.data(), out.size());
}

std::string remove_symbols(std::string_view text) { return keep_ascii_alphanumerics_upper(text); }

std::optional<CheckDigits> compute_check_digits(std::string_view base) noexcept {
  std::array<char, BASE_LENGTH> chars{};
  if (collect_ascii_alphanumerics_upper(base, chars) != BASE_LENGTH || all_equal(chars)) return std::nullopt;
  return check_digits_of(chars);
}

Cnpj generate_from(RandomSource& source, CnpjKind kind) { return draw(source, kind, Chars{}, BASE_LENGTH); }

Cnpj generate_matriz_from(RandomSource& source, CnpjKind kind) {
  Chars chars{};
  std::copy(MATRIZ_ORDEM.begin(), MATRIZ_ORDEM.end(), chars.begin() + ORDEM_START);
  return draw(source, kind, chars, ORDEM_START);
}

namespace {

// Fills the first `count` characters of `chars` from `value`, read as `count` digits in
// base alphabet.size(), the last character from the lowest digit.
template <std::size_t Radix>
void spell(std::uint64_t value, std::string_view alphabet, char* chars, std::size_t count) noexcept {
  for (std::size_t i = count; i-- > 0; value /= Radix) chars[i] = alphabet[value % Radix];
}

template <CnpjKind Kind>
void generate_many(RandomSource& source, std::span<char> out) {
  constexpr std::string_view alphabet = GENERATION_ALPHABETS[static_cast<std::size_t>(Kind)];
  static_assert(alphabet.size() == (Kind == CnpjKind::Numeric ? 10 : 36));
  for (std::size_t at = 0; at < out.size(); at += LENGTH) {
    Chars chars{};
    const Base base = base_of(chars);
    do {
      if constexpr (Kind == CnpjKind::Numeric) {
        spell<10>(source.below(1'000'000'000'000ULL), alphabet, chars.data(), BASE_LENGTH);
      } else {
        // 36^6 values per draw: six base characters from each of two draws.
        constexpr std::uint64_t SIX = 36ULL * 36 * 36 * 36 * 36 * 36;
        spell<36>(source.below(SIX), alphabet, chars.data(), 6);
        spell<36>(source.below(SIX), alphabet, chars.data() + 6, 6);
      }
    } while (!acceptable(base, Kind));
    const auto [d1, d2] = check_digits_of(base);
    chars[12] = static_cast<char>('0' + d1);
    chars[13] = static_cast<char>('0' + d2);
    std::copy(chars.begin(), chars.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

}  // namespace

void generate_many_from(RandomSource& source, CnpjKind kind, std::span<char> out) {
  if (out.size() % LENGTH != 0) fail_internal("internal error: CNPJ output is not a whole number of CNPJs");
  if (kind == CnpjKind::Numeric)
    generate_many<CnpjKind::Numeric>(source, out);
  else
    generate_many<CnpjKind::Alphanumeric>(source, out);
}

Cnpj generate(CnpjKind kind) {
  RandomSource source = RandomSource::seeded();
  return generate_from(source, kind);
}

Cnpj generate_matriz(CnpjKind kind) {
  RandomSource source = RandomSource::seeded();
  return generate_matriz_from(source, kind);
}

std::string generate_string(CnpjKind kind) { return std::string(generate(kind).as_str()); }

}  // namespace quiva::cnpj
