// Result columns: built one element at a time into buffers sized once per chunk, and
// handed out through the Arrow C Data and Stream Interfaces. Every struct handed out
// owns a share of the buffers it points at and frees it in its release callback.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "columns/arrow_abi.h"

namespace quiva::columns {

enum class OutKind : std::uint8_t { Bool, Text, Int32, Bytes };

struct Chunk {
  OutKind kind = OutKind::Bool;
  std::int64_t length = 0;
  std::int64_t null_count = 0;
  std::vector<std::uint8_t> validity;  // empty while the chunk has no null
  std::vector<std::uint8_t> bits;      // Bool: the values
  std::vector<std::int32_t> offsets;   // Text: length + 1 entries
  std::string data;                    // Text: the bytes; Bytes: one byte per element
  std::vector<std::int32_t> ints;      // Int32: the values

  explicit Chunk(OutKind k) : kind(k) {
    if (kind == OutKind::Text) offsets.push_back(0);
  }
  [[nodiscard]] bool is_null(std::int64_t i) const noexcept {
    return !validity.empty() && ((validity[static_cast<std::size_t>(i >> 3)] >> (i & 7)) & 1) == 0;
  }
  [[nodiscard]] std::string_view text(std::int64_t i) const noexcept {
    const auto at = static_cast<std::size_t>(i);
    return std::string_view(data).substr(static_cast<std::size_t>(offsets[at]),
                                          static_cast<std::size_t>(offsets[at + 1] - offsets[at]));
  }
  [[nodiscard]] bool boolean(std::int64_t i) const noexcept {
    return ((bits[static_cast<std::size_t>(i >> 3)] >> (i & 7)) & 1) != 0;
  }
};

// Appends to a chunk.
class Builder {
 public:
  explicit Builder(Chunk& chunk) noexcept : chunk_(chunk) {}

  // Room for `count` more elements of about `bytes_each` bytes of text: ValueError for a
  // count no result can hold, MemoryError when the room cannot be had.
  void reserve(std::int64_t count, std::size_t bytes_each = 0);

  void null() {
    mark(false);
    switch (chunk_.kind) {
      case OutKind::Bool: push_bit(chunk_.bits, false); break;
      case OutKind::Text: chunk_.offsets.push_back(chunk_.offsets.back()); break;
      case OutKind::Int32: chunk_.ints.push_back(0); break;
      case OutKind::Bytes: chunk_.data.push_back('\xFF'); break;
    }
    ++chunk_.null_count;
    ++chunk_.length;
  }
  void boolean(bool value) {
    mark(true);
    push_bit(chunk_.bits, value);
    ++chunk_.length;
  }
  void text(std::string_view value);
  // Appends `count` valid elements, all false, to a Bool chunk, and returns the values
  // bitmap with the bit number of the first of them: a kernel over a chunk without
  // nulls sets its bits there, with nothing else to keep per element.
  [[nodiscard]] std::pair<std::uint8_t*, std::int64_t> add_valid_booleans(std::int64_t count);
  // Appends `count` valid texts of `width` bytes each to a Text chunk and returns
  // their bytes, for the caller to fill.
  [[nodiscard]] std::span<char> add_fixed_width_texts(std::int64_t count, std::size_t width);
  void int32(std::int32_t value) {
    mark(true);
    chunk_.ints.push_back(value);
    ++chunk_.length;
  }
  void byte(std::uint8_t value) {
    mark(true);
    chunk_.data.push_back(static_cast<char>(value));
    ++chunk_.length;
  }

 private:
  static void push_bit(std::vector<std::uint8_t>& bits, bool value, std::int64_t at) {
    if ((at & 7) == 0) bits.push_back(0);
    if (value) bits.back() = static_cast<std::uint8_t>(bits.back() | (1u << (at & 7)));
  }
  void push_bit(std::vector<std::uint8_t>& bits, bool value) { push_bit(bits, value, chunk_.length); }
  // The validity bit of the element being appended; the bitmap is only made when the
  // first null comes, with every earlier element marked valid.
  void mark(bool valid) {
    if (chunk_.validity.empty()) {
      if (valid) return;
      const std::int64_t n = chunk_.length;
      chunk_.validity.assign(static_cast<std::size_t>(n / 8), 0xFF);
      if ((n & 7) != 0) chunk_.validity.push_back(static_cast<std::uint8_t>((1u << (n & 7)) - 1));
    }
    push_bit(chunk_.validity, valid);
  }
  Chunk& chunk_;
};

using SharedChunk = std::shared_ptr<const Chunk>;

// The Arrow format of a result kind: "b", "u" or "i".
[[nodiscard]] const char* arrow_format(OutKind kind) noexcept;
void export_schema(OutKind kind, ArrowSchema* out) noexcept;
// An array sharing the chunk's buffers; its release drops the share.
void export_array(const SharedChunk& chunk, ArrowArray* out);
// A stream over the chunks, in order.
void export_stream(OutKind kind, std::vector<SharedChunk> chunks, ArrowArrayStream* out);

}  // namespace quiva::columns
