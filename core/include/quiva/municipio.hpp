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
  // A name as people write it: the name key first, then its spelling key (see
  // municipio_spelling_key), then the former and alternative names of the alias table.
  // The state may be written after the name ("Name - UF", "Name/UF", "Name (UF)",
  // "Name, UF"); without a state, given or written, the name must be one municipality's
  // in all Brazil. nullptr when nothing matches, or when two would.
  [[nodiscard]] static const Municipio* match(std::string_view text, std::optional<State> state);
  // The municipalities whose spelling keys are closest to `text`'s (edit distance, at most
  // one edit and one more in four characters), nearest first, at most `limit`; within
  // `state` when one is given or written.
  [[nodiscard]] static std::vector<const Municipio*> suggest(std::string_view text, std::optional<State> state,
                                                             std::size_t limit);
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

// The name key with the spellings Portuguese names are written in folded together: y as
// i, ph as f, j before e or i as g (Moji, Mogi; Itapagé, Itapajé), a doubled letter as one,
// and d'Oeste, DOeste and do Oeste as one word.
[[nodiscard]] std::string municipio_spelling_key(std::string_view name_key);

// A former or alternative name of a municipality, with where it is published.
struct MunicipioAlias {
  std::uint32_t ibge_code;
  std::string_view name;
  std::string_view source;
};
[[nodiscard]] std::span<const MunicipioAlias> municipio_aliases() noexcept;

}  // namespace quiva
