#include "quiva/text.hpp"

#include <algorithm>

#include "quiva/result.hpp"

namespace quiva {
namespace {

constexpr char ascii_upper(char c) noexcept { return is_ascii_lower(c) ? static_cast<char>(c - 0x20) : c; }

// Walks the text once, handing each kept character (already transformed) to `keep`.
// Bytes of multi-byte UTF-8 sequences are never ASCII, so a byte-wise walk drops
// every non-ASCII character whole.
template <class Keep>
void each_ascii_digit(std::string_view text, Keep&& keep) {
  for (const char c : text)
    if (is_ascii_digit(c) && !keep(c)) return;
}

template <class Keep>
void each_ascii_alphanumeric_upper(std::string_view text, Keep&& keep) {
  for (const char c : text)
    if ((is_ascii_digit(c) || is_ascii_upper(c) || is_ascii_lower(c)) && !keep(ascii_upper(c))) return;
}

}  // namespace

[[noreturn]] void fail_internal(const char* text) { throw InternalFailure(text); }

std::string keep_ascii_digits(std::string_view text) {
  std::string kept;
  each_ascii_digit(text, [&](char c) { kept.push_back(c); return true; });
  return kept;
}

std::string keep_ascii_alphanumerics_upper(std::string_view text) {
  std::string kept;
  each_ascii_alphanumeric_upper(text, [&](char c) { kept.push_back(c); return true; });
  return kept;
}

bool all_ascii_digits(std::string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), is_ascii_digit);
}

// The lenient validators' hot loop: written out plainly rather than through the
// walkers above, so it compiles to a compare and a store per byte.
std::size_t collect_ascii_digits(std::string_view text, std::span<char> out) noexcept {
  std::size_t count = 0;
  for (const char c : text) {
    if (!is_ascii_digit(c)) continue;
    if (count == out.size()) return count + 1;
    out[count++] = c;
  }
  return count;
}

std::size_t collect_ascii_alphanumerics_upper(std::string_view text, std::span<char> out) noexcept {
  std::size_t count = 0;
  for (const char c : text) {
    if (!is_ascii_digit(c) && !is_ascii_upper(c) && !is_ascii_lower(c)) continue;
    if (count == out.size()) return count + 1;
    out[count++] = ascii_upper(c);
  }
  return count;
}

}  // namespace quiva
