// The loops the document tests share: each test keeps its own rows (or its own
// tallies of generated values), and the loop that checks them, with a trace naming
// the row or value, is written once here.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quiva/rand.hpp"

namespace quiva::test {

// A text, and the error the strict reading gives for it (none: it is valid).
template <class Error>
struct StrictRow {
  std::string_view input;
  std::optional<Error> error;
};

// parse gives each row's error, or a value; is_valid_strict says the same.
template <class Error, std::size_t N, class Parse, class IsValidStrict>
void expect_strict(const StrictRow<Error> (&rows)[N], Parse parse, IsValidStrict is_valid_strict) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    const auto result = parse(row.input);
    if (row.error) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), *row.error);
    } else {
      ASSERT_TRUE(result.ok());
    }
    EXPECT_EQ(is_valid_strict(row.input), row.error);
  }
}

// An error, and its text word for word.
template <class Error>
struct MessageRow {
  Error error;
  std::string_view text;
};

template <class Error, std::size_t N, class Message>
void expect_messages(const MessageRow<Error> (&rows)[N], Message message) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(message(row.error), row.text);
  }
}

// A text, and what one reading of it gives.
template <class Expected>
struct Row {
  std::string_view input;
  Expected expected;
};

template <class Expected, std::size_t N, class Read>
void expect_each(const Row<Expected> (&rows)[N], Read read) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(read(row.input), row.expected);
  }
}

// A text, its written form (none where format gives nothing), and its bare digits.
struct FormatRow {
  std::string_view input;
  std::optional<std::string> formatted;
  std::string_view kept;
};

template <std::size_t N, class Format, class RemoveSymbols>
void expect_format_and_remove(const FormatRow (&rows)[N], Format format, RemoveSymbols remove_symbols) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(format(row.input), row.formatted);
    EXPECT_EQ(remove_symbols(row.input), row.kept);
  }
}

// `count` draws from two sources given the same seed: the same values in the same
// order, each one parsed back; `look` sees each value for the test's own tallies.
template <class GenerateFrom, class Parse, class Look>
void expect_reproducible_draws(std::uint64_t seed, int count, GenerateFrom generate_from, Parse parse, Look look) {
  RandomSource first = RandomSource::from_seed(seed);
  RandomSource second = RandomSource::from_seed(seed);
  for (int i = 0; i < count; ++i) {
    const auto value = generate_from(first);
    SCOPED_TRACE(std::string(value.as_str()));
    EXPECT_EQ(value, generate_from(second));
    ASSERT_TRUE(parse(value.as_str()).ok());
    look(value);
  }
}

}  // namespace quiva::test
