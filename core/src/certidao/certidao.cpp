#include "quiva/certidao.hpp"

#include <array>
#include <cstddef>

#include "../document.hpp"
#include "../layout.hpp"
#include "../this_year.hpp"
#include "quiva/text.hpp"

namespace quiva::certidao {

// The one way a checked array of digits becomes a Certidao.
class CertidaoBuilder {
 public:
  static Certidao make(const std::array<char, 32>& digits) noexcept { return Certidao(digits); }
};

namespace {

using layout::digit_char;
using layout::digit_value;

constexpr std::size_t LENGTH = 32;
constexpr std::size_t BASE_LENGTH = 30;
constexpr std::size_t FORMATTED_LENGTH = 40;
constexpr std::string_view MASK = "###### ## ## #### # ##### ### ####### ##";
static_assert(MASK.size() == FORMATTED_LENGTH && layout::digit_slots(MASK) == LENGTH);

// Where the fields stand in the 32 digits.
constexpr std::size_t SERVENTIA_AT = 0;
constexpr std::size_t ACERVO_AT = 6;
constexpr std::size_t SERVICO_AT = 8;
constexpr std::size_t ANO_AT = 10;
constexpr std::size_t TIPO_LIVRO_AT = 14;
constexpr std::size_t LIVRO_AT = 15;
constexpr std::size_t FOLHA_AT = 20;
constexpr std::size_t TERMO_AT = 23;

using Digits = std::array<char, LENGTH>;

// The weights of each position counted from the left, starting at `first` and
// wrapping from 10 to 0.
template <std::size_t N>
constexpr std::array<std::uint32_t, N> cycling_weights(std::uint32_t first) noexcept {
  std::array<std::uint32_t, N> weights{};
  for (std::size_t i = 0; i < N; ++i) weights[i] = static_cast<std::uint32_t>((first + i) % 11);
  return weights;
}

constexpr auto FIRST_WEIGHTS = cycling_weights<BASE_LENGTH>(2);        // 2..10, 0..10, 0..9
constexpr auto SECOND_WEIGHTS = cycling_weights<BASE_LENGTH + 1>(1);   // 1..10, 0..10, 0..9
static_assert(FIRST_WEIGHTS[8] == 10 && FIRST_WEIGHTS[9] == 0 && FIRST_WEIGHTS[29] == 9);
static_assert(SECOND_WEIGHTS[9] == 10 && SECOND_WEIGHTS[10] == 0 && SECOND_WEIGHTS[30] == 9);

constexpr std::array<std::string_view, 8> MESSAGES = {
    "Certidão must contain exactly 32 digits",
    "Certidão contains invalid characters",
    "Certidão format must be ###### ## ## #### # ##### ### ####### ## or 32 digits",
    "Certidão with all equal digits is invalid",
    "Certidão acervo must be 01 to 99",
    "Certidão serviço must be 55 (civil registry of natural persons)",
    "Certidão tipo do livro must be 1 to 9",
    "Certidão check digits are invalid",
};
static_assert(MESSAGES.size() == static_cast<std::size_t>(CertidaoError::InvalidCheckDigits) + 1);

// The fields the provimentos fix (Provimento CNJ 3/2009, now Provimento 149/2023, art.
// 473): the acervo 01 (the office's own books) or 02-99 (books incorporated up to
// 2009-12-31, or of units linked to the office), never 00; the serviço 55, the civil
// registry of natural persons; the tipo do livro 1 A (nascimento), 2 B (casamento),
// 3 B Auxiliar (casamento religioso com efeito civil), 4 C (óbito), 5 C Auxiliar
// (natimorto), 6 D (proclamas), 7 E (demais atos, or the only book E), 8 E desdobrado
// (emancipações), 9 E desdobrado (interdições), never 0.
struct FieldRule {
  std::size_t at;
  std::size_t count;
  std::uint32_t first;
  std::uint32_t last;
  CertidaoError error;
};
constexpr std::array<FieldRule, 3> FIELD_RULES = {{
    {ACERVO_AT, 2, 1, 99, CertidaoError::InvalidAcervo},
    {SERVICO_AT, 2, SERVICO_REGISTRO_CIVIL, SERVICO_REGISTRO_CIVIL, CertidaoError::InvalidServico},
    {TIPO_LIVRO_AT, 1, 1, 9, CertidaoError::InvalidTipoLivro},
}};

// The weighted sum modulo eleven; 10 gives 1.
template <std::size_t N, std::size_t M>
constexpr std::uint8_t digit_from(const std::array<char, M>& digits, const std::array<std::uint32_t, N>& weights) noexcept {
  const std::uint32_t r = layout::weighted_sum(digits, weights) % 11;
  return static_cast<std::uint8_t>(r == 10 ? 1 : r);
}

template <std::size_t N>
constexpr CheckDigits check_digits_of(const std::array<char, N>& digits) noexcept {
  static_assert(N >= BASE_LENGTH);
  std::array<char, BASE_LENGTH + 1> with_first{};
  for (std::size_t i = 0; i < BASE_LENGTH; ++i) with_first[i] = digits[i];
  const std::uint8_t d1 = digit_from(digits, FIRST_WEIGHTS);
  with_first[BASE_LENGTH] = digit_char(d1);
  return {d1, digit_from(with_first, SECOND_WEIGHTS)};
}

// The registry's worked example, 104539 01 55 2013 1 00012 021 0000123 21: sums 288 and 309.
static_assert(check_digits_of(std::array<char, 30>{'1', '0', '4', '5', '3', '9', '0', '1', '5', '5',
                                                   '2', '0', '1', '3', '1', '0', '0', '0', '1', '2',
                                                   '0', '2', '1', '0', '0', '0', '0', '1', '2', '3'}) ==
              CheckDigits{2, 1});

constexpr bool check_digits_match(const Digits& digits) noexcept {
  const auto [d1, d2] = check_digits_of(digits);
  return digits[BASE_LENGTH] == digit_char(d1) && digits[BASE_LENGTH + 1] == digit_char(d2);
}

constexpr std::uint32_t number_at(const Digits& digits, std::size_t at, std::size_t count) noexcept {
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + count; ++i) value = value * 10 + digit_value(digits[i]);
  return value;
}

constexpr CertidaoFields fields_of(const Digits& digits) noexcept {
  return {number_at(digits, SERVENTIA_AT, 6),
          static_cast<std::uint8_t>(number_at(digits, ACERVO_AT, 2)),
          static_cast<std::uint8_t>(number_at(digits, SERVICO_AT, 2)),
          static_cast<std::uint16_t>(number_at(digits, ANO_AT, 4)),
          static_cast<std::uint8_t>(number_at(digits, TIPO_LIVRO_AT, 1)),
          number_at(digits, LIVRO_AT, 5),
          static_cast<std::uint16_t>(number_at(digits, FOLHA_AT, 3)),
          number_at(digits, TERMO_AT, 7)};
}

struct CertidaoDocument {
  using Value = Certidao;
  using Error = CertidaoError;
  static constexpr std::size_t LENGTH = certidao::LENGTH;
  static constexpr std::string_view MASK = certidao::MASK;

  static constexpr std::optional<CertidaoError> rule_error(const Digits& digits) noexcept {
    if (layout::all_equal(digits)) return CertidaoError::RepeatedDigits;
    for (const FieldRule& rule : FIELD_RULES) {
      const std::uint32_t value = number_at(digits, rule.at, rule.count);
      if (value < rule.first || value > rule.last) return rule.error;
    }
    if (!check_digits_match(digits)) return CertidaoError::InvalidCheckDigits;
    return std::nullopt;
  }
  static Certidao make(const Digits& digits) noexcept { return CertidaoBuilder::make(digits); }
};

// Writes `value` as `count` digits at `at`.
void put_number(Digits& digits, std::size_t at, std::size_t count, std::uint32_t value) noexcept {
  for (std::size_t i = at + count; i-- > at;) {
    digits[i] = digit_char(value % 10);
    value /= 10;
  }
}

}  // namespace

std::string_view message(CertidaoError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

std::string Certidao::formatted() const { return document::formatted<CertidaoDocument>(digits_); }

CertidaoFields Certidao::fields() const noexcept { return fields_of(digits_); }

CheckDigits Certidao::check_digits() const noexcept {
  return {digit_value(digits_[BASE_LENGTH]), digit_value(digits_[BASE_LENGTH + 1])};
}

std::ostream& operator<<(std::ostream& out, const Certidao& certidao) { return out << certidao.formatted(); }

Result<Certidao, CertidaoError> parse(std::string_view text) noexcept {
  return document::parse<CertidaoDocument>(text);
}

bool is_valid(std::string_view text) noexcept { return document::is_valid<CertidaoDocument>(text); }

std::optional<CertidaoError> is_valid_strict(std::string_view text) noexcept {
  return document::is_valid_strict<CertidaoDocument>(text);
}

std::optional<CertidaoFields> fields(std::string_view text) noexcept {
  Digits digits{};
  if (!document::read_valid<CertidaoDocument>(text, digits)) return std::nullopt;
  return fields_of(digits);
}

bool format_into(std::string_view text, std::span<char, FORMATTED_LENGTH> out) noexcept {
  return document::format_into<CertidaoDocument>(text, out);
}

std::optional<std::string> format(std::string_view text) { return document::format<CertidaoDocument>(text); }

std::string remove_symbols(std::string_view text) { return keep_ascii_digits(text); }

std::optional<CheckDigits> compute_check_digits(std::string_view base) noexcept {
  std::array<char, BASE_LENGTH> digits{};
  if (collect_ascii_digits(base, digits) != BASE_LENGTH) return std::nullopt;
  return check_digits_of(digits);
}

Certidao generate_until(RandomSource& source, std::uint16_t last_year) {
  constexpr std::uint32_t FIRST_YEAR = 2010;
  const std::uint32_t years = last_year >= FIRST_YEAR ? last_year - FIRST_YEAR + 1u : 1u;
  Digits digits{};
  put_number(digits, SERVENTIA_AT, 6, source.below_u32(1000000));
  put_number(digits, ACERVO_AT, 2, 1);
  put_number(digits, SERVICO_AT, 2, SERVICO_REGISTRO_CIVIL);
  put_number(digits, ANO_AT, 4, FIRST_YEAR + source.below_u32(years));
  put_number(digits, TIPO_LIVRO_AT, 1, 1 + source.below_u32(9));
  put_number(digits, LIVRO_AT, 5, source.below_u32(100000));
  put_number(digits, FOLHA_AT, 3, source.below_u32(1000));
  put_number(digits, TERMO_AT, 7, source.below_u32(10000000));
  const auto [d1, d2] = check_digits_of(digits);
  digits[BASE_LENGTH] = digit_char(d1);
  digits[BASE_LENGTH + 1] = digit_char(d2);
  return CertidaoBuilder::make(digits);
}

Certidao generate_from(RandomSource& source) { return generate_until(source, this_year()); }

Certidao generate() { return document::draw_seeded(generate_from); }

std::string generate_string() { return std::string(generate().as_str()); }

}  // namespace quiva::certidao
