#include "columns/input.hpp"

#include <cstring>
#include <limits>
#include <type_traits>

namespace quiva::columns {
namespace {

constexpr std::string_view TEXT_FORMATS = "'u' (utf8), 'U' (large_utf8) or 'vu' (utf8_view)";
constexpr std::string_view INTEGER_FORMATS = "'c', 'C', 's', 'S', 'i', 'I', 'l' or 'L' (integers)";

struct FormatName {
  std::string_view format;
  ColumnType type;
  Want want;
};
constexpr FormatName FORMATS[] = {
    {"u", ColumnType::Utf8, Want::Text},       {"U", ColumnType::LargeUtf8, Want::Text},
    {"vu", ColumnType::Utf8View, Want::Text},  {"c", ColumnType::Int8, Want::Integers},
    {"C", ColumnType::UInt8, Want::Integers},  {"s", ColumnType::Int16, Want::Integers},
    {"S", ColumnType::UInt16, Want::Integers}, {"i", ColumnType::Int32, Want::Integers},
    {"I", ColumnType::UInt32, Want::Integers}, {"l", ColumnType::Int64, Want::Integers},
    {"L", ColumnType::UInt64, Want::Integers},
};

std::string accepted(Want want) {
  return std::string(want == Want::Text ? TEXT_FORMATS : INTEGER_FORMATS);
}

std::string quoted_format(const ArrowSchema& schema) {
  if (schema.format == nullptr) return "(none)";
  std::string quoted(1, '\'');
  quoted.append(schema.format).push_back('\'');
  return quoted;
}

// The interface carries no buffer sizes, so where an offset and a length point cannot
// be checked against a buffer; what is checked is that the span they give, from the
// buffer's address, stays inside the address space. Every address a reader computes
// is then within that span, and none wraps around.
void check_extent(const void* buffer, std::int64_t elements, std::int64_t width) {
  if (buffer == nullptr) return;
  const auto start = reinterpret_cast<std::uintptr_t>(buffer);
  if (elements > std::numeric_limits<std::ptrdiff_t>::max() / width ||
      static_cast<std::uintptr_t>(elements * width) > std::numeric_limits<std::uintptr_t>::max() - start)
    fail_value("malformed Arrow array: offset plus length reaches past the end of memory");
}

// A validity bitmap covering the array's offset and length.
void check_bitmap_extent(const void* bitmap, const ArrowArray& array) {
  check_extent(bitmap, (array.offset + array.length) / 8 + 1, 1);
}

// A valid, empty data buffer for texts that are all empty and came with none.
constexpr char NO_TEXT[1] = {};

// The common checks of every array the kernels read.
void check_array(const ArrowArray& array, std::int64_t min_buffers) {
  if (array.release == nullptr) fail_value("malformed Arrow array: it was already released");
  if (array.length < 0) fail_value("malformed Arrow array: negative length " + std::to_string(array.length));
  if (array.offset < 0) fail_value("malformed Arrow array: negative offset " + std::to_string(array.offset));
  if (array.length > std::numeric_limits<std::int64_t>::max() - array.offset - 1)
    fail_value("malformed Arrow array: offset plus length overflows");
  if (array.null_count < -1)
    fail_value("malformed Arrow array: negative null count " + std::to_string(array.null_count));
  if (array.n_buffers < min_buffers)
    fail_value("malformed Arrow array: " + std::to_string(array.n_buffers) + " buffers, expected " +
               std::to_string(min_buffers));
  if (array.n_children != 0) fail_value("malformed Arrow array: a text or integer column has no children");
  if (min_buffers == 0) return;  // the null type has no buffers
  if (array.buffers == nullptr) fail_value("malformed Arrow array: no buffer list");
  if (array.buffers[0] == nullptr && array.null_count != 0 && array.null_count != -1)
    fail_value("malformed Arrow array: " + std::to_string(array.null_count) +
               " nulls counted but no validity buffer");
  check_bitmap_extent(array.buffers[0], array);
}

template <class Offset>
void check_offsets(const ArrowArray& array, TextChunk& chunk) {
  const auto* offsets = static_cast<const Offset*>(array.buffers[1]);
  if (offsets == nullptr) {
    if (array.length == 0) return;
    fail_value("malformed Arrow array: no offsets buffer");
  }
  const std::int64_t first = array.offset;
  const std::int64_t last = array.offset + array.length;
  check_extent(offsets, last + 1, sizeof(Offset));
  if (offsets[first] < 0) fail_value("malformed Arrow array: negative offset in the offsets buffer");
  for (std::int64_t i = first; i < last; ++i)
    if (offsets[i + 1] < offsets[i])
      fail_value("malformed Arrow array: offsets decrease at element " + std::to_string(i - first));
  if (chunk.data == nullptr) {
    // Without a data buffer every text must be empty at offset 0: any other offset
    // would be an address computed from no buffer at all.
    if (offsets[last] != 0) fail_value("malformed Arrow array: offsets point past a missing data buffer");
    chunk.data = NO_TEXT;
  }
  check_extent(chunk.data, static_cast<std::int64_t>(offsets[last]), 1);
}

void check_views(const ArrowArray& array, const TextChunk& chunk) {
  const auto* views = static_cast<const std::uint8_t*>(chunk.offsets_or_views);
  if (views == nullptr) {
    if (array.length == 0) return;
    fail_value("malformed Arrow array: no views buffer");
  }
  check_extent(views, chunk.offset + chunk.length, 16);
  for (std::int64_t i = 0; i < chunk.length; ++i) {
    if (chunk.is_null(i)) continue;
    const std::uint8_t* view = views + 16 * (chunk.offset + i);
    std::int32_t size = 0;
    std::memcpy(&size, view, 4);
    if (size < 0) fail_value("malformed Arrow array: negative string size at element " + std::to_string(i));
    if (size <= 12) continue;
    std::int32_t index = 0;
    std::int32_t at = 0;
    std::memcpy(&index, view + 8, 4);
    std::memcpy(&at, view + 12, 4);
    if (index < 0 || index >= chunk.variadic_count || at < 0 || chunk.variadic[index] == nullptr ||
        static_cast<std::int64_t>(at) + size > chunk.variadic_sizes[index])
      fail_value("malformed Arrow array: view of element " + std::to_string(i) + " points outside its data buffer");
  }
}

}  // namespace

void fail_type(const std::string& message) { throw ColumnError(ColumnError::Kind::Type, message); }
void fail_value(const std::string& message) { throw ColumnError(ColumnError::Kind::Value, message); }

ColumnType column_type(const ArrowSchema& schema, Want want) {
  if (schema.release == nullptr) fail_value("malformed Arrow schema: it was already released");
  if (schema.dictionary != nullptr)
    fail_type("expected a column of Arrow format " + accepted(want) + ", got a dictionary-encoded column (indices " +
              quoted_format(schema) + ", values " + quoted_format(*schema.dictionary) + "); decode it first");
  if (schema.format != nullptr) {
    const std::string_view format = schema.format;
    if (format == "n") return ColumnType::Null;
    for (const FormatName& known : FORMATS)
      if (known.format == format && known.want == want) return known.type;
  }
  fail_type("expected a column of Arrow format " + accepted(want) + ", got format " + quoted_format(schema));
}

namespace {
bool is_one_column_table(const ArrowSchema& schema) noexcept {
  return schema.format != nullptr && std::string_view(schema.format) == "+s" && schema.n_children == 1 &&
         schema.children != nullptr && schema.children[0] != nullptr;
}
// Whether a table's validity bitmap marks a row of its window null. A count of -1 is
// "not counted": the bitmap is read to find out.
bool table_has_null_rows(const ArrowArray& array) {
  if (array.null_count == 0 || array.n_buffers < 1 || array.buffers == nullptr || array.buffers[0] == nullptr)
    return false;
  if (array.null_count > 0) return true;
  const auto* bits = static_cast<const std::uint8_t*>(array.buffers[0]);
  check_bitmap_extent(bits, array);
  for (std::int64_t i = array.offset; i < array.offset + array.length; ++i)
    if (!bit_is_set(bits, i)) return true;
  return false;
}

}  // namespace

const ArrowSchema& single_column_schema(const ArrowSchema& schema) {
  return is_one_column_table(schema) ? *schema.children[0] : schema;
}

ArrowArray single_column_array(const ArrowSchema& schema, const ArrowArray& array) {
  if (!is_one_column_table(schema)) return array;
  if (array.release == nullptr) fail_value("malformed Arrow array: it was already released");
  if (array.length < 0 || array.offset < 0) fail_value("malformed Arrow array: negative length or offset");
  if (array.n_children != 1 || array.children == nullptr || array.children[0] == nullptr)
    fail_value("malformed Arrow array: a one-column table without its column");
  if (array.length > std::numeric_limits<std::int64_t>::max() - array.offset - 1)
    fail_value("malformed Arrow array: offset plus length overflows");
  if (table_has_null_rows(array)) fail_type("a table with null rows is not a column; select the column first");
  ArrowArray child = *array.children[0];
  if (child.offset < 0 || child.length < 0) fail_value("malformed Arrow array: negative length or offset");
  if (child.length - array.offset < array.length || child.offset > std::numeric_limits<std::int64_t>::max() - array.offset)
    fail_value("malformed Arrow array: a table's column is shorter than the table");
  child.offset += array.offset;
  child.length = array.length;
  // The null count was of the whole child; -1 (unknown) stays right for any window.
  if (child.null_count != 0) child.null_count = -1;
  return child;
}

std::string_view TextChunk::text(std::int64_t i) const noexcept {
  const std::int64_t at = offset + i;
  switch (type) {
    case ColumnType::Utf8: {
      const auto* o = static_cast<const std::int32_t*>(offsets_or_views);
      return {data + o[at], static_cast<std::size_t>(o[at + 1] - o[at])};
    }
    case ColumnType::LargeUtf8: {
      const auto* o = static_cast<const std::int64_t*>(offsets_or_views);
      return {data + o[at], static_cast<std::size_t>(o[at + 1] - o[at])};
    }
    default: {
      const char* view = static_cast<const char*>(offsets_or_views) + 16 * at;
      std::int32_t size = 0;
      std::memcpy(&size, view, 4);
      if (size <= 12) return {view + 4, static_cast<std::size_t>(size)};
      std::int32_t index = 0;
      std::int32_t start = 0;
      std::memcpy(&index, view + 8, 4);
      std::memcpy(&start, view + 12, 4);
      return {variadic[index] + start, static_cast<std::size_t>(size)};
    }
  }
}

TextChunk text_chunk(ColumnType type, const ArrowArray& array) {
  if (type == ColumnType::Null) {
    check_array(array, 0);
    return TextChunk{.length = array.length, .all_null = true};
  }
  check_array(array, 3);
  if (type != ColumnType::Utf8View && array.n_buffers != 3)
    fail_value("malformed Arrow array: " + std::to_string(array.n_buffers) + " buffers, expected 3");
  TextChunk chunk;
  chunk.type = type;
  chunk.length = array.length;
  chunk.offset = array.offset;
  chunk.validity = static_cast<const std::uint8_t*>(array.buffers[0]);
  chunk.offsets_or_views = array.buffers[1];
  if (type == ColumnType::Utf8View) {
    // validity, views, the variadic data buffers, then one int64 size per data buffer
    chunk.variadic_count = array.n_buffers - 3;
    chunk.variadic = reinterpret_cast<const char* const*>(array.buffers + 2);
    chunk.variadic_sizes = static_cast<const std::int64_t*>(array.buffers[array.n_buffers - 1]);
    if (chunk.variadic_count > 0 && chunk.variadic_sizes == nullptr)
      fail_value("malformed Arrow array: no buffer of data buffer sizes");
    check_views(array, chunk);
  } else {
    chunk.data = static_cast<const char*>(array.buffers[2]);
    if (type == ColumnType::Utf8)
      check_offsets<std::int32_t>(array, chunk);
    else
      check_offsets<std::int64_t>(array, chunk);
  }
  if (array.length == 0) chunk.validity = nullptr;
  return chunk;
}

namespace {
std::int64_t value_width(ColumnType type) noexcept {
  switch (type) {
    case ColumnType::Int8: case ColumnType::UInt8: return 1;
    case ColumnType::Int16: case ColumnType::UInt16: return 2;
    case ColumnType::Int32: case ColumnType::UInt32: return 4;
    default: return 8;
  }
}
}  // namespace

IntChunk int_chunk(ColumnType type, const ArrowArray& array) {
  if (type == ColumnType::Null) {
    check_array(array, 0);
    return IntChunk{.length = array.length, .all_null = true};
  }
  check_array(array, 2);
  if (array.n_buffers != 2)
    fail_value("malformed Arrow array: " + std::to_string(array.n_buffers) + " buffers, expected 2");
  IntChunk chunk;
  chunk.type = type;
  chunk.length = array.length;
  chunk.offset = array.offset;
  chunk.validity = static_cast<const std::uint8_t*>(array.buffers[0]);
  chunk.values = array.buffers[1];
  if (chunk.values == nullptr && array.length > 0) fail_value("malformed Arrow array: no values buffer");
  check_extent(chunk.values, array.offset + array.length, value_width(type));
  return chunk;
}

std::optional<std::uint32_t> IntChunk::code(std::int64_t i) const noexcept {
  const std::int64_t at = offset + i;
  const auto in_range = [](auto v) -> std::optional<std::uint32_t> {
    if constexpr (std::is_signed_v<decltype(v)>) {
      if (v < 0) return std::nullopt;
    }
    if (static_cast<std::uint64_t>(v) > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(v);
  };
  switch (type) {
    case ColumnType::Int8: return in_range(static_cast<const std::int8_t*>(values)[at]);
    case ColumnType::UInt8: return in_range(static_cast<const std::uint8_t*>(values)[at]);
    case ColumnType::Int16: return in_range(static_cast<const std::int16_t*>(values)[at]);
    case ColumnType::UInt16: return in_range(static_cast<const std::uint16_t*>(values)[at]);
    case ColumnType::Int32: return in_range(static_cast<const std::int32_t*>(values)[at]);
    case ColumnType::UInt32: return in_range(static_cast<const std::uint32_t*>(values)[at]);
    case ColumnType::Int64: return in_range(static_cast<const std::int64_t*>(values)[at]);
    default: return in_range(static_cast<const std::uint64_t*>(values)[at]);
  }
}

}  // namespace quiva::columns
