// The finder: candidates by shape, the document's own rule, and the words around them.
#include "quiva/find.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "quiva/municipio.hpp"
#include "quiva/text.hpp"
#include "rows.hpp"

namespace quiva::find {
namespace {

constexpr bool is_alnum(char c) noexcept { return is_ascii_digit(c) || is_ascii_upper(c) || is_ascii_lower(c); }
constexpr bool is_continuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

constexpr bool fits(char pattern, char c) noexcept {
  switch (pattern) {
    case '#': return is_ascii_digit(c);
    case 'A': return is_ascii_upper(c);
    case 'X': return is_ascii_digit(c) || is_ascii_upper(c);
    default: return c == pattern;
  }
}

constexpr bool is_joiner(char c, bool spaced) noexcept {
  return c == '.' || c == '-' || c == '/' || (spaced && c == ' ');
}

// A span is a whole token: not glued to letters or digits, nor to a longer number
// through a separator ("1.123.456.789-09" holds no CPF). A shape written with spaces
// does not take a digit group next to it either.
bool free_before(std::string_view text, std::size_t begin, bool spaced) noexcept {
  if (begin == 0) return true;
  const char before = text[begin - 1];
  if (is_alnum(before) || before == '+') return false;
  if (begin < 2) return true;
  // "SUS 718 2719 6342 6865": a word before a space is not a digit group of the span.
  const char glued = text[begin - 2];
  return !(is_joiner(before, spaced) && (before == ' ' ? is_ascii_digit(glued) : is_alnum(glued)));
}

bool free_after(std::string_view text, std::size_t end, bool spaced) noexcept {
  if (end == text.size()) return true;
  const char after = text[end];
  if (is_alnum(after)) return false;
  if (end + 1 == text.size()) return true;
  const char glued = text[end + 1];
  return !(is_joiner(after, spaced) && (after == ' ' ? is_ascii_digit(glued) : is_alnum(glued)));
}

// The end of the shape written at `begin`, or 0 when it is not written there.
std::size_t shape_end(std::string_view text, std::size_t begin, std::string_view pattern) noexcept {
  if (text.size() - begin < pattern.size()) return 0;
  for (std::size_t k = 0; k < pattern.size(); ++k)
    if (!fits(pattern[k], text[begin + k])) return 0;
  // A shape grouped by spaces does not take a digit group across a space at that end:
  // it may be a longer number's ("1234 5678 9012 3456", a card, holds no título). A shape
  // whose end is not a space-separated group ends there: "ABC1D23 (11) 98765-4321",
  // "+55 11 98765-4321 01310-100".
  const auto separator = [](char c) { return c != '#' && c != 'A' && c != 'X'; };
  const auto first = std::find_if(pattern.begin(), pattern.end(), separator);
  const auto last = std::find_if(pattern.rbegin(), pattern.rend(), separator);
  const bool spaced_start = pattern.front() == '#' && first != pattern.end() && *first == ' ';
  const bool spaced_end = last != pattern.rend() && *last == ' ';
  const std::size_t end = begin + pattern.size();
  return free_before(text, begin, spaced_start) && free_after(text, end, spaced_end) ? end : 0;
}

// The folded words of a stretch of text, a word being a run of letters and digits. A
// redaction's label ("[CPF]") stands where a number stood, and is read as one: a number
// ends the look for context, and the label must not become a word that names a document.
std::vector<std::string> words_of(std::string_view stretch) {
  const std::string folded = municipio_name_key(stretch);
  std::vector<std::string> words;
  std::string word;
  bool labelled = false;
  char before = ' ';
  for (const char c : folded) {
    if (is_ascii_lower(c) || is_ascii_digit(c)) {
      if (word.empty()) labelled = before == '[';
      word.push_back(c);
    } else if (!word.empty()) {
      words.push_back(labelled ? std::string("0") : std::move(word));
      word.clear();
    }
    before = c;
  }
  if (!word.empty()) words.push_back(labelled ? std::string("0") : std::move(word));
  return words;
}

// Whether a sentence ends at `at`: a '.', '!' or '?' then spaces and a capital, ASCII or
// accented ("... do cliente. Registro do condutor: ..."). "tel. (11) ..." and "nº. 123"
// go on: an abbreviation's point is followed by no capital.
bool sentence_ends_at(std::string_view text, std::size_t at) noexcept {
  const char c = text[at];
  if (c != '.' && c != '!' && c != '?') return false;
  std::size_t next = at + 1;
  if (next >= text.size() || (text[next] != ' ' && text[next] != '\n')) return false;
  while (next < text.size() && (text[next] == ' ' || text[next] == '\n')) ++next;
  if (next >= text.size()) return false;
  const auto lead = static_cast<unsigned char>(text[next]);
  if (is_ascii_upper(static_cast<char>(lead))) return true;
  // U+00C0 to U+00DE, the Latin-1 capitals (É, Á, Ç...): C3 80 to C3 9E in UTF-8.
  return lead == 0xC3 && next + 1 < text.size() && static_cast<unsigned char>(text[next + 1]) <= 0x9E &&
         static_cast<unsigned char>(text[next + 1]) >= 0x80;
}

struct Context {
  std::array<int, DOCUMENT_COUNT> weight{};  // of the nearest word naming each document
  int against_all = 0;                       // the strongest negative word
};

// Looks at the words before the span, nearest first, then after it. The nearest word
// naming a document is the one that counts (in "CPF 123.456.789-09, PIS 120.54687.18-4"
// the PIS reads "PIS", not "CPF"), and a number between a word and the span ends the
// look: the word belongs to that number.
Context context_of(std::string_view text, std::size_t begin, std::size_t end) {
  Context context;
  bool named = false;
  const auto read = [&](auto first, auto last, bool before) {
    for (auto at = first; at != last; ++at) {
      const std::string& word = *at;
      if (std::any_of(word.begin(), word.end(), [](char c) { return is_ascii_digit(c); })) return;
      for (const ContextWord& row : CONTEXT_WORDS) {
        if (row.word != word) continue;
        if (row.all) {
          // "OAB/SP 123.456": a negative word introduces the number after it, never
          // the one before.
          if (before) context.against_all = std::min(context.against_all, row.weight);
        } else if (!named) {
          context.weight[static_cast<std::size_t>(row.document)] = row.weight;
          named = true;
        }
      }
    }
  };
  // The words that count are the span's own sentence's.
  std::size_t from = begin > CONTEXT_BYTES_BEFORE ? begin - CONTEXT_BYTES_BEFORE : 0;
  for (std::size_t at = begin; at-- > from;)
    if (sentence_ends_at(text, at)) {
      from = at + 1;
      break;
    }
  while (from < begin && is_continuation(text[from])) ++from;
  std::vector<std::string> before = words_of(text.substr(from, begin - from));
  // A word the window's edge cut in two is no word.
  const auto in_word = [](char c) { return is_alnum(c) || static_cast<unsigned char>(c) >= 0x80; };
  if (from > 0 && in_word(text[from - 1]) && from < text.size() && in_word(text[from]) && !before.empty())
    before.erase(before.begin());
  const std::size_t keep_before = std::min(before.size(), CONTEXT_WORDS_BEFORE);
  read(before.rbegin(), before.rbegin() + static_cast<std::ptrdiff_t>(keep_before), true);

  std::size_t to = std::min(text.size(), end + CONTEXT_BYTES_AFTER);
  for (std::size_t at = end; at < to; ++at)
    if (sentence_ends_at(text, at)) {
      to = at;
      break;
    }
  while (to < text.size() && to > end && is_continuation(text[to])) --to;
  std::vector<std::string> after = words_of(text.substr(end, to - end));
  // "98765432109. CNH nº 12345678900": a word after the span that a number follows
  // introduces that number, not this one (a number cut by the window is one too).
  const auto number_after = std::find_if(after.begin(), after.end(), [](const std::string& word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return is_ascii_digit(c); });
  });
  if (number_after != after.end()) after.clear();
  if (to < text.size() && !after.empty()) after.pop_back();
  const std::size_t keep_after = std::min(after.size(), CONTEXT_WORDS_AFTER);
  read(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(keep_after), false);
  return context;
}

struct Candidate {
  const FindRow* row;
  std::size_t end;
  int score;
  bool valid;
};

// What the candidates at one place make of it: a match, or nothing.
bool settle(std::string_view text, std::size_t begin, std::span<Candidate> candidates, Match& match) {
  const Context context = context_of(text, begin, std::max_element(candidates.begin(), candidates.end(),
      [](const Candidate& a, const Candidate& b) { return a.end < b.end; })->end);
  for (Candidate& candidate : candidates) {
    candidate.score += context.weight[static_cast<std::size_t>(candidate.row->document)] + context.against_all;
    candidate.valid = candidate.row->is_valid(text.substr(begin, candidate.end - begin));
  }
  const auto better = [](const Candidate& a, const Candidate& b) {
    return a.score != b.score ? a.score > b.score : a.end > b.end;
  };
  std::stable_sort(candidates.begin(), candidates.end(), better);
  const Candidate* best_valid = nullptr;
  for (const Candidate& candidate : candidates)
    if (candidate.valid && candidate.score >= REPORT_VALID) {
      best_valid = &candidate;
      break;
    }
  // An invalid reading wins only when its shape or its words say far more than any
  // valid one: "CPF 52998224726" is a CPF written wrong, though its digits pass as a
  // PIS; the PIS reading is then named among the alternatives.
  const Candidate& best = candidates.front();
  const bool invalid_wins = !best.valid && best.score >= REPORT_INVALID &&
                            (best_valid == nullptr || best.score - best_valid->score > AMBIGUITY_MARGIN);
  const Candidate* chosen = invalid_wins ? &best : best_valid;
  if (chosen == nullptr) return false;

  match.begin = begin;
  match.end = chosen->end;
  match.document = chosen->row->document;
  match.text = text.substr(begin, chosen->end - begin);
  match.value = chosen->row->bare(match.text);
  match.valid = chosen->valid;
  match.alternatives = 0;
  for (const Candidate& other : candidates)
    if (other.valid && other.end == chosen->end && other.row != chosen->row && other.score >= REPORT_VALID &&
        (!chosen->valid || chosen->score - other.score <= AMBIGUITY_MARGIN))
      match.alternatives |= bit(other.row->document);
  const double score = std::clamp(chosen->score, 1, 99) / 100.0;
  match.confidence = match.alternatives != 0 ? std::min(score, 0.5) : score;
  return true;
}

// The characters a shape may hold: ASCII digits and capitals, and its separators.
constexpr std::array<bool, 256> SHAPE_CHARACTERS = [] {
  std::array<bool, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (const char c : std::string_view(" .-/()+")) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// The characters a shape may begin with.
constexpr std::array<bool, 256> STARTS = [] {
  std::array<bool, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
  table['('] = table['+'] = true;
  return table;
}();

// The fewest letters and digits any shape has (a plate's seven): a start with fewer
// before the first character no shape holds starts nothing. Most of a text is turned
// away here, one or two characters in.
constexpr std::size_t FEWEST_ALNUMS = 7;

bool enough_alnums(std::string_view text, std::size_t at) noexcept {
  std::size_t alnums = 0;
  for (; at < text.size() && alnums < FEWEST_ALNUMS; ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (!SHAPE_CHARACTERS[c]) return false;
    alnums += is_alnum(static_cast<char>(c));
  }
  return alnums >= FEWEST_ALNUMS;
}

// The shapes grouped by what their first character may be, so that a start tries only
// the shapes that can begin there.
struct ShapeOfRow {
  const FindRow* row;
  const Shape* shape;
};
struct ShapesByStart {
  std::vector<ShapeOfRow> digit, upper, parenthesis, plus;

  ShapesByStart() {
    for (const FindRow& row : FIND_ROWS) {
      for (const Shape& shape : row.shapes) {
        const char first = shape.pattern.front();
        if (first == '#' || first == 'X') digit.push_back({&row, &shape});
        if (first == 'A' || first == 'X') upper.push_back({&row, &shape});
        if (first == '(') parenthesis.push_back({&row, &shape});
        if (first == '+') plus.push_back({&row, &shape});
      }
    }
  }

  [[nodiscard]] const std::vector<ShapeOfRow>* starting_with(char c) const noexcept {
    if (is_ascii_digit(c)) return &digit;
    if (is_ascii_upper(c)) return &upper;
    if (c == '(') return &parenthesis;
    if (c == '+') return &plus;
    return nullptr;
  }
};

const ShapesByStart& shapes_by_start() {
  static const ShapesByStart shapes;
  return shapes;
}

// Every document is weighed, whatever was asked: a number the words call a NIS is a
// NIS, and asking for CPFs does not make it one. A match is kept when its document was
// asked for; an unsettled one also when one of its alternatives was, as that document.
bool keep_asked(Match& match, DocumentSet documents) {
  if (documents & bit(match.document)) {
    match.alternatives &= documents;
    return true;
  }
  const DocumentSet asked = match.alternatives & documents;
  if (asked == 0) return false;
  const auto first = static_cast<Document>(std::countr_zero(asked));
  match.alternatives = (asked & ~bit(first));
  match.document = first;
  const FindRow& row = FIND_ROWS[static_cast<std::size_t>(first)];
  match.value = row.bare(match.text);
  return true;
}

}  // namespace

std::string_view name(Document document) noexcept { return FIND_ROWS[static_cast<std::size_t>(document)].name; }
std::string_view label(Document document) noexcept { return FIND_ROWS[static_cast<std::size_t>(document)].label; }

std::optional<Document> document_named(std::string_view wanted) noexcept {
  for (const FindRow& row : FIND_ROWS)
    if (row.name == wanted) return row.document;
  return std::nullopt;
}

std::string_view message(FindError error) noexcept {
  switch (error) {
    case FindError::UnknownDocument:
      return "unknown document: the finder looks for cpf, cnpj, pis, cns, titulo, renavam, cnh, telefone, "
             "placa, processo, cep, chave, boleto and certidao";
    case FindError::UnknownReplacement:
      break;
  }
  return "replace must be \"label\", \"mask\" or a function taking the match and returning a str";
}

std::optional<FindError> documents_named(std::span<const std::string_view> names, DocumentSet& out) noexcept {
  out = 0;
  for (const std::string_view wanted : names) {
    const std::optional<Document> document = document_named(wanted);
    if (!document) return FindError::UnknownDocument;
    out |= bit(*document);
  }
  return std::nullopt;
}

std::optional<Replacement> replacement_named(std::string_view wanted) noexcept {
  if (wanted == "label") return Replacement::Label;
  if (wanted == "mask") return Replacement::Mask;
  return std::nullopt;
}

std::vector<Match> find(std::string_view text, DocumentSet documents) {
  std::vector<Match> found;
  std::vector<Candidate> candidates;
  const ShapesByStart& by_start = shapes_by_start();
  std::size_t at = 0;
  while (at < text.size()) {
    // Letters in lower case, spaces and punctuation start nothing: most of a text.
    while (at < text.size() && !STARTS[static_cast<unsigned char>(text[at])]) ++at;
    if (at == text.size()) break;
    const std::vector<ShapeOfRow>* shapes = by_start.starting_with(text[at]);
    if (shapes == nullptr || (at > 0 && is_alnum(text[at - 1])) || !enough_alnums(text, at)) {
      ++at;
      continue;
    }
    candidates.clear();
    for (const ShapeOfRow& tried : *shapes) {
      if (const std::size_t end = shape_end(text, at, tried.shape->pattern))
        candidates.push_back({tried.row, end, tried.shape->prior, false});
    }
    Match match;
    if (!candidates.empty() && settle(text, at, candidates, match)) {
      at = match.end;
      if (keep_asked(match, documents)) found.push_back(std::move(match));
    } else {
      ++at;
    }
  }
  // Python indexes a str by code points: count them once along the text.
  std::size_t byte = 0, point = 0;
  const auto advance_to = [&](std::size_t target) {
    for (; byte < target; ++byte)
      if (!is_continuation(text[byte])) ++point;
    return point;
  };
  for (Match& match : found) {
    match.char_begin = advance_to(match.begin);
    match.char_end = advance_to(match.end);
  }
  return found;
}

std::string masked(const Match& match) {
  const FindRow& row = FIND_ROWS[static_cast<std::size_t>(match.document)];
  std::string out(match.text);
  std::size_t position = 0;
  for (char& c : out) {
    if (!is_alnum(c)) continue;
    if (position < row.shown_begin || position >= row.shown_end) c = '*';
    ++position;
  }
  return out;
}

std::string splice(std::string_view text, std::span<const Match> matches, std::span<const std::string> replacements) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t k = 0; k < matches.size() && k < replacements.size(); ++k) {
    out.append(text.substr(copied, matches[k].begin - copied));
    out.append(replacements[k]);
    copied = matches[k].end;
  }
  out.append(text.substr(copied));
  return out;
}

std::string redact(std::string_view text, DocumentSet documents, Replacement how, bool invalid) {
  std::vector<Match> matches = find(text, documents);
  std::erase_if(matches, [&](const Match& match) { return !match.valid && !invalid; });
  std::vector<std::string> replacements;
  replacements.reserve(matches.size());
  for (const Match& match : matches)
    replacements.push_back(how == Replacement::Label ? std::string(label(match.document)) : masked(match));
  return splice(text, matches, replacements);
}

}  // namespace quiva::find
