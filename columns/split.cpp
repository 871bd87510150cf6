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

// Appends the first `bytes` bytes of `bits` (zeros where it has fewer) to `into`.
void append_bytes(std::vector<std::uint8_t>& into, const std::vector<std::uint8_t>& bits, std::size_t bytes) {
  const std::size_t have = std::min(bytes, bits.size());
  into.insert(into.end(), bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(have));
  into.resize(into.size() + (bytes - have), 0);
}

// Joins the ranges' texts and offsets: the first range's text grown in place to hold
// them all (its pages moved, not copied, and not touched again), the offsets into an
// array made once for them all (not zeroed: every one is written), and each thread
// copying a share of every range into place, so that the copying, and the first touch
// of the pages it fills, are shared as the ranges' own work was.
void join_texts(std::vector<Chunk>& parts, TextValues& first, std::int64_t length, std::size_t text) {
  struct Place {
    const TextValues* source;
    std::size_t row;   // where its first row's end offset goes in the joined offsets
    std::size_t byte;  // where its text goes in the joined text
  };
  std::vector<Place> places;
  std::size_t row = 1;
  std::size_t byte = 0;
  for (const Chunk& part : parts) {
    const TextValues& source = part.as<TextValues>();
    places.push_back({&source, row, byte});
    row += source.offsets.size() - 1;
    byte += source.data.size();
  }
  TextOffsets offsets;
  offsets.resize(static_cast<std::size_t>(length) + 1);
  offsets[0] = 0;
  first.data.resize(text);  // the first range's text stays where it is
  const auto shares = static_cast<std::size_t>(parts.size());
  fork_join(static_cast<int>(shares), [&](int t) {
    const auto share = static_cast<std::size_t>(t);
    for (std::size_t k = 0; k < places.size(); ++k) {
      const Place& place = places[k];
      const std::size_t rows = place.source->offsets.size() - 1;
      const std::size_t row_from = rows * share / shares, row_to = rows * (share + 1) / shares;
      const auto base = static_cast<std::int32_t>(place.byte);
      const std::int32_t* from = place.source->offsets.data() + 1;
      std::int32_t* into = offsets.data() + place.row;
      for (std::size_t i = row_from; i < row_to; ++i) into[i] = from[i] + base;
      if (k == 0) continue;
      const std::size_t bytes = place.source->data.size();
      const std::size_t byte_from = bytes * share / shares, byte_to = bytes * (share + 1) / shares;
      if (byte_to > byte_from)
        std::memcpy(first.data.data() + place.byte + byte_from, place.source->data.data() + byte_from,
                    byte_to - byte_from);
    }
  });
  first.offsets = std::move(offsets);
}

// Joins the ranges' results into `into`, as one thread appending them would have built
// it: the first range's buffers, with the others' appended. False when their text
// together is more than one chunk holds.
bool join(std::vector<Chunk>& parts, Chunk& into) {
  std::int64_t length = 0;
  std::int64_t nulls = 0;
  std::size_t text = 0;
  for (const Chunk& part : parts) {
    length += part.length;
    nulls += part.null_count;
    if (const auto* texts = std::get_if<TextValues>(&part.values)) text += texts->data.size();
  }
  if (text > MAX_TEXT) return false;
  // Every range but the last is a multiple of 64 rows: its bitmaps end on a whole byte.
  std::vector<std::uint8_t> validity;
  if (nulls > 0) {
    validity.reserve(bytes_of_bits(length));
    for (const Chunk& part : parts) {
      if (!part.validity.empty()) {
        append_bytes(validity, part.validity, bytes_of_bits(part.length));
        continue;
      }
      // A range without nulls: every bit of its rows set, none past the last row.
      validity.resize(validity.size() + static_cast<std::size_t>(part.length / 8), 0xFF);
      if ((part.length & 7) != 0) validity.push_back(static_cast<std::uint8_t>((1u << (part.length & 7)) - 1));
    }
  }
  Chunk& first = parts.front();
  std::visit(
      [&](auto& values) {
        using Layout = std::decay_t<decltype(values)>;
        if constexpr (std::is_same_v<Layout, TextValues>) {
          join_texts(parts, values, length, text);
          return;
        }
        for (std::size_t k = 1; k < parts.size(); ++k) {
          const Layout& source = parts[k].template as<Layout>();
          if constexpr (std::is_same_v<Layout, BoolValues>) {
            append_bytes(values.bits, source.bits, bytes_of_bits(parts[k].length));
          } else if constexpr (std::is_same_v<Layout, Int32Values>) {
            values.values.insert(values.values.end(), source.values.begin(), source.values.end());
          } else if constexpr (std::is_same_v<Layout, ByteValues>) {
            values.bytes.append(source.bytes);
          }
        }
      },
      first.values);
  first.length = length;
  first.null_count = nulls;
  first.validity = std::move(validity);
  into = std::move(first);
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
    return join(parts, into);
  } catch (...) {
    // Whatever a range met (a malformed element, memory), the one-thread run meets it
    // too, or succeeds with less memory in use: it is the answer.
    into = Chunk(into.kind());
    return false;
  }
}

}  // namespace quiva::columns
