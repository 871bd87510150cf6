// The batched CPF and CNPJ tests, compiled once per instruction set by Highway; best()
// picks the widest the processor has, at the first call.


#if !defined(QUIVA_HAVE_HWY)
#include "columns/digit_batch.hpp"

namespace quiva::columns::digit_batch {
std::size_t supported(std::array<const Kernels*, 4>&) noexcept { return 0; }
const Kernels* best() noexcept { return nullptr; }
}  // namespace quiva::columns::digit_batch

#else
// Highway's wider x86 sets (AVX-512) would take groups of 64 rows, a whole block of
// results, for little gain on a test this short; SVE's vectors have no fixed width.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_AVX3 | HWY_AVX3_DL | HWY_SSSE3 | HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128)
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "columns/digit_batch.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include "columns/digit_batch.hpp"

HWY_BEFORE_NAMESPACE();
namespace quiva::columns::digit_batch {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128

using D = hn::ScalableTag<std::uint8_t>;  // a group: one row per byte lane
using D128 = hn::Full128<std::uint8_t>;   // one row
using V = hn::Vec<D>;
using V128 = hn::Vec<D128>;
constexpr std::size_t GROUP = hn::MaxLanes(D());
constexpr std::size_t BLOCKS = GROUP / 16;
static_assert(GROUP == 16 || GROUP == 32);

alignas(16) constexpr std::uint8_t NOTHING[16] = {};

// The sixteen bytes of row r (its digits in order, separators after them) with the
// bias taken off, and the row's place in the unsure and 14-character masks.
template <class Offset>
HWY_INLINE V128 gather_row(const char* data, const Offset* offsets, std::size_t r, Offset first, Offset last,
                           Offset& anomalies, std::uint64_t& unsure, std::uint64_t& fourteen) {
  const D128 d;
  const Offset start = offsets[r];
  const Offset end = offsets[r + 1];
  const Offset length = end - start;
  // Any offset out of order: the group is left to the reader, which names it.
  anomalies |= static_cast<Offset>((start < first) | (end < start) | (end > last));
  const bool room = start <= last - 16;  // sixteen bytes can be loaded from the start
  const std::size_t shape = room && length >= 0 && length < 16 ? static_cast<std::size_t>(length) : 0;
  const auto* from = room ? reinterpret_cast<const std::uint8_t*>(data + start) : NOTHING;
  unsure |= static_cast<std::uint64_t>(!room || (length >= 12 && length != 14)) << r;
  fourteen |= static_cast<std::uint64_t>(shape == 14) << r;
  const V128 gathered = hn::TableLookupBytesOr0(hn::LoadU(d, from), hn::Load(d, SHUFFLE[shape].data()));
  return hn::Sub(gathered, hn::Load(d, BIAS[shape].data()));
}

// Row r of each 16-row block of the group, block b in lanes 16 b to 16 b + 15, each read
// by `gather` (a document's reader of one row).
template <class Gather, std::size_t Blocks = BLOCKS>
HWY_INLINE V group_row(const Gather& gather, std::size_t r) {
  if constexpr (Blocks == 1) {
    return gather(r);
  } else {
    const V128 low = gather(r);
    const V128 high = gather(16 + r);
    return hn::Combine(hn::Simd<std::uint8_t, 16 * Blocks, 0>(), high, low);
  }
}

// Four rounds of interleaving pairs eight apart turn the 16 x 16 bytes of each block:
// afterwards vector j holds byte j of every row. The result is in `rows` or `spare`.
HWY_INLINE const V* transpose(V* rows, V* spare) {
  const D d;
  V* in = rows;
  V* out = spare;
  for (int round = 0; round < 4; ++round) {
    for (std::size_t i = 0; i < 8; ++i) {
      out[2 * i] = hn::InterleaveLower(d, in[i], in[i + 8]);
      out[2 * i + 1] = hn::InterleaveUpper(d, in[i], in[i + 8]);
    }
    V* swap = in;
    in = out;
    out = swap;
  }
  return in;
}

// The remainder of the weighted sum in each 16-bit lane, 10 read as 0: a check digit.
HWY_INLINE hn::Vec<hn::Repartition<std::uint16_t, D>> check_digit(hn::Vec<hn::Repartition<std::uint16_t, D>> sum) {
  const hn::Repartition<std::uint16_t, D> d16;
  // The quotient by eleven as a multiply-high: exact for every sum below 2^12.
  const auto quotient = hn::MulHigh(sum, hn::Set(d16, 5958));
  const auto remainder = hn::Sub(sum, hn::Mul(quotient, hn::Set(d16, 11)));
  return hn::IfThenZeroElse(hn::Eq(remainder, hn::Set(d16, 10)), remainder);
}

template <class Mask, class Tag>
HWY_INLINE std::uint64_t bits_of(Tag d, Mask mask) {
  std::uint8_t bytes[8] = {};
  hn::StoreMaskBits(d, mask, bytes);
  std::uint64_t word = 0;
  for (std::size_t k = 0; k < (hn::MaxLanes(d) + 7) / 8; ++k) word |= static_cast<std::uint64_t>(bytes[k]) << (8 * k);
  return word;
}

// One group of GROUP rows from `offsets`: the valid bits, with those that are unsure.
template <class Offset>
HWY_INLINE Bits cpf_group(const char* data, const Offset* offsets, Offset first, Offset last) {
  const D d;
  Offset anomalies = 0;
  std::uint64_t unsure = 0;
  std::uint64_t fourteen = 0;
  // Row r of block b in lane 16 b + r: Highway's interleaves work within 16-byte blocks,
  // so each block is turned on its own.
  const auto gather = [&](std::size_t row) {
    return gather_row(data, offsets, row, first, last, anomalies, unsure, fourteen);
  };
  V rows[16];
  for (std::size_t r = 0; r < 16; ++r) rows[r] = group_row(gather, r);
  if (anomalies != 0) return {0, (1ULL << GROUP) - 1};
  V turned[16];
  const V* digits = transpose(rows, turned);

  // Every digit below ten, the separators in place, the eleven digits not all equal.
  V highest = digits[0];
  V lowest = digits[0];
  for (std::size_t j = 1; j < 11; ++j) {
    highest = hn::Max(highest, digits[j]);
    lowest = hn::Min(lowest, digits[j]);
  }
  const V rest = hn::Or(hn::Or(digits[11], digits[12]), hn::Or(hn::Or(digits[13], digits[14]), digits[15]));
  const auto in_layout = hn::And(hn::Eq(hn::Min(highest, hn::Set(d, 9)), highest), hn::Eq(rest, hn::Zero(d)));
  const auto valid_layout = hn::AndNot(hn::Eq(highest, lowest), in_layout);

  // Modulo 11, ten times the CPF's first weighted sum (weights 10 down to 2) is the sum
  // of the nine digits weighted 1 to 9, and ten times the second (11 down to 2, over ten
  // digits) the sum of the ten weighted 0 to 9. Both are made of the running sums from
  // the right, tails[k] = digits k to 8: sum(j * d_j) = tails[1] + ... + tails[8]. In
  // bytes every part stays below 256; their totals are taken in 16-bit lanes.
  V tails[9];
  tails[8] = digits[8];
  for (std::size_t k = 8; k-- > 1;) tails[k] = hn::Add(tails[k + 1], digits[k]);
  const V plain = hn::Add(tails[1], digits[0]);                           // <= 81
  const V head_sum = hn::Add(hn::Add(tails[1], tails[2]), tails[3]);           // <= 189
  const V tail_sum = hn::Add(hn::Add(hn::Add(tails[4], tails[5]), hn::Add(tails[6], tails[7])), tails[8]);  // <= 135

  const hn::Repartition<std::uint16_t, D> d16;
  const hn::Half<D> dh;
  std::uint64_t digits_match = 0;
  for (std::size_t half = 0; half < 2; ++half) {
    const auto widen = [&](V v) {
      return half == 0 ? hn::PromoteTo(d16, hn::LowerHalf(dh, v)) : hn::PromoteTo(d16, hn::UpperHalf(dh, v));
    };
    const auto weighted = hn::Add(widen(head_sum), widen(tail_sum));
    const auto ninth = widen(digits[9]);
    const auto first_digit = check_digit(hn::Add(weighted, widen(plain)));
    const auto second_digit = check_digit(hn::Add(weighted, hn::Mul(ninth, hn::Set(d16, 9))));
    const auto match = hn::And(hn::Eq(first_digit, ninth), hn::Eq(second_digit, widen(digits[10])));
    digits_match |= bits_of(d16, match) << (half * GROUP / 2);
  }
  // A 14-character row in another layout may still hold eleven digits among its
  // symbols: the reader decides it.
  unsure |= fourteen & ~bits_of(d, in_layout);
  return {bits_of(d, valid_layout) & digits_match & ~unsure, unsure};
}

// The CNPJ's sixteen bytes of row r (see CnpjGather), and the row's place in the unsure
// and formatted-length masks. Sixteen bytes are loaded from the start and two bytes
// on, so a row is batched only where eighteen bytes can be read from its start.
template <class Offset>
HWY_INLINE V128 cnpj_gather_row(const char* data, const Offset* offsets, std::size_t r, Offset first, Offset last,
                                Offset& anomalies, std::uint64_t& unsure, std::uint64_t& eighteen) {
  const D128 d;
  const Offset start = offsets[r];
  const Offset end = offsets[r + 1];
  const Offset length = end - start;
  anomalies |= static_cast<Offset>((start < first) | (end < start) | (end > last));
  const bool room = start <= last - 18;
  const std::size_t shape = !room ? 0 : length == 14 ? 1 : length == 18 ? 2 : 0;
  const auto* from = room ? reinterpret_cast<const std::uint8_t*>(data + start) : NOTHING;
  const auto* from2 = room ? from + 2 : NOTHING;
  // A text shorter than fourteen holds fewer than fourteen letters and digits: invalid.
  // Fifteen to seventeen characters, or more than eighteen, may hold them among others.
  unsure |= static_cast<std::uint64_t>(!room || (length > 14 && length != 18)) << r;
  eighteen |= static_cast<std::uint64_t>(shape == 2) << r;
  const auto gather = [&](const std::uint8_t* at, const CnpjGather& table) {
    return hn::Sub(hn::TableLookupBytesOr0(hn::LoadU(d, at), hn::Load(d, table.shuffle[shape].data())),
                   hn::Load(d, table.bias[shape].data()));
  };
  return hn::Or(gather(from, CNPJ_FIRST), gather(from2, CNPJ_SECOND));
}

// The CNPJ's check digit of a weighted sum: its remainder by eleven r, 0 where r < 2,
// else 11 - r.
HWY_INLINE hn::Vec<hn::Repartition<std::uint16_t, D>> cnpj_check_digit(
    hn::Vec<hn::Repartition<std::uint16_t, D>> sum) {
  const hn::Repartition<std::uint16_t, D> d16;
  const auto quotient = hn::MulHigh(sum, hn::Set(d16, 5958));  // exact below 2^15
  const auto remainder = hn::Sub(sum, hn::Mul(quotient, hn::Set(d16, 11)));
  const auto low = hn::Eq(hn::Min(remainder, hn::Set(d16, 1)), remainder);
  return hn::IfThenZeroElse(low, hn::Sub(hn::Set(d16, 11), remainder));
}

// One group of GROUP CNPJs: the valid bits, with those that are unsure.
template <class Offset>
HWY_INLINE Bits cnpj_group(const char* data, const Offset* offsets, Offset first, Offset last) {
  const D d;
  Offset anomalies = 0;
  std::uint64_t unsure = 0;
  std::uint64_t eighteen = 0;
  const auto gather = [&](std::size_t row) {
    return cnpj_gather_row(data, offsets, row, first, last, anomalies, unsure, eighteen);
  };
  V rows[16];
  for (std::size_t r = 0; r < 16; ++r) rows[r] = group_row(gather, r);
  if (anomalies != 0) return {0, (1ULL << GROUP) - 1};
  V turned[16];
  const V* read = transpose(rows, turned);

  // The base's characters upper-cased (as the row-at-a-time reader does), each a digit
  // (0-9) or a capital letter (17-42); the check digits digits; the separators in place;
  // the base's twelve characters not all equal.
  V chars[12];
  auto in_layout = hn::Eq(hn::Or(read[14], read[15]), hn::Zero(d));
  for (std::size_t j = 0; j < 12; ++j) {
    const V lower = hn::Sub(read[j], hn::Set(d, 'a' - '0'));
    const V folded = hn::Sub(read[j], hn::And(hn::VecFromMask(d, hn::Eq(hn::Min(lower, hn::Set(d, 25)), lower)),
                                              hn::Set(d, 'a' - 'A')));
    const V letter = hn::Sub(folded, hn::Set(d, 'A' - '0'));
    const auto ok =
        hn::Or(hn::Eq(hn::Min(folded, hn::Set(d, 9)), folded), hn::Eq(hn::Min(letter, hn::Set(d, 25)), letter));
    in_layout = hn::And(in_layout, ok);
    chars[j] = folded;
  }
  const V checks = hn::Max(read[12], read[13]);
  in_layout = hn::And(in_layout, hn::Eq(hn::Min(checks, hn::Set(d, 9)), checks));
  V highest = chars[0];
  V lowest = chars[0];
  for (std::size_t j = 1; j < 12; ++j) {
    highest = hn::Max(highest, chars[j]);
    lowest = hn::Min(lowest, chars[j]);
  }
  const auto valid_layout = hn::AndNot(hn::Eq(highest, lowest), in_layout);

  // Characters weighted alike (5 4 3 2 at 0-3 and again at 8-11) are added in bytes (at
  // most 84 in a row in the layout). Modulo eleven the second sum (weights 6 5 4 3 2 9 8 7
  // 6 5 4 3 and 2 on the first check digit) is the first plus the plain sum of the base
  // plus three times character 4 (whose weight goes from 9 to 2: less 7, or plus 4).
  const V pairs[4] = {hn::Add(chars[0], chars[8]), hn::Add(chars[1], chars[9]), hn::Add(chars[2], chars[10]),
                      hn::Add(chars[3], chars[11])};
  constexpr std::uint16_t PAIR_WEIGHTS[4] = {5, 4, 3, 2};
  constexpr std::uint16_t MIDDLE_WEIGHTS[4] = {9, 8, 7, 6};  // characters 4-7
  const hn::Repartition<std::uint16_t, D> d16;
  const hn::Half<D> dh;
  std::uint64_t digits_match = 0;
  for (std::size_t half = 0; half < 2; ++half) {
    const auto widen = [&](V v) {
      return half == 0 ? hn::PromoteTo(d16, hn::LowerHalf(dh, v)) : hn::PromoteTo(d16, hn::UpperHalf(dh, v));
    };
    auto first_sum = hn::Zero(d16);
    auto plain = hn::Zero(d16);
    for (std::size_t k = 0; k < 4; ++k) {
      const auto pair = widen(pairs[k]);
      const auto middle = widen(chars[4 + k]);
      first_sum = hn::Add(first_sum, hn::Add(hn::Mul(pair, hn::Set(d16, PAIR_WEIGHTS[k])),
                                             hn::Mul(middle, hn::Set(d16, MIDDLE_WEIGHTS[k]))));
      plain = hn::Add(plain, hn::Add(pair, middle));
    }
    const auto first_digit = cnpj_check_digit(first_sum);
    const auto fourth = hn::Mul(widen(chars[4]), hn::Set(d16, 3));
    const auto second_sum = hn::Add(hn::Add(first_sum, plain), hn::Add(fourth, hn::Add(first_digit, first_digit)));
    const auto second_digit = cnpj_check_digit(second_sum);
    const auto match = hn::And(hn::Eq(first_digit, widen(read[12])), hn::Eq(second_digit, widen(read[13])));
    digits_match |= bits_of(d16, match) << (half * GROUP / 2);
  }
  // An eighteen-character row with its separators out of place may still hold fourteen
  // letters and digits among its symbols: the reader decides it.
  unsure |= eighteen & ~bits_of(d, hn::Eq(hn::Or(read[14], read[15]), hn::Zero(d)));
  return {bits_of(d, valid_layout) & digits_match & ~unsure, unsure};
}

template <auto Group, class Offset>
Bits test_rows(const char* data, const Offset* offsets, std::int64_t count, Offset first, Offset last) {
  Bits bits;
  std::size_t r = 0;
  for (; r + GROUP <= static_cast<std::size_t>(count); r += GROUP) {
    const Bits group = Group(data, offsets + r, first, last);
    bits.valid |= group.valid << r;
    bits.unsure |= group.unsure << r;
  }
  if (r < static_cast<std::size_t>(count)) bits.unsure |= (count - r == 64 ? ~0ULL : ((1ULL << (count - r)) - 1)) << r;
  return bits;
}

Bits cpf32(const char* data, const std::int32_t* offsets, std::int64_t count, std::int32_t first, std::int32_t last) {
  return test_rows<cpf_group<std::int32_t>>(data, offsets, count, first, last);
}
Bits cpf64(const char* data, const std::int64_t* offsets, std::int64_t count, std::int64_t first, std::int64_t last) {
  return test_rows<cpf_group<std::int64_t>>(data, offsets, count, first, last);
}
Bits cnpj32(const char* data, const std::int32_t* offsets, std::int64_t count, std::int32_t first, std::int32_t last) {
  return test_rows<cnpj_group<std::int32_t>>(data, offsets, count, first, last);
}
Bits cnpj64(const char* data, const std::int64_t* offsets, std::int64_t count, std::int64_t first, std::int64_t last) {
  return test_rows<cnpj_group<std::int64_t>>(data, offsets, count, first, last);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace quiva::columns::digit_batch
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#if HWY_ARCH_X86 && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32) && !defined(__APPLE__)
#include <cpuid.h>
#endif

namespace quiva::columns::digit_batch {
namespace {

#define QUIVA_KERNELS(name, target) \
  Kernels { name, {target::cpf32, target::cpf64}, {target::cnpj32, target::cnpj64} }

// Highway's own choice needs its compiled library; the features each set was compiled
// for are few enough to ask the processor for here (GCC and Clang on x86, off Windows
// and macOS, where the compiler's cpu-model runtime is not sure to be there: there every
// row takes the row-at-a-time test).
#if HWY_ARCH_X86 && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32) && !defined(__APPLE__)
#define QUIVA_X86_DISPATCH 1
#if HWY_TARGETS & HWY_AVX2
const Kernels AVX2 = QUIVA_KERNELS("AVX2", N_AVX2);
#endif
#if HWY_TARGETS & HWY_SSE4
const Kernels SSE4 = QUIVA_KERNELS("SSE4", N_SSE4);
#endif
// Clang's __builtin_cpu_supports does not know F16C: read from CPUID.
bool has_f16c() noexcept {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_F16C) != 0;
}
bool has_sse4() noexcept {
  return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse4.2") &&
         __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("aes");
}
bool has_avx2() noexcept {
  return has_sse4() && __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("fma") &&
         has_f16c();
}
#endif
#if HWY_ARCH_ARM_A64 && (HWY_TARGETS & HWY_NEON)
const Kernels NEON = QUIVA_KERNELS("NEON", N_NEON);
#endif

}  // namespace

std::size_t supported(std::array<const Kernels*, 4>& out) noexcept {
  std::size_t count = 0;
#if defined(QUIVA_X86_DISPATCH)
#if HWY_TARGETS & HWY_AVX2
  if (has_avx2()) out[count++] = &AVX2;
#endif
#if HWY_TARGETS & HWY_SSE4
  if (has_sse4()) out[count++] = &SSE4;
#endif
#elif HWY_ARCH_ARM_A64 && (HWY_TARGETS & HWY_NEON)
  out[count++] = &NEON;  // every 64-bit Arm processor has it
#endif
  (void)out;
  return count;
}

const Kernels* best() noexcept {
  static const Kernels* const chosen = [] {
    std::array<const Kernels*, 4> all{};
    return supported(all) > 0 ? all[0] : nullptr;
  }();
  return chosen;
}

}  // namespace quiva::columns::digit_batch
#endif
#endif  // QUIVA_HAVE_HWY
