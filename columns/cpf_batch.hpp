// The lenient CPF test of many rows at once, for the two layouts nearly every column
// holds (11 digits, ###.###.###-##): each row's bytes gathered into digit order by a
// shuffle chosen by its length, a group of rows turned so that each vector holds one
// digit of every row, and the check digits of the whole group computed side by side.
// A row it cannot settle (another length, a 14-character text that is not the
// formatted layout, a row too near the end of the data to load 16 bytes) is left to
// the row-at-a-time test, which stays the reference: both give the same answers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quiva::columns::cpf_batch {

// The answers for up to 64 consecutive rows: bit i of `valid` for row i, where bit i
// of `unsure` is 0; the rows with bit i of `unsure` set must be tested one by one (their
// `valid` bit is 0).
struct Bits {
  std::uint64_t valid = 0;
  std::uint64_t unsure = 0;
};

// Tests rows [0, count) (count <= 64) of an offsets column: row i is data[offsets[i],
// offsets[i + 1]). An offset below `first` or past `last`, or one that decreases, makes
// every row of its group unsure; bytes are read only below data + last.
template <class Offset>
using Test = Bits (*)(const char* data, const Offset* offsets, std::int64_t count, Offset first, Offset last);

struct Kernels {
  const char* target;  // the instruction set's name, as Highway gives it
  Test<std::int32_t> test32;
  Test<std::int64_t> test64;
};

// The batched test for this processor: the widest instruction set compiled in that it
// has (AVX2 or SSE4 on x86-64, NEON on 64-bit Arm), or nullptr where there is none and
// every row takes the row-at-a-time test.
[[nodiscard]] const Kernels* best() noexcept;
// Every compiled-in set this processor can run, for the tests that compare them with
// the reference.
[[nodiscard]] std::size_t supported(std::array<const Kernels*, 4>& out) noexcept;

// The per-length gather: a row of length 11 or 14 has its eleven digits moved to bytes
// 0-10 and, formatted, its separators to bytes 11-13; every other length gathers
// nothing. `BIAS` is taken from the gathered bytes: '0' under a digit, which leaves a
// value below ten, and the separator under a separator, which leaves zero (as do the
// bytes past them). Any other length leaves no value below ten and fails.
inline constexpr std::uint8_t NONE = 0x80;  // a shuffle index giving a zero byte
using Table = std::array<std::array<std::uint8_t, 16>, 16>;
// Aligned for whole-vector loads.
alignas(16) inline constexpr Table SHUFFLE = [] {
  Table t{};
  for (auto& row : t) row.fill(NONE);
  for (std::uint8_t i = 0; i < 11; ++i) t[11][i] = i;
  constexpr std::array<std::uint8_t, 14> FORMATTED = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 3, 7, 11};
  for (std::size_t i = 0; i < FORMATTED.size(); ++i) t[14][i] = FORMATTED[i];
  return t;
}();
alignas(16) inline constexpr Table BIAS = [] {
  Table t{};
  for (auto& row : t)
    for (std::size_t i = 0; i < 11; ++i) row[i] = '0';
  t[14][11] = '.';
  t[14][12] = '.';
  t[14][13] = '-';
  return t;
}();

}  // namespace quiva::columns::cpf_batch
