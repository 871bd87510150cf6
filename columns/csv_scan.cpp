#include "columns/csv_scan.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace quiva::columns::csv {
namespace {

bool line_end(char c) noexcept { return c == '\n' || c == '\r'; }

// Where a column's kept text goes while a record is read; undone when the record turns
// out to be cut short by the end of the block.
struct Mark {
  std::size_t records;
  std::size_t bytes;
};

class Scanner {
 public:
  Scanner(std::string_view data, const Options& options, const std::vector<std::size_t>& wanted)
      : data_(data), options_(options) {
    // The bytes that end an unquoted field, looked up once per byte.
    stops_[static_cast<unsigned char>(options.delimiter)] = true;
    stops_['\n'] = true;
    stops_['\r'] = true;
    for (std::size_t index : wanted) {
      ColumnText column;
      column.index = index;
      out_.columns.push_back(std::move(column));
    }
    // The position of each column among those kept, by the column's index; a column
    // asked for twice is kept once per asking.
    for (std::size_t i = 0; i < wanted.size(); ++i) slot_.resize(std::max(slot_.size(), wanted[i] + 1), none);
    least_fields_ = slot_.size();
    for (std::size_t i = 0; i < wanted.size(); ++i)
      if (slot_[wanted[i]] == none) slot_[wanted[i]] = i;
  }

  Scan run() {
    Scan found = records();
    found.fields = options_.fields;
    return found;
  }

 private:
  Scan records() {
    std::size_t pos = skip_empty_lines(0);
    // An empty line is a record's tail until a record is seen; before the first, it is
    // the block's lead, unless the block ends there (more empty lines may follow).
    out_.lead = pos;
    out_.consumed = pos;
    out_.lines = lines_;
    while (pos < data_.size()) {
      if (options_.max_records != 0 && out_.starts.size() == options_.max_records) break;
      const std::size_t start = pos;
      const std::size_t lines_at_start = lines_;
      std::vector<Mark> marks;
      marks.reserve(out_.columns.size());
      for (const ColumnText& column : out_.columns) marks.push_back({column.begins.size(), column.bytes.size()});
      std::size_t end = 0;
      const Outcome outcome = record(pos, end);
      if (outcome == Outcome::Cut) {
        // Not the file's last block: this record is read again with what follows.
        undo(marks);
        lines_ = lines_at_start;
        break;
      }
      if (outcome != Outcome::Done) undo(marks);  // a faulty record keeps nothing
      if (outcome == Outcome::Unclosed) {
        out_.problem = Problem::UnclosedQuote;
        out_.problem_line = lines_at_start;
        return std::move(out_);
      }
      if (outcome == Outcome::TooLarge) {
        out_.problem = Problem::TooLarge;
        out_.problem_line = lines_at_start;
        return std::move(out_);
      }
      // A record without a column asked for is as short as one without a header's.
      if (fields_ != expected() || fields_ < least_fields_) {
        undo(marks);
        out_.problem = Problem::Ragged;
        out_.problem_line = lines_at_start;
        out_.problem_fields = fields_;
        return std::move(out_);
      }
      out_.starts.push_back(static_cast<std::int64_t>(start));
      out_.ends.push_back(static_cast<std::int64_t>(end));
      out_.consumed = pos;
      out_.lines = lines_;
    }
    return std::move(out_);
  }

  enum class Outcome { Done, Cut, Unclosed, TooLarge };
  static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

  std::size_t expected() {
    if (options_.fields == 0) options_.fields = fields_;
    return options_.fields;
  }

  // Past the line ends at `pos`, counting them.
  std::size_t skip_empty_lines(std::size_t pos) {
    while (pos < data_.size() && line_end(data_[pos])) {
      // A carriage return and a line feed are one line end; a carriage return that ends
      // a block which is not the file's last is left for the next, where it may be.
      if (data_[pos] == '\r' && pos + 1 == data_.size() && !options_.final) break;
      if (data_[pos] == '\r' && pos + 1 < data_.size() && data_[pos + 1] == '\n') ++pos;
      ++pos;
      ++lines_;
    }
    return pos;
  }

  // One record from `pos`; on Done, `pos` is past its line end and the empty lines after
  // it, and `end` where its last field ends.
  Outcome record(std::size_t& pos, std::size_t& end) {
    fields_ = 0;
    const std::size_t size = data_.size();
    while (true) {
      const std::size_t begin = pos;
      ColumnText* column = kept(fields_);
      if (pos < size && data_[pos] == options_.quote) {
        const Outcome quoted = quoted_field(pos, column);
        if (quoted != Outcome::Done) return quoted;
      }
      // Unquoted text, or what follows a closing quote: up to a delimiter or a line end.
      const std::size_t text = pos;
      while (pos < size && !stops_[static_cast<unsigned char>(data_[pos])]) ++pos;
      if (column != nullptr) {
        column->bytes.append(data_.data() + text, pos - text);
        if (!finish(*column, begin, pos)) return Outcome::TooLarge;
      }
      ++fields_;
      if (pos == size) {
        if (!options_.final) return Outcome::Cut;
        end = pos;
        return Outcome::Done;
      }
      if (data_[pos] == options_.delimiter) {
        ++pos;
        continue;
      }
      end = pos;
      // A carriage return at the block's very end may be half of a CR LF.
      if (data_[pos] == '\r' && pos + 1 == size && !options_.final) return Outcome::Cut;
      pos = skip_empty_lines(pos);
      return Outcome::Done;
    }
  }

  // A quoted field from its opening quote at `pos`; on Done, `pos` is past the closing
  // quote.
  Outcome quoted_field(std::size_t& pos, ColumnText* column) {
    const std::size_t size = data_.size();
    const char quote = options_.quote;
    ++pos;
    while (true) {
      const void* found = std::memchr(data_.data() + pos, quote, size - pos);
      if (found == nullptr) return options_.final ? Outcome::Unclosed : Outcome::Cut;
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - data_.data());
      count_lines(pos, at);
      if (column != nullptr) column->bytes.append(data_.data() + pos, at - pos);
      if (at + 1 == size && !options_.final) return Outcome::Cut;  // "" may be split
      if (at + 1 < size && data_[at + 1] == quote) {
        if (column != nullptr) column->bytes.push_back(quote);
        pos = at + 2;
        continue;
      }
      pos = at + 1;
      return Outcome::Done;
    }
  }

  // Line ends inside quotes are lines of the file all the same.
  void count_lines(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (data_[i] == '\n') {
        ++lines_;
      } else if (data_[i] == '\r' && !(i + 1 < to && data_[i + 1] == '\n')) {
        ++lines_;
      }
    }
  }

  ColumnText* kept(std::size_t field) {
    if (field >= slot_.size() || slot_[field] == none) return nullptr;
    return &out_.columns[slot_[field]];
  }

  // Closes a kept field: its span, its offset and whether it holds a value.
  bool finish(ColumnText& column, std::size_t begin, std::size_t end) {
    if (column.bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
    column.begins.push_back(static_cast<std::int64_t>(begin));
    column.ends.push_back(static_cast<std::int64_t>(end));
    column.offsets.push_back(static_cast<std::int32_t>(column.bytes.size()));
    // An empty field is no value; a quoted empty one ("") is the empty text.
    const bool valid = end > begin;
    column.valid.push_back(valid ? 1 : 0);
    if (!valid) ++column.null_count;
    return true;
  }

  void undo(const std::vector<Mark>& marks) {
    for (std::size_t i = 0; i < out_.columns.size(); ++i) {
      ColumnText& column = out_.columns[i];
      const Mark& mark = marks[i];
      for (std::size_t r = mark.records; r < column.valid.size(); ++r)
        if (column.valid[r] == 0) --column.null_count;
      column.begins.resize(mark.records);
      column.ends.resize(mark.records);
      column.offsets.resize(mark.records + 1);
      column.valid.resize(mark.records);
      column.bytes.resize(mark.bytes);
    }
  }

  std::string_view data_;
  Options options_;
  std::array<bool, 256> stops_{};
  std::vector<std::size_t> slot_;
  Scan out_;
  std::size_t least_fields_ = 0;
  std::size_t fields_ = 0;
  std::size_t lines_ = 0;
};

}  // namespace

Scan scan(std::string_view data, const Options& options, const std::vector<std::size_t>& wanted) {
  return Scanner(data, options, wanted).run();
}

}  // namespace quiva::columns::csv
