#include "columns/output.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cerrno>
#include <limits>
#include <new>
#include <type_traits>
#include <variant>

#include "columns/input.hpp"

namespace quiva::columns {
namespace {

// A valid, empty buffer for data buffers that hold no bytes: some consumers refuse a
// null data pointer even for an empty column.
const std::uint8_t EMPTY_BUFFER[8] = {};

struct ExportedArray {
  SharedChunk chunk;
  const void* buffers[3] = {};
};

void release_array(ArrowArray* array) noexcept {
  delete static_cast<ExportedArray*>(array->private_data);
  array->release = nullptr;
}

void release_schema(ArrowSchema* schema) noexcept { schema->release = nullptr; }

struct ExportedStream {
  OutKind kind;
  std::vector<SharedChunk> chunks;
  std::size_t next = 0;
  std::string last_error;
};

int stream_get_schema(ArrowArrayStream* stream, ArrowSchema* out) noexcept {
  export_schema(static_cast<ExportedStream*>(stream->private_data)->kind, out);
  return 0;
}

int stream_get_next(ArrowArrayStream* stream, ArrowArray* out) noexcept {
  auto* self = static_cast<ExportedStream*>(stream->private_data);
  if (self->next == self->chunks.size()) {
    *out = ArrowArray{};  // released: the end of the stream
    return 0;
  }
  try {
    export_array(self->chunks[self->next], out);
  } catch (const std::bad_alloc&) {
    self->last_error = "out of memory";
    return ENOMEM;
  }
  ++self->next;
  return 0;
}

const char* stream_last_error(ArrowArrayStream* stream) noexcept {
  const auto* self = static_cast<ExportedStream*>(stream->private_data);
  return self->last_error.empty() ? nullptr : self->last_error.c_str();
}

void release_stream(ArrowArrayStream* stream) noexcept {
  delete static_cast<ExportedStream*>(stream->private_data);
  stream->release = nullptr;
}

}  // namespace

namespace {

// The most bytes of text one result chunk holds: its offsets are 32-bit.
constexpr std::size_t MAX_TEXT = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

[[noreturn]] void too_large(std::uint64_t rows) {
  fail_value("a result of " + std::to_string(rows) + " rows is too large");
}

// Room for `rows` elements in all: a count no vector can hold is refused before any
// size is computed from it; one that merely cannot be had now fails in the allocation.
template <class Buffer>
void reserve_elements(Buffer& buffer, std::uint64_t elements, std::uint64_t rows) {
  if (elements > static_cast<std::uint64_t>(buffer.max_size())) too_large(rows);
  buffer.reserve(static_cast<std::size_t>(elements));
}

}  // namespace

void Builder::reserve(std::int64_t count, std::size_t bytes_each) {
  // Both are below 2^63, so their sum does not wrap.
  const std::uint64_t rows = static_cast<std::uint64_t>(chunk_.length) + static_cast<std::uint64_t>(count);
  if (bools_ != nullptr) {
    reserve_elements(bools_->bits, rows / 8 + 1, rows);
  } else if (texts_ != nullptr) {
    reserve_elements(texts_->offsets, rows + 1, rows);
      // A guess at the text, never more than a chunk can hold; no guess, no room.
    const std::size_t room = MAX_TEXT - std::min(texts_->data.size(), MAX_TEXT);
      const std::size_t guess = bytes_each == 0                                         ? 0
                                : static_cast<std::uint64_t>(count) > room / bytes_each ? room
                                                                                        : static_cast<std::size_t>(count) * bytes_each;
    texts_->data.reserve(texts_->data.size() + guess);
  } else if (ints_ != nullptr) {
    reserve_elements(ints_->values, rows, rows);
  } else {
    reserve_elements(bytes_->bytes, rows, rows);
  }
}

void Builder::text(std::string_view value) {
  mark(true);
  texts_->data.append(value.data(), value.size());
  if (texts_->data.size() > MAX_TEXT) fail_value("the text of one result chunk exceeds 2 GiB");
  texts_->offsets.push_back(static_cast<std::int32_t>(texts_->data.size()));
  ++chunk_.length;
}

std::pair<std::uint8_t*, std::int64_t> Builder::add_valid_booleans(std::int64_t count) {
  const std::int64_t first = chunk_.length;
  const auto bytes = static_cast<std::size_t>((first + count + 7) / 8);
  if (!chunk_.validity.empty()) {
    chunk_.validity.resize(bytes, 0);
    for (std::int64_t i = first; i < first + count; ++i)
      chunk_.validity[static_cast<std::size_t>(i >> 3)] |= static_cast<std::uint8_t>(1u << (i & 7));
  }
  bools_->bits.resize(bytes, 0);
  chunk_.length += count;
  return {bools_->bits.data(), first};
}

std::pair<std::uint8_t*, std::int64_t> Builder::add_booleans(std::int64_t count, const std::uint8_t* validity,
                                                              std::int64_t offset) {
  if (validity == nullptr) return add_valid_booleans(count);
  const std::int64_t first = chunk_.length;
  const auto bytes = static_cast<std::size_t>((first + count + 7) / 8);
  if (chunk_.validity.empty()) {
    // Every element before these is valid.
    chunk_.validity.assign(static_cast<std::size_t>(first / 8), 0xFF);
    if ((first & 7) != 0) chunk_.validity.push_back(static_cast<std::uint8_t>((1u << (first & 7)) - 1));
  }
  chunk_.validity.resize(bytes, 0);
  std::uint8_t* target = chunk_.validity.data();
  std::int64_t valid = 0;
  if ((first & 7) == 0 && (offset & 7) == 0) {
    // Whole bytes: copied, the bits past the last element cleared.
    std::memcpy(target + first / 8, validity + offset / 8, static_cast<std::size_t>((count + 7) / 8));
    if ((count & 7) != 0) target[bytes - 1] = static_cast<std::uint8_t>(target[bytes - 1] & ((1u << (count & 7)) - 1));
    for (std::size_t k = static_cast<std::size_t>(first / 8); k < bytes; ++k) valid += std::popcount(target[k]);
  } else {
    for (std::int64_t i = 0; i < count; ++i) {
      if (!bit_is_set(validity, offset + i)) continue;
      const std::int64_t at = first + i;
      target[at >> 3] = static_cast<std::uint8_t>(target[at >> 3] | (1u << (at & 7)));
      ++valid;
    }
  }
  chunk_.null_count += count - valid;
  if (chunk_.null_count == 0) chunk_.validity.clear();  // no null after all: no bitmap
  bools_->bits.resize(bytes, 0);
  chunk_.length += count;
  return {bools_->bits.data(), first};
}

std::pair<char*, std::int32_t*> Builder::open_texts(std::int64_t count, std::size_t width) {
  const std::size_t start = texts_->data.size();
  if (start > MAX_TEXT || static_cast<std::uint64_t>(count) > (MAX_TEXT - start) / width) return {nullptr, nullptr};
  texts_->data.resize(start + static_cast<std::size_t>(count) * width);
  const std::size_t first = texts_->offsets.size();
  texts_->offsets.resize(first + static_cast<std::size_t>(count));
  return {texts_->data.data() + start, texts_->offsets.data() + first};
}

std::span<char> Builder::add_fixed_width_texts(std::int64_t count, std::size_t width) {
  const std::size_t start = texts_->data.size();
  // Compared before multiplying, so that no count wraps past the limit.
  if (start > MAX_TEXT || static_cast<std::uint64_t>(count) > (MAX_TEXT - start) / width)
    fail_value("a result of " + std::to_string(count) + " values of " + std::to_string(width) +
               " characters is too large: one chunk holds at most 2 GiB of text");
  const std::size_t total = start + static_cast<std::size_t>(count) * width;
  for (std::int64_t i = chunk_.length; !chunk_.validity.empty() && i < chunk_.length + count; ++i) {
    if ((i & 7) == 0) chunk_.validity.push_back(0);
    chunk_.validity.back() = static_cast<std::uint8_t>(chunk_.validity.back() | (1u << (i & 7)));
  }
  texts_->data.resize(total);
  texts_->offsets.reserve(texts_->offsets.size() + static_cast<std::size_t>(count));
  for (std::int64_t i = 1; i <= count; ++i)
    texts_->offsets.push_back(static_cast<std::int32_t>(start + static_cast<std::size_t>(i) * width));
  chunk_.length += count;
  return {texts_->data.data() + start, total - start};
}

const char* arrow_format(OutKind kind) noexcept {
  switch (kind) {
    case OutKind::Bool: return "b";
    case OutKind::Text: return "u";
    default: return "i";
  }
}

void export_schema(OutKind kind, ArrowSchema* out) noexcept {
  *out = ArrowSchema{};
  out->format = arrow_format(kind);
  out->name = "";
  out->flags = ARROW_FLAG_NULLABLE;
  out->release = release_schema;
}

void export_array(const SharedChunk& chunk, ArrowArray* out) {
  auto* exported = new ExportedArray{chunk, {}};
  exported->buffers[0] = chunk->validity.empty() ? nullptr : chunk->validity.data();
  // Some consumers refuse a null data pointer even for an empty buffer.
  const auto buffer = [](const auto& values) -> const void* {
    return values.empty() ? static_cast<const void*>(EMPTY_BUFFER) : static_cast<const void*>(values.data());
  };
  std::visit(
      [&](const auto& values) {
        using Layout = std::decay_t<decltype(values)>;
        if constexpr (std::is_same_v<Layout, BoolValues>) {
          exported->buffers[1] = buffer(values.bits);
        } else if constexpr (std::is_same_v<Layout, TextValues>) {
          exported->buffers[1] = values.offsets.data();
          exported->buffers[2] = buffer(values.data);
        } else if constexpr (std::is_same_v<Layout, Int32Values>) {
          exported->buffers[1] = buffer(values.values);
        } else {
          exported->buffers[1] = buffer(values.bytes);
        }
      },
      chunk->values);
  *out = ArrowArray{};
  out->length = chunk->length;
  out->null_count = chunk->null_count;
  out->n_buffers = chunk->kind() == OutKind::Text ? 3 : 2;
  out->buffers = exported->buffers;
  out->release = release_array;
  out->private_data = exported;
}

void export_stream(OutKind kind, std::vector<SharedChunk> chunks, ArrowArrayStream* out) {
  auto* exported = new ExportedStream{kind, std::move(chunks), 0, {}};
  *out = ArrowArrayStream{};
  out->get_schema = stream_get_schema;
  out->get_next = stream_get_next;
  out->get_last_error = stream_last_error;
  out->release = release_stream;
  out->private_data = exported;
}

}  // namespace quiva::columns
