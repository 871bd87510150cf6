#include "quiva/rg.hpp"

#include <algorithm>
#include <span>

#include "quiva/text.hpp"

namespace quiva::rg {

// The one way into Rg's private constructor, so that every value passes through the
// checks of this unit first.
class RgBuilder {
 public:
  [[nodiscard]] static Rg make(State uf, std::string_view body) { return Rg(uf, body); }
};

namespace {

struct Separator {
  std::uint8_t index;  // the body index the separator stands before
  char character;
};

// What the rule of a UF consists of. Every operation reads its UF's rule instead of
// testing the UF, so the difference between SP and the rest lives only here.
struct RgRule {
  std::span<const Separator> separators;  // of the canonical mask, in body-index order
  std::uint8_t mask_length;               // body length the mask applies to; 0: no mask
  bool last_may_be_x;                     // the last body character may be X (10)
  bool check_digit_verified;              // the last body character is the SP check digit
  std::uint8_t min_length;
  std::uint8_t max_length;
  bool accepts_masked_form;               // strict input: the masked body besides the bare one

  [[nodiscard]] constexpr bool has_mask() const noexcept { return mask_length != 0; }
  [[nodiscard]] constexpr std::size_t masked_length() const noexcept {
    return mask_length + separators.size();
  }
};

constexpr Separator SP_SEPARATORS[] = {{2, '.'}, {5, '.'}, {8, '-'}};

constexpr RgRule SP_RULE{
    .separators = SP_SEPARATORS,
    .mask_length = 9,
    .last_may_be_x = true,
    .check_digit_verified = true,
    .min_length = 9,
    .max_length = 9,
    .accepts_masked_form = true,
};

constexpr RgRule GENERIC_RULE{
    .separators = {},
    .mask_length = 0,
    .last_may_be_x = false,
    .check_digit_verified = false,
    .min_length = 5,
    .max_length = 14,
    .accepts_masked_form = false,
};

static_assert(SP_RULE.max_length <= MAX_BODY && GENERIC_RULE.max_length <= MAX_BODY);
static_assert(SP_RULE.masked_length() == 12);
static_assert(SP_RULE.min_length == SP_RULE.max_length && SP_RULE.max_length == SP_RULE.mask_length);

constexpr const RgRule& rule_for(State uf) noexcept { return uf == State::SP ? SP_RULE : GENERIC_RULE; }

// SP check digit: weights 9..2 over the 8 digits of the base.
constexpr std::size_t SP_BASE_LENGTH = 8;
constexpr std::uint8_t SP_WEIGHTS[SP_BASE_LENGTH] = {9, 8, 7, 6, 5, 4, 3, 2};
constexpr std::uint8_t CHECK_X = 10;
static_assert(SP_RULE.max_length == SP_BASE_LENGTH + 1);

// r of 8 ASCII digits (the caller has checked them): 0-10.
constexpr std::uint8_t sp_check_value(std::string_view base) noexcept {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < SP_BASE_LENGTH; ++i) sum += SP_WEIGHTS[i] * static_cast<std::uint32_t>(base[i] - '0');
  return static_cast<std::uint8_t>(sum % 11);
}

constexpr char check_character(std::uint8_t value) noexcept {
  return value == CHECK_X ? 'X' : static_cast<char>('0' + value);
}

static_assert(sp_check_value("12345678") == 2);
static_assert(sp_check_value("24681357") == CHECK_X);

// The tests shared by the strict parse (after separators are removed) and the lenient
// validation (after normalisation): length, characters, then the check digit.
std::optional<RgError> body_error(std::string_view body, const RgRule& rule) noexcept {
  if (body.size() < rule.min_length || body.size() > rule.max_length) return RgError::InvalidLength;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    const bool last = i + 1 == body.size();
    if (!is_ascii_digit(c) && !(last && rule.last_may_be_x && c == 'X')) return RgError::InvalidCharacters;
  }
  if (rule.check_digit_verified &&
      check_character(sp_check_value(body.substr(0, SP_BASE_LENGTH))) != body[SP_BASE_LENGTH])
    return RgError::InvalidCheckDigit;
  return std::nullopt;
}

// The masked input form: the separators must stand where the mask puts them; the body
// is the remaining bytes, with a lowercase x in the last place read as X.
std::optional<RgError> unmask(std::string_view text, const RgRule& rule, std::span<char> out,
                              std::size_t& length) noexcept {
  for (std::size_t k = 0; k < rule.separators.size(); ++k) {
    const Separator& separator = rule.separators[k];
    if (text[separator.index + k] != separator.character) return RgError::InvalidFormat;
  }
  length = 0;
  std::size_t next = 0;  // the next separator to skip
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (next < rule.separators.size() && i == rule.separators[next].index + next) {
      ++next;
      continue;
    }
    out[length++] = text[i];
  }
  if (rule.last_may_be_x && length > 0 && out[length - 1] == 'x') out[length - 1] = 'X';
  return std::nullopt;
}

// The strict checks; on success `body` views the normalised body (in `storage` or `text`).
std::optional<RgError> strict_body(std::string_view text, const RgRule& rule,
                                   std::array<char, MAX_BODY>& storage, std::string_view& body) noexcept {
  body = text;
  if (rule.accepts_masked_form && text.size() == rule.masked_length()) {
    std::size_t length = 0;
    if (const auto error = unmask(text, rule, storage, length)) return error;
    body = {storage.data(), length};
  }
  return body_error(body, rule);
}

// Normalisation: ASCII digits stay, X and x become X where the rule allows an X, the
// rest is dropped. Rules without X are plain digit filters.
constexpr char normalised(char c, const RgRule& rule) noexcept {
  if (is_ascii_digit(c)) return c;
  if (rule.last_may_be_x && (c == 'X' || c == 'x')) return 'X';
  return '\0';
}

// As collect_ascii_digits: copies the first out.size() kept characters and counts at
// most out.size() + 1 of them.
std::size_t collect_normalised(std::string_view text, const RgRule& rule, std::span<char> out) noexcept {
  if (!rule.last_may_be_x) return collect_ascii_digits(text, out);
  std::size_t count = 0;
  for (const char c : text) {
    const char kept = normalised(c, rule);
    if (kept == '\0') continue;
    if (count == out.size()) return count + 1;
    out[count++] = kept;
  }
  return count;
}

// The body with the canonical mask, each body character passed through `shown`; the
// body unchanged (through `shown`) when the rule has no mask or the length differs.
template <class Shown>
std::string render(std::string_view body, const RgRule& rule, Shown shown) {
  const bool masked = rule.has_mask() && body.size() == rule.mask_length;
  std::string out;
  out.reserve(body.size() + (masked ? rule.separators.size() : 0));
  std::size_t next = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    while (masked && next < rule.separators.size() && rule.separators[next].index == i)
      out.push_back(rule.separators[next++].character);
    out.push_back(shown(i, body[i]));
  }
  return out;
}

std::string with_mask(std::string_view body, const RgRule& rule) {
  return render(body, rule, [](std::size_t, char c) { return c; });
}

// Whether the value's last body character is a check character.
constexpr bool has_check_character(const RgRule& rule, std::size_t length) noexcept {
  return rule.check_digit_verified && length == rule.max_length;
}

}  // namespace

std::string_view message(RgError error) noexcept {
  switch (error) {
    case RgError::InvalidLength:
      return "RG length is outside the accepted range for this UF";
    case RgError::InvalidCharacters:
      return "RG contains invalid characters";
    case RgError::InvalidFormat:
      return "RG format does not match the canonical mask for this UF";
    case RgError::InvalidCheckDigit:
      return "RG check digit is invalid";
    case RgError::GenerationUnsupported:
      return "RG generation is not supported for this UF (no verified algorithm)";
  }
  return {};
}

Rg::Rg(State uf, std::string_view body) : uf_(uf) {
  if (body.size() > MAX_BODY) fail_internal("RG body length must fit in u8");
  std::copy(body.begin(), body.end(), body_.begin());
  length_ = static_cast<std::uint8_t>(body.size());
}

std::string Rg::formatted() const { return with_mask(as_str(), rule_for(uf_)); }

// The first two characters stay; every further body character becomes '*', with the
// mask's separators kept where the rule has a mask.
std::string Rg::masked() const {
  return render(as_str(), rule_for(uf_), [](std::size_t i, char c) { return i < 2 ? c : '*'; });
}

std::string_view Rg::body() const noexcept {
  const std::string_view all = as_str();
  return has_check_character(rule_for(uf_), length_) ? all.substr(0, length_ - 1) : all;
}

std::optional<std::uint8_t> Rg::check_digit() const noexcept {
  if (!has_check_character(rule_for(uf_), length_)) return std::nullopt;
  const char last = body_[length_ - 1];
  return last == 'X' ? CHECK_X : static_cast<std::uint8_t>(last - '0');
}

std::ostream& operator<<(std::ostream& out, const Rg& rg) { return out << rg.formatted(); }

Result<Rg, RgError> parse(std::string_view text, State uf) {
  std::array<char, MAX_BODY> storage{};
  std::string_view body;
  if (const auto error = strict_body(text, rule_for(uf), storage, body)) return *error;
  return RgBuilder::make(uf, body);
}

std::optional<RgError> is_valid_strict(std::string_view text, State uf) noexcept {
  std::array<char, MAX_BODY> storage{};
  std::string_view body;
  return strict_body(text, rule_for(uf), storage, body);
}

bool is_valid(std::string_view text, State uf) noexcept {
  const RgRule& rule = rule_for(uf);
  std::array<char, MAX_BODY> storage{};
  const std::size_t count = collect_normalised(text, rule, storage);
  if (count > storage.size()) return false;
  return !body_error({storage.data(), count}, rule).has_value();
}

std::optional<std::string> format(std::string_view text, State uf) {
  const RgRule& rule = rule_for(uf);
  std::array<char, MAX_BODY> storage{};
  const std::size_t count = collect_normalised(text, rule, storage);
  // Only the length is tested: a misplaced X or a wrong check digit is still formatted.
  if (count < rule.min_length || count > rule.max_length) return std::nullopt;
  return with_mask({storage.data(), count}, rule);
}

std::string remove_symbols(std::string_view text, State uf) {
  const RgRule& rule = rule_for(uf);
  if (!rule.last_may_be_x) return keep_ascii_digits(text);
  std::string kept;
  for (const char c : text)
    if (const char n = normalised(c, rule); n != '\0') kept.push_back(n);
  return kept;
}

std::optional<std::uint8_t> compute_check_digit(std::string_view base, State uf) noexcept {
  if (!rule_for(uf).check_digit_verified) return std::nullopt;
  std::array<char, SP_BASE_LENGTH> digits{};
  if (collect_ascii_digits(base, digits) != SP_BASE_LENGTH) return std::nullopt;
  return sp_check_value({digits.data(), digits.size()});
}

Result<Rg, RgError> generate_from(RandomSource& source, State uf) {
  if (!rule_for(uf).check_digit_verified) return RgError::GenerationUnsupported;
  std::array<char, SP_BASE_LENGTH + 1> body{};
  for (std::size_t i = 0; i < SP_BASE_LENGTH; ++i) body[i] = static_cast<char>('0' + source.below_u8(10));
  body[SP_BASE_LENGTH] = check_character(sp_check_value({body.data(), SP_BASE_LENGTH}));
  return RgBuilder::make(uf, {body.data(), body.size()});
}

// Every generating call seeds a source of its own first, whatever the UF; only then
// does the rule decide whether there is anything to draw.
Result<Rg, RgError> generate(State uf) {
  RandomSource source = RandomSource::seeded();
  return generate_from(source, uf);
}

Result<std::string, RgError> generate_string(State uf) {
  const Result<Rg, RgError> generated = generate(uf);
  if (!generated.ok()) return generated.error();
  return std::string(generated.value().as_str());
}

}  // namespace quiva::rg
