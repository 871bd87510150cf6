// The random source of the generators: one 64-bit xorshift state, seeded from the
// operating system once per thread and then by a keyed hash per call.
#pragma once

#include <cstdint>

namespace quiva {

// A new unpredictable 64-bit value on every call; never blocks.
[[nodiscard]] std::uint64_t fresh_seed() noexcept;

class RandomSource {
 public:
  static constexpr std::uint64_t ZERO_SEED_REPLACEMENT = 0x9E3779B97F4A7C15ULL;

  // A source for one generating call, seeded by fresh_seed().
  [[nodiscard]] static RandomSource seeded() noexcept { return from_seed(fresh_seed()); }
  // A reproducible source; a zero seed is replaced as in seeded().
  [[nodiscard]] static constexpr RandomSource from_seed(std::uint64_t seed) noexcept {
    return RandomSource(seed == 0 ? ZERO_SEED_REPLACEMENT : seed);
  }

  // One xorshift step (13, 7, 17); returns the new state.
  constexpr std::uint64_t next_u64() noexcept {
    std::uint64_t x = state_;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    state_ = x;
    return x;
  }

  // Uniform in [0, n) by rejection; n = 0 is an internal failure.
  std::uint64_t below(std::uint64_t n);
  std::uint32_t below_u32(std::uint32_t n);
  std::uint8_t below_u8(std::uint8_t n);

  [[nodiscard]] constexpr std::uint64_t state() const noexcept { return state_; }

 private:
  explicit constexpr RandomSource(std::uint64_t state) noexcept : state_(state) {}
  std::uint64_t state_;
};

}  // namespace quiva
