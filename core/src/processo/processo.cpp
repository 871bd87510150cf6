#include "quiva/processo.hpp"

#include <array>
#include <cstddef>

#include "../document.hpp"
#include "../layout.hpp"
#include "../this_year.hpp"
#include "quiva/text.hpp"

namespace quiva::processo {

// The one way a checked array of digits becomes a Processo.
class ProcessoBuilder {
 public:
  static Processo make(const std::array<char, 20>& digits) noexcept { return Processo(digits); }
};

namespace {

using layout::digit_char;
using layout::digit_value;

constexpr std::size_t LENGTH = 20;
constexpr std::size_t BASE_LENGTH = 18;
constexpr std::size_t FORMATTED_LENGTH = 25;
constexpr std::string_view MASK = "#######-##.####.#.##.####";
static_assert(MASK.size() == FORMATTED_LENGTH && layout::digit_slots(MASK) == LENGTH);

// Where the fields stand in the 20 digits.
constexpr std::size_t SEQUENCIAL_AT = 0;
constexpr std::size_t CHECK_AT = 7;
constexpr std::size_t ANO_AT = 9;
constexpr std::size_t SEGMENTO_AT = 13;
constexpr std::size_t TRIBUNAL_AT = 14;
constexpr std::size_t ORIGEM_AT = 16;

using Digits = std::array<char, LENGTH>;

constexpr std::array<std::string_view, 15> MESSAGES = {
    "Processo must contain exactly 20 digits",
    "Processo contains invalid characters",
    "Processo format must be #######-##.####.#.##.#### or 20 digits",
    "Processo segment (J) must be 1 to 9",
    "Processo court (TR) of the STF (J 1) must be 00",
    "Processo court (TR) of the CNJ (J 2) must be 00",
    "Processo court (TR) of the STJ (J 3) must be 00",
    "Processo court (TR) of the federal justice (J 4) must be 01 to 06 or 90",
    "Processo court (TR) of the labour justice (J 5) must be 00, 01 to 24 or 90",
    "Processo court (TR) of the electoral justice (J 6) must be 00 or 01 to 27",
    "Processo court (TR) of the federal military justice (J 7) must be 00 or 01 to 12",
    "Processo court (TR) of the state justice (J 8) must be 01 to 27",
    "Processo court (TR) of the state military justice (J 9) must be 13, 21 or 26",
    "Processo origin (OOOO) of a superior court or council (TR 00 or 90) must be 0000",
    "Processo check digits are invalid",
};
static_assert(MESSAGES.size() == static_cast<std::size_t>(ProcessoError::InvalidCheckDigits) + 1);

// The segments of the judiciary (J), CNJ Resolução 65/2008, art. 1º § 4º, each with the
// reason given when TR is not one of its courts.
struct Segment {
  std::string_view name;
  ProcessoError court_error;
};
constexpr std::size_t SEGMENTS = 10;  // 1-9; 0 is no segment
constexpr std::array<Segment, SEGMENTS> SEGMENT = {{
    {{}, ProcessoError::InvalidSegment},
    {"Supremo Tribunal Federal", ProcessoError::InvalidCourtStf},
    {"Conselho Nacional de Justiça", ProcessoError::InvalidCourtCnj},
    {"Superior Tribunal de Justiça", ProcessoError::InvalidCourtStj},
    {"Justiça Federal", ProcessoError::InvalidCourtFederal},
    {"Justiça do Trabalho", ProcessoError::InvalidCourtLabour},
    {"Justiça Eleitoral", ProcessoError::InvalidCourtElectoral},
    {"Justiça Militar da União", ProcessoError::InvalidCourtMilitary},
    {"Justiça dos Estados e do Distrito Federal e Territórios", ProcessoError::InvalidCourtState},
    {"Justiça Militar Estadual", ProcessoError::InvalidCourtStateMilitary},
}};

// The states in the order the annexes number their courts (TR): the alphabetical order
// of their names, Amapá before Amazonas and São Paulo after Sergipe. The state courts,
// the regional electoral courts and the state military courts take their state's number.
constexpr std::array<std::string_view, 27> STATE_ORDER = {
    "AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
    "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SE", "SP", "TO",
};

// How the courts of one row are named: one name, the region's number after it (TRF6),
// the number before it (the military union's circunscrições, "1ª CJM"), or the state
// of the number after it (TJSP, TRE-SP).
enum class Naming : std::uint8_t { One, NumberAfter, NumberBefore, StateAfter };

// The courts (TR) of each segment, CNJ Resolução 65/2008, art. 1º § 5º and annexes I-VII:
// the superior courts and the CNJ are 00 and the councils of the federal and labour
// justice 90 (§ 5º), and their numbers all originate in them, with the origin 0000;
// the TRFs are 01-06 since Resolução CNJ 477/2022 created TRF6's; the TRTs 01-24 are
// the labour regions; the CJMs 01-12 the military union's circunscrições; the state
// military courts exist in MG, RS and SP only. A later row names a court again (TJDFT).
struct CourtRow {
  std::uint8_t segmento;
  std::uint8_t first;
  std::uint8_t last;
  Naming naming;
  std::string_view name;
  bool origin_zero;  // a superior court or council: OOOO is 0000
};
constexpr CourtRow COURT_ROWS[] = {
    {1, 0, 0, Naming::One, "STF", true},
    {2, 0, 0, Naming::One, "CNJ", true},
    {3, 0, 0, Naming::One, "STJ", true},
    {4, 1, 6, Naming::NumberAfter, "TRF", false},
    {4, 90, 90, Naming::One, "CJF", true},
    {5, 0, 0, Naming::One, "TST", true},
    {5, 1, 24, Naming::NumberAfter, "TRT", false},
    {5, 90, 90, Naming::One, "CSJT", true},
    {6, 0, 0, Naming::One, "TSE", true},
    {6, 1, 27, Naming::StateAfter, "TRE-", false},
    {7, 0, 0, Naming::One, "STM", true},
    {7, 1, 12, Naming::NumberBefore, "ª CJM", false},
    {8, 1, 27, Naming::StateAfter, "TJ", false},
    {8, 7, 7, Naming::One, "TJDFT", false},
    {9, 13, 13, Naming::StateAfter, "TJM", false},
    {9, 21, 21, Naming::StateAfter, "TJM", false},
    {9, 26, 26, Naming::StateAfter, "TJM", false},
};

// One court: its abbreviation, held in place so that the table is a constant.
struct Court {
  std::array<char, 8> text{};
  std::uint8_t size = 0;  // 0: no such court
  bool origin_zero = false;

  constexpr void add(std::string_view part) noexcept {
    for (const char c : part) text[size++] = c;
  }
  constexpr void add_number(std::uint8_t n) noexcept {
    if (n >= 10) text[size++] = digit_char(n / 10u);
    text[size++] = digit_char(n % 10u);
  }
  [[nodiscard]] constexpr bool exists() const noexcept { return size != 0; }
  [[nodiscard]] constexpr std::string_view abbreviation() const noexcept { return {text.data(), size}; }
};

constexpr std::size_t COURT_CODES = 100;
using CourtTable = std::array<std::array<Court, COURT_CODES>, SEGMENTS>;

constexpr CourtTable COURTS = [] {
  CourtTable table{};
  for (const CourtRow& row : COURT_ROWS) {
    for (std::uint8_t tr = row.first; tr <= row.last; ++tr) {
      Court court{};
      switch (row.naming) {
        case Naming::One: court.add(row.name); break;
        case Naming::NumberAfter: court.add(row.name); court.add_number(tr); break;
        case Naming::NumberBefore: court.add_number(tr); court.add(row.name); break;
        case Naming::StateAfter: court.add(row.name); court.add(STATE_ORDER[tr - 1u]); break;
      }
      court.origin_zero = row.origin_zero;
      table[row.segmento][tr] = court;
    }
  }
  return table;
}();
static_assert(COURTS[8][26].abbreviation() == "TJSP" && COURTS[8][7].abbreviation() == "TJDFT");
static_assert(COURTS[8][19].abbreviation() == "TJRJ" && COURTS[9][13].abbreviation() == "TJMMG");
static_assert(COURTS[4][6].abbreviation() == "TRF6" && !COURTS[4][7].exists());
static_assert(COURTS[7][12].abbreviation() == "12ª CJM" && COURTS[6][25].abbreviation() == "TRE-SE");
static_assert(!COURTS[0][0].exists() && !COURTS[9][1].exists() && !COURTS[2][75].exists());

// The codes of each segment's courts, in order, for the generator.
struct SegmentCourts {
  std::array<std::uint8_t, 32> codes{};
  std::uint8_t count = 0;
};
constexpr std::array<SegmentCourts, SEGMENTS> COURTS_OF_SEGMENT = [] {
  std::array<SegmentCourts, SEGMENTS> out{};
  for (std::size_t j = 0; j < SEGMENTS; ++j)
    for (std::uint8_t tr = 0; tr < COURT_CODES; ++tr)
      if (COURTS[j][tr].exists()) out[j].codes[out[j].count++] = tr;
  return out;
}();
static_assert(COURTS_OF_SEGMENT[5].count == 26 && COURTS_OF_SEGMENT[6].count == 28 && COURTS_OF_SEGMENT[0].count == 0);

constexpr std::uint32_t number_at(std::span<const char> digits, std::size_t at, std::size_t count) noexcept {
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + count; ++i) value = value * 10 + digit_value(digits[i]);
  return value;
}

// Folds digits into a remainder modulo 97, one at a time, so that no 20-digit value
// is ever held.
constexpr std::uint32_t fold(std::uint32_t remainder, std::span<const char> digits) noexcept {
  for (const char c : digits) remainder = (remainder * 10 + digit_value(c)) % 97;
  return remainder;
}

// The eighteen digits other than DD, in written order: the sequence, then the rest.
constexpr std::uint8_t check_digits_of_base(std::span<const char, BASE_LENGTH> base) noexcept {
  const std::uint32_t r = fold(0, base);
  return static_cast<std::uint8_t>(98 - (r * 100) % 97);
}

constexpr std::uint8_t check_digits_of(const Digits& digits) noexcept {
  std::array<char, BASE_LENGTH> base{};
  for (std::size_t i = 0, at = 0; i < LENGTH; ++i)
    if (i != CHECK_AT && i != CHECK_AT + 1) base[at++] = digits[i];
  return check_digits_of_base(base);
}

// The CNJ's check: NNNNNNN AAAA J TR OOOO DD leaves 1 modulo 97.
constexpr bool check_digits_match(const Digits& digits) noexcept {
  const std::span<const char> all(digits);
  std::uint32_t r = fold(0, all.subspan(SEQUENCIAL_AT, CHECK_AT));
  r = fold(r, all.subspan(ANO_AT));
  r = fold(r, all.subspan(CHECK_AT, 2));
  return r == 1;
}

constexpr Digits digits_of(std::string_view text) noexcept {
  Digits digits{};
  for (std::size_t i = 0; i < LENGTH; ++i) digits[i] = text[i];
  return digits;
}
// Sequence 1 of 2010 at unit 0100 of a state court (8.26): 0000001 2010 8 26 0100 00
// leaves 68 modulo 97, so DD = 30.
static_assert(check_digits_of(digits_of("00000010020108260100")) == 30);
static_assert(check_digits_match(digits_of("00000013020108260100")));
static_assert(!check_digits_match(digits_of("00000013120108260100")));

constexpr std::size_t ascii_digit_count(std::string_view text) noexcept {
  std::size_t count = 0;
  for (const char c : text) count += is_ascii_digit(c) ? 1 : 0;
  return count;
}

// The digits after the sequence: DD AAAA J TR OOOO.
constexpr std::size_t AFTER_SEQUENCE = LENGTH - CHECK_AT;

// The 20 digits of a text, or fewer with the sequence's hidden zeros written back: at
// least one digit of the sequence, which a non-digit must follow.
constexpr bool read_hidden_zeros(std::string_view text, Digits& digits) noexcept {
  std::array<std::size_t, LENGTH> at{};  // where each digit stands in the text
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_ascii_digit(text[i])) continue;
    if (count == LENGTH) return false;
    digits[count] = text[i];
    at[count++] = i;
  }
  if (count == LENGTH) return true;
  if (count <= AFTER_SEQUENCE) return false;
  const std::size_t sequence_end = at[count - AFTER_SEQUENCE - 1] + 1;
  if (sequence_end >= text.size() || is_ascii_digit(text[sequence_end])) return false;
  const std::size_t hidden = LENGTH - count;
  for (std::size_t i = count; i-- > 0;) digits[i + hidden] = digits[i];
  for (std::size_t i = 0; i < hidden; ++i) digits[i] = '0';
  return true;
}

struct ProcessoDocument {
  using Value = Processo;
  using Error = ProcessoError;
  static constexpr std::size_t LENGTH = processo::LENGTH;
  static constexpr std::string_view MASK = processo::MASK;

  // The strict reading: the bare digits or the mask; a text of neither length that
  // holds the 20 digits is laid out wrongly, not of the wrong length.
  static constexpr std::optional<ProcessoError> read_strict(std::string_view text, Digits& digits) noexcept {
    const auto error = layout::read_strict(text, MASK, digits);
    if (!error) return std::nullopt;
    if (*error == layout::LayoutError::Length && ascii_digit_count(text) == LENGTH)
      return ProcessoError::InvalidFormat;
    return document::error_of<ProcessoError>(*error);
  }
  // The lenient reading: the 20 digits, or the sequence's leading zeros hidden (art. 1º
  // § 1º) where the sequence stands as a group of its own, which a lone run of digits
  // does not show.
  static constexpr bool read_lenient(std::string_view text, Digits& digits) noexcept {
    return read_hidden_zeros(text, digits);
  }
  static constexpr std::optional<ProcessoError> rule_error(const Digits& digits) noexcept {
    const std::uint8_t j = digit_value(digits[SEGMENTO_AT]);
    const Court& court = COURTS[j][number_at(digits, TRIBUNAL_AT, 2)];
    if (!court.exists()) return SEGMENT[j].court_error;
    if (court.origin_zero && number_at(digits, ORIGEM_AT, 4) != 0) return ProcessoError::InvalidOrigin;
    if (!check_digits_match(digits)) return ProcessoError::InvalidCheckDigits;
    return std::nullopt;
  }
  static Processo make(const Digits& digits) noexcept { return ProcessoBuilder::make(digits); }
};

// The fields of digits whose segment and court exist.
ProcessoFields fields_of(const Digits& digits) noexcept {
  const auto segmento = static_cast<std::uint8_t>(number_at(digits, SEGMENTO_AT, 1));
  const auto tribunal = static_cast<std::uint8_t>(number_at(digits, TRIBUNAL_AT, 2));
  return {number_at(digits, SEQUENCIAL_AT, 7),
          static_cast<std::uint8_t>(number_at(digits, CHECK_AT, 2)),
          static_cast<std::uint16_t>(number_at(digits, ANO_AT, 4)),
          segmento,
          tribunal,
          static_cast<std::uint16_t>(number_at(digits, ORIGEM_AT, 4)),
          SEGMENT[segmento].name,
          COURTS[segmento][tribunal].abbreviation()};
}

// Writes `value` as `count` digits at `at`.
constexpr void put_number(Digits& digits, std::size_t at, std::size_t count, std::uint32_t value) noexcept {
  for (std::size_t i = at + count; i-- > at; value /= 10) digits[i] = digit_char(value % 10);
}

}  // namespace

std::string_view message(ProcessoError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

std::optional<std::string_view> segment_name(std::uint8_t segmento) noexcept {
  if (segmento == 0 || segmento >= SEGMENTS) return std::nullopt;
  return SEGMENT[segmento].name;
}

std::optional<std::string_view> court_abbreviation(std::uint8_t segmento, std::uint8_t tribunal) noexcept {
  if (segmento >= SEGMENTS || tribunal >= COURT_CODES || !COURTS[segmento][tribunal].exists()) return std::nullopt;
  return COURTS[segmento][tribunal].abbreviation();
}

std::string Processo::formatted() const { return document::formatted<ProcessoDocument>(digits_); }

ProcessoFields Processo::fields() const noexcept { return fields_of(digits_); }

std::ostream& operator<<(std::ostream& out, const Processo& processo) { return out << processo.formatted(); }

Result<Processo, ProcessoError> parse(std::string_view text) noexcept {
  return document::parse<ProcessoDocument>(text);
}

bool is_valid(std::string_view text) noexcept { return document::is_valid<ProcessoDocument>(text); }

std::optional<ProcessoError> is_valid_strict(std::string_view text) noexcept {
  return document::is_valid_strict<ProcessoDocument>(text);
}

std::optional<ProcessoFields> fields(std::string_view text) noexcept {
  Digits digits{};
  if (!document::read_valid<ProcessoDocument>(text, digits)) return std::nullopt;
  return fields_of(digits);
}

bool format_into(std::string_view text, std::span<char, FORMATTED_LENGTH> out) noexcept {
  return document::format_into<ProcessoDocument>(text, out);
}

std::optional<std::string> format(std::string_view text) { return document::format<ProcessoDocument>(text); }

std::string remove_symbols(std::string_view text) { return keep_ascii_digits(text); }

std::optional<std::uint8_t> compute_check_digits(std::string_view base) noexcept {
  std::array<char, BASE_LENGTH> digits{};
  if (collect_ascii_digits(base, digits) != BASE_LENGTH) return std::nullopt;
  return check_digits_of_base(digits);
}

Processo generate_until(RandomSource& source, std::uint16_t last_year) {
  constexpr std::uint32_t FIRST_YEAR = 2000;
  const std::uint32_t years = last_year >= FIRST_YEAR ? last_year - FIRST_YEAR + 1u : 1u;
  Digits digits{};
  put_number(digits, SEQUENCIAL_AT, 7, source.below_u32(10000000));
  put_number(digits, ANO_AT, 4, FIRST_YEAR + source.below_u32(years));
  const auto segmento = static_cast<std::uint8_t>(1 + source.below_u8(SEGMENTS - 1));
  const SegmentCourts& courts = COURTS_OF_SEGMENT[segmento];
  const std::uint8_t tribunal = courts.codes[source.below_u8(courts.count)];
  put_number(digits, SEGMENTO_AT, 1, segmento);
  put_number(digits, TRIBUNAL_AT, 2, tribunal);
  put_number(digits, ORIGEM_AT, 4, COURTS[segmento][tribunal].origin_zero ? 0 : source.below_u32(10000));
  const std::uint8_t dd = check_digits_of(digits);
  put_number(digits, CHECK_AT, 2, dd);
  return ProcessoBuilder::make(digits);
}

Processo generate_from(RandomSource& source) { return generate_until(source, this_year()); }

Processo generate() { return document::draw_seeded(generate_from); }

std::string generate_string() { return std::string(generate().as_str()); }

}  // namespace quiva::processo
