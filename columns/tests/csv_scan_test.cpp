// The command line's CSV scanner: records and fields where Python's csv module and
// Arrow's reader find them, spans that give back the bytes as written, and blocks cut
// anywhere reading the same records as the whole file.
#include "columns/csv_scan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiva::columns::csv {
namespace {

// The text of a kept column, a null as nothing.
std::vector<std::optional<std::string>> texts(const ColumnText& column) {
  std::vector<std::optional<std::string>> out;
  for (std::size_t i = 0; i < column.valid.size(); ++i) {
    if (column.valid[i] == 0) {
      out.emplace_back(std::nullopt);
    } else {
      out.emplace_back(column.bytes.substr(column.offsets[i], column.offsets[i + 1] - column.offsets[i]));
    }
  }
  return out;
}

Scan whole(std::string_view data, std::vector<std::size_t> wanted = {0, 1}, char delimiter = ',') {
  return scan(data, Options{delimiter, '"', 0, true, 0}, wanted);
}

using Texts = std::vector<std::optional<std::string>>;

struct Row {
  const char* name;
  std::string_view data;
  Texts first;   // column 0 of every record
  Texts second;  // column 1
};

TEST(CsvScan, FieldsAsTheCsvModuleReadsThem) {
  const Row rows[] = {
      {"plain", "a,b\nc,d\n", {"a", "c"}, {"b", "d"}},
      {"no final line end", "a,b\nc,d", {"a", "c"}, {"b", "d"}},
      {"crlf and bare cr", "a,b\r\nc,d\re,f\r\n", {"a", "c", "e"}, {"b", "d", "f"}},
      {"empty is no value, quoted empty is text", ",\"\"\n", {std::nullopt}, {""}},
      {"quoted delimiter and line breaks", "\"S, B\",\"x\ny\r\nz\"\n", {"S, B"}, {"x\ny\r\nz"}},
      {"doubled quote", "\"a\"\"b\",\"\"\"\"\n", {"a\"b"}, {"\""}},
      {"quote inside unquoted text is text", "ab\"c,d\"\n", {"ab\"c"}, {"d\""}},
      {"text after the closing quote", "\"ab\"cd,e\n", {"abcd"}, {"e"}},
      {"empty lines are no records", "\n\na,b\n\n\r\nc,d\n\n", {"a", "c"}, {"b", "d"}},
      {"spaces are kept", " a , b \n", {" a "}, {" b "}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Scan found = whole(row.data);
    ASSERT_EQ(found.problem, Problem::None);
    EXPECT_EQ(found.consumed, row.data.size());
    EXPECT_EQ(texts(found.columns[0]), row.first);
    EXPECT_EQ(texts(found.columns[1]), row.second);
  }
}

TEST(CsvScan, SpansGiveBackTheBytesAsWritten) {
  const std::string data = "\n\"a,1\",007\r\n\nb,\"x\"\"y\"\n";
  const Scan found = whole(data, {1});
  ASSERT_EQ(found.starts.size(), 2u);
  EXPECT_EQ(found.lead, 1u);
  EXPECT_EQ(data.substr(found.starts[0], found.ends[0] - found.starts[0]), "\"a,1\",007");
  EXPECT_EQ(data.substr(found.starts[1], found.ends[1] - found.starts[1]), "b,\"x\"\"y\"");
  const ColumnText& second = found.columns[0];
  EXPECT_EQ(data.substr(second.begins[0], second.ends[0] - second.begins[0]), "007");
  EXPECT_EQ(data.substr(second.begins[1], second.ends[1] - second.begins[1]), "\"x\"\"y\"");
  EXPECT_EQ(texts(second), (Texts{"007", "x\"y"}));
  EXPECT_EQ(found.lines, 4u);
}

struct Fault {
  const char* name;
  std::string_view data;
  Problem problem;
  std::size_t line;  // 0-based
  std::size_t fields;
};

TEST(CsvScan, FaultsNameTheirLine) {
  const Fault faults[] = {
      {"a record short of a field", "a,b\nc,d\ne\n", Problem::Ragged, 2, 1},
      {"a record with a field more", "a,b\n\"x\ny\",d,e\n", Problem::Ragged, 1, 3},
      {"a line count that includes quoted breaks", "a,b\n\"x\ny\",d\ne,f,g\n", Problem::Ragged, 3, 3},
      {"a column asked for that no record has", "a\nb\n", Problem::Ragged, 0, 1},
      {"a quote never closed", "a,b\n\"c,d\ne,f\n", Problem::UnclosedQuote, 1, 0},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    const Scan found = whole(fault.data);
    EXPECT_EQ(found.problem, fault.problem);
    EXPECT_EQ(found.problem_line, fault.line);
    if (fault.problem == Problem::Ragged) {
      EXPECT_EQ(found.problem_fields, fault.fields);
    }
  }
}

// Cut anywhere, a file read block by block (each block the rest of the last one and
// the next bytes, as the command line reads it) gives the records of the whole file.
TEST(CsvScan, BlocksCutAnywhereReadTheWholeFile) {
  const std::string data = "id,nome\r\n1,\"Silva, Bia\"\r\n\r\n2,\"linha\r\nquebrada\"\r\n3,\"\"\"\"\r\n4,x";
  const Scan all = whole(data);
  ASSERT_EQ(all.problem, Problem::None);
  for (std::size_t step = 1; step <= data.size(); ++step) {
    SCOPED_TRACE(step);
    std::string carry;
    Texts first, second;
    std::size_t at = 0, fields = 0, lines = 0;
    while (true) {
      const std::size_t take = std::min(step, data.size() - at);
      carry += data.substr(at, take);
      at += take;
      const bool final = at == data.size();
      const Scan part = scan(carry, Options{',', '"', fields, final, 0}, {0, 1});
      ASSERT_EQ(part.problem, Problem::None);
      if (!part.starts.empty() && fields == 0) fields = 2;
      for (const auto& text : texts(part.columns[0])) first.push_back(text);
      for (const auto& text : texts(part.columns[1])) second.push_back(text);
      lines += part.lines;
      carry.erase(0, part.consumed);
      if (final) break;
    }
    EXPECT_TRUE(carry.empty());
    EXPECT_EQ(first, texts(all.columns[0]));
    EXPECT_EQ(second, texts(all.columns[1]));
    EXPECT_EQ(lines, all.lines);
  }
}

TEST(CsvScan, AtMostTheRecordsAskedFor) {
  const Scan header = scan("a;b\n1;2\n", Options{';', '"', 0, false, 1}, {0, 1});
  EXPECT_EQ(header.starts.size(), 1u);
  EXPECT_EQ(header.consumed, 4u);
  EXPECT_EQ(texts(header.columns[1]), (Texts{"b"}));
}

}  // namespace
}  // namespace quiva::columns::csv
