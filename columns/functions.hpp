// The column functions, each described once: its name, its document, what it reads,
// the parameters after the column, its result, its docstring and its kernel. The
// module exports the descriptions as data (FUNCTIONS) and runs a function by its row
// number; every companion of quiva_columns is built from the same rows.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "columns/input.hpp"
#include "columns/kernels.hpp"
#include "columns/output.hpp"

namespace quiva::columns {

// What a function reads: a column of text, a column of IBGE codes (integers), or a
// count of values to generate.
enum class Argument : std::uint8_t { Text, Code, Count };

// A parameter after the column, by its Python name.
enum class Parameter : std::uint8_t { Uf, Kind, Model };

using TextKernel = void (*)(const TextChunk& chunk, const Parameters& parameters, std::int64_t first_row, Builder& out);
using CodeKernel = void (*)(const IntChunk& chunk, const Parameters& parameters, Builder& out);
using CountKernel = void (*)(std::int64_t count, const Parameters& parameters, Builder& out);

// The kernel of a function, of the one signature its argument calls for.
struct Kernel {
  Argument argument = Argument::Text;
  TextKernel text = nullptr;
  CodeKernel code = nullptr;
  CountKernel count = nullptr;

  constexpr Kernel() noexcept = default;
  constexpr Kernel(TextKernel kernel) noexcept : argument(Argument::Text), text(kernel) {}
  constexpr Kernel(CodeKernel kernel) noexcept : argument(Argument::Code), code(kernel) {}
  constexpr Kernel(CountKernel kernel) noexcept : argument(Argument::Count), count(kernel) {}
};

struct Function {
  std::string_view name;
  std::string_view document;
  std::span<const Parameter> parameters;
  OutKind result;
  std::string_view doc;
  Kernel kernel;

  [[nodiscard]] constexpr Argument argument() const noexcept { return kernel.argument; }
  [[nodiscard]] constexpr bool takes(Parameter parameter) const noexcept {
    for (const Parameter p : parameters)
      if (p == parameter) return true;
    return false;
  }
};

// Every public column function, in row order: a row's index is the function's number.
[[nodiscard]] std::span<const Function> functions() noexcept;

// The reader of per-row state abbreviations (one state index per row, NO_STATE where
// there is none) that gives a uf column to the functions taking one. Not a public
// function: its number is the one after the table's last row.
[[nodiscard]] const Function& uf_codes_reader() noexcept;

[[nodiscard]] std::string_view argument_name(Argument argument) noexcept;
[[nodiscard]] std::string_view parameter_name(Parameter parameter) noexcept;
[[nodiscard]] std::string_view result_name(OutKind result) noexcept;

}  // namespace quiva::columns
