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
constexpr std::size_t CODE_LENGTH = 11;      // a 0X00 code and seven digits
constexpr std::size_t NATIONAL_LENGTH = 8;   // a local-rate 300X/400X/4020 number
constexpr std::size_t MOST_DIGITS = 14;      // 0, a carrier selection code and a mobile
constexpr std::string_view MOBILE_MASK = "(##) #####-####";
constexpr std::string_view LANDLINE_MASK = "(##) ####-####";
constexpr std::string_view CODE_MASK = "#### ### ####";
constexpr std::string_view NATIONAL_MASK = "####-####";
constexpr std::string_view COUNTRY_CODE = "55";
static_assert(layout::digit_slots(MOBILE_MASK) == MOBILE_LENGTH);
static_assert(layout::digit_slots(LANDLINE_MASK) == LANDLINE_LENGTH);
static_assert(layout::digit_slots(CODE_MASK) == CODE_LENGTH);
static_assert(layout::digit_slots(NATIONAL_MASK) == NATIONAL_LENGTH);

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

struct NonGeographic {
  std::string_view code;  // the leading four digits
  TelefoneKind kind;
};

// ANATEL's Códigos Não Geográficos, written 0X00 ABC MCDU (gov.br/anatel, Regulado >
// Numeração > Códigos não-geográficos; Regulamento de Numeração, Resolução nº 749/2022).
constexpr std::array<NonGeographic, 6> CODES = {{
    {"0300", TelefoneKind::Compartilhado},    // Resolução nº 388/2004: the caller pays the local leg
    {"0303", TelefoneKind::Compartilhado},    // Ato nº 10.413/2021: active telemarketing, under 0300's terms
    {"0304", TelefoneKind::Compartilhado},    // Conselho Diretor, November 2022: debt collection, as 0303
    {"0500", TelefoneKind::Doacao},           // Resolução nº 538/2010: donation campaigns
    {"0800", TelefoneKind::Gratuito},         // Norma 4/94: the called party pays (chamada franqueada)
    {"0900", TelefoneKind::ValorAdicionado},  // Norma 4/97: the caller pays a value-added service too
}};

// The eight-digit numbers charged as a local call from anywhere in the country: 300X,
// 400X and 4020 (the plan's eight-digit Código de Acesso with no DDD; ANATEL publishes
// no list of its own: these are the prefixes in use, as libphonenumber's shared-cost
// numbers also read them). Their kind is the 0300's: the caller pays a local call.
constexpr std::array<std::string_view, 21> LOCAL_RATE_PREFIXES = {{
    "3000", "3001", "3002", "3003", "3004", "3005", "3006", "3007", "3008", "3009",
    "4000", "4001", "4002", "4003", "4004", "4005", "4006", "4007", "4008", "4009", "4020",
}};

constexpr std::array<std::string_view, 6> MESSAGES = {
    "Telefone must contain 10 or 11 digits with the DDD, or be a non-geographic number",
    "Telefone contains invalid characters",
    "Telefone format must be (##) #####-####, (##) ####-####, 0#00 ### ####, ####-####, "
    "+55 and 10 or 11 digits, or the digits alone",
    "Telefone DDD is not in use",
    "Telefone number must be 9 digits starting with 9 or 8 digits starting with 2 to 5",
    "Telefone non-geographic code is not in use",
};

constexpr std::array<std::string_view, 6> KIND_NAMES = {"movel",         "fixo",   "gratuito",
                                                        "compartilhado", "doacao", "valor_adicionado"};

constexpr std::uint8_t ddd_of(const Digits& digits) noexcept {
  return static_cast<std::uint8_t>(digit_value(digits[0]) * 10 + digit_value(digits[1]));
}

constexpr bool ddd_in_use(const Digits& digits) noexcept { return STATE_OF_CODE[ddd_of(digits)] != 0; }

constexpr bool starts_with(const Digits& digits, std::string_view code) noexcept {
  for (std::size_t i = 0; i < code.size(); ++i)
    if (digits[i] != code[i]) return false;
  return true;
}

// Eleven digits from 0 are a 0X00 code and its number: no DDD starts with 0, and the
// trunk prefix 0 and a landline would give a landline starting with the code's 0.
constexpr bool is_code_number(const Digits& digits, std::size_t size) noexcept {
  return size == CODE_LENGTH && digits[0] == '0';
}

constexpr std::optional<TelefoneKind> code_kind(const Digits& digits) noexcept {
  for (const NonGeographic& entry : CODES)
    if (starts_with(digits, entry.code)) return entry.kind;
  return std::nullopt;
}

constexpr bool is_local_rate(const Digits& digits) noexcept {
  for (const std::string_view prefix : LOCAL_RATE_PREFIXES)
    if (starts_with(digits, prefix)) return true;
  return false;
}

// A mobile number is nine digits starting with 9; a landline eight starting with 2-5.
constexpr bool number_fits(const Digits& digits, std::size_t size) noexcept {
  const char first = digits[2];
  if (size == MOBILE_LENGTH) return first == '9';
  return first >= '2' && first <= '5';
}

// The first rule national digits break. `geographic` where the digits came after a
// country code or a trunk prefix, which only a DDD may follow.
constexpr std::optional<TelefoneError> rule_error(const Digits& digits, std::size_t size, bool geographic) noexcept {
  if (size == NATIONAL_LENGTH) {
    if (geographic || !is_local_rate(digits)) return TelefoneError::InvalidLength;
    return std::nullopt;
  }
  if (is_code_number(digits, size) && !geographic) {
    if (!code_kind(digits)) return TelefoneError::InvalidCode;
    return std::nullopt;
  }
  if (!ddd_in_use(digits)) return TelefoneError::InvalidDdd;
  if (!number_fits(digits, size)) return TelefoneError::InvalidNumber;
  return std::nullopt;
}

// The kind of digits that break no rule.
constexpr TelefoneKind kind_of(const Digits& digits, std::size_t size) noexcept {
  if (size == NATIONAL_LENGTH) return TelefoneKind::Compartilhado;
  if (is_code_number(digits, size)) return *code_kind(digits);
  return size == MOBILE_LENGTH ? TelefoneKind::Movel : TelefoneKind::Fixo;
}

constexpr std::string_view mask_of(const Digits& digits, std::size_t size) noexcept {
  if (size == NATIONAL_LENGTH) return NATIONAL_MASK;
  if (is_code_number(digits, size)) return CODE_MASK;
  return size == MOBILE_LENGTH ? MOBILE_MASK : LANDLINE_MASK;
}

// The national digits in `text` from `at` on, all of them digits; false otherwise.
constexpr bool copy_digits(std::string_view text, std::size_t at, Digits& digits) noexcept {
  for (std::size_t i = at, j = 0; i < text.size(); ++i, ++j) {
    if (!is_ascii_digit(text[i])) return false;
    digits[j] = text[i];
  }
  return true;
}

// The fault of a text no form reads: where it holds the digits of one of the forms
// (or 55 and 10 or 11, the E.164 form without its '+'), the layout is at fault when
// the rest is separators and the characters otherwise; its length where it holds no
// form's digits.
constexpr TelefoneError misfit(std::string_view text) noexcept {
  std::size_t digits = 0;
  bool separators_only = true;
  for (const char c : text) {
    if (is_ascii_digit(c)) ++digits;
    else separators_only = separators_only && (c == ' ' || c == '-' || c == '.' || c == '(' || c == ')' || c == '+');
  }
  const std::string_view after_plus = !text.empty() && text.front() == '+' ? text.substr(1) : text;
  const bool international = (digits == LANDLINE_LENGTH + 2 || digits == MOBILE_LENGTH + 2) &&
                             after_plus.substr(0, COUNTRY_CODE.size()) == COUNTRY_CODE;
  const bool national = digits == NATIONAL_LENGTH || digits == LANDLINE_LENGTH || digits == MOBILE_LENGTH;
  const bool fits = after_plus.size() < text.size() ? international : national || international;
  if (!fits) return TelefoneError::InvalidLength;
  return separators_only ? TelefoneError::InvalidFormat : TelefoneError::InvalidCharacters;
}

// The strict reading of the layout only: which form, its separators, its characters.
// `geographic` is set for the E.164 form, whose digits must start with a DDD.
constexpr std::optional<TelefoneError> read_strict(std::string_view text, Digits& digits, std::size_t& size,
                                                   bool& geographic) noexcept {
  const std::size_t n = text.size();
  geographic = false;
  if (n == NATIONAL_LENGTH || n == LANDLINE_LENGTH || n == MOBILE_LENGTH) {
    size = n;
    return copy_digits(text, 0, digits) ? std::nullopt : std::optional(misfit(text));
  }
  if ((n != NATIONAL_MASK.size() && n != CODE_MASK.size() && n != LANDLINE_MASK.size() && n != MOBILE_MASK.size()) ||
      all_ascii_digits(text))
    return misfit(text);
  if (text[0] == '+') {
    // +55 and the national digits: 13 or 14 bytes.
    if (n != LANDLINE_LENGTH + 3 && n != MOBILE_LENGTH + 3) return TelefoneError::InvalidFormat;
    if (text.substr(1, 2) != COUNTRY_CODE) return TelefoneError::InvalidFormat;
    size = n - 3;
    geographic = true;
    return copy_digits(text, 3, digits) ? std::nullopt : std::optional(TelefoneError::InvalidCharacters);
  }
  const std::string_view mask = n == MOBILE_MASK.size()     ? MOBILE_MASK
                                : n == LANDLINE_MASK.size() ? LANDLINE_MASK
                                : n == CODE_MASK.size()     ? CODE_MASK
                                                            : NATIONAL_MASK;
  for (std::size_t i = 0; i < n; ++i)
    if (mask[i] != '#' && text[i] != mask[i]) return TelefoneError::InvalidFormat;
  // The written 0X00 form holds a code, and the others a DDD.
  if ((mask == CODE_MASK) != (text[0] == '0')) return TelefoneError::InvalidFormat;
  size = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (mask[i] != '#') continue;
    if (!is_ascii_digit(text[i])) return TelefoneError::InvalidCharacters;
    digits[size++] = text[i];
  }
  return std::nullopt;
}

// The lenient reading: separators and a leading '+' dropped, then the prefixes read
// by the count of digits. Leaves the national digits in `digits`, their count in
// `size`, and whether a country code or trunk prefix came first in `geographic`;
// false where the text cannot be a number, valid or not.
constexpr bool read_lenient(std::string_view text, Digits& digits, std::size_t& size, bool& geographic) noexcept {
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
  } else if (n == NATIONAL_LENGTH || n == LANDLINE_LENGTH) {
    skip = 0;
  } else if (n == MOBILE_LENGTH) {
    // 0X00 and seven digits, or the trunk prefix and a landline.
    Digits first{};
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = all[i];
    skip = all[0] == '0' && !code_kind(first) ? 1 : 0;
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
  geographic = skip > 0;
  for (std::size_t i = 0; i < size; ++i) digits[i] = all[skip + i];
  return true;
}

constexpr bool read_valid(std::string_view text, Digits& digits, std::size_t& size) noexcept {
  bool geographic = false;
  return read_lenient(text, digits, size, geographic) && !rule_error(digits, size, geographic);
}

constexpr std::size_t write_formatted(const Digits& digits, std::size_t size, std::span<char> out) noexcept {
  const std::string_view mask = mask_of(digits, size);
  layout::write_masked(digits, mask, out.first(mask.size()));
  return mask.size();
}

std::optional<std::string> e164_of(const Digits& digits, std::size_t size) {
  if (!is_geographic(kind_of(digits, size))) return std::nullopt;
  std::string out = "+";
  out += COUNTRY_CODE;
  out.append(digits.data(), size);
  return out;
}

Telefone draw(RandomSource& source, TelefoneKind kind) {
  Digits digits{};
  std::size_t size = 0;
  if (is_geographic(kind)) {
    const std::uint8_t ddd = DDDS[source.below_u8(static_cast<std::uint8_t>(DDD_COUNT))];
    digits[0] = digit_char(ddd / 10u);
    digits[1] = digit_char(ddd % 10u);
    size = kind == TelefoneKind::Movel ? MOBILE_LENGTH : LANDLINE_LENGTH;
    digits[2] = kind == TelefoneKind::Movel ? '9' : digit_char(2u + source.below_u8(4));
    for (std::size_t i = 3; i < size; ++i) digits[i] = digit_char(source.below_u8(10));
    return TelefoneBuilder::make(digits, static_cast<std::uint8_t>(size));
  }
  // The codes of the kind, and for a shared cost the local-rate prefixes beside them.
  std::array<std::string_view, CODES.size() + LOCAL_RATE_PREFIXES.size()> choices{};
  std::uint8_t count = 0;
  for (const NonGeographic& entry : CODES)
    if (entry.kind == kind) choices[count++] = entry.code;
  if (kind == TelefoneKind::Compartilhado)
    for (const std::string_view prefix : LOCAL_RATE_PREFIXES) choices[count++] = prefix;
  const std::string_view code = choices[source.below_u8(count)];
  size = code[0] == '0' ? CODE_LENGTH : NATIONAL_LENGTH;
  for (std::size_t i = 0; i < code.size(); ++i) digits[i] = code[i];
  for (std::size_t i = code.size(); i < size; ++i) digits[i] = digit_char(source.below_u8(10));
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

std::optional<std::string> Telefone::e164() const { return e164_of(digits_, size_); }

TelefoneKind Telefone::kind() const noexcept { return kind_of(digits_, size_); }

std::optional<std::uint8_t> Telefone::ddd() const noexcept {
  if (!is_geographic(kind())) return std::nullopt;
  return ddd_of(digits_);
}

std::optional<State> Telefone::state() const noexcept {
  const auto code = ddd();
  if (!code) return std::nullopt;
  const auto found = state_of_ddd(*code);
  if (!found) fail_internal("a validated telefone has a DDD not in use");
  return found;
}

std::ostream& operator<<(std::ostream& out, const Telefone& telefone) { return out << telefone.formatted(); }

Result<Telefone, TelefoneError> parse(std::string_view text) noexcept {
  Digits digits{};
  std::size_t size = 0;
  bool geographic = false;
  if (const auto error = read_strict(text, digits, size, geographic)) return *error;
  if (const auto error = rule_error(digits, size, geographic)) return *error;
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
  return kind_of(digits, size);
}

std::optional<State> state(std::string_view text) noexcept {
  Digits digits{};
  std::size_t size = 0;
  if (!read_valid(text, digits, size) || !is_geographic(kind_of(digits, size))) return std::nullopt;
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
