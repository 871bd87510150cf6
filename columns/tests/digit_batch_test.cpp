// The batched CPF and CNPJ tests against the row-at-a-time ones: on every kind of row,
// in every column layout they serve, on every instruction set this processor runs, the
// result bits and validity are byte for byte the same.
#include "columns/digit_batch.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <span>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "columns/input.hpp"
#include "columns/kernels.hpp"
#include "columns/output.hpp"
#include "quiva/cnpj.hpp"
#include "quiva/cnpj_inline.hpp"
#include "quiva/cpf.hpp"
#include "quiva/cpf_inline.hpp"
#include "quiva/rand.hpp"

namespace quiva::columns {
namespace {

std::string formatted(std::string_view d) {
  return std::string(d.substr(0, 3)) + "." + std::string(d.substr(3, 3)) + "." + std::string(d.substr(6, 3)) + "-" +
         std::string(d.substr(9, 2));
}

// Rows of every kind the column kernels meet, valid and not, in both layouts and near them.
std::vector<std::string> cpf_rows() {
  RandomSource source = RandomSource::from_seed(20261217);
  std::vector<std::string> rows;
  std::string valid(11 * 40, '\0');
  cpf::generate_many_from(source, valid);
  for (std::size_t at = 0; at < valid.size(); at += 11) {
    const std::string bare = valid.substr(at, 11);
    rows.push_back(bare);
    rows.push_back(formatted(bare));
  }
  const std::string bare = "52998224725";
  const std::string dotted = formatted(bare);
  // Every single-character change of a valid CPF, in both layouts.
  for (const std::string& base : {bare, dotted}) {
    for (std::size_t i = 0; i < base.size(); ++i) {
      for (const char c : std::string_view("0123456789.-/ aZ\t\x80\xff", 20)) {
        std::string changed = base;
        changed[i] = c;
        rows.push_back(changed);
      }
    }
  }
  const std::vector<std::string> others = {
      "", "5", bare.substr(0, 10), bare + "0", bare + "00", bare + "000", " " + bare, bare + " ", "  " + bare + " ",
      " " + dotted, dotted + " ", "  " + dotted, dotted.substr(0, 13), dotted + "0", "529 982 247 25", "529-982-247-25",
      "529.982.247/25", "529.982.24725", "52998224725abc", "abcdefghijk", "abc.def.ghi-jk", "00000000000",
      "11111111111", "999.999.999-99", "000.000.000-00", "12345678909", "123.456.789-09", "12345678908",
      "123.456.789-08", "123.456.789.09", "123-456-789-09", "123.456.789-0", ".123.456.789-09", "0123.456.789-09",
      std::string("529.982.247-2\0", 14), std::string("5299822472\0", 11), "\xc3\xa9" "998224725",
      "529\xc2\xb7" "982\xc2\xb7" "247-25", "52998224725 52998224725",
  };
  rows.insert(rows.end(), others.begin(), others.end());
  return rows;
}

std::string cnpj_formatted(std::string_view c) {
  return std::string(c.substr(0, 2)) + "." + std::string(c.substr(2, 3)) + "." + std::string(c.substr(5, 3)) + "/" +
         std::string(c.substr(8, 4)) + "-" + std::string(c.substr(12, 2));
}

std::string lowercase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A base with its check digits, by the rule itself (all-equal bases included).
std::string with_check_digits(const std::string& base) {
  const auto [d1, d2] = cnpj::rule::check_digits_of(cnpj::rule::Base(base.data(), 12));
  return base + static_cast<char>('0' + d1) + static_cast<char>('0' + d2);
}

std::vector<std::string> cnpj_rows() {
  RandomSource source = RandomSource::from_seed(20261217);
  std::vector<std::string> valid;
  for (const cnpj::CnpjKind kind : {cnpj::CnpjKind::Numeric, cnpj::CnpjKind::Alphanumeric}) {
    std::string drawn(14 * 20, '\0');
    cnpj::generate_many_from(source, kind, drawn);
    for (std::size_t at = 0; at < drawn.size(); at += 14) valid.push_back(drawn.substr(at, 14));
  }
  // A letter, then a lowercase one, in each place of the base.
  for (std::size_t i = 0; i < 12; ++i) {
    for (const char letter : {'A', 'Q', 'Z'}) {
      std::string base = "112223330001";
      base[i] = letter;
      valid.push_back(with_check_digits(base));
    }
  }
  std::vector<std::string> rows;
  for (const std::string& c : valid) {
    rows.push_back(c);
    rows.push_back(cnpj_formatted(c));
    rows.push_back(lowercase(c));
    rows.push_back(lowercase(cnpj_formatted(c)));
  }
  const std::string bare = "12ABC34501DE35";
  const std::string dotted = cnpj_formatted(bare);
  // Every single-character change of a valid CNPJ, in both layouts.
  for (const std::string& base : {bare, dotted, std::string("11222333000181"), cnpj_formatted("11222333000181")}) {
    for (std::size_t i = 0; i < base.size(); ++i) {
      for (const char c : std::string_view("0123456789./- AaZz@[`{\t\x80\xff\0", 26)) {
        std::string changed = base;
        changed[i] = c;
        rows.push_back(changed);
      }
    }
  }
  const std::vector<std::string> others = {
      "", "1", bare.substr(0, 13), bare + "0", bare + "00", bare + "000", bare + "0000", bare + "00000",
      " " + bare, bare + " ", " " + dotted, dotted + " ", dotted.substr(0, 17), dotted + "0", "11 222 333 0001 81",
      "11.222.333.0001-81", "11-222-333/0001.81", "11.222.333/0001-8", "11.222.333/00018-1", ".11.222.333/0001-81",
      "011.222.333/0001-81", "11.222.333/0001--81", "11222333000181abcd", "12ABC34501DEAB", "12.ABC.345/01DE-AB",
      "00000000000000", "00.000.000/0000-00", with_check_digits("AAAAAAAAAAAA"), with_check_digits("ZZZZZZZZZZZZ"),
      lowercase(with_check_digits("AAAAAAAAAAAA")), "aAaAaAaAaAaA" + with_check_digits("AAAAAAAAAAAA").substr(12),
      std::string("11.222.333/0001-8\0", 18), std::string("1122233300018\0", 14), "\xc3\xa9" "222333000181",
      "11\xc2\xb7" "222.333/0001-81", "11222333000181 11222333000181", "12ABC34501DE35", "12abc34501de35",
  };
  rows.insert(rows.end(), others.begin(), others.end());
  return rows;
}

// A column of `rows` in the layout with `Offset` offsets, seen from row `slice` on, with
// every `null_every`-th row null (0: no nulls); a null row holds text of its own.
template <class Offset>
struct Column {
  std::vector<Offset> offsets;
  std::string data;
  std::vector<std::uint8_t> validity;
  TextChunk chunk;

  Column(const std::vector<std::string>& rows, std::int64_t slice, std::int64_t null_every) {
    offsets.push_back(0);
    for (const std::string& row : rows) {
      data += row;
      offsets.push_back(static_cast<Offset>(data.size()));
    }
    chunk.type = sizeof(Offset) == 4 ? ColumnType::Utf8 : ColumnType::LargeUtf8;
    chunk.length = static_cast<std::int64_t>(rows.size()) - slice;
    chunk.offset = slice;
    chunk.offsets_or_views = offsets.data();
    chunk.data = data.data();
    if (null_every > 0) {
      validity.assign((rows.size() + 7) / 8, 0xFF);
      for (std::size_t i = 0; i < rows.size(); i += static_cast<std::size_t>(null_every))
        validity[i / 8] = static_cast<std::uint8_t>(validity[i / 8] & ~(1u << (i % 8)));
      chunk.validity = validity.data();
    }
  }
};

struct Answers {
  std::int64_t length;
  std::vector<std::uint8_t> validity;
  std::vector<std::uint8_t> bits;
};

// A document's rows, its per-call test, the inlined test the kernel runs, and its
// batched form in a set of kernels.
struct Document {
  std::vector<std::string> (*rows)();
  bool (*is_valid)(std::string_view) noexcept;
  bool (*is_valid_inline)(std::string_view) noexcept;
  const digit_batch::Tests* (*tests)(const digit_batch::Kernels&);
};

const Document CPF = {cpf_rows, cpf::is_valid, [](std::string_view t) noexcept { return cpf::is_valid_inline(t); },
                      [](const digit_batch::Kernels& k) { return &k.cpf; }};
const Document CNPJ = {cnpj_rows, cnpj::is_valid, [](std::string_view t) noexcept { return cnpj::is_valid_inline(t); },
                       [](const digit_batch::Kernels& k) { return &k.cnpj; }};

Answers run(const Document& document, const TextChunk& chunk, const digit_batch::Tests* batch) {
  Chunk result(OutKind::Bool);
  Builder out(result);
  const auto test = [&](std::string_view t) { return document.is_valid_inline(t); };
  if (batch != nullptr) test_each(chunk, out, test, batch); else test_each(chunk, out, test);
  return {result.length, result.validity, result.as<BoolValues>().bits};
}

struct Case {
  const char* name;
  bool large;              // int64 offsets
  std::int64_t slice;      // the column's offset
  std::int64_t null_every; // 0: no nulls
  std::size_t length;      // the rows taken from the fixture (0: all)
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CpfBatchTest : public testing::TestWithParam<Case> {};
class CnpjBatchTest : public testing::TestWithParam<Case> {};

template <class Offset>
void compare(const Document& document, const Case& c) {
  std::vector<std::string> rows = document.rows();
  if (c.length != 0) rows.resize(c.length);
  const Column<Offset> column(rows, c.slice, c.null_every);
  const Answers reference = run(document, column.chunk, nullptr);
  // The reference is the scalar test itself, row by row.
  for (std::int64_t i = 0; i < column.chunk.length; ++i) {
    const auto row = static_cast<std::size_t>(c.slice + i);
    const bool is_null = column.chunk.is_null(i);
    const bool expected = !is_null && document.is_valid(rows[row]);
    SCOPED_TRACE(rows[row]);
    EXPECT_EQ(((reference.bits[static_cast<std::size_t>(i) / 8] >> (i % 8)) & 1) != 0, expected);
  }
  std::array<const digit_batch::Kernels*, 4> all{};
  const std::size_t count = digit_batch::supported(all);
  for (std::size_t k = 0; k < count; ++k) {
    SCOPED_TRACE(all[k]->target);
    const Answers batched = run(document, column.chunk, document.tests(*all[k]));
    EXPECT_EQ(batched.length, reference.length);
    EXPECT_EQ(batched.validity, reference.validity);
    ASSERT_EQ(batched.bits.size(), reference.bits.size());
    for (std::size_t i = 0; i < batched.bits.size(); ++i) {
      SCOPED_TRACE(rows[static_cast<std::size_t>(c.slice) + 8 * i]);
      EXPECT_EQ(batched.bits[i], reference.bits[i]) << "bits of rows " << 8 * i << " to " << 8 * i + 7;
    }
  }
}

TEST_P(CpfBatchTest, BatchedAnswersAsTheRowAtATimeTest) {
  const Case& c = GetParam();
  if (c.large) compare<std::int64_t>(CPF, c); else compare<std::int32_t>(CPF, c);
}

TEST_P(CnpjBatchTest, BatchedAnswersAsTheRowAtATimeTest) {
  const Case& c = GetParam();
  if (c.large) compare<std::int64_t>(CNPJ, c); else compare<std::int32_t>(CNPJ, c);
}

// Lengths around the groups (16 and 32 rows) and the 64-row blocks, offsets that start a
// column mid-byte and mid-group, nulls in and out.
const auto COLUMNS = testing::Values(Case{"whole", false, 0, 0, 0}, Case{"whole_large", true, 0, 0, 0},
                    Case{"sliced", false, 3, 0, 0}, Case{"sliced_large", true, 37, 0, 0},
                    Case{"nulls", false, 0, 7, 0}, Case{"nulls_sliced_large", true, 5, 3, 0},
                    Case{"rows_15", false, 0, 0, 15}, Case{"rows_16", false, 0, 0, 16}, Case{"rows_17", false, 0, 0, 17},
                    Case{"rows_31", false, 0, 0, 31}, Case{"rows_33", true, 0, 0, 33}, Case{"rows_63", false, 0, 0, 63},
                    Case{"rows_64", false, 0, 0, 64}, Case{"rows_65", false, 1, 0, 65},
                    Case{"rows_129_nulls", false, 2, 2, 129});
const auto NAME = [](const testing::TestParamInfo<Case>& case_info) { return std::string(case_info.param.name); };
INSTANTIATE_TEST_SUITE_P(Columns, CpfBatchTest, COLUMNS, NAME);
INSTANTIATE_TEST_SUITE_P(Columns, CnpjBatchTest, COLUMNS, NAME);

// The CPF format written straight into the result gives the chunk that appending each
// row's format (or a null) gives: values, offsets, validity and null count, whether the
// chunk starts empty or already holds a text and a null.
class CpfFormatTest : public testing::TestWithParam<Case> {};

struct Texts {
  std::int64_t length;
  std::int64_t null_count;
  std::vector<std::uint8_t> validity;
  TextOffsets offsets;
  TextBytes data;
};

template <class Offset>
void compare_format(const Case& c, bool after_others) {
  std::vector<std::string> rows = cpf_rows();
  if (c.length != 0) rows.resize(c.length);
  const Column<Offset> column(rows, c.slice, c.null_every);
  const auto formatted = [&](bool in_place) {
    Chunk result(OutKind::Text);
    Builder out(result);
    if (after_others) {
      out.text("earlier");
      out.null();
    }
    const auto format = [](std::string_view t, char* at) { return cpf::format_into(t, std::span<char, 14>(at, 14)); };
    if (!in_place || !format_fixed_width<14>(column.chunk, out, format)) {
      over_text(column.chunk, out, [&](std::string_view t, std::int64_t) {
        const std::optional<std::string> text = cpf::format(t);
        if (text) out.text(*text); else out.null();
      });
    }
    const TextValues& texts = result.as<TextValues>();
    return Texts{result.length, result.null_count, result.validity, texts.offsets, texts.data};
  };
  const Texts expected = formatted(false);
  const Texts in_place = formatted(true);
  EXPECT_EQ(in_place.length, expected.length);
  EXPECT_EQ(in_place.null_count, expected.null_count);
  EXPECT_EQ(in_place.validity, expected.validity);
  EXPECT_EQ(in_place.offsets, expected.offsets);
  EXPECT_EQ(in_place.data, expected.data);
}

TEST_P(CpfFormatTest, InPlaceAsRowByRow) {
  const Case& c = GetParam();
  for (const bool after_others : {false, true}) {
    SCOPED_TRACE(after_others ? "after a text and a null" : "from empty");
    if (c.large) compare_format<std::int64_t>(c, after_others); else compare_format<std::int32_t>(c, after_others);
  }
}

INSTANTIATE_TEST_SUITE_P(Columns, CpfFormatTest, COLUMNS, NAME);

// The processor's own choice is one of those compared above.
TEST(CpfBatch, BestIsSupported) {
  std::array<const digit_batch::Kernels*, 4> all{};
  const std::size_t count = digit_batch::supported(all);
  for (std::size_t k = 0; k < count; ++k) RecordProperty("target_" + std::to_string(k), all[k]->target);
  if (count == 0) {
    EXPECT_EQ(digit_batch::best(), nullptr);
  } else {
    EXPECT_EQ(digit_batch::best(), all[0]);
  }
}

}  // namespace
}  // namespace quiva::columns
