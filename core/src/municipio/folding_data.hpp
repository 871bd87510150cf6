// The accent folding used by municipality name keys, generated into folding_data.cpp
// by tools/gen_name_folding.py.
#pragma once

#include <span>
#include <string_view>

namespace quiva::folding_data {

// Combining marks first..last (both included).
struct MarkRun {
  char32_t first;
  char32_t last;
};
// A code point and the one base character its canonical decomposition leaves once the
// marks are dropped.
struct Fold {
  char32_t from;
  char32_t to;
};

extern const std::string_view UNICODE_VERSION;
// Disjoint, in ascending order.
extern const std::span<const MarkRun> MARK_RUNS;
// In ascending order of `from`.
extern const std::span<const Fold> FOLDS;

}  // namespace quiva::folding_data
