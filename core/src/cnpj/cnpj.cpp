#include "quiva/cnpj.hpp"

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

constexpr std::size_t BASE_LENGTH = 12;
constexpr std::size_t LENGTH = 14;
constexpr std::size_t FORMATTED_LENGTH = 18;

using Chars = std::array<char, LENGTH>;
using Base = std::span<const char, BASE_LENGTH>;

constexpr std::array<std::string_view, 5> MESSAGES = {
    "CNPJ must contain exactly 14 characters",
    "CNPJ contains invalid characters",
    "CNPJ format must be XX.XXX.XXX/XXXX-DD or 14 characters",
    "CNPJ with all equal characters is invalid",
    "CNPJ check digits are invalid",
};

constexpr std::array<std::uint32_t, 12> FIRST_DIGIT_WEIGHTS = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
constexpr std::array<std::uint32_t, 13> SECOND_DIGIT_WEIGHTS = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};

// Where each of the fourteen characters stands in XX.XXX.XXX/XXXX-DD, and the
// separators that fill the other four places.
constexpr std::array<std::size_t, LENGTH> FORMATTED_POSITIONS = {0, 1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 14, 16, 17};
struct Separator {
  std::size_t position;
  char symbol;
};
constexpr std::array<Separator, 4> SEPARATORS = {{{2, '.'}, {6, '.'}, {10, '/'}, {15, '-'}}};

constexpr std::string_view MATRIZ_ORDEM = "0001";
constexpr std::size_t ORDEM_START = 8;

// What one drawn character of each kind is taken from; indexed by CnpjKind. A numeric
// draw is the digit itself, since "0123456789"[d] is '0' + d.
constexpr std::array<std::string_view, 2> GENERATION_ALPHABETS = {
    "0123456789",
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ",
};

constexpr bool is_base_char(char c) noexcept { return is_ascii_digit(c) || is_ascii_upper(c); }

// Digits have the values 0-9, capital letters 17 (A) to 42 (Z).
constexpr std::uint32_t char_value(char c) noexcept { return static_cast<std::uint32_t>(c - '0'); }

constexpr std::uint8_t digit_from_sum(std::uint32_t sum) noexcept {
  const std::uint32_t r = sum % 11;
  return r < 2 ? 0 : static_cast<std::uint8_t>(11 - r);
}

// Both check digits of a base in one pass; the second also weighs the first.
constexpr CheckDigits check_digits_of(Base base) noexcept {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  for (std::size_t i = 0; i < BASE_LENGTH; ++i) {
    first += char_value(base[i]) * FIRST_DIGIT_WEIGHTS[i];
    second += char_value(base[i]) * SECOND_DIGIT_WEIGHTS[i];
  }
  const std::uint8_t d1 = digit_from_sum(first);
  second += d1 * SECOND_DIGIT_WEIGHTS[BASE_LENGTH];
  return {d1, digit_from_sum(second)};
}

constexpr Base base_of(const Chars& chars) noexcept { return Base(chars.data(), BASE_LENGTH); }

constexpr bool all_equal(Base base) noexcept {
  return std::all_of(base.begin(), base.end(), [&](char c) { return c == base[0]; });
}

constexpr bool check_digits_are_digits(const Chars& chars) noexcept {
  return is_ascii_digit(chars[12]) && is_ascii_digit(chars[13]);
}

constexpr bool check_digits_match(const Chars& chars) noexcept {
  const auto [d1, d2] = check_digits_of(base_of(chars));
  return chars[12] == '0' + d1 && chars[13] == '0' + d2;
}

constexpr std::array<char, FORMATTED_LENGTH> layout(std::span<const char, LENGTH> chars) noexcept {
  std::array<char, FORMATTED_LENGTH> out{};
  for (const Separator& separator : SEPARATORS) out[separator.position] = separator.symbol;
  for (std::size_t i = 0; i < LENGTH; ++i) out[FORMATTED_POSITIONS[i]] = chars[i];
  return out;
}

static_assert(check_digits_of(Base("112223330001", BASE_LENGTH)) == CheckDigits{8, 1});
static_assert(check_digits_of(Base("12ABC34501DE", BASE_LENGTH)) == CheckDigits{3, 5});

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

namespace {

// One character of the common layouts: a digit is kept, a letter is kept upper-cased
// (as the general collector does); anything else makes the layout not apply.
inline char read_alphanumeric(char c, unsigned& bad) noexcept {
  const bool digit = static_cast<unsigned char>(c - '0') <= 9;
  const char upper = static_cast<char>(c & ~0x20);
  const bool letter = static_cast<unsigned char>(upper - 'A') < 26;
  bad |= (digit || letter) ? 0u : 1u;
  return digit ? c : upper;
}

// The two layouts nearly every column of CNPJs holds, fourteen characters or
// XX.XXX.XXX/XXXX-DD, read with no branch per byte. Either yields exactly the
// characters the general collector would; any other text answers false and goes to
// the collector.
bool read_common_layout(std::string_view text, Chars& chars) noexcept {
  unsigned bad = 0;
  if (text.size() == LENGTH) {
    for (std::size_t i = 0; i < LENGTH; ++i) chars[i] = read_alphanumeric(text[i], bad);
    return bad == 0;
  }
  if (text.size() != FORMATTED_LENGTH) return false;
  for (std::size_t i = 0; i < LENGTH; ++i) chars[i] = read_alphanumeric(text[FORMATTED_POSITIONS[i]], bad);
  for (const Separator& separator : SEPARATORS) bad |= text[separator.position] != separator.symbol ? 1u : 0u;
  return bad == 0;
}

}  // namespace

bool is_valid(std::string_view text) noexcept {
  Chars chars{};
  if (!read_common_layout(text, chars) && collect_ascii_alphanumerics_upper(text, chars) != LENGTH) return false;
  return check_digits_are_digits(chars) && !all_equal(base_of(chars)) && check_digits_match(chars);
}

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
