// Reading Python sequences: a list or tuple of str or None (or of int or None for
// IBGE codes) gathered into one Arrow layout the kernels read.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "columns/entries.hpp"
#include "columns/run.hpp"

namespace quiva::columns {
namespace {

// A function of the running interpreter's, by name; nullptr where it has none.
void* python_symbol(const char* name) noexcept {
#if defined(_WIN32)
  HMODULE python = GetModuleHandleW(L"python3.dll");
  return python == nullptr ? nullptr : reinterpret_cast<void*>(GetProcAddress(python, name));
#else
  return dlsym(RTLD_DEFAULT, name);
#endif
}

// CPython's UTF-8 view of a str: the str's own bytes for an ASCII one, no copy. It is
// in the stable ABI from 3.10 on and in every CPython since 3.3, so it is looked up by
// name where the interpreter runs; where it cannot be found (python3.dll of 3.9 does
// not export it) the code-point path below is used.
using Utf8View = const char* (*)(PyObject*, Py_ssize_t*);

Utf8View utf8_view() noexcept {
  static const Utf8View found = reinterpret_cast<Utf8View>(python_symbol("PyUnicode_AsUTF8AndSize"));
  return found;
}

// CPython's buffer protocol, through which a NumPy array of Python objects hands over
// its array of object pointers. It is in the stable ABI from 3.11 on and in every
// CPython since 3.0, so it is looked up by name where the interpreter runs, with the
// buffer's layout (unchanged since 3.0) spelled here; where it cannot be found
// (python3.dll before 3.11) such an array is read through a list of its items.
struct BufferView {
  void* buf;
  PyObject* obj;
  Py_ssize_t len;
  Py_ssize_t itemsize;
  int readonly;
  int ndim;
  char* format;
  Py_ssize_t* shape;
  Py_ssize_t* strides;
  Py_ssize_t* suboffsets;
  void* internal;
};
constexpr int BUFFER_C_CONTIGUOUS_WITH_FORMAT = 0x0020 | 0x0010 | 0x0008 | 0x0004;

struct BufferProtocol {
  int (*get)(PyObject*, BufferView*, int) = nullptr;
  void (*release)(BufferView*) = nullptr;
};


const BufferProtocol& buffer_protocol() noexcept {
  static const BufferProtocol found = [] {
    BufferProtocol protocol;
    protocol.get = reinterpret_cast<int (*)(PyObject*, BufferView*, int)>(python_symbol("PyObject_GetBuffer"));
    protocol.release = reinterpret_cast<void (*)(BufferView*)>(python_symbol("PyBuffer_Release"));
    if (protocol.get == nullptr || protocol.release == nullptr) protocol = {};
    return protocol;
  }();
  return found;
}

// A list or tuple of str or None gathered into one large_utf8 layout.
struct GatheredText {
  std::vector<std::int64_t> offsets{0};
  std::string data;
  std::vector<std::uint8_t> validity;
  bool any_null = false;

  void append_utf8(PyObject* text) {
    if (const Utf8View view = utf8_view(); view != nullptr) {
      Py_ssize_t size = 0;
      const char* bytes = view(text, &size);
      if (bytes == nullptr) throw PythonError{};  // an unpaired surrogate
      data.append(bytes, static_cast<std::size_t>(size));
      return;
    }
    // Most columns hold short ASCII text: read it as code points into a small buffer
    // without a temporary object; anything else goes through the UTF-8 encoder, which
    // also raises for an unpaired surrogate.
    const Py_ssize_t length = PyUnicode_GetLength(text);
    if (length < 0) throw PythonError{};
    Py_UCS4 buffer[64];
    if (length <= 64) {
      if (PyUnicode_AsUCS4(text, buffer, 64, 0) == nullptr) throw PythonError{};
      const std::size_t start = data.size();
      data.resize(start + static_cast<std::size_t>(length));
      char* out = data.data() + start;
      Py_UCS4 high = 0;
      for (Py_ssize_t i = 0; i < length; ++i) {
        high |= buffer[i];
        out[i] = static_cast<char>(buffer[i]);
      }
      if (high < 0x80) return;
      data.resize(start);
    }
    Ref bytes = check(PyUnicode_AsUTF8String(text));
    char* raw = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(bytes.get(), &raw, &size) < 0) throw PythonError{};
    data.append(raw, static_cast<std::size_t>(size));
  }
};

void set_bit(std::vector<std::uint8_t>& bits, Py_ssize_t i, bool value) {
  if (value) bits[static_cast<std::size_t>(i >> 3)] = static_cast<std::uint8_t>(bits[static_cast<std::size_t>(i >> 3)] | (1u << (i & 7)));
}

[[noreturn]] void fail_runtime(const char* message) {
  PyErr_SetString(PyExc_RuntimeError, message);
  throw PythonError{};
}

[[noreturn]] void fail_element(Py_ssize_t i, PyObject* item, const char* expected) {
  fail_type("element " + std::to_string(i) + " is of type '" + type_name(item) + "', expected " + expected);
}

// Whether an element is missing: None, and with pandas' missing values (`missing`: a
// tuple of its markers, pd.NA and pd.NaT) also those and a float NaN, as Series.isna
// reads an object column.
bool is_missing(PyObject* item, PyObject* missing) {
  if (item == Py_None) return true;
  if (missing == nullptr) return false;
  if (PyFloat_Check(item)) return std::isnan(PyFloat_AsDouble(item));
  const Py_ssize_t count = PyTuple_Size(missing);
  for (Py_ssize_t k = 0; k < count; ++k)
    if (item == PyTuple_GetItem(missing, k)) return true;
  return false;
}

// How many items ahead the gathering asks for an item's memory. The strs of a long
// list lie all over the heap, so reading one is a wait on memory rather than work:
// asked for early, several of those waits overlap.
constexpr Py_ssize_t kPrefetchDistance = 16;

// The object's head and, for a short ASCII str, its characters after it. Forced inline:
// GCC takes a function that only prefetches for one without effect, and drops its calls.
#if defined(__GNUC__) || defined(__clang__)
#define QUIVA_PREFETCH_INLINE [[gnu::always_inline]] inline
#else
#define QUIVA_PREFETCH_INLINE inline
#endif
QUIVA_PREFETCH_INLINE void prefetch_object(PyObject* item) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(item);
  __builtin_prefetch(reinterpret_cast<const char*>(item) + 48);
#else
  (void)item;
#endif
}

// The items of a list or tuple, read in one of three ways.
//
// Held: a list's items as they were when the call began, each held by a reference of
// ours for the whole call, so that no code that runs while it is read (an element's
// __index__), nor another thread while a kernel runs without the lock, can change or
// free what was read, and a text answered as it came is the item read. Holding and
// letting go touch every item: each is asked for ahead, as when gathering. A tuple
// cannot change, and a list made for this call alone (`owned`: pandas' values, listed)
// has no other reader or writer: theirs are borrowed.
//
// Read as gathered (`Reading::AsGathered`): where nothing runs while an item is read
// (a str or None, read by C code alone) and the answer is not an item (a bool, an int),
// each block's items are read from the list itself when the block is gathered, under
// the lock, as Python's own loop over the list reads them; a list another thread
// resizes while a kernel runs is an error, as a dict resized while iterated is.
//
// A NumPy array of Python objects (`objects`) is read the same way, where the array
// keeps its object pointers; one that hands over no such buffer is read through a list
// of its items made here. A list subclass's own __iter__ or __getitem__ is never called.
enum class Reading { Held, AsGathered };

class Items {
 public:
  Items(PyObject* sequence, const SequenceOptions& options, Reading reading) {
    if (!PyList_Check(sequence) && !PyTuple_Check(sequence)) {
      if (reading == Reading::AsGathered && view_buffer(sequence)) return;
      list_ = check(PySequence_List(sequence));
      sequence = list_.get();
    }
    const bool list = PyList_Check(sequence);
    if (list && reading == Reading::AsGathered) {
      size_ = PyList_Size(sequence);
      if (size_ < 0) throw PythonError{};
      as_gathered_ = sequence;
      return;
    }
    const Py_ssize_t size = list ? PyList_Size(sequence) : PyTuple_Size(sequence);
    if (size < 0) throw PythonError{};
    items_.resize(static_cast<std::size_t>(size));
    for (Py_ssize_t i = 0; i < size; ++i) {
      PyObject* item = list ? PyList_GetItem(sequence, i) : PyTuple_GetItem(sequence, i);
      if (item == nullptr) throw PythonError{};
      items_[static_cast<std::size_t>(i)] = item;
    }
    view_ = items_.data();
    size_ = size;
    held_ = list && !options.owned && !list_;
    if (held_) for_each_ahead([](PyObject* item) { Py_IncRef(item); });
  }
  Items(const Items&) = delete;
  Items& operator=(const Items&) = delete;
  ~Items() {
    if (held_) for_each_ahead([](PyObject* item) { Py_DecRef(item); });
    if (buffer_.obj != nullptr) buffer_protocol().release(&buffer_);
  }

  [[nodiscard]] Py_ssize_t size() const noexcept { return size_; }
  // Item i of a list read as gathered, or of the items read or viewed.
  [[nodiscard]] PyObject* operator[](Py_ssize_t i) const noexcept {
    return as_gathered_ != nullptr ? PyList_GetItem(as_gathered_, i) : view_[i];
  }
  // Asks for the memory of item i, if there is one.
  QUIVA_PREFETCH_INLINE void prefetch(Py_ssize_t i) const noexcept {
    if (i < size_) prefetch_object((*this)[i]);
  }
  // Before a block is gathered: a list read as gathered still has the size it began with.
  void check_size() const {
    if (as_gathered_ != nullptr && PyList_Size(as_gathered_) != size_)
      fail_runtime("the list changed size while it was read");
  }

 private:
  // Whether `array` handed over a one-dimensional, contiguous buffer of object pointers
  // (format "O"), now viewed. Anything else: false, and no error set.
  bool view_buffer(PyObject* array) {
    const BufferProtocol& protocol = buffer_protocol();
    if (protocol.get == nullptr) return false;
    BufferView view{};
    if (protocol.get(array, &view, BUFFER_C_CONTIGUOUS_WITH_FORMAT) < 0) {
      PyErr_Clear();
      return false;
    }
    const bool objects = view.ndim == 1 && view.format != nullptr && std::string_view(view.format) == "O" &&
                         view.itemsize == static_cast<Py_ssize_t>(sizeof(PyObject*));
    if (!objects) {
      protocol.release(&view);
      return false;
    }
    buffer_ = view;
    view_ = static_cast<PyObject* const*>(view.buf);
    size_ = view.len / view.itemsize;
    return true;
  }

  template <class Touch>
  void for_each_ahead(Touch touch) const noexcept {
    for (Py_ssize_t i = 0; i < size_; ++i) {
      prefetch(i + kPrefetchDistance);
      touch(view_[i]);
    }
  }

  std::vector<PyObject*> items_;
  PyObject* as_gathered_ = nullptr;  // borrowed: the caller's list
  PyObject* const* view_ = nullptr;
  Py_ssize_t size_ = 0;
  Ref list_;
  BufferView buffer_{};
  bool held_ = false;
};

// Rows [from, from + count) of str or None gathered into `gathered`, which is emptied
// first and keeps its memory.
void gather_text(const Items& items, Py_ssize_t from, Py_ssize_t count, PyObject* missing, GatheredText& gathered) {
  gathered.offsets.assign(1, 0);
  gathered.offsets.reserve(static_cast<std::size_t>(count) + 1);
  gathered.data.clear();
  gathered.data.reserve(static_cast<std::size_t>(count) * 14);
  gathered.validity.assign(static_cast<std::size_t>(count / 8 + 1), 0);
  gathered.any_null = false;
  items.check_size();
  for (Py_ssize_t i = 0; i < kPrefetchDistance; ++i) items.prefetch(from + i);
  for (Py_ssize_t i = 0; i < count; ++i) {
    items.prefetch(from + i + kPrefetchDistance);
    PyObject* item = items[from + i];
    if (PyUnicode_Check(item)) {
      gathered.append_utf8(item);
      set_bit(gathered.validity, i, true);
    } else if (is_missing(item, missing)) {
      gathered.any_null = true;
    } else {
      fail_element(from + i, item, "str or None");
    }
    gathered.offsets.push_back(static_cast<std::int64_t>(gathered.data.size()));
  }
}

TextChunk chunk_of(const GatheredText& gathered, Py_ssize_t count) {
  TextChunk chunk;
  chunk.type = ColumnType::LargeUtf8;
  chunk.length = count;
  chunk.validity = gathered.any_null ? gathered.validity.data() : nullptr;
  chunk.offsets_or_views = gathered.offsets.data();
  chunk.data = gathered.data.data();
  return chunk;
}

// Items of str or None run through a function block by block (one block, cut by the
// collector into ranges, where more than one thread is asked for); `after_block` sees
// each block's gathered text and the result chunk it gave, before the next is gathered.
template <class AfterBlock>
Result run_on_text_list(const Function& function, const Items& items, const UfArgument& uf, PyObject* missing,
                        int threads, AfterBlock&& after_block) {
  const Py_ssize_t size = items.size();
  const Py_ssize_t block = threads == 1 ? LIST_BLOCK_ROWS : std::max<Py_ssize_t>(size, 1);
  Collector collector(function, threads);
  GatheredText gathered;
  for (Py_ssize_t from = 0; from < size; from += block) {
    const Py_ssize_t count = std::min(block, size - from);
    gather_text(items, from, count, missing, gathered);
    collector.add(chunk_of(gathered, count), uf);
    after_block(gathered, from, count, collector.last_chunk());
  }
  if (size == 0) collector.add(chunk_of(gathered, 0), uf);
  return collector.finish(uf);
}

Result run_on_integer_list(const Function& function, const Items& items, const UfArgument& uf, PyObject* missing,
                           int threads) {
  const Py_ssize_t size = items.size();
  std::vector<std::int64_t> values(static_cast<std::size_t>(size), -1);
  std::vector<std::uint8_t> validity(static_cast<std::size_t>(size / 8 + 1), 0);
  bool any_null = false;
  for (Py_ssize_t i = 0; i < size; ++i) {
    PyObject* item = items[i];
    if (is_missing(item, missing)) {
      any_null = true;
      continue;
    }
    Ref number;
    if (PyLong_Check(item)) {
      number = Ref::borrow(item);
    } else if (PyIndex_Check(item)) {
      number = check(PyNumber_Index(item));
    } else {
      fail_element(i, item, "int or None");
    }
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number.get(), &overflow);
    if (value == -1 && PyErr_Occurred()) throw PythonError{};
    // A code no municipality can have (negative, or beyond 64 bits) finds none: -1.
    values[static_cast<std::size_t>(i)] = overflow != 0 ? -1 : value;
    set_bit(validity, i, true);
  }
  IntChunk chunk;
  chunk.type = ColumnType::Int64;
  chunk.length = size;
  chunk.validity = any_null ? validity.data() : nullptr;
  chunk.values = values.data();
  Collector collector(function, threads);
  collector.add(chunk, uf);
  return collector.finish(uf);
}

// A Bool or Int32 result as NumPy reads it: (values, mask), bytes of one bool or int32
// per row and of one bool per row, true where the row is null; written straight into
// the bytes objects.
Ref numpy_ready(const Result& result) {
  const auto rows = static_cast<Py_ssize_t>(result.length);
  const bool ints = result.kind == OutKind::Int32;
  Ref values_bytes = check(PyBytes_FromStringAndSize(nullptr, rows * (ints ? 4 : 1)));
  Ref mask_bytes = check(PyBytes_FromStringAndSize(nullptr, rows));
  char* values = PyBytes_AsString(values_bytes.get());
  char* mask = PyBytes_AsString(mask_bytes.get());
  std::size_t at = 0;
  for (const SharedChunk& chunk : result.chunks) {
    for (std::int64_t i = 0; i < chunk->length; ++i, ++at) {
      const bool null = chunk->is_null(i);
      mask[at] = static_cast<char>(null);
      if (ints) {
        const std::int32_t value = null ? 0 : chunk->int32(i);
        std::memcpy(values + 4 * at, &value, 4);
      } else {
        values[at] = static_cast<char>(!null && chunk->boolean(i));
      }
    }
  }
  return check(PyTuple_Pack(2, values_bytes.get(), mask_bytes.get()));
}

}  // namespace

Ref run_sequence(const Function& function, PyObject* sequence, PyObject* uf_object, const SequenceOptions& options) {
  if (!PyList_Check(sequence) && !PyTuple_Check(sequence) && !options.objects)
    fail_type("expected a list or tuple");
  const UfArgument uf(uf_object, function);
  // Items answered as they came (a text result), and items whose reading runs Python
  // code (an __index__), are held; the rest are read as they are gathered.
  const bool text_answer = function.result == OutKind::Text && &function != &uf_codes_reader();
  const Items items(sequence, options,
                    text_answer || function.argument() == Argument::Code ? Reading::Held : Reading::AsGathered);
  if (function.argument() == Argument::Code) {
    const Result result = run_on_integer_list(function, items, uf, options.missing, options.threads);
    return options.numpy ? numpy_ready(result) : to_list(result);
  }
  if (function.result != OutKind::Text || &function == &uf_codes_reader()) {
    Result result = run_on_text_list(function, items, uf, options.missing, options.threads,
                                     [](const GatheredText&, Py_ssize_t, Py_ssize_t, const Chunk&) {});
    if (&function == &uf_codes_reader()) return answer(nullptr, function, std::move(result));
    return options.numpy ? numpy_ready(result) : to_list(result);
  }
  // A text that comes out as it went in (a CPF already formatted) is answered with
  // the caller's own str: equal, immutable, and no new object to make.
  Ref list = check(PyList_New(items.size()));
  const auto answer_block = [&](const GatheredText& gathered, Py_ssize_t from, Py_ssize_t count, const Chunk& chunk) {
    for (Py_ssize_t i = 0; i < count; ++i) {
      // A str answered as it came is touched again (its count of references), long after
      // it was read: its memory is asked for ahead, as when gathering.
      items.prefetch(from + i + kPrefetchDistance);
      const auto at = static_cast<std::size_t>(i);
      const std::string_view input(gathered.data.data() + gathered.offsets[at],
                                   static_cast<std::size_t>(gathered.offsets[at + 1] - gathered.offsets[at]));
      const bool same = !chunk.is_null(i) && chunk.text(i) == input;
      PyList_SetItem(list.get(), from + i,
                     same ? Ref::borrow(items[from + i]).release() : element_to_python(chunk, i).release());
    }
  };
  (void)run_on_text_list(function, items, uf, options.missing, options.threads, answer_block);
  return list;
}

}  // namespace quiva::columns
