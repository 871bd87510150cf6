// Result columns: built one element at a time into buffers sized once per chunk, and
// handed out through the Arrow C Data and Stream Interfaces. Every struct handed out
// owns a share of the buffers it points at and frees it in its release callback.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "columns/arrow_abi.h"

namespace quiva::columns {

// The result kinds, in the order of Values' alternatives.
enum class OutKind : std::uint8_t { Bool, Text, Int32, Bytes };

// The values of a result chunk, laid out as Arrow lays out its kind: one layout per
// result kind, and a chunk holds only its own.
struct BoolValues {
  std::vector<std::uint8_t> bits;
};

// An allocator whose elements are left as they are when a vector grows: for a buffer
// every byte of which is written before it is read (a text result grown by what its rows
// will write, a joined chunk grown by the parts copied into it), so that growing it
// does not write each byte twice, nor touch fresh pages on one thread that the threads
// writing them would touch anyway.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() noexcept = default;
  template <class U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
using TextOffsets = std::vector<std::int32_t, UninitializedAllocator<std::int32_t>>;

// The bytes of a text result, grown by realloc: what is added is not written (every
// byte is written before it is read), and a large buffer grows by moving its pages, not
// its bytes (glibc's mremap), so that joining the ranges of a chunk run on several
// threads onto the first range's text touches no page of it again.
class TextBytes {
 public:
  TextBytes() noexcept = default;
  TextBytes(const TextBytes& other) { append(other.data(), other.size()); }
  TextBytes(TextBytes&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  TextBytes& operator=(TextBytes other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
  }
  ~TextBytes() { std::free(data_); }

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] char* data() noexcept { return data_; }
  [[nodiscard]] const char* data() const noexcept { return data_; }
  [[nodiscard]] std::string_view view() const noexcept { return {data_, size_}; }

  // Room for `capacity` bytes in all.
  void reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    void* grown = std::realloc(data_, capacity);
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
  }
  // `size` bytes: those added are not written.
  void resize(std::size_t size) {
    reserve(size);
    size_ = size;
  }
  void append(const char* bytes, std::size_t count) {
    if (count == 0) return;
    if (size_ + count > capacity_) reserve(std::max(size_ + count, 2 * capacity_));
    std::memcpy(data_ + size_, bytes, count);
    size_ += count;
  }
  friend bool operator==(const TextBytes& a, const TextBytes& b) noexcept { return a.view() == b.view(); }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

struct TextValues {
  TextOffsets offsets{0};  // length + 1 entries
  TextBytes data;
};
struct Int32Values {
  std::vector<std::int32_t> values;
};
struct ByteValues {  // one byte per element: the uf reader's state indices
  std::string bytes;
};
using Values = std::variant<BoolValues, TextValues, Int32Values, ByteValues>;

struct Chunk {
  std::int64_t length = 0;
  std::int64_t null_count = 0;
  std::vector<std::uint8_t> validity;  // empty while the chunk has no null
  Values values;

  explicit Chunk(OutKind kind) : values(values_of(kind)) {}
  [[nodiscard]] OutKind kind() const noexcept { return static_cast<OutKind>(values.index()); }
  // The layout of the chunk's kind; the caller knows which it is.
  template <class Layout>
  [[nodiscard]] const Layout& as() const noexcept {
    return *std::get_if<Layout>(&values);
  }

  [[nodiscard]] bool is_null(std::int64_t i) const noexcept {
    return !validity.empty() && ((validity[static_cast<std::size_t>(i >> 3)] >> (i & 7)) & 1) == 0;
  }
  [[nodiscard]] std::string_view text(std::int64_t i) const noexcept {
    const TextValues& text = as<TextValues>();
    const auto at = static_cast<std::size_t>(i);
    return text.data.view().substr(static_cast<std::size_t>(text.offsets[at]),
                                               static_cast<std::size_t>(text.offsets[at + 1] - text.offsets[at]));
  }
  [[nodiscard]] bool boolean(std::int64_t i) const noexcept {
    return ((as<BoolValues>().bits[static_cast<std::size_t>(i >> 3)] >> (i & 7)) & 1) != 0;
  }
  [[nodiscard]] std::int32_t int32(std::int64_t i) const noexcept {
    return as<Int32Values>().values[static_cast<std::size_t>(i)];
  }
  [[nodiscard]] std::uint8_t byte(std::int64_t i) const noexcept {
    return static_cast<std::uint8_t>(as<ByteValues>().bytes[static_cast<std::size_t>(i)]);
  }

 private:
  static Values values_of(OutKind kind) {
    switch (kind) {
      case OutKind::Bool: return BoolValues{};
      case OutKind::Text: return TextValues{};
      case OutKind::Int32: return Int32Values{};
      case OutKind::Bytes: return ByteValues{};
    }
    return BoolValues{};
  }
};

// Appends to a chunk, through the one layout of its kind (the others are null here).
class Builder {
 public:
  explicit Builder(Chunk& chunk) noexcept
      : chunk_(chunk),
        bools_(std::get_if<BoolValues>(&chunk.values)),
        texts_(std::get_if<TextValues>(&chunk.values)),
        ints_(std::get_if<Int32Values>(&chunk.values)),
        bytes_(std::get_if<ByteValues>(&chunk.values)) {}

  // Room for `count` more elements of about `bytes_each` bytes of text: ValueError for a
  // count no result can hold, MemoryError when the room cannot be had.
  void reserve(std::int64_t count, std::size_t bytes_each = 0);

  void null() {
    mark(false);
    if (bools_ != nullptr) push_bit(bools_->bits, false);
    else if (texts_ != nullptr) texts_->offsets.push_back(texts_->offsets.back());
    else if (ints_ != nullptr) ints_->values.push_back(0);
    else bytes_->bytes.push_back('\xFF');
    ++chunk_.null_count;
    ++chunk_.length;
  }
  void boolean(bool value) {
    mark(true);
    push_bit(bools_->bits, value);
    ++chunk_.length;
  }
  void text(std::string_view value);
  // Appends `count` valid elements, all false, to a Bool chunk, and returns the values
  // bitmap with the bit number of the first of them: a kernel over a chunk without
  // nulls sets its bits there, with nothing else to keep per element.
  [[nodiscard]] std::pair<std::uint8_t*, std::int64_t> add_valid_booleans(std::int64_t count);
  // Appends `count` elements to a Bool chunk, all false, valid where `validity` (a
  // bitmap read from bit `offset`; nullptr: all) says, and returns the values bitmap with
  // the bit number of the first of them, as add_valid_booleans does. The kernel leaves
  // the bit of a null row 0.
  [[nodiscard]] std::pair<std::uint8_t*, std::int64_t> add_booleans(std::int64_t count, const std::uint8_t* validity,
                                                                     std::int64_t offset);
  // Appends `count` valid texts of `width` bytes each to a Text chunk and returns
  // their bytes, for the caller to fill.
  [[nodiscard]] std::span<char> add_fixed_width_texts(std::int64_t count, std::size_t width);
  // Room for `count` texts of at most `width` bytes each, for a kernel that writes them
  // in place (format_fixed_width): the text grown by count × width and the offsets by
  // count; the first byte and the first offset, or nullptrs (nothing grown) where that
  // room is more than one chunk can hold. Every offset is set and the text cut to what
  // was written (close_texts), and each row's validity given (append_validity), before
  // any other element is appended.
  [[nodiscard]] std::pair<char*, std::int32_t*> open_texts(std::int64_t count, std::size_t width);
  void close_texts(const char* end) { texts_->data.resize(static_cast<std::size_t>(end - texts_->data.data())); }
  // Appends `count` (at most 64) elements whose values are already in place, valid where
  // bit r of `valid` is set: a word at a time while the chunk has no null.
  void append_validity(std::uint64_t valid, std::int64_t count) {
    const std::uint64_t all = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    if (chunk_.validity.empty() && valid == all) {
      chunk_.length += count;
      return;
    }
    for (std::int64_t r = 0; r < count; ++r) {
      const bool is_valid = ((valid >> r) & 1) != 0;
      mark(is_valid);
      chunk_.null_count += is_valid ? 0 : 1;
      ++chunk_.length;
    }
  }
  void int32(std::int32_t value) {
    mark(true);
    ints_->values.push_back(value);
    ++chunk_.length;
  }
  void byte(std::uint8_t value) {
    mark(true);
    bytes_->bytes.push_back(static_cast<char>(value));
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
  BoolValues* bools_;
  TextValues* texts_;
  Int32Values* ints_;
  ByteValues* bytes_;
};

// ORs the low `count` (at most 64) bits of `word` into `bits` from bit `at` on; the
// bytes they touch must exist.
inline void store_bits(std::uint8_t* bits, std::int64_t at, std::uint64_t word, std::int64_t count) noexcept {
  std::uint8_t* byte = bits + (at >> 3);
  const int shift = static_cast<int>(at & 7);
  if (shift == 0) {
    const auto bytes = static_cast<std::size_t>((count + 7) >> 3);
    if (bytes == 8) {
      std::uint64_t old = 0;
      std::memcpy(&old, byte, 8);
      old |= word;
      std::memcpy(byte, &old, 8);
      return;
    }
    for (std::size_t k = 0; k < bytes; ++k) byte[k] = static_cast<std::uint8_t>(byte[k] | (word >> (8 * k)));
    return;
  }
  // An unaligned start: the first byte takes 8 - shift bits, and so on.
  for (std::int64_t done = 0; done < count; ++byte) {
    const int room = done == 0 ? 8 - shift : 8;
    const int low = done == 0 ? shift : 0;
    *byte = static_cast<std::uint8_t>(*byte | ((word >> done) << low));
    done += room;
  }
}

using SharedChunk = std::shared_ptr<const Chunk>;

// The Arrow format of a result kind: "b", "u" or "i".
[[nodiscard]] const char* arrow_format(OutKind kind) noexcept;
void export_schema(OutKind kind, ArrowSchema* out) noexcept;
// An array sharing the chunk's buffers; its release drops the share.
void export_array(const SharedChunk& chunk, ArrowArray* out);
// A stream over the chunks, in order.
void export_stream(OutKind kind, std::vector<SharedChunk> chunks, ArrowArrayStream* out);

}  // namespace quiva::columns
