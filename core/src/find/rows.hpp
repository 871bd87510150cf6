// The finder's data: each document's written shapes and the context words that point to
// it. Internal to the core; the rows are in rows.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "quiva/find.hpp"

namespace quiva::find {

// A written form. In `pattern`, '#' is an ASCII digit, 'A' an upper-case ASCII letter,
// 'X' either; every other character stands for itself. `prior` is how surely a valid
// span of this shape is this document with no word around it (0-100): a CPF's own
// `###.###.###-##` says CPF, eleven bare digits say little.
struct Shape {
  std::string_view pattern;
  int prior;
};

struct FindRow {
  Document document;
  std::string_view name;
  std::string_view label;
  std::span<const Shape> shapes;
  bool (*is_valid)(std::string_view) noexcept;  // the document's lenient rule
  std::string (*bare)(std::string_view);         // its remove_symbols
  // The characters a mask leaves visible, as positions among the span's letters and
  // digits: [shown_begin, shown_end). Both 0 where the document has no published mask.
  std::uint8_t shown_begin, shown_end;
};

// A word near a span and what it says of each document (`document`, or every document
// when `all` is set, as for a negative word such as "OAB").
struct ContextWord {
  std::string_view word;  // folded: lower case, no accents, ASCII letters only
  Document document;
  int weight;
  bool all = false;
};

extern const std::array<FindRow, DOCUMENT_COUNT> FIND_ROWS;  // indexed by Document
extern const std::span<const ContextWord> CONTEXT_WORDS;

// How many words before and after a span are read for context.
inline constexpr std::size_t CONTEXT_WORDS_BEFORE = 6;
inline constexpr std::size_t CONTEXT_WORDS_AFTER = 2;
// How far, in bytes, the context is looked for on each side.
inline constexpr std::size_t CONTEXT_BYTES_BEFORE = 64;
inline constexpr std::size_t CONTEXT_BYTES_AFTER = 24;
// A valid reading is kept from a score of REPORT_VALID; an invalid one from
// REPORT_INVALID; two valid readings within AMBIGUITY_MARGIN are both reported.
inline constexpr int REPORT_VALID = 20;
inline constexpr int REPORT_INVALID = 60;
inline constexpr int AMBIGUITY_MARGIN = 25;

}  // namespace quiva::find
