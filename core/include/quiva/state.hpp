// The 27 federative units and the five geographic regions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace quiva {

class Region {
 public:
  enum Value : std::uint8_t { Norte, Nordeste, CentroOeste, Sudeste, Sul };
  static constexpr std::uint8_t COUNT = 5;

  constexpr Region(Value value) noexcept : value_(value) {}
  // Precondition: index < COUNT.
  static constexpr Region from_index(std::uint8_t index) noexcept { return Region(static_cast<Value>(index)); }

  [[nodiscard]] constexpr std::uint8_t index() const noexcept { return value_; }
  constexpr operator Value() const noexcept { return value_; }

 private:
  Value value_;
};

class State {
 public:
  // Index order: alphabetical by abbreviation.
  enum Value : std::uint8_t {
    AC, AL, AM, AP, BA, CE, DF, ES, GO, MA, MG, MS, MT, PA,
    PB, PE, PI, PR, RJ, RN, RO, RR, RS, SC, SE, SP, TO
  };
  static constexpr std::uint8_t COUNT = 27;

  constexpr State(Value value) noexcept : value_(value) {}
  // Precondition: index < COUNT.
  static constexpr State from_index(std::uint8_t index) noexcept { return State(static_cast<Value>(index)); }

  [[nodiscard]] constexpr std::uint8_t index() const noexcept { return value_; }
  constexpr operator Value() const noexcept { return value_; }

  [[nodiscard]] std::string_view abbreviation() const noexcept;
  [[nodiscard]] std::string_view name() const noexcept;
  [[nodiscard]] Region region() const noexcept;

  // Exactly two bytes, ASCII letters compared without regard to case; no trimming.
  [[nodiscard]] static std::optional<State> from_abbreviation(std::string_view text) noexcept;

  static const std::array<State, COUNT> ALL;

 private:
  Value value_;
};

// The text form of a state is its abbreviation.
std::ostream& operator<<(std::ostream& out, State state);

}  // namespace quiva
