#include "quiva/rand.hpp"

#include "quiva/result.hpp"

namespace quiva {

void RandomSource::fail_zero_bound() { fail_internal("random upper bound must be positive"); }

void RandomSource::fail_narrowing(int bits) {
  fail_internal(bits == 32 ? "bounded random value must fit in u32" : "bounded random value must fit in u8");
}

}  // namespace quiva
