// Matching municipality names as people write them: spelling folds, the state written
// after the name, former names, and the closest names for what matches nothing.
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quiva/municipio.hpp"
#include "quiva/state.hpp"

namespace quiva {

namespace {

// Former and alternative official names. Each row names where IBGE publishes it.
constexpr std::array<MunicipioAlias, 7> ALIASES{{
    {3515004, "Embu", "IBGE, Censo Demográfico 2010: the name of 3515004 before it became Embu das Artes"},
    {1400605, "São Luiz", "IBGE, DTB 2024 (Divisão Territorial Brasileira); São Luiz do Anauá in the localities API"},
    {2400208, "Açu", "IBGE, DTB 2024; Assú in the localities API"},
    {2401206, "Arês", "IBGE, DTB 2024; Arez in the localities API"},
    {2802601, "Gracho Cardoso", "IBGE, DTB 2024; Graccho Cardoso in the localities API"},
    {3105509, "Barão de Monte Alto", "IBGE, DTB 2024; Barão do Monte Alto in the localities API"},
    {5107800, "Santo Antônio do Leverger", "IBGE, DTB 2024; Santo Antônio de Leverger in the localities API"},
}};

constexpr bool is_letter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Keys to municipalities, once per state and once for the whole country; a key two
// municipalities share is kept as ambiguous (nullptr), so neither is guessed.
struct Keys {
  std::unordered_map<std::string, const Municipio*> by_state, national;

  void add(std::string key, const Municipio* m, bool alias) {
    std::string slot(1, static_cast<char>(m->state.index()));
    slot += key;
    put(by_state, std::move(slot), m, alias);
    put(national, std::move(key), m, alias);
  }

  // An alias never displaces a name: a municipality's own name wins its key.
  static void put(std::unordered_map<std::string, const Municipio*>& map, std::string key, const Municipio* m,
                  bool alias) {
    const auto [at, inserted] = map.emplace(std::move(key), m);
    if (!inserted && at->second != m && !alias) at->second = nullptr;
  }

  [[nodiscard]] const Municipio* find(std::string_view key, std::optional<State> state) const {
    if (state) {
      std::string slot(1, static_cast<char>(state->index()));
      slot += key;
      const auto found = by_state.find(slot);
      return found == by_state.end() ? nullptr : found->second;
    }
    const auto found = national.find(std::string(key));
    return found == national.end() ? nullptr : found->second;
  }
};

struct Index {
  Keys names, spellings;
  std::vector<std::string> spelling_of;  // by position in municipios()

  Index() {
    const auto all = municipios();
    spelling_of.reserve(all.size());
    for (const Municipio& m : all) {
      const std::string key = municipio_name_key(m.name);
      spelling_of.push_back(municipio_spelling_key(key));
      names.add(key, &m, false);
      spellings.add(spelling_of.back(), &m, false);
    }
    for (const MunicipioAlias& alias : ALIASES) {
      const Municipio* m = Municipio::from_ibge_code(alias.ibge_code);
      const std::string key = municipio_name_key(alias.name);
      names.add(key, m, true);
      spellings.add(municipio_spelling_key(key), m, true);
    }
  }
};

const Index& index() {
  static const Index built;
  return built;
}

// "Name - UF", "Name/UF", "Name (UF)", "Name, UF": the name and the state written after it.
struct Written {
  std::string_view name;
  std::optional<State> state;
};

std::optional<Written> state_written_after(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == ')')) --end;
  if (end < 3 || !is_letter(text[end - 1]) || !is_letter(text[end - 2])) return std::nullopt;
  const std::optional<State> state = State::from_abbreviation(text.substr(end - 2, 2));
  std::size_t start = end - 2;
  if (!state) return std::nullopt;
  bool separated = false;
  while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '-' || text[start - 1] == '/' ||
                       text[start - 1] == '(' || text[start - 1] == ',')) {
    separated = true;
    --start;
  }
  if (!separated || start == 0) return std::nullopt;
  return Written{text.substr(0, start), state};
}

const Municipio* match_name(std::string_view name, std::optional<State> state) {
  const Index& built = index();
  const std::string key = municipio_name_key(name);
  if (key.empty()) return nullptr;
  if (const Municipio* found = built.names.find(key, state)) return found;
  return built.spellings.find(municipio_spelling_key(key), state);
}

std::size_t edit_distance(std::string_view a, std::string_view b, std::vector<std::size_t>& row) {
  row.resize(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string municipio_spelling_key(std::string_view name_key) {
  std::string text(name_key);
  for (const std::string_view oeste : {std::string_view("do oeste"), std::string_view("d oeste")}) {
    for (std::size_t at = text.find(oeste); at != std::string::npos; at = text.find(oeste, at)) {
      const bool word_start = at == 0 || text[at - 1] == ' ';
      if (word_start && (at + oeste.size() == text.size() || text[at + oeste.size()] == ' ')) {
        text.replace(at, oeste.size(), "doeste");
      }
      ++at;
    }
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == 'y') c = 'i';
    if (c == 'p' && next == 'h') {
      c = 'f';
      ++i;
    }
    if (c == 'j' && (next == 'e' || next == 'i' || next == 'y')) c = 'g';
    if (is_letter(c) && !out.empty() && out.back() == c) continue;
    out.push_back(c);
  }
  return out;
}

std::span<const MunicipioAlias> municipio_aliases() noexcept { return ALIASES; }

const Municipio* Municipio::match(std::string_view text, std::optional<State> state) {
  if (const std::optional<Written> written = state_written_after(text)) {
    if (!state || *state == *written->state) {
      if (const Municipio* found = match_name(written->name, written->state)) return found;
    }
  }
  return match_name(text, state);
}

std::vector<const Municipio*> Municipio::suggest(std::string_view text, std::optional<State> state,
                                                  std::size_t limit) {
  if (const std::optional<Written> written = state_written_after(text)) {
    if (!state || *state == *written->state) {
      text = written->name;
      state = written->state;
    }
  }
  const std::string wanted = municipio_spelling_key(municipio_name_key(text));
  const std::size_t most = 1 + wanted.size() / 4;
  const Index& built = index();
  const auto all = municipios();
  struct Near {
    std::size_t distance;
    const Municipio* municipio;
  };
  std::vector<Near> near;
  std::vector<std::size_t> row;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (state && all[i].state != *state) continue;
    const std::string& key = built.spelling_of[i];
    const std::size_t gap = key.size() > wanted.size() ? key.size() - wanted.size() : wanted.size() - key.size();
    if (gap > most) continue;
    const std::size_t distance = edit_distance(wanted, key, row);
    if (distance <= most) near.push_back({distance, &all[i]});
  }
  std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.distance < b.distance; });
  std::vector<const Municipio*> out;
  for (std::size_t i = 0; i < near.size() && i < limit; ++i) out.push_back(near[i].municipio);
  return out;
}

}  // namespace quiva
