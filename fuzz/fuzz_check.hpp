// What the fuzz targets share: a check that stops the run on a broken invariant, and
// small independent oracles (ASCII filters written out here, not taken from the core)
// that the core's answers are compared with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

namespace quiva_fuzz {

[[noreturn]] inline void fail(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::fflush(stderr);
  __builtin_trap();
}

// The input as text: the core takes any bytes as UTF-8, malformed sequences included.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) noexcept {
  return {reinterpret_cast<const char*>(data), size};
}

inline bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
inline bool is_upper(char c) noexcept { return c >= 'A' && c <= 'Z'; }
inline bool is_lower(char c) noexcept { return c >= 'a' && c <= 'z'; }

inline bool all_digits(std::string_view text) noexcept {
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

inline bool all_equal(std::string_view text) noexcept {
  for (char c : text) {
    if (c != text.front()) return false;
  }
  return true;
}

// The ASCII digits of the text, in order.
inline std::string ascii_digits(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (is_digit(c)) kept += c;
  }
  return kept;
}

// The ASCII letters and digits of the text, in order, small letters made capital.
inline std::string ascii_alphanumerics_upper(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (is_digit(c) || is_upper(c)) {
      kept += c;
    } else if (is_lower(c)) {
      kept += static_cast<char>(c - 'a' + 'A');
    }
  }
  return kept;
}

// What operator<< writes for a value.
template <class T>
std::string streamed(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace quiva_fuzz

// A macro so that the failing condition's own text reaches the report.
#define FUZZ_REQUIRE(condition) \
  ((condition) ? static_cast<void>(0) : ::quiva_fuzz::fail(#condition, __FILE__, __LINE__))
