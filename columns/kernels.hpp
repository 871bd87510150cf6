// The loops every column function is made of: each element's result is the core's
// answer for it, appended to a result chunk with no allocation per element.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "columns/digit_batch.hpp"
#include "columns/input.hpp"
#include "columns/output.hpp"
#include "quiva/state.hpp"

namespace quiva::columns {

inline constexpr std::uint8_t NO_STATE = 0xFF;

// The uf of each row: one state for all, or one state index per row (NO_STATE: none).
struct Ufs {
  std::optional<State> all;
  const std::uint8_t* rows = nullptr;
  std::size_t row_count = 0;

  [[nodiscard]] std::optional<State> at(std::int64_t row) const noexcept {
    if (rows == nullptr) return all;
    const std::uint8_t index = rows[row];
    if (index >= State::COUNT) return std::nullopt;
    return State::from_index(index);
  }
};

// The values of the parameters that follow the column, already checked.
struct Parameters {
  Ufs ufs;                      // "uf"
  std::uint8_t cnpj_kind = 0;   // "kind": the index of a quiva.CnpjKind
  std::uint8_t chave_model = 0; // "model": the code of an access key's model
};

// Runs `each(text, row)` over every non-null element; a null gives a null.
// The loop is compiled per layout, and apart for chunks without nulls.
template <class Each>
void over_text(const TextChunk& chunk, Builder& out, Each&& each) {
  if (chunk.length == 0) return;
  if (chunk.all_null) {
    for (std::int64_t i = 0; i < chunk.length; ++i) out.null();
    return;
  }
  with_reader(chunk, [&](const auto& read) {
    if (chunk.validity == nullptr) {
      for (std::int64_t i = 0; i < chunk.length; ++i) each(read(i), i);
      return;
    }
    for (std::int64_t i = 0; i < chunk.length; ++i) {
      if (chunk.is_null(i)) {
        out.null();
        continue;
      }
      each(read(i), i);
    }
  });
}

// The `count` (at most 64) bits of `bits` from bit `at` on, the first in the lowest bit.
inline std::uint64_t load_bits(const std::uint8_t* bits, std::int64_t at, std::int64_t count) noexcept {
  const std::uint8_t* byte = bits + (at >> 3);
  const int shift = static_cast<int>(at & 7);
  const std::int64_t bytes = (shift + count + 7) >> 3;
  std::uint64_t word = byte[0] >> shift;
  for (std::int64_t k = 1; k < bytes; ++k) word |= static_cast<std::uint64_t>(byte[k]) << (8 * k - shift);
  return count == 64 ? word : word & ((std::uint64_t{1} << count) - 1);
}

// A test with no batched form: every row is tested on its own.
struct NoBatch {};
constexpr const digit_batch::Tests* batched(NoBatch) noexcept { return nullptr; }
constexpr const digit_batch::Tests* batched(const digit_batch::Tests* tests) noexcept { return tests; }

template <class Reader>
struct OffsetType {
  using type = void;
};
template <class Offset>
struct OffsetType<OffsetsReader<Offset>> {
  using type = Offset;
};

// A test of each element into a Bool chunk. The bits of 64 rows are gathered in a
// register and stored as one word; a null row is not read and leaves its bit 0, and the
// input's validity is copied into the result's a byte at a time afterwards, so a column
// with nulls costs one bit test per row more than one without.
//
// A test with a batched form (`batch`: the CPF's or the CNPJ's, where the processor has one) answers
// the rows of an offsets column many at a time and leaves to `test` only the rows it
// cannot settle; those are read as the row-at-a-time loop reads them, nulls skipped.
template <class Test, class Batch = NoBatch>
void test_each(const TextChunk& chunk, Builder& out, Test&& test, Batch batch = {}) {
  if (chunk.all_null || chunk.length == 0)
    return over_text(chunk, out, [&](std::string_view t, std::int64_t) { out.boolean(test(t)); });
  const auto [bits, first] = out.add_booleans(chunk.length, chunk.validity, chunk.offset);
  with_reader(chunk, [&, bits = bits, first = first](const auto& read) {
    using Offset = typename OffsetType<std::decay_t<decltype(read)>>::type;
    const auto block = [&](std::int64_t from, std::int64_t to) {
      std::uint64_t word = 0;
      if constexpr (!std::is_void_v<Offset>) {
        if (const digit_batch::Tests* kernels = batched(batch)) {
          digit_batch::Bits answers;
          if constexpr (std::is_same_v<Offset, std::int32_t>)
            answers = kernels->test32(read.data, read.offsets + from, to - from, read.first, read.last);
          else
            answers = kernels->test64(read.data, read.offsets + from, to - from, read.first, read.last);
          word = answers.valid;
          std::uint64_t unsure = answers.unsure;
          if (chunk.validity != nullptr) {
            const std::uint64_t present = load_bits(chunk.validity, chunk.offset + from, to - from);
            word &= present;
            unsure &= present;
          }
          for (; unsure != 0; unsure &= unsure - 1) {
            const int r = std::countr_zero(unsure);
            word |= static_cast<std::uint64_t>(test(read(from + r))) << r;
          }
          store_bits(bits, first + from, word, to - from);
          return;
        }
      }
      if (chunk.validity == nullptr) {
        for (std::int64_t i = from; i < to; ++i) word |= static_cast<std::uint64_t>(test(read(i))) << (i - from);
      } else {
        for (std::int64_t i = from; i < to; ++i)
          if (bit_is_set(chunk.validity, chunk.offset + i))
            word |= static_cast<std::uint64_t>(test(read(i))) << (i - from);
      }
      store_bits(bits, first + from, word, to - from);
    };
    std::int64_t i = 0;
    for (; i + 64 <= chunk.length; i += 64) block(i, i + 64);
    if (i < chunk.length) block(i, chunk.length);
  });
}

// A format of fixed width written straight into the result: `format(text, at)` writes
// `Width` bytes at `at` and answers true, or answers false (the row is null, and what it
// wrote is written over). The result's text is grown once by rows × Width and cut to
// what was written; the validity goes in a word per 64 rows. False (nothing appended)
// where that room is more than one chunk holds: the caller appends row by row instead.
template <std::size_t Width, class Format>
bool format_fixed_width(const TextChunk& chunk, Builder& out, Format&& format) {
  if (chunk.all_null || chunk.length == 0) return false;
  // Not a structured binding: Clang before 16 does not capture one in a lambda.
  const std::pair<char*, std::int32_t*> opened = out.open_texts(chunk.length, Width);
  char* const text = opened.first;
  std::int32_t* const offsets = opened.second;
  if (text == nullptr) return false;
  const std::int32_t start = offsets[-1];  // where the chunk's text ended: the last offset before them
  char* at = text;
  with_reader(chunk, [&](const auto& read) {
    for (std::int64_t from = 0; from < chunk.length; from += 64) {
      const std::int64_t count = std::min<std::int64_t>(64, chunk.length - from);
      std::uint64_t written = 0;
      for (std::int64_t r = 0; r < count; ++r) {
        const std::int64_t i = from + r;
        const bool wrote = (chunk.validity == nullptr || !chunk.is_null(i)) && format(read(i), at);
        at += wrote ? Width : 0;
        offsets[i] = start + static_cast<std::int32_t>(at - text);
        written |= static_cast<std::uint64_t>(wrote) << r;
      }
      out.append_validity(written, count);
    }
  });
  out.close_texts(at);
  return true;
}

// A function that needs each row's uf: a row with no uf gives a null.
template <class Each>
void over_text_with_uf(const TextChunk& chunk, const Ufs& ufs, std::int64_t first_row, Builder& out, Each&& each) {
  over_text(chunk, out, [&](std::string_view t, std::int64_t i) {
    const std::optional<State> uf = ufs.at(first_row + i);
    if (uf) each(t, *uf); else out.null();
  });
}

}  // namespace quiva::columns
