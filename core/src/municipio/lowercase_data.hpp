// The lowercase mapping used by lowercase_chars, generated into lowercase_data.cpp by
// tools/gen_lowercase.py.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quiva::lowercase_data {

// Every stride-th code point from first to last (both included) lowercases to itself
// plus delta; the code points a stride of 2 skips have no mapping.
struct LowercaseRun {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  std::uint32_t stride;
};

// The Unicode version the mapping was taken from.
extern const std::string_view UNICODE_VERSION;
// Disjoint runs in ascending code point order.
extern const std::span<const LowercaseRun> LOWERCASE_RUNS;

}  // namespace quiva::lowercase_data
