#include "quiva/titulo.hpp"

#include <array>
#include <cstddef>

#include "../document.hpp"
#include "../layout.hpp"
#include "quiva/text.hpp"

namespace quiva::titulo {

// The one way a checked array of digits becomes a Titulo.
class TituloBuilder {
 public:
  static Titulo make(const std::array<char, 12>& digits) noexcept { return Titulo(digits); }
};

namespace {

using layout::digit_char;
using layout::digit_value;

constexpr std::size_t LENGTH = 12;
constexpr std::size_t SEQUENCE_LENGTH = 8;
constexpr std::size_t BASE_LENGTH = 10;  // the sequence and the code
constexpr std::size_t FORMATTED_LENGTH = 14;
constexpr std::string_view MASK = "#### #### ####";
static_assert(MASK.size() == FORMATTED_LENGTH && layout::digit_slots(MASK) == LENGTH);

using Digits = std::array<char, LENGTH>;

constexpr std::array<std::uint32_t, SEQUENCE_LENGTH> SEQUENCE_WEIGHTS = {2, 3, 4, 5, 6, 7, 8, 9};
constexpr std::array<std::uint32_t, 3> CODE_WEIGHTS = {7, 8, 9};  // the code's two digits and the first check digit

constexpr std::uint8_t CODE_SP = 1;
constexpr std::uint8_t CODE_MG = 2;

// The TSE's codes 01-27, in code order.
constexpr std::array<State, 27> STATE_OF_CODE = {
    State::SP, State::MG, State::RJ, State::RS, State::BA, State::PR, State::CE, State::PE, State::SC,
    State::GO, State::MA, State::PB, State::PA, State::ES, State::PI, State::RN, State::AL, State::MT,
    State::MS, State::DF, State::SE, State::AM, State::RO, State::AC, State::AP, State::RR, State::TO,
};

constexpr bool codes_cover_every_state_once() noexcept {
  std::array<bool, State::COUNT> seen{};
  for (const State state : STATE_OF_CODE) {
    if (seen[state.index()]) return false;
    seen[state.index()] = true;
  }
  return true;
}
static_assert(codes_cover_every_state_once());

// The code of each state, in State index order: STATE_OF_CODE read backwards.
constexpr std::array<std::uint8_t, State::COUNT> CODE_OF_STATE = [] {
  std::array<std::uint8_t, State::COUNT> codes{};
  for (std::size_t i = 0; i < STATE_OF_CODE.size(); ++i)
    codes[STATE_OF_CODE[i].index()] = static_cast<std::uint8_t>(i + 1);
  return codes;
}();

constexpr std::array<std::string_view, 5> MESSAGES = {
    "Título de eleitor must contain exactly 12 digits",
    "Título de eleitor contains invalid characters",
    "Título de eleitor format must be #### #### #### or 12 digits",
    "Título de eleitor UF code must be 01 to 28",
    "Título de eleitor check digits are invalid",
};

template <std::size_t N>
constexpr std::uint8_t code_of(const std::array<char, N>& digits) noexcept {
  return static_cast<std::uint8_t>(digit_value(digits[8]) * 10 + digit_value(digits[9]));
}

constexpr bool code_in_range(std::uint8_t code) noexcept { return code >= 1 && code <= UF_CODE_ABROAD; }

// The sum modulo eleven; 10 gives 0, and 0 gives 1 where the code is SP's or MG's.
constexpr std::uint8_t digit_from_sum(std::uint32_t sum, std::uint8_t code) noexcept {
  const std::uint32_t r = sum % 11;
  if (r == 10) return 0;
  if (r == 0 && (code == CODE_SP || code == CODE_MG)) return 1;
  return static_cast<std::uint8_t>(r);
}

template <std::size_t N>
constexpr CheckDigits check_digits_of(const std::array<char, N>& digits) noexcept {
  static_assert(N >= BASE_LENGTH);
  const std::uint8_t code = code_of(digits);
  const std::uint32_t sequence = layout::weighted_sum(digits, SEQUENCE_WEIGHTS);
  const std::uint8_t d1 = digit_from_sum(sequence, code);
  const std::uint32_t second =
      digit_value(digits[8]) * CODE_WEIGHTS[0] + digit_value(digits[9]) * CODE_WEIGHTS[1] + d1 * CODE_WEIGHTS[2];
  return {d1, digit_from_sum(second, code)};
}

// The TSE's worked example, 0043 5687 09 06 (SC): sums 230 and 72.
static_assert(check_digits_of(std::array<char, 10>{'0', '0', '4', '3', '5', '6', '8', '7', '0', '9'}) ==
              CheckDigits{0, 6});

constexpr bool check_digits_match(const Digits& digits) noexcept {
  const auto [d1, d2] = check_digits_of(digits);
  return digits[10] == digit_char(d1) && digits[11] == digit_char(d2);
}

// The fewest digits a título is written with: its sequence's zeros dropped down to one
// digit, then the code and the check digits.
constexpr std::size_t SHORTEST = LENGTH - SEQUENCE_LENGTH + 1;

// The lenient reading: the 12 digits, or fewer with the sequence's leading zeros written
// back. The TSE drops them when it issues the number (Resolução TSE 21.538/2003, art. 12,
// sole paragraph, a: "desprezando-se, na emissão, os zeros à esquerda"), so 4356870906
// is 0043 5687 0906.
bool read_dropped_zeros(std::string_view text, Digits& digits) noexcept {
  const std::size_t count = collect_ascii_digits(text, digits);
  if (count > LENGTH || count < SHORTEST) return false;
  const std::size_t dropped = LENGTH - count;
  for (std::size_t i = count; i-- > 0;) digits[i + dropped] = digits[i];
  for (std::size_t i = 0; i < dropped; ++i) digits[i] = '0';
  return true;
}

struct TituloDocument {
  using Value = Titulo;
  using Error = TituloError;
  static constexpr std::size_t LENGTH = titulo::LENGTH;
  static constexpr std::string_view MASK = titulo::MASK;

  static bool read_lenient(std::string_view text, Digits& digits) noexcept { return read_dropped_zeros(text, digits); }
  static constexpr std::optional<TituloError> rule_error(const Digits& digits) noexcept {
    if (!code_in_range(code_of(digits))) return TituloError::InvalidUfCode;
    if (!check_digits_match(digits)) return TituloError::InvalidCheckDigits;
    return std::nullopt;
  }
  static Titulo make(const Digits& digits) noexcept { return TituloBuilder::make(digits); }
};

Titulo complete(Digits digits) noexcept {
  const auto [d1, d2] = check_digits_of(digits);
  digits[10] = digit_char(d1);
  digits[11] = digit_char(d2);
  return TituloBuilder::make(digits);
}

Titulo draw(RandomSource& source, std::uint8_t code) {
  Digits digits{};
  for (std::size_t i = 0; i < SEQUENCE_LENGTH; ++i) digits[i] = digit_char(source.below_u8(10));
  digits[8] = digit_char(code / 10u);
  digits[9] = digit_char(code % 10u);
  return complete(digits);
}

}  // namespace

std::string_view message(TituloError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

std::optional<State> state_of_uf_code(std::uint8_t code) noexcept {
  if (code == 0 || code > STATE_OF_CODE.size()) return std::nullopt;
  return STATE_OF_CODE[code - 1u];
}

std::uint8_t uf_code_of(State state) noexcept { return CODE_OF_STATE[state.index()]; }

std::string Titulo::formatted() const { return document::formatted<TituloDocument>(digits_); }

std::uint8_t Titulo::uf_code() const noexcept { return code_of(digits_); }

CheckDigits Titulo::check_digits() const noexcept { return {digit_value(digits_[10]), digit_value(digits_[11])}; }

std::ostream& operator<<(std::ostream& out, const Titulo& titulo) { return out << titulo.formatted(); }

Result<Titulo, TituloError> parse(std::string_view text) noexcept { return document::parse<TituloDocument>(text); }

bool is_valid(std::string_view text) noexcept { return document::is_valid<TituloDocument>(text); }

std::optional<TituloError> is_valid_strict(std::string_view text) noexcept {
  return document::is_valid_strict<TituloDocument>(text);
}

std::optional<State> uf(std::string_view text) noexcept {
  Digits digits{};
  if (!document::read_valid<TituloDocument>(text, digits)) return std::nullopt;
  return state_of_uf_code(code_of(digits));
}

bool format_into(std::string_view text, std::span<char, FORMATTED_LENGTH> out) noexcept {
  return document::format_into<TituloDocument>(text, out);
}

std::optional<std::string> format(std::string_view text) { return document::format<TituloDocument>(text); }

std::string remove_symbols(std::string_view text) { return keep_ascii_digits(text); }

std::optional<CheckDigits> compute_check_digits(std::string_view base) noexcept {
  std::array<char, BASE_LENGTH> digits{};
  if (collect_ascii_digits(base, digits) != BASE_LENGTH || !code_in_range(code_of(digits))) return std::nullopt;
  return check_digits_of(digits);
}

Titulo generate_from(RandomSource& source) {
  const auto code = static_cast<std::uint8_t>(1 + source.below_u8(UF_CODE_ABROAD));
  return draw(source, code);
}

Titulo generate_for_state_from(RandomSource& source, State state) { return draw(source, uf_code_of(state)); }

Titulo generate() { return document::draw_seeded(generate_from); }

std::string generate_string() { return std::string(generate().as_str()); }

}  // namespace quiva::titulo
