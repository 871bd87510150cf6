// Running a kernel over a large chunk on several threads: the chunk cut into row
// ranges, each range's result built apart, and the results joined into the one chunk a
// single thread would have built, byte for byte.
#pragma once

#include <cstdint>
#include <functional>

#include "columns/input.hpp"
#include "columns/output.hpp"

namespace quiva::columns {

// The fewest rows worth a thread of their own: starting a thread and joining the
// results costs about what the kernels spend on this many rows, so a smaller column
// stays on the calling thread. A multiple of 64, so that every range but the last
// fills whole words of a bitmap.
inline constexpr std::int64_t ROWS_PER_THREAD = 32768;

// The threads `threads=0` asks for: one per core the machine reports, at least one.
[[nodiscard]] int all_cores() noexcept;

// The row ranges a chunk is cut into: `count` ranges of `step` rows, the last one
// shorter. `step` is a multiple of 64.
struct Ranges {
  int count = 1;
  std::int64_t step = 0;
};

// The ranges of a chunk of `length` rows for `threads` threads: at most one per
// ROWS_PER_THREAD rows.
[[nodiscard]] Ranges ranges_for(std::int64_t length, int threads) noexcept;

// The rows of one range: a view of the same buffers, its offset moved on.
[[nodiscard]] TextChunk rows_of(const TextChunk& chunk, std::int64_t from, std::int64_t count) noexcept;
[[nodiscard]] IntChunk rows_of(const IntChunk& chunk, std::int64_t from, std::int64_t count) noexcept;

// Whether the chunk can be cut at these row ranges: a range's reader checks its offsets
// against the range's first and last, so those must lie, in order, within the chunk's
// checked first and last. Where they do not, the offsets decrease somewhere and the
// whole chunk is read on one thread, which names the element.
[[nodiscard]] bool ranges_are_sound(const TextChunk& chunk, const Ranges& ranges) noexcept;
[[nodiscard]] inline bool ranges_are_sound(const IntChunk&, const Ranges&) noexcept { return true; }

// Runs `kernel(from, count, out)` over each row range of a chunk of `length` rows, each
// on its own thread (the caller's being one of them), and joins the results into
// `into`, which is empty. Each range builds its result in buffers of its own, whose
// pages its own thread touches first. False when anything failed: the caller then
// reads the whole chunk on one thread, whose answer (or error) is the one to give.
// Runs without the interpreter lock.
[[nodiscard]] bool run_in_ranges(std::int64_t length, const Ranges& ranges,
                                 const std::function<void(std::int64_t, std::int64_t, Chunk&)>& kernel, Chunk& into);

}  // namespace quiva::columns
