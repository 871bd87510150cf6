#include "quiva/chave.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <initializer_list>

#include "../layout.hpp"
#include "../this_year.hpp"
#include "quiva/cnpj.hpp"
#include "quiva/cpf.hpp"
#include "quiva/text.hpp"

namespace quiva::chave {
namespace {

using layout::digit_char;
using layout::digit_value;

using Chars = std::array<char, LENGTH>;

// Where the fields stand in the 44 characters.
constexpr std::size_t UF_AT = 0;
constexpr std::size_t YEAR_AT = 2;
constexpr std::size_t MONTH_AT = 4;
constexpr std::size_t EMITTER_AT = 6;
constexpr std::size_t EMITTER_LENGTH = 14;
constexpr std::size_t EMITTER_ALNUM_LENGTH = 12;  // the CNPJ's part that may hold letters
constexpr std::size_t MODEL_AT = 20;
constexpr std::size_t SERIES_AT = 22;
constexpr std::size_t NUMBER_AT = 25;
constexpr std::size_t EMISSION_AT = 34;
constexpr std::size_t CODE_AT = 35;
constexpr std::size_t CHECK_AT = 43;
constexpr std::size_t GROUP = 4;

constexpr bool may_be_letter(std::size_t at) noexcept {
  return at >= EMITTER_AT && at < EMITTER_AT + EMITTER_ALNUM_LENGTH;
}

// Each model's table of emission types (tpEmis) and the months its keys run from.
// The types are those of the model's Manual de Orientação do Contribuinte (MOC) and
// schema, as a mask over the digits 0-9:
//   NF-e and NFC-e (one schema): 1 normal, 2 FS-IA, 3 SCAN, 4 EPEC (DPEC before it),
//     5 FS-DA, 6 SVC-AN, 7 SVC-RS, 9 NFC-e off-line contingency
//   CT-e and CT-e OS: 1 normal, 3 regime especial NFF, 4 EPEC through the SVC, 5 FS-DA,
//     7 SVC-RS, 8 SVC-SP
//   MDF-e: 1 normal, 2 contingency, 3 regime especial NFF
//   BP-e, NF3e, NFCom: 1 normal, 2 off-line contingency
// `first` is the earliest month drawn: the ajuste SINIEF instituting the model (BP-e
// 01/17 of 2017-04-07, NF3e 01/19 of 2019-04-05, NFCom 07/22 of 2022-04-07, NFC-e
// 19/16 in force from 2017-02-01, CT-e 09/07 of 2007-10, MDF-e 21/10 of 2010-12), the
// CT-e OS's first layout (3.00, 2017-10), and for NF-e the MOC's example key (2006-04).
// `checked_from` is the first month whose keys surely hold tpEmis: earlier NF-e and
// CT-e keys may be of the first layouts, whose cNF began in its place.
constexpr std::uint16_t types(std::initializer_list<int> digits) {
  std::uint16_t mask = 0;
  for (const int d : digits) mask = static_cast<std::uint16_t>(mask | (1u << d));
  return mask;
}
constexpr std::uint16_t NFE_TYPES = types({1, 2, 3, 4, 5, 6, 7, 9});
constexpr std::uint16_t CTE_TYPES = types({1, 3, 4, 5, 7, 8});

struct ModelRow {
  Model model;
  std::uint8_t code;
  std::string_view name;
  std::uint16_t emission_types;
  YearMonth first;
  YearMonth checked_from;
};
constexpr std::array<ModelRow, 8> MODELS = {{
    {Model::NFe, 55, "NF-e", NFE_TYPES, {2006, 4}, {2011, 4}},
    {Model::NFCe, 65, "NFC-e", NFE_TYPES, {2017, 2}, {2000, 1}},
    {Model::CTe, 57, "CT-e", CTE_TYPES, {2007, 10}, {2014, 1}},
    {Model::CTeOS, 67, "CT-e OS", CTE_TYPES, {2017, 10}, {2000, 1}},
    {Model::MDFe, 58, "MDF-e", types({1, 2, 3}), {2010, 12}, {2000, 1}},
    {Model::BPe, 63, "BP-e", types({1, 2}), {2017, 4}, {2000, 1}},
    {Model::NF3e, 66, "NF3e", types({1, 2}), {2019, 4}, {2000, 1}},
    {Model::NFCom, 62, "NFCom", types({1, 2}), {2022, 4}, {2000, 1}},
}};

// IBGE's state codes, in State index order (alphabetical by abbreviation).
constexpr std::array<std::uint8_t, State::COUNT> IBGE_CODE_OF_STATE = {
    12, 27, 13, 16, 29, 23, 53, 32, 52, 21, 31, 50, 51, 15,
    25, 26, 22, 41, 33, 24, 11, 14, 43, 42, 28, 35, 17,
};

constexpr std::array<std::string_view, 10> MESSAGES = {
    "Chave de acesso must contain exactly 44 characters",
    "Chave de acesso contains invalid characters",
    "Chave de acesso format must be eleven groups of 4 separated by spaces, or 44 characters",
    "Chave de acesso UF code is not an IBGE state code",
    "Chave de acesso month must be 01 to 12",
    "Chave de acesso emitter is not a valid CNPJ or CPF",
    "Chave de acesso model is not a known document model",
    "Chave de acesso number must be 000000001 to 999999999",
    "Chave de acesso emission type (tpEmis) is not one its model uses",
    "Chave de acesso check digit is invalid",
};

template <std::size_t N>
constexpr std::uint32_t number_at(const std::array<char, N>& chars, std::size_t at, std::size_t count) noexcept {
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + count; ++i) value = value * 10 + digit_value(chars[i]);
  return value;
}

// Weights 2 to 9 from the right, each character as its ASCII code minus 48.
template <std::size_t N>
constexpr std::uint8_t check_digit_of(const std::array<char, N>& chars) noexcept {
  static_assert(N >= CHECK_AT);
  std::uint32_t sum = 0;
  std::uint32_t weight = 2;
  for (std::size_t i = CHECK_AT; i-- > 0;) {
    sum += static_cast<std::uint32_t>(static_cast<unsigned char>(chars[i]) - '0') * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  const std::uint32_t r = sum % 11;
  return static_cast<std::uint8_t>(r < 2 ? 0 : 11 - r);
}

// The manual's worked example: 5206043300991100250655012000000780026730161, cDV 5.
constexpr Chars example_of(std::string_view base) noexcept {
  Chars chars{};
  for (std::size_t i = 0; i < CHECK_AT; ++i) chars[i] = base[i];
  return chars;
}
static_assert(check_digit_of(example_of("5206043300991100250655012000000780026730161")) == 5);

constexpr bool character_allowed(std::size_t at, char c) noexcept {
  return is_ascii_digit(c) || (may_be_letter(at) && is_ascii_upper(c));
}

std::optional<ChaveError> read_strict(std::string_view text, Chars& chars) noexcept {
  if (text.size() == LENGTH) {
    for (std::size_t i = 0; i < LENGTH; ++i) chars[i] = text[i];
  } else if (text.size() == FORMATTED_LENGTH) {
    for (std::size_t i = GROUP; i < FORMATTED_LENGTH; i += GROUP + 1)
      if (text[i] != ' ') return ChaveError::InvalidFormat;
    std::size_t at = 0;
    for (std::size_t i = 0; i < FORMATTED_LENGTH; ++i)
      if (i % (GROUP + 1) != GROUP) chars[at++] = text[i];
  } else {
    return ChaveError::InvalidLength;
  }
  for (std::size_t i = 0; i < LENGTH; ++i)
    if (!character_allowed(i, chars[i])) return ChaveError::InvalidCharacters;
  return std::nullopt;
}

bool read_lenient(std::string_view text, Chars& chars) noexcept {
  if (collect_ascii_alphanumerics_upper(text, chars) != LENGTH) return false;
  for (std::size_t i = 0; i < LENGTH; ++i)
    if (!character_allowed(i, chars[i])) return false;
  return true;
}

bool emitter_valid(const Chars& chars) noexcept {
  const std::string_view emitter(chars.data() + EMITTER_AT, EMITTER_LENGTH);
  if (!cnpj::is_valid_strict(emitter)) return true;
  return emitter.substr(0, 3) == "000" && !cpf::is_valid_strict(emitter.substr(3));
}

std::optional<ChaveError> rule_error(const Chars& chars) noexcept {
  if (!state_of_ibge_code(static_cast<std::uint8_t>(number_at(chars, UF_AT, 2)))) return ChaveError::InvalidUfCode;
  const std::uint32_t month = number_at(chars, MONTH_AT, 2);
  if (month < 1 || month > 12) return ChaveError::InvalidMonth;
  if (!emitter_valid(chars)) return ChaveError::InvalidEmitter;
  const auto model = model_of_code(static_cast<std::uint8_t>(number_at(chars, MODEL_AT, 2)));
  if (!model) return ChaveError::InvalidModel;
  if (number_at(chars, NUMBER_AT, 9) == 0) return ChaveError::InvalidNumber;
  const ModelRow& row = MODELS[static_cast<std::size_t>(*model)];
  const YearMonth dated{static_cast<std::uint16_t>(2000 + number_at(chars, YEAR_AT, 2)),
                        static_cast<std::uint8_t>(month)};
  if (dated >= row.checked_from && !emission_type_allowed(*model, digit_value(chars[EMISSION_AT])))
    return ChaveError::InvalidEmissionType;
  if (digit_char(check_digit_of(chars)) != chars[CHECK_AT]) return ChaveError::InvalidCheckDigit;
  return std::nullopt;
}

void write_groups(const Chars& chars, std::span<char, FORMATTED_LENGTH> out) noexcept {
  std::size_t at = 0;
  for (std::size_t i = 0; i < FORMATTED_LENGTH; ++i) out[i] = i % (GROUP + 1) == GROUP ? ' ' : chars[at++];
}

void put_number(Chars& chars, std::size_t at, std::size_t count, std::uint32_t value) noexcept {
  for (std::size_t i = at + count; i-- > at;) {
    chars[i] = digit_char(value % 10);
    value /= 10;
  }
}

}  // namespace

std::string_view message(ChaveError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

std::string_view name(Model model) noexcept { return MODELS[static_cast<std::size_t>(model)].name; }

std::uint8_t code_of(Model model) noexcept { return MODELS[static_cast<std::size_t>(model)].code; }

std::optional<Model> model_of_code(std::uint8_t code) noexcept {
  for (const ModelRow& row : MODELS)
    if (row.code == code) return row.model;
  return std::nullopt;
}

std::uint8_t ibge_code_of(State state) noexcept { return IBGE_CODE_OF_STATE[state.index()]; }

std::optional<State> state_of_ibge_code(std::uint8_t code) noexcept {
  for (std::uint8_t i = 0; i < State::COUNT; ++i)
    if (IBGE_CODE_OF_STATE[i] == code) return State::from_index(i);
  return std::nullopt;
}

std::optional<ChaveError> is_valid_strict(std::string_view text) noexcept {
  Chars chars{};
  if (const auto error = read_strict(text, chars)) return error;
  return rule_error(chars);
}

bool is_valid(std::string_view text) noexcept {
  Chars chars{};
  return read_lenient(text, chars) && !rule_error(chars);
}

std::optional<ChaveFields> fields(std::string_view text) {
  Chars chars{};
  if (!read_lenient(text, chars) || rule_error(chars)) return std::nullopt;
  return ChaveFields{
      *state_of_ibge_code(static_cast<std::uint8_t>(number_at(chars, UF_AT, 2))),
      static_cast<std::uint16_t>(2000 + number_at(chars, YEAR_AT, 2)),
      static_cast<std::uint8_t>(number_at(chars, MONTH_AT, 2)),
      std::string(chars.data() + EMITTER_AT, EMITTER_LENGTH),
      *model_of_code(static_cast<std::uint8_t>(number_at(chars, MODEL_AT, 2))),
      static_cast<std::uint16_t>(number_at(chars, SERIES_AT, 3)),
      number_at(chars, NUMBER_AT, 9),
      digit_value(chars[EMISSION_AT]),
      std::string(chars.data() + CODE_AT, CHECK_AT - CODE_AT),
      digit_value(chars[CHECK_AT]),
  };
}

bool format_into(std::string_view text, std::span<char, FORMATTED_LENGTH> out) noexcept {
  Chars chars{};
  if (collect_ascii_alphanumerics_upper(text, chars) != LENGTH) return false;
  write_groups(chars, out);
  return true;
}

std::optional<std::string> format(std::string_view text) {
  std::array<char, FORMATTED_LENGTH> out{};
  if (!format_into(text, out)) return std::nullopt;
  return std::string(out.data(), out.size());
}

std::string remove_symbols(std::string_view text) { return keep_ascii_alphanumerics_upper(text); }

std::optional<std::uint8_t> compute_check_digit(std::string_view base) noexcept {
  std::array<char, CHECK_AT> chars{};
  if (collect_ascii_alphanumerics_upper(base, chars) != CHECK_AT) return std::nullopt;
  for (std::size_t i = 0; i < CHECK_AT; ++i)
    if (!character_allowed(i, chars[i])) return std::nullopt;
  return check_digit_of(chars);
}

bool emission_type_allowed(Model model, std::uint8_t type) noexcept {
  return type < 10 && (MODELS[static_cast<std::size_t>(model)].emission_types >> type & 1u) != 0;
}

YearMonth first_month(Model model) noexcept { return MODELS[static_cast<std::size_t>(model)].first; }

YearMonth current_month() noexcept {
  const std::chrono::year_month_day today = brasilia_today();
  return {static_cast<std::uint16_t>(static_cast<int>(today.year())),
          static_cast<std::uint8_t>(static_cast<unsigned>(today.month()))};
}

std::string generate_from(RandomSource& source, Model model) { return generate_from(source, model, current_month()); }

std::string generate_from(RandomSource& source, Model model, YearMonth latest) {
  const ModelRow& row = MODELS[static_cast<std::size_t>(model)];
  // Months counted from the model's first; a latest month before it (a clock set back)
  // gives the first.
  const auto index = [](YearMonth m) { return static_cast<std::uint32_t>(m.year) * 12 + m.month - 1; };
  const std::uint32_t first = index(row.first);
  const std::uint32_t last = std::max(first, index(latest));
  const std::uint32_t drawn = first + source.below_u32(last - first + 1);
  std::array<std::uint8_t, 10> allowed{};
  std::uint32_t count = 0;
  for (std::uint8_t d = 0; d < 10; ++d)
    if (row.emission_types >> d & 1u) allowed[count++] = d;
  Chars chars{};
  put_number(chars, UF_AT, 2, IBGE_CODE_OF_STATE[source.below_u8(State::COUNT)]);
  put_number(chars, YEAR_AT, 2, drawn / 12 - 2000);
  put_number(chars, MONTH_AT, 2, drawn % 12 + 1);
  const cnpj::Cnpj emitter = cnpj::generate_from(source, cnpj::CnpjKind::Numeric);
  for (std::size_t i = 0; i < EMITTER_LENGTH; ++i) chars[EMITTER_AT + i] = emitter.as_str()[i];
  put_number(chars, MODEL_AT, 2, code_of(model));
  put_number(chars, SERIES_AT, 3, source.below_u32(1000));
  put_number(chars, NUMBER_AT, 9, 1 + source.below_u32(999999999));
  chars[EMISSION_AT] = digit_char(allowed[source.below_u32(count)]);
  put_number(chars, CODE_AT, 8, source.below_u32(100000000));
  chars[CHECK_AT] = digit_char(check_digit_of(chars));
  return std::string(chars.data(), chars.size());
}

Result<std::string, ChaveError> generate(std::uint8_t model_code) {
  const auto model = model_of_code(model_code);
  if (!model) return ChaveError::InvalidModel;
  RandomSource source = RandomSource::seeded();
  return generate_from(source, *model);
}

}  // namespace quiva::chave
