#include "quiva/boleto.hpp"

#include <array>
#include <cstddef>

#include "../layout.hpp"
#include "quiva/text.hpp"

namespace quiva::boleto {
namespace {

using layout::digit_char;
using layout::digit_value;

constexpr std::size_t BARCODE = 44;
constexpr std::size_t LINHA_BANCARIO = 47;
constexpr std::size_t LINHA_ARRECADACAO = 48;
constexpr std::string_view MASK_BANCARIO = "#####.##### #####.###### #####.###### # ##############";
constexpr std::string_view MASK_ARRECADACAO = "###########-# ###########-# ###########-# ###########-#";
static_assert(layout::digit_slots(MASK_BANCARIO) == LINHA_BANCARIO);
static_assert(layout::digit_slots(MASK_ARRECADACAO) == LINHA_ARRECADACAO);

// Bank bills: where the barcode's fields stand.
constexpr std::size_t CURRENCY_AT = 3;
constexpr std::size_t BANK_DV_AT = 4;
constexpr std::size_t FACTOR_AT = 5;
constexpr std::size_t BANK_VALUE_AT = 9;
constexpr std::size_t FREE_AT = 19;
// Utility bills.
constexpr std::size_t SEGMENT_AT = 1;
constexpr std::size_t VALUE_ID_AT = 2;
constexpr std::size_t UTILITY_DV_AT = 3;
constexpr std::size_t UTILITY_VALUE_AT = 4;
constexpr std::size_t BLOCK = 11;

// The factor's second cycle began on 2025-02-22 with 1000.
constexpr Date CYCLE_START = {2025, 2, 22};
constexpr std::uint16_t FIRST_FACTOR = 1000;

// The código da moeda of a bank bill, from FEBRABAN's layout of the código de barras
// (fourth digit; the linha digitável repeats it as its fourth): 9 the real, 0 another
// currency. No other code is defined.
struct CurrencyRow {
  char code;
  Currency currency;
};
constexpr std::array<CurrencyRow, 2> CURRENCIES = {{{'9', Currency::Real}, {'0', Currency::Other}}};

std::optional<Currency> currency_of(char code) noexcept {
  for (const CurrencyRow& row : CURRENCIES)
    if (row.code == code) return row.currency;
  return std::nullopt;
}

constexpr std::array<std::string_view, 8> MESSAGES = {
    "Boleto must contain 44 digits (barcode) or 47 or 48 digits (linha digitável)",
    "Boleto contains invalid characters",
    "Boleto format must be a barcode, a linha digitável, or the linha's written form",
    "Boleto currency digit (código da moeda) must be 9 (real) or 0 (another currency)",
    "Boleto segment must be 1 to 7 or 9",
    "Boleto value identifier must be 6 to 9",
    "Boleto linha digitável field check digit is invalid",
    "Boleto check digit is invalid",
};

using Barcode = std::array<char, BARCODE>;

std::string_view view(const char* data, std::size_t size) noexcept { return {data, size}; }

std::uint64_t number_at(const Barcode& code, std::size_t at, std::size_t count) noexcept {
  std::uint64_t value = 0;
  for (std::size_t i = at; i < at + count; ++i) value = value * 10 + digit_value(code[i]);
  return value;
}

bool is_arrecadacao(const Barcode& code) noexcept { return code[0] == '8'; }

bool uses_mod11(const Barcode& code) noexcept { return code[VALUE_ID_AT] == '8' || code[VALUE_ID_AT] == '9'; }

std::uint8_t block_digit(const Barcode& code, std::string_view digits) noexcept {
  return uses_mod11(code) ? mod11_arrecadacao(digits) : mod10(digits);
}

// The sum behind a mod-11 digit: weights 2 to 9 from the right, the digit at `skip`
// (the check digit's own place, or none) passed over.
std::uint32_t mod11_sum(std::string_view digits, std::size_t skip) noexcept {
  std::uint32_t sum = 0;
  std::uint32_t weight = 2;
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (i == skip) continue;
    sum += digit_value(digits[i]) * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  return sum;
}

// The mod-10 digit: from the right, every other digit doubled (the digits of the
// product summed, which DOUBLED holds), the rest as they are.
constexpr std::array<std::uint8_t, 10> DOUBLED = {0, 2, 4, 6, 8, 1, 3, 5, 7, 9};

std::uint8_t mod10_of(std::string_view digits, std::size_t skip) noexcept {
  std::uint32_t sum = 0;
  bool doubled = true;
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (i == skip) continue;
    const std::uint8_t d = digit_value(digits[i]);
    sum += doubled ? DOUBLED[d] : d;
    doubled = !doubled;
  }
  return static_cast<std::uint8_t>((10 - sum % 10) % 10);
}

std::uint8_t bancario_dv(std::uint32_t sum) noexcept {
  const std::uint32_t dv = 11 - sum % 11;
  return static_cast<std::uint8_t>(dv >= 10 ? 1 : dv);
}

std::uint8_t arrecadacao_dv(std::uint32_t sum) noexcept {
  const std::uint32_t r = sum % 11;
  return static_cast<std::uint8_t>(r < 2 ? 0 : 11 - r);
}

// The general check digit's weights over the whole barcode, the check digit's own
// place weighing 0: the sum is then one product per place, with no branch the
// compiler must keep in order.
constexpr std::array<std::uint8_t, BARCODE> mod11_weights(std::size_t dv_at) noexcept {
  std::array<std::uint8_t, BARCODE> weights{};
  std::uint8_t weight = 2;
  for (std::size_t i = BARCODE; i-- > 0;) {
    if (i == dv_at) continue;
    weights[i] = weight;
    weight = weight == 9 ? 2 : static_cast<std::uint8_t>(weight + 1);
  }
  return weights;
}
constexpr auto BANK_WEIGHTS = mod11_weights(BANK_DV_AT);
constexpr auto UTILITY_WEIGHTS = mod11_weights(UTILITY_DV_AT);

// Which places mod 10 doubles, counted from the right without the check digit's place.
constexpr std::array<std::uint8_t, BARCODE> UTILITY_DOUBLED = [] {
  std::array<std::uint8_t, BARCODE> doubled{};
  bool twice = true;
  for (std::size_t i = BARCODE; i-- > 0;) {
    if (i == UTILITY_DV_AT) continue;
    doubled[i] = twice ? 1 : 0;
    twice = !twice;
  }
  return doubled;
}();

std::uint32_t weighted(const Barcode& code, const std::array<std::uint8_t, BARCODE>& weights) noexcept {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < BARCODE; ++i) sum += static_cast<std::uint32_t>(code[i] - '0') * weights[i];
  return sum;
}

// A doubled digit d adds 2d, less 9 when 2d has two digits (d > 4).
std::uint32_t mod10_sum(const Barcode& code) noexcept {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < BARCODE; ++i) {
    const auto d = static_cast<std::uint32_t>(code[i] - '0');
    const std::uint32_t twice = UTILITY_DOUBLED[i];
    sum += d + twice * d - twice * (d > 4 ? 9u : 0u);
  }
  return sum - static_cast<std::uint32_t>(code[UTILITY_DV_AT] - '0');  // the check digit's own place adds nothing
}

// The general check digit: over the barcode without its own place.
std::uint8_t general_digit(const Barcode& code) noexcept {
  if (!is_arrecadacao(code)) return bancario_dv(weighted(code, BANK_WEIGHTS));
  if (uses_mod11(code)) return arrecadacao_dv(weighted(code, UTILITY_WEIGHTS));
  return static_cast<std::uint8_t>((10 - mod10_sum(code) % 10) % 10);
}

// The rules of a barcode: those of its layout, then its check digit.
std::optional<BoletoError> barcode_error(const Barcode& code) noexcept {
  if (is_arrecadacao(code)) {
    const char segment = code[SEGMENT_AT];
    if (segment == '0' || segment == '8') return BoletoError::InvalidSegment;
    if (code[VALUE_ID_AT] < '6') return BoletoError::InvalidValueIdentifier;
    if (digit_char(general_digit(code)) != code[UTILITY_DV_AT]) return BoletoError::InvalidCheckDigit;
  } else {
    if (!currency_of(code[CURRENCY_AT])) return BoletoError::InvalidCurrency;
    if (digit_char(general_digit(code)) != code[BANK_DV_AT]) return BoletoError::InvalidCheckDigit;
  }
  return std::nullopt;
}

// The bank linha's five fields, rebuilt from a barcode (47 digits).
std::array<char, LINHA_BANCARIO> bancario_linha(const Barcode& code) noexcept {
  std::array<char, LINHA_BANCARIO> linha{};
  auto put = [&](std::size_t to, std::size_t from, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) linha[to + i] = code[from + i];
  };
  put(0, 0, 4);
  put(4, FREE_AT, 5);
  linha[9] = digit_char(mod10(view(linha.data(), 9)));
  put(10, FREE_AT + 5, 10);
  linha[20] = digit_char(mod10(view(linha.data() + 10, 10)));
  put(21, FREE_AT + 15, 10);
  linha[31] = digit_char(mod10(view(linha.data() + 21, 10)));
  linha[32] = code[BANK_DV_AT];
  put(33, FACTOR_AT, 14);
  return linha;
}

std::array<char, LINHA_ARRECADACAO> arrecadacao_linha(const Barcode& code) noexcept {
  std::array<char, LINHA_ARRECADACAO> linha{};
  for (std::size_t block = 0; block < 4; ++block) {
    for (std::size_t i = 0; i < BLOCK; ++i) linha[block * (BLOCK + 1) + i] = code[block * BLOCK + i];
    linha[block * (BLOCK + 1) + BLOCK] =
        digit_char(block_digit(code, view(linha.data() + block * (BLOCK + 1), BLOCK)));
  }
  return linha;
}

// A linha's digits back into a barcode; an error when a field's check digit is wrong
// (the bank's field digits are checked once the barcode is whole, since they do not
// depend on the value identifier; the utility's blocks need it first).
std::optional<BoletoError> barcode_of_bancario(std::string_view linha, Barcode& code) noexcept {
  auto put = [&](std::size_t to, std::size_t from, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) code[to + i] = linha[from + i];
  };
  put(0, 0, 4);
  put(FREE_AT, 4, 5);
  put(FREE_AT + 5, 10, 10);
  put(FREE_AT + 15, 21, 10);
  code[BANK_DV_AT] = linha[32];
  put(FACTOR_AT, 33, 14);
  if (digit_char(mod10(linha.substr(0, 9))) != linha[9] || digit_char(mod10(linha.substr(10, 10))) != linha[20] ||
      digit_char(mod10(linha.substr(21, 10))) != linha[31])
    return BoletoError::InvalidFieldCheckDigit;
  return std::nullopt;
}

std::optional<BoletoError> barcode_of_arrecadacao(std::string_view linha, Barcode& code) noexcept {
  for (std::size_t block = 0; block < 4; ++block)
    for (std::size_t i = 0; i < BLOCK; ++i) code[block * BLOCK + i] = linha[block * (BLOCK + 1) + i];
  if (code[0] != '8') return BoletoError::InvalidFormat;
  if (code[SEGMENT_AT] == '0' || code[SEGMENT_AT] == '8') return BoletoError::InvalidSegment;
  if (code[VALUE_ID_AT] < '6') return BoletoError::InvalidValueIdentifier;
  for (std::size_t block = 0; block < 4; ++block) {
    const std::size_t at = block * (BLOCK + 1);
    if (digit_char(block_digit(code, linha.substr(at, BLOCK))) != linha[at + BLOCK])
      return BoletoError::InvalidFieldCheckDigit;
  }
  return std::nullopt;
}

// Any of the three digit strings into a checked barcode.
std::optional<BoletoError> barcode_of_digits(std::string_view digits, Barcode& code) noexcept {
  std::optional<BoletoError> error;
  if (digits.size() == BARCODE) {
    for (std::size_t i = 0; i < BARCODE; ++i) code[i] = digits[i];
  } else if (digits.size() == LINHA_BANCARIO) {
    error = barcode_of_bancario(digits, code);
  } else {
    error = barcode_of_arrecadacao(digits, code);
  }
  if (error) return error;
  return barcode_error(code);
}

// The digits of the strict reading (44, 47 or 48), or its error.
std::optional<BoletoError> read_strict(std::string_view text, std::array<char, LINHA_ARRECADACAO>& digits,
                                       std::size_t& count) noexcept {
  std::string_view mask;
  if (text.size() == BARCODE || text.size() == LINHA_BANCARIO || text.size() == LINHA_ARRECADACAO) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!is_ascii_digit(text[i])) return BoletoError::InvalidCharacters;
      digits[i] = text[i];
    }
    count = text.size();
    return std::nullopt;
  }
  if (text.size() == MASK_BANCARIO.size()) mask = MASK_BANCARIO;
  else if (text.size() == MASK_ARRECADACAO.size()) mask = MASK_ARRECADACAO;
  else return BoletoError::InvalidLength;
  for (std::size_t i = 0; i < mask.size(); ++i)
    if (mask[i] != '#' && text[i] != mask[i]) return BoletoError::InvalidFormat;
  count = 0;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] != '#') continue;
    if (!is_ascii_digit(text[i])) return BoletoError::InvalidCharacters;
    digits[count++] = text[i];
  }
  return std::nullopt;
}

bool read_lenient(std::string_view text, Barcode& code) noexcept {
  std::array<char, LINHA_ARRECADACAO> digits{};
  const std::size_t count = collect_ascii_digits(text, digits);
  if (count != BARCODE && count != LINHA_BANCARIO && count != LINHA_ARRECADACAO) return false;
  return !barcode_of_digits(view(digits.data(), count), code);
}

std::string written_linha(const Barcode& code) {
  std::string out;
  if (is_arrecadacao(code)) {
    const auto linha = arrecadacao_linha(code);
    out.assign(MASK_ARRECADACAO.size(), '\0');
    layout::write_masked(linha, MASK_ARRECADACAO, out);
  } else {
    const auto linha = bancario_linha(code);
    out.assign(MASK_BANCARIO.size(), '\0');
    layout::write_masked(linha, MASK_BANCARIO, out);
  }
  return out;
}

}  // namespace

std::string_view message(BoletoError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

std::string_view name(Kind kind) noexcept { return kind == Kind::Bancario ? "bancario" : "arrecadacao"; }

std::string_view name(Currency currency) noexcept { return currency == Currency::Real ? "real" : "other"; }

std::uint8_t mod10(std::string_view digits) noexcept { return mod10_of(digits, std::string_view::npos); }

std::uint8_t mod11_bancario(std::string_view digits) noexcept {
  return bancario_dv(mod11_sum(digits, std::string_view::npos));
}

std::uint8_t mod11_arrecadacao(std::string_view digits) noexcept {
  return arrecadacao_dv(mod11_sum(digits, std::string_view::npos));
}

std::optional<Date> due_date_of_factor(std::uint16_t factor) noexcept {
  if (factor < FIRST_FACTOR || factor > 9999) return std::nullopt;
  return date_from_days(days_from_date(CYCLE_START) + (factor - FIRST_FACTOR));
}

std::optional<BoletoError> is_valid_strict(std::string_view text) noexcept {
  std::array<char, LINHA_ARRECADACAO> digits{};
  std::size_t count = 0;
  if (const auto error = read_strict(text, digits, count)) return error;
  Barcode code{};
  return barcode_of_digits(view(digits.data(), count), code);
}

bool is_valid(std::string_view text) noexcept {
  Barcode code{};
  return read_lenient(text, code);
}

std::optional<std::string> format(std::string_view text) {
  Barcode code{};
  if (!read_lenient(text, code)) return std::nullopt;
  return written_linha(code);
}

std::optional<std::string> to_barcode(std::string_view text) {
  Barcode code{};
  if (!read_lenient(text, code)) return std::nullopt;
  return std::string(code.data(), code.size());
}

std::optional<std::string> to_linha(std::string_view text) {
  Barcode code{};
  if (!read_lenient(text, code)) return std::nullopt;
  if (is_arrecadacao(code)) {
    const auto linha = arrecadacao_linha(code);
    return std::string(linha.data(), linha.size());
  }
  const auto linha = bancario_linha(code);
  return std::string(linha.data(), linha.size());
}

std::optional<BoletoFields> fields(std::string_view text) {
  Barcode code{};
  if (!read_lenient(text, code)) return std::nullopt;
  BoletoFields out{Kind::Bancario, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                   std::string(code.data(), code.size())};
  if (is_arrecadacao(code)) {
    out.kind = Kind::Arrecadacao;
    out.segment = digit_value(code[SEGMENT_AT]);
    // 6 and 8 give the value in reais; 7 and 9 a reference quantity, no amount.
    if (code[VALUE_ID_AT] == '6' || code[VALUE_ID_AT] == '8') {
      out.amount = Amount{number_at(code, UTILITY_VALUE_AT, 11)};
      out.currency = Currency::Real;
    }
  } else {
    out.bank = std::string(code.data(), 3);
    out.currency = currency_of(code[CURRENCY_AT]);
    // Another currency's value is not cents of a real: no amount is given for it.
    const std::uint64_t cents = number_at(code, BANK_VALUE_AT, 10);
    if (cents != 0 && out.currency == Currency::Real) out.amount = Amount{cents};
    out.due_date = due_date_of_factor(static_cast<std::uint16_t>(number_at(code, FACTOR_AT, 4)));
  }
  return out;
}

std::string remove_symbols(std::string_view text) { return keep_ascii_digits(text); }

}  // namespace quiva::boleto
