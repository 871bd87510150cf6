#include "quiva/rand.hpp"

#include "quiva/result.hpp"

namespace quiva {

std::uint64_t RandomSource::below(std::uint64_t n) {
  if (n == 0) fail_internal("random upper bound must be positive");
  // 2^64 mod n: values below it are rejected so the accepted range [t, 2^64) holds an
  // exact multiple of n values.
  const std::uint64_t threshold = (0 - n) % n;
  std::uint64_t x = next_u64();
  while (x < threshold) x = next_u64();
  return x % n;
}

std::uint32_t RandomSource::below_u32(std::uint32_t n) {
  const std::uint64_t r = below(n);
  if (r > UINT32_MAX) fail_internal("bounded random value must fit in u32");
  return static_cast<std::uint32_t>(r);
}

std::uint8_t RandomSource::below_u8(std::uint8_t n) {
  const std::uint64_t r = below(n);
  if (r > UINT8_MAX) fail_internal("bounded random value must fit in u8");
  return static_cast<std::uint8_t>(r);
}

}  // namespace quiva
