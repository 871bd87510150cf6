// Fuzzes the inscrição estadual readings: the first byte picks the state, the rest is
// the text. A strictly valid text is leniently valid; the written form format gives
// reads back strictly, valid exactly when the text is leniently, and never with a
// layout fault; remove_symbols keeps the digits (and SP's P) and reads the same; and a
// number of every form, drawn from a source seeded by the input, is valid.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "quiva/ie.hpp"
#include "quiva/rand.hpp"
#include "quiva/state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const quiva::State uf = quiva::State::from_index(static_cast<std::uint8_t>(data[0] % quiva::State::COUNT));
  const std::string_view text = quiva_fuzz::as_text(data + 1, size - 1);
  namespace ie = quiva::ie;

  const auto strict = ie::is_valid_strict(text, uf);
  const bool valid = ie::is_valid(text, uf);
  if (!strict) FUZZ_REQUIRE(valid);

  const auto formatted = ie::format(text, uf);
  if (valid) FUZZ_REQUIRE(formatted.has_value());
  if (formatted) {
    const auto again = ie::is_valid_strict(*formatted, uf);
    FUZZ_REQUIRE(!again || *again == ie::IeError::InvalidPrefix || *again == ie::IeError::InvalidCheckDigits);
    FUZZ_REQUIRE(!again.has_value() == valid);
    FUZZ_REQUIRE(ie::format(*formatted, uf) == formatted);
  }

  const std::string removed = ie::remove_symbols(text, uf);
  std::string kept = quiva_fuzz::ascii_digits(text);
  if (uf == quiva::State::SP && text.find_first_of("Pp") != std::string_view::npos) kept.insert(0, "P");
  FUZZ_REQUIRE(removed == kept);
  FUZZ_REQUIRE(ie::is_valid(removed, uf) == valid);

  std::uint64_t seed = 0;
  for (std::size_t i = 0; i < size && i < 8; ++i) seed = seed << 8 | data[i];
  quiva::RandomSource source = quiva::RandomSource::from_seed(seed);
  for (std::size_t form = 0; form < ie::forms(uf).size(); ++form) {
    const std::string drawn = ie::generate_form_from(source, uf, form);
    FUZZ_REQUIRE(!ie::is_valid_strict(drawn, uf) && ie::is_valid(drawn, uf));
  }
  return 0;
}
