#include "quiva/cep.hpp"

#include <algorithm>

#include "quiva/text.hpp"

namespace quiva::cep {

// The one way a checked array of digits becomes a Cep.
class CepBuilder {
 public:
  static Cep make(const std::array<char, 8>& digits) noexcept { return Cep(digits); }
};

namespace {

constexpr std::size_t LENGTH = 8;
constexpr std::size_t FORMATTED_LENGTH = 9;
constexpr std::size_t DASH_POSITION = 5;

using Digits = std::array<char, LENGTH>;

constexpr std::array<std::string_view, 3> MESSAGES = {
    "CEP must contain exactly 8 digits",
    "CEP contains invalid characters",
    "CEP format must be #####-### or 8 digits",
};

constexpr std::uint32_t ALL_CEPS = 100'000'000;
constexpr std::uint32_t CEPS_PER_REGION = 10'000'000;

// The CEP ranges of one state: one or two inclusive segments, stored in ascending order.
struct StateCepRanges {
  State state;
  std::uint8_t count;
  std::array<CepSegment, 2> segments;
};

// One entry per state, in State index order. Values are the CEP read as a number, so
// SP's 01000000 is written 1'000'000.
constexpr std::array<StateCepRanges, State::COUNT> STATE_CEP_RANGES = {{
    {State::AC, 1, {{{69'900'000, 69'999'999}}}},
    {State::AL, 1, {{{57'000'000, 57'999'999}}}},
    {State::AM, 2, {{{69'000'000, 69'299'999}, {69'400'000, 69'899'999}}}},
    {State::AP, 1, {{{68'900'000, 68'999'999}}}},
    {State::BA, 1, {{{40'000'000, 48'999'999}}}},
    {State::CE, 1, {{{60'000'000, 63'999'999}}}},
    {State::DF, 2, {{{70'000'000, 72'799'999}, {73'000'000, 73'699'999}}}},
    {State::ES, 1, {{{29'000'000, 29'999'999}}}},
    {State::GO, 2, {{{72'800'000, 72'999'999}, {73'700'000, 76'799'999}}}},
    {State::MA, 1, {{{65'000'000, 65'999'999}}}},
    {State::MG, 1, {{{30'000'000, 39'999'999}}}},
    {State::MS, 1, {{{79'000'000, 79'999'999}}}},
    {State::MT, 1, {{{78'000'000, 78'899'999}}}},
    {State::PA, 1, {{{66'000'000, 68'899'999}}}},
    {State::PB, 1, {{{58'000'000, 58'999'999}}}},
    {State::PE, 1, {{{50'000'000, 56'999'999}}}},
    {State::PI, 1, {{{64'000'000, 64'999'999}}}},
    {State::PR, 1, {{{80'000'000, 87'999'999}}}},
    {State::RJ, 1, {{{20'000'000, 28'999'999}}}},
    {State::RN, 1, {{{59'000'000, 59'999'999}}}},
    {State::RO, 1, {{{76'800'000, 76'999'999}}}},
    {State::RR, 1, {{{69'300'000, 69'399'999}}}},
    {State::RS, 1, {{{90'000'000, 99'999'999}}}},
    {State::SC, 1, {{{88'000'000, 89'999'999}}}},
    {State::SE, 1, {{{49'000'000, 49'999'999}}}},
    {State::SP, 1, {{{1'000'000, 19'999'999}}}},
    {State::TO, 1, {{{77'000'000, 77'999'999}}}},
}};

constexpr bool ranges_are_well_formed() noexcept {
  for (std::uint8_t i = 0; i < State::COUNT; ++i) {
    const StateCepRanges& entry = STATE_CEP_RANGES[i];
    if (entry.state.index() != i || entry.count < 1 || entry.count > entry.segments.size()) return false;
    for (std::uint8_t j = 0; j < entry.count; ++j) {
      const CepSegment& segment = entry.segments[j];
      if (segment.low > segment.high || segment.high >= ALL_CEPS) return false;
      if (j > 0 && entry.segments[j - 1].high >= segment.low) return false;
    }
  }
  return true;
}
static_assert(ranges_are_well_formed(), "one entry per state in index order, ascending segments");

constexpr std::span<const CepSegment> segments_of(State state) noexcept {
  const StateCepRanges& entry = STATE_CEP_RANGES[state.index()];
  return {entry.segments.data(), entry.count};
}

constexpr std::array<char, FORMATTED_LENGTH> layout(const Digits& digits, std::string_view tail) noexcept {
  std::array<char, FORMATTED_LENGTH> out{};
  std::copy_n(digits.begin(), DASH_POSITION, out.begin());
  out[DASH_POSITION] = '-';
  std::copy(tail.begin(), tail.end(), out.begin() + DASH_POSITION + 1);
  return out;
}

constexpr std::array<char, FORMATTED_LENGTH> formatted_of(const Digits& digits) noexcept {
  return layout(digits, std::string_view(digits.data() + DASH_POSITION, LENGTH - DASH_POSITION));
}

std::string to_string(const std::array<char, FORMATTED_LENGTH>& chars) { return std::string(chars.data(), chars.size()); }

// The 8 digits of a value below 100,000,000, most significant first, zero-padded.
Cep from_value(std::uint32_t value) noexcept {
  Digits digits{};
  for (std::size_t i = LENGTH; i-- > 0; value /= 10) digits[i] = static_cast<char>('0' + value % 10);
  return CepBuilder::make(digits);
}

}  // namespace

std::string_view message(CepError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

PostalRegion postal_region_from_digit(std::uint8_t digit) {
  if (digit >= POSTAL_REGION_COUNT) fail_internal("digit must be 0..=9");
  return static_cast<PostalRegion>(digit);
}

std::span<const CepSegment> state_cep_ranges(State state) noexcept { return segments_of(state); }

std::string Cep::formatted() const { return to_string(formatted_of(digits_)); }

std::string Cep::masked() const { return to_string(layout(digits_, "***")); }

std::uint32_t Cep::value() const noexcept {
  std::uint32_t value = 0;
  for (const char digit : digits_) value = value * 10 + static_cast<std::uint32_t>(digit - '0');
  return value;
}

PostalRegion Cep::postal_region() const {
  return postal_region_from_digit(static_cast<std::uint8_t>(digits_[0] - '0'));
}

// States are walked in index order and each state's segments in stored order; the
// segments do not overlap, so the first hit is the only one.
std::optional<State> Cep::state() const noexcept {
  const std::uint32_t v = value();
  for (const State state : State::ALL)
    for (const CepSegment& segment : segments_of(state))
      if (segment.low <= v && v <= segment.high) return state;
  return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, const Cep& cep) {
  Digits digits{};
  std::copy_n(cep.as_str().begin(), LENGTH, digits.begin());
  const auto shown = formatted_of(digits);
  return out.write(shown.data(), static_cast<std::streamsize>(shown.size()));
}

Result<Cep, CepError> parse(std::string_view text) noexcept {
  Digits candidate{};
  if (text.size() == LENGTH) {
    std::copy_n(text.begin(), LENGTH, candidate.begin());
  } else if (text.size() == FORMATTED_LENGTH) {
    if (text[DASH_POSITION] != '-') return CepError::InvalidFormat;
    std::copy_n(text.begin(), DASH_POSITION, candidate.begin());
    std::copy_n(text.begin() + DASH_POSITION + 1, LENGTH - DASH_POSITION, candidate.begin() + DASH_POSITION);
  } else {
    return CepError::InvalidLength;
  }
  if (!all_ascii_digits(std::string_view(candidate.data(), candidate.size()))) return CepError::InvalidCharacters;
  return CepBuilder::make(candidate);
}

bool is_valid(std::string_view text) noexcept {
  Digits digits{};
  return collect_ascii_digits(text, digits) == LENGTH;
}

std::optional<CepError> is_valid_strict(std::string_view text) noexcept {
  const Result<Cep, CepError> result = parse(text);
  if (result.ok()) return std::nullopt;
  return result.error();
}

bool format_into(std::string_view text, std::span<char, FORMATTED_LENGTH> out) noexcept {
  Digits digits{};
  if (collect_ascii_digits(text, digits) != LENGTH) return false;
  const auto formatted = formatted_of(digits);
  std::copy(formatted.begin(), formatted.end(), out.begin());
  return true;
}

std::optional<std::string> format(std::string_view text) {
  std::array<char, FORMATTED_LENGTH> out{};
  if (!format_into(text, out)) return std::nullopt;
  return std::string(out.data(), out.size());
}

std::string remove_symbols(std::string_view text) { return keep_ascii_digits(text); }

Cep generate_from(RandomSource& source) { return from_value(source.below_u32(ALL_CEPS)); }

void generate_many_from(RandomSource& source, std::span<char> out) {
  if (out.size() % 8 != 0) fail_internal("internal error: CEP output is not a whole number of CEPs");
  for (std::size_t at = 0; at < out.size(); at += 8) {
    const Cep cep = generate_from(source);
    std::copy(cep.as_str().begin(), cep.as_str().end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

Cep generate_for_region_from(RandomSource& source, PostalRegion region) {
  return from_value(static_cast<std::uint32_t>(region) * CEPS_PER_REGION + source.below_u32(CEPS_PER_REGION));
}

// Uniform over the union of the state's segments: one draw below their total size,
// then the offset is walked through the segments in stored order.
Cep generate_for_state_from(RandomSource& source, State state) {
  const std::span<const CepSegment> segments = segments_of(state);
  std::uint32_t total = 0;
  for (const CepSegment& segment : segments) total += segment.high - segment.low + 1;
  std::uint32_t k = source.below_u32(total);
  for (const CepSegment& segment : segments) {
    const std::uint32_t size = segment.high - segment.low + 1;
    if (k < size) return from_value(segment.low + k);
    k -= size;
  }
  fail_internal("internal error: entered unreachable code: CEP range offset must select a segment");
}

Cep generate() {
  RandomSource source = RandomSource::seeded();
  return generate_from(source);
}

Cep generate_for_region(PostalRegion region) {
  RandomSource source = RandomSource::seeded();
  return generate_for_region_from(source, region);
}

Cep generate_for_state(State state) {
  RandomSource source = RandomSource::seeded();
  return generate_for_state_from(source, state);
}

std::string generate_string() { return std::string(generate().as_str()); }

std::string generate_string_for_region(PostalRegion region) {
  return std::string(generate_for_region(region).as_str());
}

std::string generate_string_for_state(State state) { return std::string(generate_for_state(state).as_str()); }

}  // namespace quiva::cep
