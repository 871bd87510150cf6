// Today in Brasília by the system clock, for the generators that must not draw a date
// from the future (a processo's year, a certidão's, an access key's month). Validation
// never reads the clock. Internal to the core.
#pragma once

#include <chrono>
#include <cstdint>

namespace quiva {

// Brasília keeps UTC-3 the year round since 2019.
[[nodiscard]] inline std::chrono::year_month_day brasilia_today() noexcept {
  using namespace std::chrono;
  return year_month_day{floor<days>(system_clock::now() - hours(3))};
}

[[nodiscard]] inline std::uint16_t this_year() noexcept {
  return static_cast<std::uint16_t>(static_cast<int>(brasilia_today().year()));
}

}  // namespace quiva
