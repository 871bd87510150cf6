// The registry of IBGE's 5,571 municipalities, compiled in as constant data.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quiva/state.hpp"

namespace quiva {

struct Municipio {
  std::uint32_t ibge_code;
  std::string_view name;  // static read-only storage
  State state;

  [[nodiscard]] static const Municipio* from_ibge_code(std::uint32_t code) noexcept;
  [[nodiscard]] static const Municipio& capital_of(State state);
  [[nodiscard]] static std::span<const Municipio> by_state(State state) noexcept;
  [[nodiscard]] static std::vector<const Municipio*> search_by_name(std::string_view query);
  // The municipality of `state` whose name has the same name key as `name` (see
  // municipio_name_key); nullptr when none has, or when two of the state's would.
  [[nodiscard]] static const Municipio* from_name(std::string_view name, State state);
  // The same, building the key in `scratch`: a caller matching many names reuses one
  // buffer.
  [[nodiscard]] static const Municipio* from_name(std::string_view name, State state, std::string& scratch);
  [[nodiscard]] static std::uint32_t count() noexcept;

  [[nodiscard]] bool is_capital() const noexcept;
  [[nodiscard]] std::string text() const;  // Name/UF
};

std::ostream& operator<<(std::ostream& out, const Municipio& municipio);  // Name/UF

// The whole table, in its order (states in index order, names in code-point order).
[[nodiscard]] std::span<const Municipio> municipios() noexcept;
// The capital of each state, in State index order.
[[nodiscard]] std::span<const std::uint32_t> capital_codes() noexcept;

// Each character replaced by its simple Unicode lowercase mapping (U+0130 becomes
// U+0069 U+0307). Malformed UTF-8 bytes are copied unchanged.
[[nodiscard]] std::string lowercase_chars(std::string_view text);

// The key by which a hand-written municipality name is matched: each character
// canonically decomposed with its combining marks dropped (accents, cedillas) and
// given its simple lowercase mapping; every run of whitespace, hyphens and dashes,
// periods and apostrophe-like marks (' ’ ‘ ´ `) made one space, none at either end.
// Malformed UTF-8 bytes are kept as they are. The key is written to `out`, replacing
// its contents, so a caller matching many names reuses one buffer.
void municipio_name_key(std::string_view text, std::string& out);
[[nodiscard]] std::string municipio_name_key(std::string_view text);

}  // namespace quiva
