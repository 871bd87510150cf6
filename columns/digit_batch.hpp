// The lenient CPF and CNPJ tests of many rows at once, for the two layouts nearly every
// column holds (CPF: 11 digits, ###.###.###-##; CNPJ: 14 characters,
// XX.XXX.XXX/XXXX-DD): each row's bytes gathered into character order by a shuffle
// chosen by its length, a group of rows turned so that each vector holds one character
// of every row, and the check digits of the whole group computed side by side. A row
// it cannot settle (another length that could still hold a valid number, a text of the
// formatted length with its separators out of place, a row too near the end of the
// data to load whole vectors) is left to the row-at-a-time test, which stays the
// reference: both give the same answers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quiva::columns::digit_batch {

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

struct Tests {
  Test<std::int32_t> test32;
  Test<std::int64_t> test64;
};

struct Kernels {
  const char* target;  // the instruction set's name, as Highway gives it
  Tests cpf;
  Tests cnpj;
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

// The CNPJ's gather, by shape (0: a length the layouts do not have, 1: fourteen
// characters, 2: XX.XXX.XXX/XXXX-DD). Eighteen bytes do not fit one vector: the row is
// loaded twice, from its start (`FIRST`) and two bytes on (`SECOND`), and the two
// gathers, each less its bias, are ORed. Bytes 0-11 take the base's characters and 12-13
// the check digits, less '0' (a letter leaves 17-42, a lowercase one 49-74); bytes 14
// and 15 the separators, less the separator each should be, two to a byte, so that
// they are zero only when all four are in place. A length with no shape leaves 208 in
// bytes 0-13: neither a digit nor a letter.
inline constexpr std::size_t CNPJ_SHAPES = 3;
using CnpjTable = std::array<std::array<std::uint8_t, 16>, CNPJ_SHAPES>;
struct CnpjGather {
  CnpjTable shuffle;
  CnpjTable bias;
};
alignas(16) inline constexpr CnpjGather CNPJ_FIRST = [] {
  CnpjGather g{};
  for (auto& row : g.shuffle) row.fill(NONE);
  for (auto& row : g.bias)
    for (std::size_t i = 0; i < 14; ++i) row[i] = '0';
  for (std::uint8_t i = 0; i < 14; ++i) g.shuffle[1][i] = i;
  constexpr std::array<std::uint8_t, 12> BASE = {0, 1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 14};
  for (std::size_t i = 0; i < BASE.size(); ++i) g.shuffle[2][i] = BASE[i];
  g.bias[2][12] = g.bias[2][13] = 0;  // the check digits come from the second load
  g.shuffle[2][14] = 2;
  g.shuffle[2][15] = 6;
  g.bias[2][14] = '.';
  g.bias[2][15] = '.';
  return g;
}();
alignas(16) inline constexpr CnpjGather CNPJ_SECOND = [] {
  CnpjGather g{};
  for (auto& row : g.shuffle) row.fill(NONE);
  // Byte k of this load is byte k + 2 of the row.
  g.shuffle[2][12] = 16 - 2;
  g.shuffle[2][13] = 17 - 2;
  g.shuffle[2][14] = 10 - 2;
  g.shuffle[2][15] = 15 - 2;
  g.bias[2][12] = '0';
  g.bias[2][13] = '0';
  g.bias[2][14] = '/';
  g.bias[2][15] = '-';
  return g;
}();

}  // namespace quiva::columns::digit_batch
