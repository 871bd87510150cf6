// Municipality names as people write them: the IBGE code of a name, and the closest
// names for one that matches nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "module/extra/documents.hpp"
#include "module/frame/entries.hpp"
#include "module/states.hpp"
#include "quiva/municipio.hpp"

namespace quiva::py {
namespace {

using Uf = std::optional<OrName<State>>;

std::optional<State> state_of(const Uf& uf) noexcept {
  return uf ? std::optional<State>(uf->value) : std::nullopt;
}

std::optional<std::uint32_t> code(std::string_view name, Uf uf) {
  const Municipio* found = Municipio::match(name, state_of(uf));
  return found == nullptr ? std::nullopt : std::optional<std::uint32_t>(found->ibge_code);
}

// The default number of names offered.
constexpr std::uint32_t SUGGESTIONS = 3;

std::vector<std::string> suggest(std::string_view name, Uf uf, std::optional<std::uint32_t> limit) {
  std::vector<std::string> out;
  for (const Municipio* m : Municipio::suggest(name, state_of(uf), limit.value_or(SUGGESTIONS))) out.push_back(m->text());
  return out;
}

constexpr Signature CODE = function_signature_with("municipio_code", 2, 0b10, "name", "uf");
constexpr Signature SUGGEST = function_signature_with("municipio_suggest", 3, 0b110, "name", "uf", "limit");

PyMethodDef FUNCTIONS[] = {
    function<CODE, &code>(
        "municipio_code(name, uf=None)\n--\n\nThe IBGE code of the municipality a name is written for, as people "
        "write it: case, accents, hyphens and apostrophes aside; y as i, ph as f, j as g before e and i, doubled "
        "letters and d'Oeste/DOeste/do Oeste folded; the former names IBGE publishes (Embu, now Embu das Artes); "
        "the state after the name (\"Name - UF\", \"Name/UF\", \"Name (UF)\"). `uf` (a `quiva.State` or its "
        "abbreviation) may be left out where the name is one municipality's in all Brazil. `None` when nothing "
        "matches, or when two municipalities would."),
    function<SUGGEST, &suggest>(
        "municipio_suggest(name, uf=None, limit=3)\n--\n\nThe names (\"Name/UF\") of the municipalities closest to a "
        "name that municipio_code matches nothing for, nearest first, at most `limit`; within `uf` when it is "
        "given (None for all Brazil) or written after the name."),
};

const Entry NAMES[] = {std::span<PyMethodDef>(FUNCTIONS)};

}  // namespace

const std::span<const Entry> MUNICIPIO_NAMES = NAMES;

}  // namespace quiva::py
