// The column operations: each element's result is the core's answer for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "columns/input.hpp"
#include "columns/output.hpp"
#include "quiva/state.hpp"

namespace quiva::columns {

// The operation numbers the Python layer passes; their order is part of the private
// interface between the two (quiva_columns/_ops.py lists the same names).
enum class Op : std::uint8_t {
  CpfIsValid, CpfIsValidStrict, CpfFormat, CpfRemoveSymbols,
  CnpjIsValid, CnpjIsValidStrict, CnpjFormat, CnpjRemoveSymbols,
  CepIsValid, CepIsValidStrict, CepFormat, CepRemoveSymbols, CepState,
  RgIsValid, RgIsValidStrict, RgFormat, RgRemoveSymbols,
  MunicipioCode, MunicipioName, MunicipioState,
  UfCodes,  // each row's state index, 0xFF where there is none
  Count,
};

[[nodiscard]] OutKind out_kind(Op op) noexcept;
[[nodiscard]] Want input_kind(Op op) noexcept;
[[nodiscard]] bool needs_uf(Op op) noexcept;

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

// `first_row` is the row number of the chunk's first element in the whole column.
void run_text(Op op, const TextChunk& chunk, const Ufs& ufs, std::int64_t first_row, Builder& out);
void run_integers(Op op, const IntChunk& chunk, Builder& out);

enum class Generated : std::uint8_t { Cpf, Cnpj, Cep };
// `count` values drawn from one source seeded like the scalar generators'.
void generate(Generated what, std::int64_t count, std::uint8_t cnpj_kind, Builder& out);

}  // namespace quiva::columns
