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

  // Uniform in [0, n) by rejection; n = 0 is an internal failure. Inline, so that a
  // constant bound (10 digits, 36 characters) turns both divisions into multiplications.
  std::uint64_t below(std::uint64_t n) {
    if (n == 0) fail_zero_bound();
    // 2^64 mod n: values below it are rejected so the accepted range [t, 2^64) holds an
    // exact multiple of n values.
    const std::uint64_t threshold = (0 - n) % n;
    std::uint64_t x = next_u64();
    while (x < threshold) x = next_u64();
    return x % n;
  }
  std::uint32_t below_u32(std::uint32_t n) {
    const std::uint64_t r = below(n);
    if (r > UINT32_MAX) fail_narrowing(32);
    return static_cast<std::uint32_t>(r);
  }
  std::uint8_t below_u8(std::uint8_t n) {
    const std::uint64_t r = below(n);
    if (r > UINT8_MAX) fail_narrowing(8);
    return static_cast<std::uint8_t>(r);
  }

  [[nodiscard]] constexpr std::uint64_t state() const noexcept { return state_; }

 private:
  explicit constexpr RandomSource(std::uint64_t state) noexcept : state_(state) {}
  [[noreturn]] static void fail_zero_bound();
  [[noreturn]] static void fail_narrowing(int bits);
  std::uint64_t state_;
};

}  // namespace quiva
