#include "columns/input.hpp"

#include <cstring>
#include <limits>
#include <type_traits>

namespace quiva::columns {
namespace {

constexpr std::string_view TEXT_TYPES =
    "text (string, large_string or string_view, or a dictionary of one of them)";
constexpr std::string_view INTEGER_TYPES =
    "integers (int8, int16, int32, int64, uint8, uint16, uint32 or uint64)";

struct FormatType {
  std::string_view format;
  ColumnType type;
  Want want;
};
constexpr FormatType READ_TYPES[] = {
    {"u", ColumnType::Utf8, Want::Text},       {"U", ColumnType::LargeUtf8, Want::Text},
    {"vu", ColumnType::Utf8View, Want::Text},  {"c", ColumnType::Int8, Want::Integers},
    {"C", ColumnType::UInt8, Want::Integers},  {"s", ColumnType::Int16, Want::Integers},
    {"S", ColumnType::UInt16, Want::Integers}, {"i", ColumnType::Int32, Want::Integers},
    {"I", ColumnType::UInt32, Want::Integers}, {"l", ColumnType::Int64, Want::Integers},
    {"L", ColumnType::UInt64, Want::Integers},
};

// The type of a format the kernels read as `want`, or Null when they do not.
ColumnType read_type(std::string_view format, Want want) noexcept {
  for (const FormatType& known : READ_TYPES)
    if (known.format == format && known.want == want) return known.type;
  return ColumnType::Null;
}

// Arrow types in the words pyarrow prints them (str(pa.int64()) is "int64"), which are
// also those a polars or pandas user meets.
struct TypeWords {
  std::string_view format;
  std::string_view words;
};
constexpr TypeWords TYPE_WORDS[] = {
    {"n", "null"},          {"b", "bool"},          {"c", "int8"},           {"C", "uint8"},
    {"s", "int16"},         {"S", "uint16"},        {"i", "int32"},          {"I", "uint32"},
    {"l", "int64"},         {"L", "uint64"},        {"e", "halffloat"},      {"f", "float"},
    {"g", "double"},        {"z", "binary"},        {"Z", "large_binary"},   {"vz", "binary_view"},
    {"u", "string"},        {"U", "large_string"},  {"vu", "string_view"},   {"tdD", "date32[day]"},
    {"tdm", "date64[ms]"},  {"tts", "time32[s]"},   {"ttm", "time32[ms]"},   {"ttu", "time64[us]"},
    {"ttn", "time64[ns]"},  {"tDs", "duration[s]"}, {"tDm", "duration[ms]"}, {"tDu", "duration[us]"},
    {"tDn", "duration[ns]"}, {"tiM", "month_interval"}, {"tiD", "day_time_interval"},
    {"tin", "month_day_nano_interval"},
};

std::string_view time_unit(char unit) noexcept {
  switch (unit) {
    case 's': return "s";
    case 'm': return "ms";
    case 'u': return "us";
    case 'n': return "ns";
    default: return "?";
  }
}

std::string words_of(const ArrowSchema& schema, int depth);

std::string child_words(const ArrowSchema& schema, std::int64_t i, int depth, bool named) {
  if (schema.children == nullptr || i >= schema.n_children || schema.children[i] == nullptr) return "?";
  const ArrowSchema& child = *schema.children[i];
  std::string words;
  if (named && child.name != nullptr && *child.name != '\0') words.append(child.name).append(": ");
  return words + words_of(child, depth + 1);
}

// The words of a schema's own format, its dictionary aside.
std::string format_words(const ArrowSchema& schema, int depth) {
  if (schema.format == nullptr) return "a type with no format";
  const std::string_view format = schema.format;
  for (const TypeWords& known : TYPE_WORDS)
    if (format == known.format) return std::string(known.words);
  if (format.substr(0, 4) == "+ud:") return "dense_union";
  if (format.substr(0, 4) == "+us:") return "sparse_union";
  if (format.size() >= 4 && format.substr(0, 2) == "ts" && format[3] == ':') {
    const std::string_view zone = format.substr(4);
    return "timestamp[" + std::string(time_unit(format[2])) + (zone.empty() ? "" : ", tz=" + std::string(zone)) + "]";
  }
  if (format.substr(0, 2) == "w:") return "fixed_size_binary[" + std::string(format.substr(2)) + "]";
  if (format.substr(0, 2) == "d:") {
    std::string digits(format.substr(2));
    const bool wide = digits.size() > 4 && digits.substr(digits.size() - 4) == ",256";
    if (wide || (digits.size() > 4 && digits.substr(digits.size() - 4) == ",128")) digits.resize(digits.size() - 4);
    if (const auto comma = digits.find(','); comma != std::string::npos) digits.replace(comma, 1, ", ");
    return (wide ? "decimal256(" : "decimal128(") + digits + ")";
  }
  if (format == "+l") return "list<" + child_words(schema, 0, depth, true) + ">";
  if (format == "+L") return "large_list<" + child_words(schema, 0, depth, true) + ">";
  if (format == "+vl") return "list_view<" + child_words(schema, 0, depth, true) + ">";
  if (format == "+vL") return "large_list_view<" + child_words(schema, 0, depth, true) + ">";
  if (format.substr(0, 3) == "+w:")
    return "fixed_size_list<" + child_words(schema, 0, depth, true) + ">[" + std::string(format.substr(3)) + "]";
  if (format == "+m") return "map";
  if (format == "+r")
    return "run_end_encoded<run_ends=" + child_words(schema, 0, depth, false) +
           ", values=" + child_words(schema, 1, depth, false) + ">";
  if (format == "+s") {
    std::string words = "struct<";
    for (std::int64_t i = 0; i < schema.n_children && i < 8; ++i)
      words += (i == 0 ? "" : ", ") + child_words(schema, i, depth, true);
    return words + (schema.n_children > 8 ? ", ...>" : ">");
  }
  return "an Arrow type of format '" + std::string(format) + "'";
}

// A schema's type in words; a type nested past a few levels is elided.
std::string words_of(const ArrowSchema& schema, int depth) {
  if (depth > 4) return "...";
  if (schema.dictionary != nullptr)
    return "dictionary<values=" + words_of(*schema.dictionary, depth + 1) + ", indices=" + format_words(schema, depth) + ">";
  return format_words(schema, depth);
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

// The offsets of the array's window: the first not negative, the last within the data
// buffer's extent. Those in between are checked by the reader (OffsetsReader), or here
// when every one must be checked before reading.
template <class Offset>
void check_offsets(const ArrowArray& array, TextChunk& chunk, Validation level) {
  const auto* offsets = static_cast<const Offset*>(array.buffers[1]);
  if (offsets == nullptr) {
    if (array.length == 0) return;
    fail_value("malformed Arrow array: no offsets buffer");
  }
  const std::int64_t first = array.offset;
  const std::int64_t last = array.offset + array.length;
  check_extent(offsets, last + 1, sizeof(Offset));
  if (offsets[first] < 0) fail_value("malformed Arrow array: negative offset in the offsets buffer");
  if (offsets[last] < offsets[first] || level == Validation::Full) check_every_offset(offsets + first, array.length);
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

void fail_offsets_at(std::int64_t element) {
  fail_value("malformed Arrow array: offsets decrease at element " + std::to_string(element));
}

ColumnView column_view(const ArrowSchema& schema, Want want) {
  if (schema.release == nullptr) fail_value("malformed Arrow schema: it was already released");
  const std::string_view expected = want == Want::Text ? TEXT_TYPES : INTEGER_TYPES;
  const auto wrong = [&] {
    fail_type("expected a column of " + std::string(expected) + ", got " + words_of(schema, 0));
  };
  if (schema.format == nullptr) wrong();
  if (schema.dictionary != nullptr) {
    // Text stored as indices into its distinct values, as pandas categories, polars
    // Categorical and Enum, and many Parquet writers give it.
    const ArrowSchema& values = *schema.dictionary;
    if (want != Want::Text || values.release == nullptr || values.format == nullptr || values.dictionary != nullptr)
      wrong();
    const ColumnView view{ColumnType::Dictionary, read_type(schema.format, Want::Integers),
                          read_type(values.format, Want::Text)};
    if (view.indices == ColumnType::Null || view.values == ColumnType::Null) wrong();
    return view;
  }
  if (std::string_view(schema.format) == "n") return ColumnView{};
  const ColumnType type = read_type(schema.format, want);
  if (type == ColumnType::Null) wrong();
  return ColumnView{type};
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
    case ColumnType::Utf8View: {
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
    case ColumnType::Dictionary: return values->text(indices[i]);
    default: return {};  // a null or integer column has no text
  }
}

namespace {

// A chunk of the array's window after the checks every array has: all null for Arrow's
// null type, else with `buffers` buffers (at least, for a layout of variadic buffers).
template <class Chunk>
Chunk window_of(ColumnType type, const ArrowArray& array, std::int64_t buffers, bool variadic) {
  Chunk chunk;
  chunk.length = array.length;
  if (type == ColumnType::Null) {
    check_array(array, 0);
    chunk.all_null = true;
    return chunk;
  }
  check_array(array, buffers);
  if (!variadic && array.n_buffers != buffers)
    fail_value("malformed Arrow array: " + std::to_string(array.n_buffers) + " buffers, expected " +
               std::to_string(buffers));
  chunk.type = type;
  chunk.offset = array.offset;
  chunk.validity = static_cast<const std::uint8_t*>(array.buffers[0]);
  return chunk;
}

}  // namespace

TextChunk text_chunk(ColumnType type, const ArrowArray& array, Validation level) {
  TextChunk chunk = window_of<TextChunk>(type, array, 3, type == ColumnType::Utf8View);
  if (chunk.all_null) return chunk;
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
      check_offsets<std::int32_t>(array, chunk, level);
    else
      check_offsets<std::int64_t>(array, chunk, level);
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
  IntChunk chunk = window_of<IntChunk>(type, array, 2, false);
  if (chunk.all_null) return chunk;
  chunk.values = array.buffers[1];
  if (chunk.values == nullptr && array.length > 0) fail_value("malformed Arrow array: no values buffer");
  check_extent(chunk.values, array.offset + array.length, value_width(type));
  return chunk;
}

DictionaryChunk::DictionaryChunk(const ColumnView& view, const ArrowArray& array) {
  // The indices are laid out as an integer column; the values are read in any order.
  const IntChunk indices = int_chunk(view.indices, array);
  if (array.dictionary == nullptr) fail_value("malformed Arrow array: a dictionary-encoded column without its dictionary");
  values_ = text_chunk(view.values, *array.dictionary, Validation::Full);
  const std::int64_t count = values_.length;
  indices_.assign(static_cast<std::size_t>(indices.length), 0);
  bool any_null = false;
  validity_.assign(static_cast<std::size_t>(indices.length / 8 + 1), 0);
  for (std::int64_t i = 0; i < indices.length; ++i) {
    if (indices.is_null(i)) {
      any_null = true;
      continue;
    }
    const std::int64_t index = indices.signed_value(i);
    if (index < 0 || index >= count)
      fail_value("malformed Arrow array: dictionary index " + std::to_string(index) + " of element " +
                 std::to_string(i) + " is out of range for a dictionary of " + std::to_string(count) + " values");
    indices_[static_cast<std::size_t>(i)] = index;
    if (values_.is_null(index)) {
      any_null = true;
      continue;
    }
    validity_[static_cast<std::size_t>(i >> 3)] = static_cast<std::uint8_t>(validity_[static_cast<std::size_t>(i >> 3)] | (1u << (i & 7)));
  }
  rows_.type = ColumnType::Dictionary;
  rows_.length = indices.length;
  rows_.all_null = indices.all_null;
  rows_.validity = any_null ? validity_.data() : nullptr;
  rows_.indices = indices_.data();
  rows_.values = &values_;
}

std::int64_t IntChunk::signed_value(std::int64_t i) const noexcept {
  const std::int64_t at = offset + i;
  switch (type) {
    case ColumnType::Int8: return static_cast<const std::int8_t*>(values)[at];
    case ColumnType::UInt8: return static_cast<const std::uint8_t*>(values)[at];
    case ColumnType::Int16: return static_cast<const std::int16_t*>(values)[at];
    case ColumnType::UInt16: return static_cast<const std::uint16_t*>(values)[at];
    case ColumnType::Int32: return static_cast<const std::int32_t*>(values)[at];
    case ColumnType::UInt32: return static_cast<const std::uint32_t*>(values)[at];
    case ColumnType::Int64: return static_cast<const std::int64_t*>(values)[at];
    default: {
      // An unsigned index past int64 is out of range of any dictionary.
      const std::uint64_t value = static_cast<const std::uint64_t*>(values)[at];
      return value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? -1 : static_cast<std::int64_t>(value);
    }
  }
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
