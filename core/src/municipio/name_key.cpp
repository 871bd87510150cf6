// Matching hand-written municipality names: the name key and the per-state index of
// the keys of the registry's names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "chars.hpp"
#include "folding_data.hpp"
#include "quiva/municipio.hpp"
#include "quiva/text.hpp"

namespace quiva {

// Appends the name key of `text` to `out` (municipio_name_key without the clearing).
void append_name_key(std::string_view text, std::string& out);

namespace {

using folding_data::Fold;
using folding_data::FOLDS;
using folding_data::MARK_RUNS;
using folding_data::MarkRun;

bool is_mark(char32_t c) noexcept {
  const auto run = std::partition_point(MARK_RUNS.begin(), MARK_RUNS.end(),
                                        [c](const MarkRun& r) { return r.last < c; });
  return run != MARK_RUNS.end() && c >= run->first;
}

char32_t fold(char32_t c) noexcept {
  const auto found = std::partition_point(FOLDS.begin(), FOLDS.end(), [c](const Fold& f) { return f.from < c; });
  return found != FOLDS.end() && found->from == c ? found->to : c;
}

constexpr bool is_ascii_separator(char c) noexcept {
  switch (c) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
    case '-': case '.': case '\'': case '`':
      return true;
    default:
      return false;
  }
}

// Non-ASCII whitespace (as str.isspace knows it), hyphens and dashes, and the
// apostrophe-like marks ’ ‘ ´.
bool is_separator(char32_t c) noexcept {
  switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:
    case 0x2018: case 0x2019: case 0xB4:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// One entry per (state, key); a key two names of one state share is recorded as
// ambiguous so that neither is guessed.
struct NameIndex {
  // Keyed by the state's index as one byte, then the name key; nullptr: ambiguous.
  std::unordered_map<std::string, const Municipio*> records;

  NameIndex() {
    std::string slot;
    for (const Municipio& m : municipios()) {
      slot.assign(1, static_cast<char>(m.state.index()));
      append_name_key(m.name, slot);
      const auto [at, inserted] = records.emplace(slot, &m);
      if (!inserted) at->second = nullptr;
    }
  }
};

const NameIndex& name_index() {
  static const NameIndex index;
  return index;
}

}  // namespace

void append_name_key(std::string_view text, std::string& out) {
  const std::size_t start = out.size();
  bool pending_space = false;
  const auto put = [&](auto&& append) {
    if (pending_space && out.size() > start) out.push_back(' ');
    pending_space = false;
    append();
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (static_cast<unsigned char>(c) < 0x80) {
      ++at;
      if (is_ascii_separator(c)) {
        pending_space = true;
      } else {
        put([&] { out.push_back(is_ascii_upper(c) ? static_cast<char>(c + 0x20) : c); });
      }
      continue;
    }
    const Decoded decoded = decode(text, at);
    if (decoded.size == 0) {  // a malformed byte is kept as it is
      put([&] { out.push_back(c); });
      ++at;
      continue;
    }
    at += decoded.size;
    const char32_t cp = decoded.code_point;
    if (is_separator(cp)) {
      pending_space = true;
    } else if (!is_mark(cp)) {
      put([&] { append_utf8(out, lower_code_point(fold(cp))); });
    }
  }
}

void municipio_name_key(std::string_view text, std::string& out) {
  out.clear();
  append_name_key(text, out);
}

std::string municipio_name_key(std::string_view text) {
  std::string out;
  municipio_name_key(text, out);
  return out;
}

const Municipio* Municipio::from_name(std::string_view name, State state, std::string& scratch) {
  scratch.assign(1, static_cast<char>(state.index()));
  append_name_key(name, scratch);
  const auto& records = name_index().records;
  const auto found = records.find(scratch);
  return found == records.end() ? nullptr : found->second;
}

const Municipio* Municipio::from_name(std::string_view name, State state) {
  std::string scratch;
  return from_name(name, state, scratch);
}

}  // namespace quiva
