#include "columns/split.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

namespace quiva::columns {
namespace {

// The most bytes of text one result chunk holds: its offsets are 32-bit.
constexpr std::size_t MAX_TEXT = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// Runs work(0) .. work(n - 1), work(0) on the calling thread and each other on a thread
// of its own (on the calling thread too when no thread can be had), and rethrows the
// failure of the lowest number.
template <class Work>
void fork_join(int n, const Work& work) {
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(n));
  const auto guarded = [&](int k) noexcept {
    try {
      work(k);
    } catch (...) {
      failures[static_cast<std::size_t>(k)] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(n));
  for (int k = 1; k < n; ++k) {
    try {
      threads.emplace_back(guarded, k);
    } catch (const std::system_error&) {
      guarded(k);
    }
  }
  guarded(0);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

constexpr std::size_t bytes_of_bits(std::int64_t bits) noexcept { return static_cast<std::size_t>((bits + 7) / 8); }

// Copies range `part` (starting at row `from`, its text at byte `text_from`) into its
// place in `into`, which is sized for every range already.
void place(const Chunk& part, std::int64_t from, std::size_t text_from, Chunk& into) {
  const auto row = static_cast<std::size_t>(from);
  const std::int64_t count = part.length;
  if (!into.validity.empty()) {
    std::uint8_t* target = into.validity.data() + row / 8;
    if (!part.validity.empty()) {
      std::memcpy(target, part.validity.data(), bytes_of_bits(count));
    } else {
      // A range without nulls: every bit of its rows set, none past the last row.
      std::memset(target, 0xFF, static_cast<std::size_t>(count / 8));
      if ((count & 7) != 0) target[count / 8] = static_cast<std::uint8_t>((1u << (count & 7)) - 1);
    }
  }
  std::visit(
      [&](auto& values) {
        using Layout = std::decay_t<decltype(values)>;
        const Layout& source = part.as<Layout>();
        if constexpr (std::is_same_v<Layout, BoolValues>) {
          std::memcpy(values.bits.data() + row / 8, source.bits.data(), std::min(bytes_of_bits(count), source.bits.size()));
        } else if constexpr (std::is_same_v<Layout, TextValues>) {
          const auto base = static_cast<std::int32_t>(text_from);
          for (std::int64_t i = 1; i <= count; ++i)
            values.offsets[row + static_cast<std::size_t>(i)] = source.offsets[static_cast<std::size_t>(i)] + base;
          if (!source.data.empty()) std::memcpy(values.data.data() + text_from, source.data.data(), source.data.size());
        } else if constexpr (std::is_same_v<Layout, Int32Values>) {
          if (count > 0) std::memcpy(values.values.data() + row, source.values.data(), source.values.size() * 4);
        } else {
          if (!source.bytes.empty()) std::memcpy(values.bytes.data() + row, source.bytes.data(), source.bytes.size());
        }
      },
      into.values);
}

// Joins the ranges' results into `into`, as one thread appending them would have built
// it; false when their text together is more than one chunk holds.
bool join(const std::vector<Chunk>& parts, std::int64_t step, Chunk& into) {
  std::int64_t length = 0;
  std::int64_t nulls = 0;
  std::size_t text = 0;
  std::vector<std::size_t> text_from(parts.size(), 0);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    length += parts[k].length;
    nulls += parts[k].null_count;
    text_from[k] = text;
    if (const auto* texts = std::get_if<TextValues>(&parts[k].values)) text += texts->data.size();
  }
  if (text > MAX_TEXT) return false;
  into.length = length;
  into.null_count = nulls;
  if (nulls > 0) into.validity.assign(bytes_of_bits(length), 0);
  std::visit(
      [&](auto& values) {
        using Layout = std::decay_t<decltype(values)>;
        if constexpr (std::is_same_v<Layout, BoolValues>) {
          values.bits.assign(bytes_of_bits(length), 0);
        } else if constexpr (std::is_same_v<Layout, TextValues>) {
          values.offsets.assign(static_cast<std::size_t>(length) + 1, 0);
          values.data.resize(text);
        } else if constexpr (std::is_same_v<Layout, Int32Values>) {
          values.values.resize(static_cast<std::size_t>(length));
        } else {
          values.bytes.resize(static_cast<std::size_t>(length));
        }
      },
      into.values);
  fork_join(static_cast<int>(parts.size()), [&](int k) {
    const auto at = static_cast<std::size_t>(k);
    place(parts[at], step * k, text_from[at], into);
  });
  return true;
}

}  // namespace

int all_cores() noexcept { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

Ranges ranges_for(std::int64_t length, int threads) noexcept {
  const std::int64_t most = std::min<std::int64_t>(threads, length / ROWS_PER_THREAD);
  if (most <= 1) return {1, length};
  const std::int64_t step = ((length + most - 1) / most + 63) / 64 * 64;
  return {static_cast<int>((length + step - 1) / step), step};
}

TextChunk rows_of(const TextChunk& chunk, std::int64_t from, std::int64_t count) noexcept {
  TextChunk rows = chunk;
  rows.offset += from;
  rows.length = count;
  if (rows.indices != nullptr) rows.indices += from;
  return rows;
}

IntChunk rows_of(const IntChunk& chunk, std::int64_t from, std::int64_t count) noexcept {
  IntChunk rows = chunk;
  rows.offset += from;
  rows.length = count;
  return rows;
}

namespace {
template <class Offset>
bool offsets_in_order(const TextChunk& chunk, const Ranges& ranges) noexcept {
  const Offset* offsets = static_cast<const Offset*>(chunk.offsets_or_views) + chunk.offset;
  Offset previous = offsets[0];
  for (std::int64_t at = ranges.step; at < chunk.length; at += ranges.step) {
    if (offsets[at] < previous) return false;
    previous = offsets[at];
  }
  return offsets[chunk.length] >= previous;
}
}  // namespace

bool ranges_are_sound(const TextChunk& chunk, const Ranges& ranges) noexcept {
  if (chunk.all_null) return true;
  switch (chunk.type) {
    case ColumnType::Utf8: return offsets_in_order<std::int32_t>(chunk, ranges);
    case ColumnType::LargeUtf8: return offsets_in_order<std::int64_t>(chunk, ranges);
    default: return true;  // views and dictionary values were checked whole
  }
}

bool run_in_ranges(std::int64_t length, const Ranges& ranges,
                   const std::function<void(std::int64_t, std::int64_t, Chunk&)>& kernel, Chunk& into) {
  try {
    std::vector<Chunk> parts(static_cast<std::size_t>(ranges.count), Chunk(into.kind()));
    fork_join(ranges.count, [&](int k) {
      const std::int64_t from = ranges.step * k;
      kernel(from, std::min(ranges.step, length - from), parts[static_cast<std::size_t>(k)]);
    });
    return join(parts, ranges.step, into);
  } catch (...) {
    // Whatever a range met (a malformed element, memory), the one-thread run meets it
    // too, or succeeds with less memory in use: it is the answer.
    into = Chunk(into.kind());
    return false;
  }
}

}  // namespace quiva::columns
