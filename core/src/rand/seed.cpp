// Placeholder seed source, replaced by the per-thread keyed-hash source.
#include <chrono>

#include "quiva/rand.hpp"

namespace quiva {

std::uint64_t fresh_seed() noexcept {
  static thread_local std::uint64_t counter = 0;
  const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return (now ^ (++counter * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL;
}

}  // namespace quiva
