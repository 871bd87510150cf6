// The readings every all-digit document shares, built from a small description of
// the document so that its unit keeps only its own rule. Internal to the core.
//
// A description `Doc` gives:
//   Value, Error          the validated value type and the document's error enum;
//   LENGTH, MASK          the digit count and the canonical written form ('#' a digit);
//   rule_error(digits)    the first rule the digits break, or nothing;
//   make(digits)          the one way checked digits become a Value.
// and may give its own readings in place of the mask's:
//   read_strict(text, digits) -> std::optional<Error>
//   read_lenient(text, digits) -> bool
// Everything here is a template over `Doc`, so each unit's public functions compile
// to what it would have written out by hand.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "layout.hpp"
#include "quiva/rand.hpp"
#include "quiva/result.hpp"
#include "quiva/text.hpp"

namespace quiva::document {

template <class Doc>
using Digits = std::array<char, Doc::LENGTH>;

template <class Doc>
inline constexpr std::size_t FORMATTED_LENGTH = Doc::MASK.size();

// A layout fault in the document's own terms. Every all-digit error enum names its
// length, format and character errors alike; a document written without separators
// has no format error, and its mask never gives one.
template <class Error>
[[nodiscard]] constexpr Error error_of(layout::LayoutError error) noexcept {
  switch (error) {
    case layout::LayoutError::Length: return Error::InvalidLength;
    case layout::LayoutError::Format:
      if constexpr (requires { Error::InvalidFormat; }) return Error::InvalidFormat;
      else return Error::InvalidLength;
    case layout::LayoutError::Characters: break;
  }
  return Error::InvalidCharacters;
}

// The strict reading, then the document's rule: nothing when the text is valid.
template <class Doc>
[[nodiscard]] std::optional<typename Doc::Error> read_checked(std::string_view text, Digits<Doc>& digits) noexcept {
  if constexpr (requires { Doc::read_strict(text, digits); }) {
    if (const auto error = Doc::read_strict(text, digits)) return error;
  } else {
    if (const auto error = layout::read_strict(text, Doc::MASK, digits))
      return error_of<typename Doc::Error>(*error);
  }
  return Doc::rule_error(digits);
}

// The lenient reading: whatever is around them, exactly the document's digits.
template <class Doc>
[[nodiscard]] bool read_lenient(std::string_view text, Digits<Doc>& digits) noexcept {
  if constexpr (requires { Doc::read_lenient(text, digits); }) {
    return Doc::read_lenient(text, digits);
  } else {
    return collect_ascii_digits(text, digits) == Doc::LENGTH;
  }
}

// The lenient reading of a valid document, for the accessors that take a text.
template <class Doc>
[[nodiscard]] bool read_valid(std::string_view text, Digits<Doc>& digits) noexcept {
  return read_lenient<Doc>(text, digits) && !Doc::rule_error(digits);
}

template <class Doc>
[[nodiscard]] Result<typename Doc::Value, typename Doc::Error> parse(std::string_view text) noexcept {
  Digits<Doc> digits{};
  if (const auto error = read_checked<Doc>(text, digits)) return *error;
  return Doc::make(digits);
}

template <class Doc>
[[nodiscard]] std::optional<typename Doc::Error> is_valid_strict(std::string_view text) noexcept {
  Digits<Doc> digits{};
  return read_checked<Doc>(text, digits);
}

template <class Doc>
[[nodiscard]] bool is_valid(std::string_view text) noexcept {
  Digits<Doc> digits{};
  return read_valid<Doc>(text, digits);
}

// The digits laid out in the mask; false (and `out` unchanged) where the lenient
// reading finds no document.
template <class Doc>
[[nodiscard]] bool format_into(std::string_view text, std::span<char, FORMATTED_LENGTH<Doc>> out) noexcept {
  Digits<Doc> digits{};
  if (!read_lenient<Doc>(text, digits)) return false;
  layout::write_masked(digits, Doc::MASK, out);
  return true;
}

template <class Doc>
[[nodiscard]] std::optional<std::string> format(std::string_view text) {
  std::array<char, FORMATTED_LENGTH<Doc>> out{};
  if (!format_into<Doc>(text, out)) return std::nullopt;
  return std::string(out.data(), out.size());
}

// The written form of digits already checked.
template <class Doc>
[[nodiscard]] std::string formatted(const Digits<Doc>& digits) {
  std::string out(FORMATTED_LENGTH<Doc>, '\0');
  layout::write_masked(digits, Doc::MASK, out);
  return out;
}

// A draw from a freshly seeded source, for the generate() that takes none.
template <class Draw>
[[nodiscard]] auto draw_seeded(Draw draw) {
  RandomSource source = RandomSource::seeded();
  return draw(source);
}

}  // namespace quiva::document
