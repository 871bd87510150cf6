// Fuzzes the lenient operations of every document on free text: is_valid, format,
// remove_symbols and the check digits of a base, plus the shared allocation-free
// collectors they are built on. The lenient answers must match a strict parse of the
// filtered text, and the filters must match the plain ASCII filters of fuzz_check.hpp.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "quiva/cep.hpp"
#include "quiva/cnpj.hpp"
#include "quiva/cpf.hpp"
#include "quiva/rg.hpp"
#include "quiva/state.hpp"
#include "quiva/text.hpp"

namespace {

using quiva_fuzz::all_digits;
using quiva_fuzz::all_equal;
using quiva_fuzz::ascii_alphanumerics_upper;
using quiva_fuzz::ascii_digits;
using quiva_fuzz::is_digit;

std::string digit_char(std::uint8_t value) { return std::string(1, static_cast<char>('0' + value)); }

// A collector fills at most out.size() characters and counts at most out.size() + 1.
template <std::size_t N, class Collect>
void check_collector(std::string_view text, const std::string& expected, Collect collect) {
  std::array<char, N> out{};
  const std::size_t count = collect(text, std::span<char>(out));
  const std::size_t capped = expected.size() < N + 1 ? expected.size() : N + 1;
  FUZZ_REQUIRE(count == capped);
  const std::size_t filled = count < N ? count : N;
  FUZZ_REQUIRE(std::string_view(out.data(), filled) == std::string_view(expected).substr(0, filled));
}

void check_text_helpers(std::string_view text, const std::string& digits, const std::string& alphanumerics) {
  FUZZ_REQUIRE(quiva::keep_ascii_digits(text) == digits);
  FUZZ_REQUIRE(quiva::keep_ascii_alphanumerics_upper(text) == alphanumerics);
  FUZZ_REQUIRE(quiva::all_ascii_digits(text) == all_digits(text));
  // The lengths the document validators use, and the empty buffer.
  check_collector<0>(text, digits, quiva::collect_ascii_digits);
  check_collector<8>(text, digits, quiva::collect_ascii_digits);
  check_collector<11>(text, digits, quiva::collect_ascii_digits);
  check_collector<14>(text, digits, quiva::collect_ascii_digits);
  check_collector<0>(text, alphanumerics, quiva::collect_ascii_alphanumerics_upper);
  check_collector<14>(text, alphanumerics, quiva::collect_ascii_alphanumerics_upper);
}

void check_cpf(std::string_view text, const std::string& digits) {
  using namespace quiva::cpf;
  const std::string kept = remove_symbols(text);
  FUZZ_REQUIRE(kept == digits && kept.size() <= text.size());

  const auto parsed = parse(kept);
  FUZZ_REQUIRE(is_valid(text) == parsed.ok());
  const auto formatted = format(text);
  FUZZ_REQUIRE(formatted.has_value() == (kept.size() == 11));
  if (formatted) {
    FUZZ_REQUIRE(formatted->size() == 14 && ascii_digits(*formatted) == kept);
    // The formatted text is the strict 14-byte form: it parses exactly when the digits do.
    const auto reparsed = parse(*formatted);
    FUZZ_REQUIRE(reparsed.ok() == parsed.ok());
    if (parsed.ok()) FUZZ_REQUIRE(reparsed.value() == parsed.value());
    if (!parsed.ok()) FUZZ_REQUIRE(reparsed.error() == parsed.error());
  }

  const auto check = compute_check_digits(text);
  FUZZ_REQUIRE(check.has_value() == (kept.size() == 9 && !all_equal(kept)));
  if (check) {
    FUZZ_REQUIRE(check->first <= 9 && check->second <= 9);
    // The base followed by its check digits is a valid CPF, found leniently in the text too.
    const std::string completed = kept + digit_char(check->first) + digit_char(check->second);
    FUZZ_REQUIRE(parse(completed).ok());
    FUZZ_REQUIRE(is_valid(std::string(text) + digit_char(check->first) + digit_char(check->second)));
  }
}

void check_cnpj(std::string_view text, const std::string& alphanumerics) {
  using namespace quiva::cnpj;
  const std::string kept = remove_symbols(text);
  FUZZ_REQUIRE(kept == alphanumerics && kept.size() <= text.size());

  const auto parsed = parse(kept);
  FUZZ_REQUIRE(is_valid(text) == parsed.ok());
  const bool shaped = kept.size() == 14 && all_digits(std::string_view(kept).substr(12));
  const auto formatted = format(text);
  FUZZ_REQUIRE(formatted.has_value() == shaped);
  if (formatted) {
    FUZZ_REQUIRE(formatted->size() == 18 && ascii_alphanumerics_upper(*formatted) == kept);
    const auto reparsed = parse(*formatted);
    FUZZ_REQUIRE(reparsed.ok() == parsed.ok());
    if (parsed.ok()) FUZZ_REQUIRE(reparsed.value() == parsed.value());
    if (!parsed.ok()) FUZZ_REQUIRE(reparsed.error() == parsed.error());
  }

  const auto check = compute_check_digits(text);
  FUZZ_REQUIRE(check.has_value() == (kept.size() == 12 && !all_equal(kept)));
  if (check) {
    FUZZ_REQUIRE(check->first <= 9 && check->second <= 9);
    const std::string completed = kept + digit_char(check->first) + digit_char(check->second);
    FUZZ_REQUIRE(parse(completed).ok());
    FUZZ_REQUIRE(is_valid(std::string(text) + digit_char(check->first) + digit_char(check->second)));
  }
}

void check_cep(std::string_view text, const std::string& digits) {
  using namespace quiva::cep;
  const std::string kept = remove_symbols(text);
  FUZZ_REQUIRE(kept == digits && kept.size() <= text.size());
  FUZZ_REQUIRE(is_valid(text) == (kept.size() == 8));
  const auto formatted = format(text);
  FUZZ_REQUIRE(formatted.has_value() == (kept.size() == 8));
  if (formatted) {
    const auto reparsed = parse(*formatted);
    FUZZ_REQUIRE(reparsed.ok() && reparsed.value().as_str() == kept && reparsed.value().formatted() == *formatted);
  }
}

void check_rg(std::string_view text, quiva::State uf) {
  using namespace quiva::rg;
  const bool sp = uf == quiva::State::SP;
  // SP keeps X, either case, as a capital; every rule keeps the ASCII digits.
  std::string expected;
  for (char c : text) {
    if (is_digit(c)) {
      expected += c;
    } else if (sp && (c == 'X' || c == 'x')) {
      expected += 'X';
    }
  }
  const std::string kept = remove_symbols(text, uf);
  FUZZ_REQUIRE(kept == expected && kept.size() <= text.size());

  const auto parsed = parse(kept, uf);
  FUZZ_REQUIRE(is_valid(text, uf) == parsed.ok());
  const bool shaped = sp ? kept.size() == 9 : (kept.size() >= 5 && kept.size() <= 14);
  const auto formatted = format(text, uf);
  FUZZ_REQUIRE(formatted.has_value() == shaped);
  if (formatted) {
    if (sp) {
      FUZZ_REQUIRE(formatted->size() == 12 && (*formatted)[2] == '.' && (*formatted)[6] == '.' &&
                   (*formatted)[10] == '-');
    } else {
      FUZZ_REQUIRE(*formatted == kept);
    }
    if (parsed.ok()) {
      const auto reparsed = parse(*formatted, uf);
      FUZZ_REQUIRE(reparsed.ok() && reparsed.value() == parsed.value());
    }
  }

  const auto check = compute_check_digit(text, uf);
  const std::string base = ascii_digits(text);
  FUZZ_REQUIRE(check.has_value() == (sp && base.size() == 8));
  if (check) {
    FUZZ_REQUIRE(*check <= 10);
    const std::string body = base + (*check == 10 ? std::string("X") : digit_char(*check));
    const auto completed = parse(body, uf);
    FUZZ_REQUIRE(completed.ok() && completed.value().check_digit() == check);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = quiva_fuzz::as_text(data, size);
  const std::string digits = ascii_digits(text);
  const std::string alphanumerics = ascii_alphanumerics_upper(text);
  check_text_helpers(text, digits, alphanumerics);
  check_cpf(text, digits);
  check_cnpj(text, alphanumerics);
  check_cep(text, digits);
  for (quiva::State uf : quiva::State::ALL) check_rg(text, uf);
  return 0;
}
