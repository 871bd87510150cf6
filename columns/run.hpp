// Running a function over a column, chunk by chunk: the function of a row number, its
// parameters read from their Python values, and the result chunks collected.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "columns/boundary.hpp"
#include "columns/column.hpp"
#include "columns/functions.hpp"
#include "columns/input.hpp"
#include "columns/split.hpp"

namespace quiva::columns {

// The function of a row number; the number after the last row is the uf reader's.
[[nodiscard]] const Function& function_at(int number);
// The function of a row number, which must read a column.
[[nodiscard]] const Function& column_function_at(int number);

// What a function's column is read as.
[[nodiscard]] inline Want want_of(const Function& function) noexcept {
  return function.argument() == Argument::Code ? Want::Integers : Want::Text;
}

// Each row's uf, from None (for a function taking none), a quiva.State, a state
// abbreviation (any case), a state index, or bytes with one state index per row
// (NO_STATE: none).
struct UfArgument {
  Ufs ufs;
  Py_ssize_t rows = -1;  // the number of rows bytes gave, -1 for one state for all

  UfArgument(PyObject* object, const Function& function);

  // Rows up to end_row must have their uf.
  void check_rows(std::int64_t end_row) const;
  void check_total(std::int64_t total) const;
};

// The values of a generator's parameters: `kind` must be a quiva.CnpjKind where the
// function takes one, an int where it takes an access key's model, one state where it
// takes a uf, and nothing where it takes none.
[[nodiscard]] Parameters generator_parameters(const Function& function, PyObject* kind);
// `n`: an int (not a bool), not negative.
[[nodiscard]] std::int64_t count_argument(PyObject* n);
// `threads`: an int (not a bool), not negative; 0 for one per core. nullptr: one.
[[nodiscard]] int threads_argument(PyObject* threads);

// Accumulates chunk results: one result chunk per input chunk, so that a stream of many
// small chunks costs what its rows cost (a chunk, once built, is never copied to make
// room for the next). A stream of no chunks gives a result of no chunks. A chunk long
// enough is cut into row ranges run on up to `threads` threads, and the ranges' results
// joined into the chunk one thread would have built.
class Collector {
 public:
  explicit Collector(const Function& function, int threads = 1) : function_(function), threads_(threads) {
    result_.kind = function.result;
  }

  // Runs the kernel over one checked input chunk, without the interpreter lock.
  template <class Input>
  void add(const Input& input, const UfArgument& uf) {
    uf.check_rows(result_.length + input.length);
    auto chunk = std::make_shared<Chunk>(result_.kind);
    const std::int64_t first_row = result_.length;
    const Parameters parameters{uf.ufs};
    const auto run = [&](const Input& rows, std::int64_t rows_first, Chunk& into) {
      Builder out(into);
      if constexpr (std::is_same_v<Input, TextChunk>)
        function_.kernel.text(rows, parameters, rows_first, out);
      else
        function_.kernel.code(rows, parameters, out);
    };
    const Ranges ranges = ranges_for(input.length, threads_);
    without_gil([&] {
      if (ranges.count > 1 && ranges_are_sound(input, ranges) &&
          run_in_ranges(input.length, ranges, [&](std::int64_t from, std::int64_t count, Chunk& into) {
            run(rows_of(input, from, count), first_row + from, into);
          }, *chunk))
        return;
      run(input, first_row, *chunk);
    });
    result_.length += input.length;
    result_.chunks.push_back(std::move(chunk));
  }

  // Reads one Arrow array (a column, or a table of one column) and runs the kernel over it.
  void add_array(const ArrowSchema& schema, const ColumnView& view, const ArrowArray& array, const UfArgument& uf);

  // The result chunk of the chunk added last.
  [[nodiscard]] const Chunk& last_chunk() const noexcept { return *result_.chunks.back(); }

  [[nodiscard]] Result finish(const UfArgument& uf) {
    uf.check_total(result_.length);
    return std::move(result_);
  }

 private:
  const Function& function_;
  int threads_;
  Result result_;
};

// What an entry point answers: bytes for the uf reader, a Column otherwise.
[[nodiscard]] Ref answer(PyObject* module, const Function& function, Result result);

}  // namespace quiva::columns
