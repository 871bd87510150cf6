#include "quiva/telefone.hpp"

#include <array>
#include <cstddef>

#include "../layout.hpp"
#include "quiva/text.hpp"

namespace quiva::telefone {

// The one way checked national digits become a Telefone.
class TelefoneBuilder {
 public:
  static Telefone make(const std::array<char, 11>& digits, std::uint8_t size) noexcept {
    return Telefone(digits, size);
  }
};

namespace {

using layout::digit_char;
using layout::digit_value;

constexpr std::size_t MOBILE_LENGTH = 11;    // DDD and nine digits
constexpr std::size_t LANDLINE_LENGTH = 10;  // DDD and eight digits
constexpr std::size_t MOST_DIGITS = 14;      // 0, a carrier selection code and a mobile
constexpr std::string_view MOBILE_MASK = "(##) #####-####";
constexpr std::string_view LANDLINE_MASK = "(##) ####-####";
constexpr std::string_view COUNTRY_CODE = "55";
static_assert(layout::digit_slots(MOBILE_MASK) == MOBILE_LENGTH);
static_assert(layout::digit_slots(LANDLINE_MASK) == LANDLINE_LENGTH);

using Digits = std::array<char, MOBILE_LENGTH>;

struct DddState {
  std::uint8_t ddd;
  State state;
};

// ANATEL's area codes in use, ascending.
constexpr std::array<DddState, DDD_COUNT> DDD_STATES = {{
    {11, State::SP}, {12, State::SP}, {13, State::SP}, {14, State::SP}, {15, State::SP}, {16, State::SP},
    {17, State::SP}, {18, State::SP}, {19, State::SP},
    {21, State::RJ}, {22, State::RJ}, {24, State::RJ}, {27, State::ES}, {28, State::ES},
    {31, State::MG}, {32, State::MG}, {33, State::MG}, {34, State::MG}, {35, State::MG}, {37, State::MG},
    {38, State::MG},
    {41, State::PR}, {42, State::PR}, {43, State::PR}, {44, State::PR}, {45, State::PR}, {46, State::PR},
    {47, State::SC}, {48, State::SC}, {49, State::SC},
    {51, State::RS}, {53, State::RS}, {54, State::RS}, {55, State::RS},
    {61, State::DF}, {62, State::GO}, {63, State::TO}, {64, State::GO}, {65, State::MT}, {66, State::MT},
    {67, State::MS}, {68, State::AC}, {69, State::RO},
    {71, State::BA}, {73, State::BA}, {74, State::BA}, {75, State::BA}, {77, State::BA}, {79, State::SE},
    {81, State::PE}, {82, State::AL}, {83, State::PB}, {84, State::RN}, {85, State::CE}, {86, State::PI},
    {87, State::PE}, {88, State::CE}, {89, State::PI},
    {91, State::PA}, {92, State::AM}, {93, State::PA}, {94, State::PA}, {95, State::RR}, {96, State::AP},
    {97, State::AM}, {98, State::MA}, {99, State::MA},
}};

constexpr bool ddds_ascend_within_range() noexcept {
  for (std::size_t i = 0; i < DDD_STATES.size(); ++i) {
    if (DDD_STATES[i].ddd < 11 || DDD_STATES[i].ddd > 99 || DDD_STATES[i].ddd % 10 == 0) return false;
    if (i > 0 && DDD_STATES[i - 1].ddd >= DDD_STATES[i].ddd) return false;
  }
  return true;
}
static_assert(ddds_ascend_within_range());

constexpr std::array<std::uint8_t, DDD_COUNT> DDDS = [] {
  std::array<std::uint8_t, DDD_COUNT> codes{};
  for (std::size_t i = 0; i < DDD_STATES.size(); ++i) codes[i] = DDD_STATES[i].ddd;
  return codes;
}();

// For each two-digit code, its state's index plus one; 0 where the code is not in use.
constexpr std::array<std::uint8_t, 100> STATE_OF_CODE = [] {
  std::array<std::uint8_t, 100> states{};
  for (const DddState& entry : DDD_STATES) states[entry.ddd] = static_cast<std::uint8_t>(entry.state.index() + 1);
  return states;
}();

constexpr std::array<std::string_view, 5> MESSAGES = {
    "Telefone must contain 10 or 11 digits with the DDD",
    "Telefone contains invalid characters",
    "Telefone format must be (##) #####-####, (##) ####-####, +55 and 10 or 11 digits, or 10 or 11 digits",
    "Telefone DDD is not in use",
    "Telefone number must be 9 digits starting with 9 or 8 digits starting with 2 to 5",
};

constexpr std::array<std::string_view, 2> KIND_NAMES = {"movel", "fixo"};

constexpr std::uint8_t ddd_of(const Digits& digits) noexcept {
  return static_cast<std::uint8_t>(digit_value(digits[0]) * 10 + digit_value(digits[1]));
}

constexpr bool ddd_in_use(const Digits& digits) noexcept { return STATE_OF_CODE[ddd_of(digits)] != 0; }

// A mobile number is nine digits starting with 9; a landline eight starting with 2-5.
constexpr bool number_fits(const Digits& digits, std::size_t size) noexcept {
  const char first = digits[2];
  if (size == MOBILE_LENGTH) return first == '9';
  return first >= '2' && first <= '5';
}

constexpr bool national_is_valid(const Digits& digits, std::size_t size) noexcept {
  return ddd_in_use(digits) && number_fits(digits, size);
}

// The national digits in `text` from `at` on, all of them digits; false otherwise.
constexpr bool copy_digits(std::string_view text, std::size_t at, Digits& digits) noexcept {
  for (std::size_t i = at, j = 0; i < text.size(); ++i, ++j) {
    if (!is_ascii_digit(text[i])) return false;
    digits[j] = text[i];
  }
  return true;
}

// The strict reading of the layout only: which form, its separators, its characters.
constexpr std::optional<TelefoneError> read_strict(std::string_view text, Digits& digits, std::size_t& size) noexcept {
  const std::size_t n = text.size();
  if (n != LANDLINE_LENGTH && n != MOBILE_LENGTH && n != LANDLINE_MASK.size() - 1 && n != LANDLINE_MASK.size() &&
      n != MOBILE_MASK.size())
    return TelefoneError::InvalidLength;
  if (n == LANDLINE_LENGTH || n == MOBILE_LENGTH) {
    size = n;
    return copy_digits(text, 0, digits) ? std::nullopt : std::optional(TelefoneError::InvalidCharacters);
  }
  if (text[0] == '+') {
    // +55 and the national digits: 13 or 14 bytes.
    if (n == MOBILE_MASK.size() || text.substr(1, 2) != COUNTRY_CODE) return TelefoneError::InvalidFormat;
    size = n - 3;
    return copy_digits(text, 3, digits) ? std::nullopt : std::optional(TelefoneError::InvalidCharacters);
  }
  if (n == LANDLINE_MASK.size() - 1) return TelefoneError::InvalidFormat;
  const std::string_view mask = n == MOBILE_MASK.size() ? MOBILE_MASK : LANDLINE_MASK;
  for (std::size_t i = 0; i < n; ++i)
    if (mask[i] != '#' && text[i] != mask[i]) return TelefoneError::InvalidFormat;
  size = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (mask[i] != '#') continue;
    if (!is_ascii_digit(text[i])) return TelefoneError::InvalidCharacters;
    digits[size++] = text[i];
  }
  return std::nullopt;
}

// The lenient reading: separators and a leading '+' dropped, then the prefixes read
// by the count of digits. Leaves the national digits in `digits` and their count in
// `size`; false where the text cannot be a number, valid or not.
constexpr bool read_lenient(std::string_view text, Digits& digits, std::size_t& size) noexcept {
  std::array<char, MOST_DIGITS> all{};
  std::size_t n = 0;
  bool plus = false;
  for (const char c : text) {
    if (is_ascii_digit(c)) {
      if (n == all.size()) return false;
      all[n++] = c;
    } else if (c == '+' && n == 0 && !plus) {
      plus = true;
    } else if (c != ' ' && c != '-' && c != '.' && c != '(' && c != ')') {
      return false;
    }
  }
  const bool country = n >= 2 && all[0] == COUNTRY_CODE[0] && all[1] == COUNTRY_CODE[1];
  std::size_t skip = 0;
  if (plus) {
    if (!country || (n != LANDLINE_LENGTH + 2 && n != MOBILE_LENGTH + 2)) return false;
    skip = 2;
  } else if (n == LANDLINE_LENGTH) {
    skip = 0;
  } else if (n == MOBILE_LENGTH) {
    skip = all[0] == '0' ? 1 : 0;
  } else if (n == MOBILE_LENGTH + 1 || n == MOBILE_LENGTH + 2) {
    if (all[0] == '0') skip = n == MOBILE_LENGTH + 1 ? 1 : 3;
    else if (country) skip = 2;
    else return false;
  } else if (n == MOST_DIGITS && all[0] == '0') {
    skip = 3;
  } else {
    return false;
  }
  size = n - skip;
  for (std::size_t i = 0; i < size; ++i) digits[i] = all[skip + i];
  return true;
}

constexpr bool read_valid(std::string_view text, Digits& digits, std::size_t& size) noexcept {
  return read_lenient(text, digits, size) && national_is_valid(digits, size);
}

constexpr std::size_t write_formatted(const Digits& digits, std::size_t size, std::span<char> out) noexcept {
  const std::string_view mask = size == MOBILE_LENGTH ? MOBILE_MASK : LANDLINE_MASK;
  layout::write_masked(digits, mask, out.first(mask.size()));
  return mask.size();
}

std::string e164_of(const Digits& digits, std::size_t size) {
  std::string out = "+";
  out += COUNTRY_CODE;
  out.append(digits.data(), size);
  return out;
}

Telefone draw(RandomSource& source, TelefoneKind kind) {
  Digits digits{};
  const std::uint8_t ddd = DDDS[source.below_u8(static_cast<std::uint8_t>(DDD_COUNT))];
  digits[0] = digit_char(ddd / 10u);
  digits[1] = digit_char(ddd % 10u);
  const std::size_t size = kind == TelefoneKind::Movel ? MOBILE_LENGTH : LANDLINE_LENGTH;
  digits[2] = kind == TelefoneKind::Movel ? '9' : digit_char(2u + source.below_u8(4));
  for (std::size_t i = 3; i < size; ++i) digits[i] = digit_char(source.below_u8(10));
  return TelefoneBuilder::make(digits, static_cast<std::uint8_t>(size));
}

}  // namespace

std::string_view message(TelefoneError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

std::string_view name(TelefoneKind kind) noexcept { return KIND_NAMES[static_cast<std::size_t>(kind)]; }

std::span<const std::uint8_t, DDD_COUNT> ddds() noexcept { return DDDS; }

std::optional<State> state_of_ddd(std::uint8_t ddd) noexcept {
  if (ddd >= STATE_OF_CODE.size() || STATE_OF_CODE[ddd] == 0) return std::nullopt;
  return State::from_index(static_cast<std::uint8_t>(STATE_OF_CODE[ddd] - 1));
}

std::string Telefone::formatted() const {
  std::array<char, MOBILE_MASK.size()> out{};
  const std::size_t n = write_formatted(digits_, size_, out);
  return std::string(out.data(), n);
}

std::string Telefone::e164() const { return e164_of(digits_, size_); }

std::uint8_t Telefone::ddd() const noexcept { return ddd_of(digits_); }

State Telefone::state() const noexcept {
  const auto found = state_of_ddd(ddd());
  if (!found) fail_internal("a validated telefone has a DDD not in use");
  return *found;
}

std::ostream& operator<<(std::ostream& out, const Telefone& telefone) { return out << telefone.formatted(); }

Result<Telefone, TelefoneError> parse(std::string_view text) noexcept {
  Digits digits{};
  std::size_t size = 0;
  if (const auto error = read_strict(text, digits, size)) return *error;
  if (!ddd_in_use(digits)) return TelefoneError::InvalidDdd;
  if (!number_fits(digits, size)) return TelefoneError::InvalidNumber;
  return TelefoneBuilder::make(digits, static_cast<std::uint8_t>(size));
}

bool is_valid(std::string_view text) noexcept {
  Digits digits{};
  std::size_t size = 0;
  return read_valid(text, digits, size);
}

std::optional<TelefoneError> is_valid_strict(std::string_view text) noexcept {
  const auto result = parse(text);
  if (result.ok()) return std::nullopt;
  return result.error();
}

std::optional<TelefoneKind> kind(std::string_view text) noexcept {
  Digits digits{};
  std::size_t size = 0;
  if (!read_valid(text, digits, size)) return std::nullopt;
  return size == MOBILE_LENGTH ? TelefoneKind::Movel : TelefoneKind::Fixo;
}

std::optional<State> state(std::string_view text) noexcept {
  Digits digits{};
  std::size_t size = 0;
  if (!read_valid(text, digits, size)) return std::nullopt;
  return state_of_ddd(ddd_of(digits));
}

std::optional<std::string> e164(std::string_view text) {
  Digits digits{};
  std::size_t size = 0;
  if (!read_valid(text, digits, size)) return std::nullopt;
  return e164_of(digits, size);
}

std::size_t format_into(std::string_view text, std::span<char, MOBILE_MASK.size()> out) noexcept {
  Digits digits{};
  std::size_t size = 0;
  if (!read_valid(text, digits, size)) return 0;
  return write_formatted(digits, size, out);
}

std::optional<std::string> format(std::string_view text) {
  std::array<char, MOBILE_MASK.size()> out{};
  const std::size_t n = format_into(text, out);
  if (n == 0) return std::nullopt;
  return std::string(out.data(), n);
}

std::string remove_symbols(std::string_view text) { return keep_ascii_digits(text); }

Telefone generate_for_kind_from(RandomSource& source, TelefoneKind kind) { return draw(source, kind); }

Telefone generate_from(RandomSource& source) {
  const TelefoneKind kind = source.below_u8(2) == 0 ? TelefoneKind::Movel : TelefoneKind::Fixo;
  return draw(source, kind);
}

Telefone generate() {
  RandomSource source = RandomSource::seeded();
  return generate_from(source);
}

std::string generate_string() { return std::string(generate().as_str()); }

}  // namespace quiva::telefone
