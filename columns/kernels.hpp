// The loops every column function is made of: each element's result is the core's
// answer for it, appended to a result chunk with no allocation per element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "columns/input.hpp"
#include "columns/output.hpp"
#include "quiva/state.hpp"

namespace quiva::columns {

inline constexpr std::uint8_t NO_STATE = 0xFF;

// The uf of each row: one state for all, or one state index per row (NO_STATE: none).
struct Ufs {
  std::optional<State> all;
  const std::uint8_t* rows = nullptr;
  std::size_t row_count = 0;

  [[nodiscard]] std::optional<State> at(std::int64_t row) const noexcept {
    if (rows == nullptr) return all;
    const std::uint8_t index = rows[row];
    if (index >= State::COUNT) return std::nullopt;
    return State::from_index(index);
  }
};

// The values of the parameters that follow the column, already checked.
struct Parameters {
  Ufs ufs;                      // "uf"
  std::uint8_t cnpj_kind = 0;   // "kind": the index of a quiva.CnpjKind
  std::uint8_t chave_model = 0; // "model": the code of an access key's model
};

// Runs `each(text, row)` over every non-null element; a null gives a null.
// The loop is compiled per layout, and apart for chunks without nulls.
template <class Each>
void over_text(const TextChunk& chunk, Builder& out, Each&& each) {
  if (chunk.length == 0) return;
  if (chunk.all_null) {
    for (std::int64_t i = 0; i < chunk.length; ++i) out.null();
    return;
  }
  with_reader(chunk, [&](const auto& read) {
    if (chunk.validity == nullptr) {
      for (std::int64_t i = 0; i < chunk.length; ++i) each(read(i), i);
      return;
    }
    for (std::int64_t i = 0; i < chunk.length; ++i) {
      if (chunk.is_null(i)) {
        out.null();
        continue;
      }
      each(read(i), i);
    }
  });
}

// A test of each element into a Bool chunk. Without nulls the bits are set straight
// into the bitmap, from locals the compiler keeps in registers.
template <class Test>
void test_each(const TextChunk& chunk, Builder& out, Test&& test) {
  if (chunk.validity != nullptr || chunk.all_null || chunk.length == 0)
    return over_text(chunk, out, [&](std::string_view t, std::int64_t) { out.boolean(test(t)); });
  const auto [bits, first] = out.add_valid_booleans(chunk.length);
  with_reader(chunk, [&, bits = bits, first = first](const auto& read) {
    for (std::int64_t i = 0; i < chunk.length; ++i) {
      const std::int64_t at = first + i;
      bits[at >> 3] = static_cast<std::uint8_t>(bits[at >> 3] | (static_cast<unsigned>(test(read(i))) << (at & 7)));
    }
  });
}

// A function that needs each row's uf: a row with no uf gives a null.
template <class Each>
void over_text_with_uf(const TextChunk& chunk, const Ufs& ufs, std::int64_t first_row, Builder& out, Each&& each) {
  over_text(chunk, out, [&](std::string_view t, std::int64_t i) {
    const std::optional<State> uf = ufs.at(first_row + i);
    if (uf) each(t, *uf); else out.null();
  });
}

}  // namespace quiva::columns
