// Reading columns handed over through the Arrow C Data Interface: checks that a struct
// describes a column the kernels accept, and views of its elements that read only what
// the checks proved is there.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "columns/arrow_abi.h"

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

// Owning holders of structs received from a producer: each releases its struct exactly
// once, when it goes out of scope, unless it was never filled (release == nullptr).
struct OwnedSchema {
  ArrowSchema schema{};
  OwnedSchema() = default;
  OwnedSchema(const OwnedSchema&) = delete;
  OwnedSchema& operator=(const OwnedSchema&) = delete;
  ~OwnedSchema() { reset(); }
  void reset() {
    if (schema.release != nullptr) schema.release(&schema);
    schema = ArrowSchema{};
  }
};
struct OwnedArray {
  ArrowArray array{};
  OwnedArray() = default;
  OwnedArray(const OwnedArray&) = delete;
  OwnedArray& operator=(const OwnedArray&) = delete;
  ~OwnedArray() { reset(); }
  void reset() {
    if (array.release != nullptr) array.release(&array);
    array = ArrowArray{};
  }
};
struct OwnedStream {
  ArrowArrayStream stream{};
  OwnedStream() = default;
  OwnedStream(const OwnedStream&) = delete;
  OwnedStream& operator=(const OwnedStream&) = delete;
  ~OwnedStream() { reset(); }
  void reset() {
    if (stream.release != nullptr) stream.release(&stream);
    stream = ArrowArrayStream{};
  }
};

enum class ColumnType : std::uint8_t {
  Null,  // Arrow's null type: every element null, read as either kind
  Utf8, LargeUtf8, Utf8View,
  Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64,
};

// What the kernel needs: text, or integer codes.
enum class Want : std::uint8_t { Text, Integers };

// The type a schema describes, or TypeError naming the format received and those
// accepted (dictionary-encoded columns included).
[[nodiscard]] ColumnType column_type(const ArrowSchema& schema, Want want);

inline bool bit_is_set(const std::uint8_t* bits, std::int64_t i) noexcept {
  return ((bits[i >> 3] >> (i & 7)) & 1) != 0;
}

// A checked text column: utf8, large_utf8 or utf8_view.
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
  bool all_null = false;

  [[nodiscard]] bool is_null(std::int64_t i) const noexcept {
    return all_null || (validity != nullptr && !bit_is_set(validity, offset + i));
  }
  [[nodiscard]] std::string_view text(std::int64_t i) const noexcept;
};

// Element readers of one layout each, so that a kernel's loop is compiled once per
// layout with no dispatch per element.
template <class Offset>
struct OffsetsReader {
  const Offset* offsets;
  const char* data;
  explicit OffsetsReader(const TextChunk& chunk) noexcept
      : offsets(static_cast<const Offset*>(chunk.offsets_or_views) + chunk.offset), data(chunk.data) {}
  [[nodiscard]] std::string_view operator()(std::int64_t i) const noexcept {
    return {data + offsets[i], static_cast<std::size_t>(offsets[i + 1] - offsets[i])};
  }
};
struct ViewsReader {
  const TextChunk& chunk;
  explicit ViewsReader(const TextChunk& c) noexcept : chunk(c) {}
  [[nodiscard]] std::string_view operator()(std::int64_t i) const noexcept { return chunk.text(i); }
};

// Calls visit(reader) with the reader of the chunk's layout.
template <class Visit>
void with_reader(const TextChunk& chunk, Visit&& visit) {
  switch (chunk.type) {
    case ColumnType::Utf8: return visit(OffsetsReader<std::int32_t>(chunk));
    case ColumnType::LargeUtf8: return visit(OffsetsReader<std::int64_t>(chunk));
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
};

// A table of one column (a struct of one child, as a query result or a record batch
// stream gives it) is read as that column: the schema of the child, or the schema
// itself when it is not such a table.
[[nodiscard]] const ArrowSchema& single_column_schema(const ArrowSchema& schema);
// The child array seen with the table's offset and length; the table's own struct stays
// owned by the caller. Anything else is returned as it is.
[[nodiscard]] ArrowArray single_column_array(const ArrowSchema& schema, const ArrowArray& array);

// Check an array against the layout of its type; ValueError for anything malformed
// (negative length or offset, missing buffers, nulls counted with no validity buffer,
// offsets decreasing or negative, views pointing outside their data buffers).
[[nodiscard]] TextChunk text_chunk(ColumnType type, const ArrowArray& array);
[[nodiscard]] IntChunk int_chunk(ColumnType type, const ArrowArray& array);

}  // namespace quiva::columns
