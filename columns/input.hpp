// Reading columns handed over through the Arrow C Data Interface: checks that a struct
// describes a column the kernels accept, and views of its elements that read only what
// the checks proved is there.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "columns/arrow_abi.h"
#include "quiva/inline.hpp"

namespace quiva::columns {

// A column the caller got wrong: the Python exception it becomes, and its text.
class ColumnError : public std::runtime_error {
 public:
  enum class Kind : std::uint8_t { Type, Value };
  ColumnError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  [[nodiscard]] Kind kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

[[noreturn]] void fail_type(const std::string& message);
[[noreturn]] void fail_value(const std::string& message);

// Releases nothing around a release callback.
struct NoGuard {};

// The one owner of an Arrow C struct (ArrowSchema, ArrowArray, ArrowArrayStream):
// move-only, releases what it holds exactly once, when reset or destroyed, and holds
// nothing once released or moved from (release == nullptr). `Guard` is made around each
// release callback, for a caller that has state to keep while a producer's code runs.
template <class T, class Guard = NoGuard>
class Unique {
 public:
  Unique() noexcept = default;
  // Takes over a producer's struct: from here on it is ours to release.
  explicit Unique(T* source) noexcept : value_(*source) { source->release = nullptr; }
  Unique(Unique&& other) noexcept : value_(other.value_) { other.value_.release = nullptr; }
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = other.value_;
      other.value_.release = nullptr;
    }
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  ~Unique() { reset(); }

  // The struct, for a producer to fill (it must hold nothing) or to read.
  [[nodiscard]] T* get() noexcept { return &value_; }
  [[nodiscard]] const T& operator*() const noexcept { return value_; }
  [[nodiscard]] const T* operator->() const noexcept { return &value_; }
  [[nodiscard]] bool holds() const noexcept { return value_.release != nullptr; }

  void reset() noexcept {
    if (value_.release != nullptr) {
      [[maybe_unused]] const Guard guard;
      value_.release(&value_);
    }
    value_ = T{};
  }
  // Hands the struct to a consumer, who releases it.
  void move_to(T* out) noexcept {
    *out = value_;
    value_.release = nullptr;
  }

 private:
  T value_{};
};

enum class ColumnType : std::uint8_t {
  Null,  // Arrow's null type: every element null, read as either kind
  Utf8, LargeUtf8, Utf8View,
  Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64,
  Dictionary,  // integer indices into a dictionary of text values
};

// What the kernel needs: text, or integer codes.
enum class Want : std::uint8_t { Text, Integers };

// A schema's format parsed once, checked against what the kernel needs: the storage
// type of the column, and for a dictionary-encoded column the type of its indices and
// of its values.
struct ColumnView {
  ColumnType type = ColumnType::Null;
  ColumnType indices = ColumnType::Null;  // Dictionary: the indices' integer type
  ColumnType values = ColumnType::Null;   // Dictionary: the values' text type
};

// The view of a schema, or TypeError naming the type received and those accepted, in
// the words pyarrow and polars print (int64, binary, dictionary<values=..., indices=...>).
[[nodiscard]] ColumnView column_view(const ArrowSchema& schema, Want want);

// How much of an array is checked before a kernel reads it. Default: every buffer's
// presence and extent and the first and last offsets, in constant time; the offsets in
// between are checked by the reader as it reads each element (OffsetsReader), so a
// column is walked once. Full: every offset and view is walked before reading, for
// columns read out of order (a dictionary's values).
enum class Validation : std::uint8_t { Default, Full };

inline bool bit_is_set(const std::uint8_t* bits, std::int64_t i) noexcept {
  return ((bits[i >> 3] >> (i & 7)) & 1) != 0;
}

[[noreturn]] void fail_offsets_at(std::int64_t element);

// ValueError naming the first element whose offsets decrease, if one does.
template <class Offset>
void check_every_offset(const Offset* offsets, std::int64_t length) {
  for (std::int64_t i = 0; i < length; ++i)
    if (offsets[i + 1] < offsets[i]) fail_offsets_at(i);
}

// A checked text column: utf8, large_utf8, utf8_view, or indices into a dictionary of
// one of those (read through `indices`, with the row's nulls from both).
struct TextChunk {
  ColumnType type = ColumnType::Utf8;
  std::int64_t length = 0;
  std::int64_t offset = 0;
  const std::uint8_t* validity = nullptr;  // nullptr: no nulls
  const void* offsets_or_views = nullptr;
  const char* data = nullptr;
  const char* const* variadic = nullptr;  // utf8_view data buffers
  const std::int64_t* variadic_sizes = nullptr;
  std::int64_t variadic_count = 0;
  const std::int64_t* indices = nullptr;  // Dictionary: each row's value, from row 0
  const TextChunk* values = nullptr;      // Dictionary: the values, fully checked
  bool all_null = false;

  [[nodiscard]] bool is_null(std::int64_t i) const noexcept {
    return all_null || (validity != nullptr && !bit_is_set(validity, offset + i));
  }
  // An element of a fully checked chunk.
  [[nodiscard]] std::string_view text(std::int64_t i) const noexcept;
};

// Element readers of one layout each, so that a kernel's loop is compiled once per
// layout with no dispatch per element. The offsets reader is where offsets are checked:
// an element's start must not be below the first offset, nor its end below its start
// or past the last offset, both checked before the kernel ran.
template <class Offset>
struct OffsetsReader {
  const Offset* offsets;
  const char* data;
  std::int64_t length;
  Offset first;
  Offset last;
  explicit OffsetsReader(const TextChunk& chunk) noexcept
      : offsets(static_cast<const Offset*>(chunk.offsets_or_views) + chunk.offset),
        data(chunk.data),
        length(chunk.length),
        first(offsets[0]),
        last(offsets[chunk.length]) {}
  [[nodiscard]] QUIVA_ALWAYS_INLINE std::string_view operator()(std::int64_t i) const {
    const Offset start = offsets[i];
    const Offset end = offsets[i + 1];
    if (start < first || end < start || end > last) [[unlikely]] {
      // Some offset of the window decreases; the message names the first that does.
      check_every_offset(offsets, length);
      fail_offsets_at(i);
    }
    return {data + start, static_cast<std::size_t>(end - start)};
  }
};
struct ViewsReader {
  const TextChunk& chunk;
  explicit ViewsReader(const TextChunk& c) noexcept : chunk(c) {}
  [[nodiscard]] std::string_view operator()(std::int64_t i) const noexcept { return chunk.text(i); }
};
struct DictionaryReader {
  const std::int64_t* indices;
  const TextChunk& values;
  explicit DictionaryReader(const TextChunk& chunk) noexcept : indices(chunk.indices), values(*chunk.values) {}
  [[nodiscard]] std::string_view operator()(std::int64_t i) const noexcept { return values.text(indices[i]); }
};

// Calls visit(reader) with the reader of the chunk's layout.
template <class Visit>
void with_reader(const TextChunk& chunk, Visit&& visit) {
  switch (chunk.type) {
    case ColumnType::Utf8: return visit(OffsetsReader<std::int32_t>(chunk));
    case ColumnType::LargeUtf8: return visit(OffsetsReader<std::int64_t>(chunk));
    case ColumnType::Dictionary: return visit(DictionaryReader(chunk));
    default: return visit(ViewsReader(chunk));
  }
}

// A checked integer column.
struct IntChunk {
  ColumnType type = ColumnType::Int64;
  std::int64_t length = 0;
  std::int64_t offset = 0;
  const std::uint8_t* validity = nullptr;
  const void* values = nullptr;
  bool all_null = false;

  [[nodiscard]] bool is_null(std::int64_t i) const noexcept {
    return all_null || (validity != nullptr && !bit_is_set(validity, offset + i));
  }
  // The value when it is a possible IBGE code (0 to 2^32 - 1), nothing otherwise.
  [[nodiscard]] std::optional<std::uint32_t> code(std::int64_t i) const noexcept;
  // The value, as a dictionary index (an unsigned one past int64 as -1).
  [[nodiscard]] std::int64_t signed_value(std::int64_t i) const noexcept;
};

// A table of one column (a struct of one child, as a query result or a record batch
// stream gives it) is read as that column: the schema of the child, or the schema
// itself when it is not such a table.
[[nodiscard]] const ArrowSchema& single_column_schema(const ArrowSchema& schema);
// The child array seen with the table's offset and length; the table's own struct stays
// owned by the caller. Anything else is returned as it is.
[[nodiscard]] ArrowArray single_column_array(const ArrowSchema& schema, const ArrowArray& array);

// Check an array against the layout of its type, to the level asked for; ValueError for
// anything malformed (negative length or offset, missing buffers, nulls counted with no
// validity buffer, offsets decreasing or negative, views pointing outside their data
// buffers).
[[nodiscard]] TextChunk text_chunk(ColumnType type, const ArrowArray& array, Validation level = Validation::Default);
[[nodiscard]] IntChunk int_chunk(ColumnType type, const ArrowArray& array);

// A dictionary-encoded text column read row by row: the values checked in full, every
// row's index checked against them and widened, and each row null where its index or
// the value it points at is null.
class DictionaryChunk {
 public:
  DictionaryChunk(const ColumnView& view, const ArrowArray& array);
  DictionaryChunk(const DictionaryChunk&) = delete;
  DictionaryChunk& operator=(const DictionaryChunk&) = delete;
  [[nodiscard]] const TextChunk& rows() const noexcept { return rows_; }

 private:
  TextChunk values_;
  std::vector<std::int64_t> indices_;
  std::vector<std::uint8_t> validity_;
  TextChunk rows_;
};

}  // namespace quiva::columns
