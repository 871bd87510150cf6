// Fuzzes the readings of the further documents (PIS, CNH, título, RENAVAM, CNS,
// certidão, placa, telefone, processo) on free text. For each: the strict parse and
// is_valid_strict report the same; a parsed value's forms read back to the same
// value; the lenient verdict agrees with a strict parse of the canonical form that
// format gives; remove_symbols keeps what the plain filters of fuzz_check.hpp keep;
// and the helpers answer exactly for the texts is_valid accepts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "quiva/certidao.hpp"
#include "quiva/cnh.hpp"
#include "quiva/cns.hpp"
#include "quiva/pis.hpp"
#include "quiva/placa.hpp"
#include "quiva/processo.hpp"
#include "quiva/renavam.hpp"
#include "quiva/telefone.hpp"
#include "quiva/titulo.hpp"

namespace {

using quiva_fuzz::ascii_alphanumerics_upper;
using quiva_fuzz::ascii_digits;

// What every document shares, given its namespace's functions.
template <class Parse, class Strict, class IsValid, class Format, class Remove>
void check_document(std::string_view text, Parse parse, Strict is_valid_strict, IsValid is_valid, Format format,
                    Remove remove_symbols, const std::string& kept) {
  const auto parsed = parse(text);
  const auto strict = is_valid_strict(text);
  FUZZ_REQUIRE(parsed.ok() == !strict.has_value());
  if (!parsed.ok()) FUZZ_REQUIRE(parsed.error() == *strict);
  const bool valid = is_valid(text);
  if (parsed.ok()) {
    // The bare and written forms read back to the same value; a strictly valid text
    // is leniently valid too.
    const auto again = parse(parsed.value().as_str());
    FUZZ_REQUIRE(again.ok() && again.value() == parsed.value());
    if constexpr (requires { parsed.value().formatted(); }) {  // CNH and RENAVAM have no mask
      const auto written = parse(parsed.value().formatted());
      FUZZ_REQUIRE(written.ok() && written.value() == parsed.value());
    }
    FUZZ_REQUIRE(valid);
  }
  const std::optional<std::string> formatted = format(text);
  if (valid) FUZZ_REQUIRE(formatted.has_value());
  if (formatted) {
    const auto reparsed = parse(*formatted);
    FUZZ_REQUIRE(reparsed.ok() == valid);
  }
  const std::string removed = remove_symbols(text);
  FUZZ_REQUIRE(removed == kept && removed.size() <= text.size());
}

#define CHECK_DOCUMENT(ns, kept)                                                                              \
  check_document(                                                                                            \
      text, [](std::string_view t) { return quiva::ns::parse(t); },                                          \
      [](std::string_view t) { return quiva::ns::is_valid_strict(t); },                                      \
      [](std::string_view t) { return quiva::ns::is_valid(t); },                                             \
      [](std::string_view t) { return quiva::ns::format(t); },                                               \
      [](std::string_view t) { return quiva::ns::remove_symbols(t); }, kept)

// The formatted form of format_into, where it writes one, is format's.
template <std::size_t N, class FormatInto, class Format>
void check_format_into(std::string_view text, FormatInto format_into, Format format) {
  std::array<char, N> out{};
  const bool written = format_into(text, std::span<char, N>(out));
  const auto formatted = format(text);
  FUZZ_REQUIRE(written == formatted.has_value());
  if (written) FUZZ_REQUIRE(std::string_view(out.data(), N) == *formatted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = quiva_fuzz::as_text(data, size);
  const std::string digits = ascii_digits(text);

  CHECK_DOCUMENT(pis, digits);
  check_format_into<14>(text, quiva::pis::format_into, quiva::pis::format);
  CHECK_DOCUMENT(cnh, digits);
  check_format_into<11>(text, quiva::cnh::format_into, quiva::cnh::format);
  CHECK_DOCUMENT(titulo, digits);
  check_format_into<14>(text, quiva::titulo::format_into, quiva::titulo::format);
  CHECK_DOCUMENT(renavam, digits);
  check_format_into<11>(text, quiva::renavam::format_into, quiva::renavam::format);
  CHECK_DOCUMENT(cns, digits);
  check_format_into<18>(text, quiva::cns::format_into, quiva::cns::format);
  CHECK_DOCUMENT(certidao, digits);
  check_format_into<40>(text, quiva::certidao::format_into, quiva::certidao::format);
  CHECK_DOCUMENT(placa, ascii_alphanumerics_upper(text));
  CHECK_DOCUMENT(telefone, digits);
  CHECK_DOCUMENT(processo, digits);
  check_format_into<25>(text, quiva::processo::format_into, quiva::processo::format);

  // The helpers answer for exactly the texts is_valid accepts, and as the parse does.
  const bool titulo_valid = quiva::titulo::is_valid(text);
  if (!titulo_valid) FUZZ_REQUIRE(!quiva::titulo::uf(text));
  FUZZ_REQUIRE(quiva::cns::kind(text).has_value() == quiva::cns::is_valid(text));
  FUZZ_REQUIRE(quiva::certidao::fields(text).has_value() == quiva::certidao::is_valid(text));
  FUZZ_REQUIRE(quiva::processo::fields(text).has_value() == quiva::processo::is_valid(text));
  const bool placa_valid = quiva::placa::is_valid(text);
  FUZZ_REQUIRE(quiva::placa::kind(text).has_value() == placa_valid);
  if (const auto mercosul = quiva::placa::to_mercosul(text)) {
    const auto parsed = quiva::placa::parse(*mercosul);
    FUZZ_REQUIRE(placa_valid && parsed.ok() && parsed.value().kind() == quiva::placa::PlacaKind::Mercosul);
  } else {
    FUZZ_REQUIRE(!placa_valid);
  }
  const bool telefone_valid = quiva::telefone::is_valid(text);
  const auto telefone_kind = quiva::telefone::kind(text);
  FUZZ_REQUIRE(telefone_kind.has_value() == telefone_valid);
  // Only a geographic number has a DDD, so a state and an E.164 form.
  const bool geographic = telefone_kind && quiva::telefone::is_geographic(*telefone_kind);
  FUZZ_REQUIRE(quiva::telefone::state(text).has_value() == geographic);
  if (const auto e164 = quiva::telefone::e164(text)) {
    const auto parsed = quiva::telefone::parse(*e164);
    FUZZ_REQUIRE(geographic && parsed.ok());
    FUZZ_REQUIRE(quiva::telefone::format(text) == parsed.value().formatted());
  } else {
    FUZZ_REQUIRE(!geographic);
  }
  std::array<char, 15> written{};
  const std::size_t length = quiva::telefone::format_into(text, std::span<char, 15>(written));
  const auto formatted = quiva::telefone::format(text);
  FUZZ_REQUIRE(formatted ? std::string_view(written.data(), length) == *formatted : length == 0);
  return 0;
}
