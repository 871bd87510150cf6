// Fuzzes the strict parsers of CPF, CNPJ, CEP and RG (under every UF). On success the
// value must round-trip through its renderings and agree with the lenient operations;
// on failure the error must be the one the strict-parse order picks for the input's
// shape; and is_valid_strict must always report exactly what parse reports.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "quiva/cep.hpp"
#include "quiva/cnpj.hpp"
#include "quiva/cpf.hpp"
#include "quiva/rg.hpp"
#include "quiva/state.hpp"

namespace {

using quiva_fuzz::all_digits;
using quiva_fuzz::all_equal;
using quiva_fuzz::is_digit;
using quiva_fuzz::is_upper;
using quiva_fuzz::streamed;

template <class Value, class Error>
void require_strict_agrees(const quiva::Result<Value, Error>& parsed, std::optional<Error> strict) {
  FUZZ_REQUIRE(parsed.ok() == !strict.has_value());
  if (!parsed.ok()) FUZZ_REQUIRE(parsed.error() == *strict);
}

// True when every listed position of the text holds the listed separator.
template <std::size_t N>
bool separators_in_place(std::string_view text, const std::size_t (&positions)[N], std::string_view separators) {
  for (std::size_t i = 0; i < N; ++i) {
    if (text[positions[i]] != separators[i]) return false;
  }
  return true;
}

void check_cpf(std::string_view text) {
  using namespace quiva::cpf;
  const auto parsed = parse(text);
  require_strict_agrees(parsed, is_valid_strict(text));
  constexpr std::size_t separators[] = {3, 7, 11};
  const bool shaped = text.size() == 11 || (text.size() == 14 && separators_in_place(text, separators, "..-"));

  if (!parsed.ok()) {
    const CpfError error = parsed.error();
    FUZZ_REQUIRE(!message(error).empty());
    FUZZ_REQUIRE((error == CpfError::InvalidLength) == (text.size() != 11 && text.size() != 14));
    FUZZ_REQUIRE((error == CpfError::InvalidFormat) == (text.size() == 14 && !shaped));
    // Past the shape and character checks the eleven digits are those the lenient
    // operations see, so they must reject them too.
    if (error == CpfError::RepeatedDigits || error == CpfError::InvalidCheckDigits) {
      FUZZ_REQUIRE(shaped && remove_symbols(text).size() == 11);
      FUZZ_REQUIRE(!is_valid(text));
      FUZZ_REQUIRE(format(text).has_value());
      FUZZ_REQUIRE((error == CpfError::RepeatedDigits) == all_equal(remove_symbols(text)));
    }
    return;
  }

  const Cpf& cpf = parsed.value();
  const std::string_view digits = cpf.as_str();
  const std::string formatted = cpf.formatted();
  FUZZ_REQUIRE(digits.size() == 11 && all_digits(digits) && !all_equal(digits));
  FUZZ_REQUIRE(text == (text.size() == 11 ? std::string_view(digits) : std::string_view(formatted)));
  FUZZ_REQUIRE(formatted.size() == 14 && quiva_fuzz::ascii_digits(formatted) == digits);
  FUZZ_REQUIRE(cpf.masked() == std::string(digits.substr(0, 3)) + ".***.***-" + std::string(digits.substr(9)));
  FUZZ_REQUIRE(streamed(cpf) == formatted);
  FUZZ_REQUIRE(parse(digits).ok() && parse(digits).value() == cpf);
  FUZZ_REQUIRE(parse(formatted).ok() && parse(formatted).value() == cpf);
  FUZZ_REQUIRE(digit(cpf.fiscal_region()) == digits[8] - '0');
  const CheckDigits check = cpf.check_digits();
  FUZZ_REQUIRE(check.first == digits[9] - '0' && check.second == digits[10] - '0');
  FUZZ_REQUIRE(compute_check_digits(digits.substr(0, 9)) == check);
  FUZZ_REQUIRE(is_valid(text));
  FUZZ_REQUIRE(format(text) == formatted);
  FUZZ_REQUIRE(remove_symbols(text) == digits);
}

void check_cnpj(std::string_view text) {
  using namespace quiva::cnpj;
  const auto parsed = parse(text);
  require_strict_agrees(parsed, is_valid_strict(text));
  constexpr std::size_t separators[] = {2, 6, 10, 15};
  const bool shaped = text.size() == 14 || (text.size() == 18 && separators_in_place(text, separators, "../-"));

  if (!parsed.ok()) {
    const CnpjError error = parsed.error();
    FUZZ_REQUIRE(!message(error).empty());
    FUZZ_REQUIRE((error == CnpjError::InvalidLength) == (text.size() != 14 && text.size() != 18));
    FUZZ_REQUIRE((error == CnpjError::InvalidFormat) == (text.size() == 18 && !shaped));
    if (error == CnpjError::RepeatedCharacters || error == CnpjError::InvalidCheckDigits) {
      const std::string kept = remove_symbols(text);
      FUZZ_REQUIRE(shaped && kept.size() == 14);
      FUZZ_REQUIRE(!is_valid(text));
      FUZZ_REQUIRE(format(text).has_value());
      FUZZ_REQUIRE((error == CnpjError::RepeatedCharacters) == all_equal(std::string_view(kept).substr(0, 12)));
    }
    return;
  }

  const Cnpj& cnpj = parsed.value();
  const std::string_view chars = cnpj.as_str();
  const std::string formatted = cnpj.formatted();
  FUZZ_REQUIRE(chars.size() == 14 && !all_equal(chars.substr(0, 12)) && all_digits(chars.substr(12)));
  for (char c : chars.substr(0, 12)) FUZZ_REQUIRE(is_digit(c) || is_upper(c));
  FUZZ_REQUIRE(text == (text.size() == 14 ? std::string_view(chars) : std::string_view(formatted)));
  FUZZ_REQUIRE(formatted.size() == 18 && quiva_fuzz::ascii_alphanumerics_upper(formatted) == chars);
  FUZZ_REQUIRE(cnpj.masked() == formatted.substr(0, 10) + "/****-**");
  FUZZ_REQUIRE(streamed(cnpj) == formatted);
  FUZZ_REQUIRE(parse(chars).ok() && parse(chars).value() == cnpj);
  FUZZ_REQUIRE(parse(formatted).ok() && parse(formatted).value() == cnpj);
  FUZZ_REQUIRE(cnpj.raiz() == chars.substr(0, 8) && cnpj.ordem() == chars.substr(8, 4));
  FUZZ_REQUIRE((cnpj.kind() == CnpjKind::Numeric) == all_digits(chars.substr(0, 12)));
  FUZZ_REQUIRE((cnpj.establishment_type() == EstablishmentType::Matriz) == (cnpj.ordem() == "0001"));
  const CheckDigits check = cnpj.check_digits();
  FUZZ_REQUIRE(check.first == chars[12] - '0' && check.second == chars[13] - '0');
  FUZZ_REQUIRE(compute_check_digits(chars.substr(0, 12)) == check);
  FUZZ_REQUIRE(is_valid(text));
  FUZZ_REQUIRE(format(text) == formatted);
  FUZZ_REQUIRE(remove_symbols(text) == chars);
}

void check_cep(std::string_view text) {
  using namespace quiva::cep;
  const auto parsed = parse(text);
  require_strict_agrees(parsed, is_valid_strict(text));

  if (!parsed.ok()) {
    const CepError error = parsed.error();
    FUZZ_REQUIRE(!message(error).empty());
    FUZZ_REQUIRE((error == CepError::InvalidLength) == (text.size() != 8 && text.size() != 9));
    FUZZ_REQUIRE((error == CepError::InvalidFormat) == (text.size() == 9 && text[5] != '-'));
    return;
  }

  const Cep& cep = parsed.value();
  const std::string_view digits = cep.as_str();
  const std::string formatted = cep.formatted();
  FUZZ_REQUIRE(digits.size() == 8 && all_digits(digits));
  FUZZ_REQUIRE(text == (text.size() == 8 ? std::string_view(digits) : std::string_view(formatted)));
  FUZZ_REQUIRE(formatted == std::string(digits.substr(0, 5)) + "-" + std::string(digits.substr(5)));
  FUZZ_REQUIRE(cep.masked() == std::string(digits.substr(0, 5)) + "-***");
  FUZZ_REQUIRE(streamed(cep) == formatted);
  FUZZ_REQUIRE(parse(digits).ok() && parse(digits).value() == cep);
  FUZZ_REQUIRE(parse(formatted).ok() && parse(formatted).value() == cep);

  std::uint32_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  FUZZ_REQUIRE(cep.value() == value);
  FUZZ_REQUIRE(static_cast<int>(cep.postal_region()) == digits[0] - '0');
  // The state is the first one, in index order, one of whose segments holds the value.
  std::optional<quiva::State> owner;
  for (quiva::State state : quiva::State::ALL) {
    for (const CepSegment& segment : state_cep_ranges(state)) {
      if (!owner && segment.low <= value && value <= segment.high) owner = state;
    }
  }
  FUZZ_REQUIRE(cep.state() == owner);
  FUZZ_REQUIRE(is_valid(text));
  FUZZ_REQUIRE(format(text) == formatted);
  FUZZ_REQUIRE(remove_symbols(text) == digits);
}

void check_rg(std::string_view text, quiva::State uf) {
  using namespace quiva::rg;
  const bool sp = uf == quiva::State::SP;
  const auto parsed = parse(text, uf);
  require_strict_agrees(parsed, is_valid_strict(text, uf));
  constexpr std::size_t separators[] = {2, 6, 10};
  const bool lengths_accepted = sp ? (text.size() == 9 || text.size() == 12) : (text.size() >= 5 && text.size() <= 14);

  if (!parsed.ok()) {
    const RgError error = parsed.error();
    FUZZ_REQUIRE(!message(error).empty());
    FUZZ_REQUIRE(error != RgError::GenerationUnsupported);
    FUZZ_REQUIRE((error == RgError::InvalidLength) == !lengths_accepted);
    FUZZ_REQUIRE((error == RgError::InvalidFormat) ==
                 (sp && text.size() == 12 && !separators_in_place(text, separators, "..-")));
    FUZZ_REQUIRE(error != RgError::InvalidCheckDigit || sp);
    if (error == RgError::InvalidCheckDigit) {
      FUZZ_REQUIRE(remove_symbols(text, uf).size() == 9);
      FUZZ_REQUIRE(!is_valid(text, uf));
      FUZZ_REQUIRE(format(text, uf).has_value());
    }
    return;
  }

  const Rg& rg = parsed.value();
  const std::string_view body = rg.as_str();
  const std::string formatted = rg.formatted();
  FUZZ_REQUIRE(rg.uf() == uf);
  FUZZ_REQUIRE(body.size() <= MAX_BODY);
  FUZZ_REQUIRE(streamed(rg) == formatted);
  FUZZ_REQUIRE(parse(body, uf).ok() && parse(body, uf).value() == rg);
  FUZZ_REQUIRE(parse(formatted, uf).ok() && parse(formatted, uf).value() == rg);
  FUZZ_REQUIRE(is_valid(text, uf));
  FUZZ_REQUIRE(format(text, uf) == formatted);
  FUZZ_REQUIRE(remove_symbols(text, uf) == body);
  if (sp) {
    FUZZ_REQUIRE(body.size() == 9 && all_digits(body.substr(0, 8)) && (is_digit(body[8]) || body[8] == 'X'));
    FUZZ_REQUIRE(formatted == std::string(body.substr(0, 2)) + "." + std::string(body.substr(2, 3)) + "." +
                                  std::string(body.substr(5, 3)) + "-" + std::string(body.substr(8)));
    // The 9-byte form is the body itself; the 12-byte form may write the X small.
    if (text.size() == 9) FUZZ_REQUIRE(text == body);
    if (text.size() == 12) FUZZ_REQUIRE(text.substr(0, 11) == std::string_view(formatted).substr(0, 11));
    FUZZ_REQUIRE(rg.masked() == std::string(body.substr(0, 2)) + ".***.***-*");
    FUZZ_REQUIRE(rg.body() == body.substr(0, 8));
    const std::uint8_t check = body[8] == 'X' ? 10 : static_cast<std::uint8_t>(body[8] - '0');
    FUZZ_REQUIRE(rg.check_digit() == check);
    FUZZ_REQUIRE(compute_check_digit(rg.body(), uf) == check);
  } else {
    FUZZ_REQUIRE(text == body && all_digits(body) && body.size() >= 5 && body.size() <= 14);
    FUZZ_REQUIRE(formatted == body && rg.body() == body);
    FUZZ_REQUIRE(rg.masked() == std::string(body.substr(0, 2)) + std::string(body.size() - 2, '*'));
    FUZZ_REQUIRE(!rg.check_digit().has_value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = quiva_fuzz::as_text(data, size);
  check_cpf(text);
  check_cnpj(text);
  check_cep(text);
  // Every UF but SP shares one rule, so their answers must coincide.
  std::optional<quiva::rg::RgError> generic_answer;
  bool generic_seen = false;
  for (quiva::State uf : quiva::State::ALL) {
    check_rg(text, uf);
    if (uf == quiva::State::SP) continue;
    const auto answer = quiva::rg::is_valid_strict(text, uf);
    if (generic_seen) FUZZ_REQUIRE(answer == generic_answer);
    generic_answer = answer;
    generic_seen = true;
  }
  return 0;
}
