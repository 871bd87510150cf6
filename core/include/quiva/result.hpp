// Result values of fallible core operations, and the one exception type the core
// ever throws: an internal failure, raised only by guards that no valid input reaches.
#pragma once

#include <stdexcept>
#include <utility>
#include <variant>

namespace quiva {

// A broken invariant of the core (an unreachable guard was reached). Bad input never
// throws; it is answered with an error value instead.
class InternalFailure : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

[[noreturn]] void fail_internal(const char* text);

// Either a value or one of a document's error variants.
template <class T, class E>
class [[nodiscard]] Result {
 public:
  constexpr Result(T value) noexcept : state_(std::in_place_index<0>, std::move(value)) {}
  constexpr Result(E error) noexcept : state_(std::in_place_index<1>, error) {}

  [[nodiscard]] constexpr bool ok() const noexcept { return state_.index() == 0; }
  [[nodiscard]] constexpr const T& value() const& noexcept { return *std::get_if<0>(&state_); }
  [[nodiscard]] constexpr T&& value() && noexcept { return std::move(*std::get_if<0>(&state_)); }
  [[nodiscard]] constexpr E error() const noexcept { return *std::get_if<1>(&state_); }

 private:
  std::variant<T, E> state_;
};

}  // namespace quiva
