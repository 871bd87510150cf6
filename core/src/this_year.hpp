// The current year by the system clock (UTC), for the generators that must not draw a
// date from the future. Validation never reads the clock. Internal to the core.
#pragma once

#include <chrono>
#include <cstdint>

namespace quiva {

[[nodiscard]] inline std::uint16_t this_year() noexcept {
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  return static_cast<std::uint16_t>(static_cast<int>(std::chrono::year_month_day{today}.year()));
}

}  // namespace quiva
