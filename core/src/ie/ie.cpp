#include "quiva/ie.hpp"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>

#include "../document.hpp"
#include "../layout.hpp"
#include "quiva/text.hpp"

namespace quiva::ie {
namespace {

using layout::digit_char;
using layout::digit_value;

// ---- How the states turn a weighted sum into a digit -------------------------------

// 11 minus the remainder modulo 11, where 10 and 11 give 0: the rule of most states.
constexpr std::uint8_t mod11(std::uint32_t sum, const Digits&) noexcept {
  const std::uint32_t r = sum % 11;
  return r < 2 ? 0 : static_cast<std::uint8_t>(11 - r);
}

// 11 minus the remainder, less 10 where that is 10 or 11: RO's and PE's older numbers.
constexpr std::uint8_t mod11_less_ten(std::uint32_t sum, const Digits&) noexcept {
  const std::uint32_t d = 11 - sum % 11;
  return static_cast<std::uint8_t>(d >= 10 ? d - 10 : d);
}

// The remainder modulo 11 itself, its units digit where it is 10: SP.
constexpr std::uint8_t remainder11(std::uint32_t sum, const Digits&) noexcept {
  return static_cast<std::uint8_t>(sum % 11 % 10);
}

// Ten times the sum, modulo 11, where 10 gives 0: AL and RN.
constexpr std::uint8_t tenfold11(std::uint32_t sum, const Digits&) noexcept {
  return static_cast<std::uint8_t>(sum * 10 % 11 % 10);
}

// What the sum lacks of a multiple of 10: BA's module 10 and MG's first digit.
constexpr std::uint8_t mod10(std::uint32_t sum, const Digits&) noexcept {
  return static_cast<std::uint8_t>((10 - sum % 10) % 10);
}

// The remainder modulo 9: RR.
constexpr std::uint8_t mod9(std::uint32_t sum, const Digits&) noexcept { return static_cast<std::uint8_t>(sum % 9); }

constexpr std::uint32_t number_of(const Digits& digits, std::size_t count) noexcept {
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < count; ++i) n = n * 10 + digit_value(digits[i]);
  return n;
}

// AP: the first eight digits fall in one of three ranges, each adding its own p to the
// sum and giving its own d where 11 minus the remainder is 11 (10 gives 0).
constexpr std::uint8_t amapa(std::uint32_t sum, const Digits& digits) noexcept {
  const std::uint32_t base = number_of(digits, 8);
  std::uint32_t p = 0;
  std::uint8_t d = 0;
  if (base >= 3000001 && base <= 3017000) {
    p = 5;
  } else if (base >= 3017001 && base <= 3019022) {
    p = 9;
    d = 1;
  }
  const std::uint32_t digit = 11 - (sum + p) % 11;
  if (digit == 10) return 0;
  if (digit == 11) return d;
  return static_cast<std::uint8_t>(digit);
}

// GO: SINTEGRA's page now gives 0 for a remainder of 0 or 1 (mod11). Its earlier rule
// gave 1 for a remainder of 1 in the numbers 10103105 to 10119997, and let 11094402 end
// in 0 or 1; the numbers issued under it are still in use, so they are read as well.
constexpr std::uint8_t goias_earlier(std::uint32_t sum, const Digits& digits) noexcept {
  if (sum % 11 != 1) return mod11(sum, digits);
  const std::uint32_t base = number_of(digits, 8);
  return (base >= 10103105 && base <= 10119997) || base == 11094402 ? 1 : 0;
}

// BA: module 10 where the test digit is 0-5 or 8, module 11 where it is 6, 7 or 9. The
// test digit is the first of an 8-digit number and the second of a 9-digit one.
constexpr std::uint8_t bahia(std::uint32_t sum, char test) noexcept {
  const std::uint8_t t = digit_value(test);
  if (t == 6 || t == 7 || t == 9) return mod11(sum, Digits{});
  return mod10(sum, Digits{});
}
constexpr std::uint8_t bahia_by_first(std::uint32_t sum, const Digits& digits) noexcept {
  return bahia(sum, digits[0]);
}
constexpr std::uint8_t bahia_by_second(std::uint32_t sum, const Digits& digits) noexcept {
  return bahia(sum, digits[1]);
}

// ---- The table ---------------------------------------------------------------------

constexpr Check check(std::uint8_t target, std::initializer_list<std::uint8_t> weights, DigitRule rule,
                      bool sum_digits_of_products = false, DigitRule also = nullptr) {
  Check c{target, {}, rule, sum_digits_of_products, also};
  std::size_t i = 0;
  for (const std::uint8_t w : weights) c.weights[i++] = w;
  return c;
}

constexpr Form form(std::string_view mask, std::initializer_list<Field> fields, std::initializer_list<Check> checks) {
  Form f{mask, {}, 0, {}, 0, 0, false};
  for (const Field& field : fields) f.fields[f.field_count++] = field;
  for (const Check& c : checks) f.checks[f.check_count++] = c;
  for (const char m : mask) {
    f.digits += m == '#' ? 1 : 0;
    f.lettered = f.lettered || (m >= 'A' && m <= 'Z');
  }
  return f;
}

// The nine-digit rule of many states: weights 9 to 2 and mod11.
constexpr Check NINE_TO_TWO = check(8, {9, 8, 7, 6, 5, 4, 3, 2}, mod11);

constexpr Field starts(std::string_view codes, std::uint8_t width = 2) { return Field{0, width, codes}; }

constexpr Form AC[] = {form("##.###.###/###-##", {starts("01")},
                            {check(11, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, mod11),
                             check(12, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, mod11)})};
// AL: 24, then the kind of company (0 normal, 3 rural producer, 5 substitute, 7 itinerant
// micro-company, 8 micro-company in SINTEGRA's list). The kind is a fact of the
// register that may change, and the check digit does not depend on it: only the 24 is
// checked, so a number stays valid whatever kind its holder becomes.
constexpr Form AL[] = {form("#########", {starts("24")},
                            {check(8, {9, 8, 7, 6, 5, 4, 3, 2}, tenfold11)})};
constexpr Form AM[] = {form("##.###.###-#", {}, {NINE_TO_TWO})};
constexpr Form AP[] = {form("#########", {starts("03")}, {check(8, {9, 8, 7, 6, 5, 4, 3, 2}, amapa)})};
// BA: the second check digit is computed first, over the base alone; the first then
// counts the second with weight 2.
constexpr Form BA[] = {
    form("#######-##", {},
         {check(8, {8, 7, 6, 5, 4, 3, 2}, bahia_by_second), check(7, {9, 8, 7, 6, 5, 4, 3, 0, 2}, bahia_by_second)}),
    form("######-##", {},
         {check(7, {7, 6, 5, 4, 3, 2}, bahia_by_first), check(6, {8, 7, 6, 5, 4, 3, 0, 2}, bahia_by_first)}),
};
constexpr Form CE[] = {form("########-#", {}, {NINE_TO_TWO})};
// DF: 07, and 08 since the numbers beginning with 07 ran out in 2020.
constexpr Form DF[] = {form("###########-##", {starts("07 08")},
                            {check(11, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, mod11),
                             check(12, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, mod11)})};
constexpr Form ES[] = {form("###.###.##-#", {}, {NINE_TO_TWO})};
// GO's leading codes: 10, 11 and 20 to 29 on SINTEGRA's page, and 15, which its earlier
// page gave beside 10 and 11, for the numbers issued then.
constexpr Form GO[] = {form("##.###.###-#", {starts("10 11 15 20 21 22 23 24 25 26 27 28 29")},
                            {check(8, {9, 8, 7, 6, 5, 4, 3, 2}, mod11, false, goias_earlier)})};
constexpr Form MA[] = {form("#########", {starts("12")}, {NINE_TO_TWO})};
// MG: the first check digit is taken over the municipality, a 0 put after it, and the
// order number, with weights 1 and 2 alternating; the inserted 0 weighs 2 and adds
// nothing, so the weights after it restart at 1.
constexpr Form MG[] = {form("###.###.###/####", {},
                            {check(11, {1, 2, 1, 1, 2, 1, 2, 1, 2, 1, 2}, mod10, true),
                             check(12, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}, mod11)})};
constexpr Form MS[] = {form("##.###.###-#", {starts("28")}, {NINE_TO_TWO})};
// MT: 8 digits and a check digit, the number as issued; its 11-digit form is the same
// number with two zeros in front, which add nothing to the sum, and both are in use.
constexpr Form MT[] = {
    form("########-#", {}, {NINE_TO_TWO}),
    form("##########-#", {}, {check(10, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, mod11)}),
};
// PA: 15, and 75 since October 2024, when the numbers beginning with 15 ran out.
constexpr Form PA[] = {form("##-######-#", {starts("15 75")}, {NINE_TO_TWO})};
constexpr Form PB[] = {form("########-#", {}, {NINE_TO_TWO})};
// PE: the eFisco number, and the older CACEPE number of 14 digits.
constexpr Form PE[] = {
    form("#######-##", {}, {check(7, {8, 7, 6, 5, 4, 3, 2}, mod11), check(8, {9, 8, 7, 6, 5, 4, 3, 2}, mod11)}),
    form("##.#.###.#######-#", {}, {check(13, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}, mod11_less_ten)}),
};
constexpr Form PI[] = {form("#########", {}, {NINE_TO_TWO})};
constexpr Form PR[] = {form("###.#####-##", {},
                            {check(8, {3, 2, 7, 6, 5, 4, 3, 2}, mod11), check(9, {4, 3, 2, 7, 6, 5, 4, 3, 2}, mod11)})};
constexpr Form RJ[] = {form("##.###.##-#", {}, {check(7, {2, 7, 6, 5, 4, 3, 2}, mod11)})};
constexpr Form RN[] = {
    form("##.###.###-#", {starts("20")}, {check(8, {9, 8, 7, 6, 5, 4, 3, 2}, tenfold11)}),
    form("##.#.###.###-#", {starts("20")}, {check(9, {10, 9, 8, 7, 6, 5, 4, 3, 2}, tenfold11)}),
};
// RO: since August 2000 13 digits and a check digit; before, a 3-digit municipality
// that the check digit leaves out, 5 digits of the company and the check digit.
constexpr Form RO[] = {
    form("#############-#", {}, {check(13, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, mod11_less_ten)}),
    form("###.#####-#", {}, {check(8, {0, 0, 0, 6, 5, 4, 3, 2}, mod11_less_ten)}),
};
constexpr Form RR[] = {form("########-#", {starts("24")}, {check(8, {1, 2, 3, 4, 5, 6, 7, 8}, mod9)})};
constexpr Form RS[] = {form("###/#######", {}, {check(9, {2, 9, 8, 7, 6, 5, 4, 3, 2}, mod11)})};
constexpr Form SC[] = {form("###.###.###", {}, {NINE_TO_TWO})};
constexpr Form SE[] = {form("########-#", {}, {NINE_TO_TWO})};
// SP: traders' 12 digits with check digits 9th and 12th; rural producers' P, 8 digits,
// the check digit and 3 digits of the establishment.
constexpr Check SP_FIRST = check(8, {1, 3, 4, 5, 6, 7, 8, 10}, remainder11);
constexpr Form SP[] = {
    form("###.###.###.###", {}, {SP_FIRST, check(11, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}, remainder11)}),
    form("P-########.#/###", {}, {SP_FIRST}),
};
// TO: 9 digits since 2004; the older 11 digits carry the kind of company in the 3rd and
// 4th, which the check digit leaves out.
constexpr Form TO[] = {
    form("##.###.###-#", {}, {NINE_TO_TWO}),
    form("##.##.######-#", {Field{2, 2, "01 02 03 99"}}, {check(10, {9, 8, 0, 0, 7, 6, 5, 4, 3, 2}, mod11)}),
};

struct StateForms {
  State uf;
  std::span<const Form> forms;
};

// In State index order, so a state's forms are one lookup.
constexpr std::array<StateForms, State::COUNT> TABLE = {{
    {State::AC, AC}, {State::AL, AL}, {State::AM, AM}, {State::AP, AP}, {State::BA, BA}, {State::CE, CE},
    {State::DF, DF}, {State::ES, ES}, {State::GO, GO}, {State::MA, MA}, {State::MG, MG}, {State::MS, MS},
    {State::MT, MT}, {State::PA, PA}, {State::PB, PB}, {State::PE, PE}, {State::PI, PI}, {State::PR, PR},
    {State::RJ, RJ}, {State::RN, RN}, {State::RO, RO}, {State::RR, RR}, {State::RS, RS}, {State::SC, SC},
    {State::SE, SE}, {State::SP, SP}, {State::TO, TO},
}};

constexpr bool table_in_index_order() noexcept {
  for (std::size_t i = 0; i < TABLE.size(); ++i)
    if (TABLE[i].uf.index() != i) return false;
  return true;
}
static_assert(table_in_index_order());

constexpr bool is_mask_letter(char c) noexcept { return is_ascii_upper(c); }

// Every form fits the digits it can hold, its checks write inside it and never read
// their own target, and a state's forms differ in their digit count or their letters.
constexpr bool forms_are_sound() noexcept {
  for (const StateForms& entry : TABLE) {
    for (const Form& f : entry.forms) {
      const std::size_t n = f.digit_count();
      if (n == 0 || n > MAX_DIGITS) return false;
      for (const Check& c : f.digit_checks()) {
        if (c.target >= n || c.weights[c.target] != 0) return false;
        for (std::size_t i = n; i < MAX_DIGITS; ++i)
          if (c.weights[i] != 0) return false;
      }
      for (const Field& field : f.leading_fields())
        if (field.at + field.width > n) return false;
      for (const Form& other : entry.forms)
        if (&other != &f && other.digits == f.digits && other.lettered == f.lettered) return false;
    }
  }
  return true;
}
static_assert(forms_are_sound());

constexpr std::array<std::string_view, 6> MESSAGES = {
    "IE length is not accepted for this UF",
    "IE format does not match a mask of this UF",
    "IE contains invalid characters",
    "IE prefix is not one this UF issues",
    "IE check digits are invalid",
    "IE is ISENTO (exempt)",
};

// ---- Reading -----------------------------------------------------------------------

constexpr bool field_holds(const Field& field, const Digits& digits) noexcept {
  // The codes are `width` digits each, one space apart.
  for (std::size_t at = 0; at + field.width <= field.codes.size(); at += field.width + 1u) {
    bool same = true;
    for (std::size_t i = 0; i < field.width; ++i) same = same && field.codes[at + i] == digits[field.at + i];
    if (same) return true;
  }
  return false;
}

// The weights past a form's digits are zero (forms_are_sound), so the sum stops there.
constexpr std::uint32_t sum_of(const Check& c, const Digits& digits, std::size_t count) noexcept {
  std::uint32_t sum = 0;
  if (c.sum_digits_of_products) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t product = c.weights[i] * static_cast<std::uint32_t>(digit_value(digits[i]));
      sum += product / 10 + product % 10;
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) sum += c.weights[i] * static_cast<std::uint32_t>(digit_value(digits[i]));
  }
  return sum;
}

constexpr std::uint8_t digit_of(const Check& c, const Digits& digits, std::size_t count) noexcept {
  return c.rule(sum_of(c, digits, count), digits);
}

// The first rule of the form the digits break: a leading code, then a check digit.
constexpr std::optional<IeError> rule_error(const Form& f, const Digits& digits) noexcept {
  for (const Field& field : f.leading_fields())
    if (!field_holds(field, digits)) return IeError::InvalidPrefix;
  for (const Check& c : f.digit_checks()) {
    if (digits[c.target] == digit_char(digit_of(c, digits, f.digits))) continue;
    if (c.also != nullptr && digits[c.target] == digit_char(c.also(sum_of(c, digits, f.digits), digits))) continue;
    return IeError::InvalidCheckDigits;
  }
  return std::nullopt;
}

// The strict reading of one form: nothing, or how far the text got (a layout error).
std::optional<IeError> read_form(std::string_view text, const Form& f, Digits& digits) noexcept {
  std::size_t bare = 0;
  for (const char m : f.mask) bare += (m == '#' || is_mask_letter(m)) ? 1 : 0;
  std::size_t at = 0;
  if (text.size() == f.mask.size()) {
    for (std::size_t i = 0; i < f.mask.size(); ++i) {
      const char m = f.mask[i];
      if (m != '#' && !is_mask_letter(m) && text[i] != m) return IeError::InvalidFormat;
    }
    for (std::size_t i = 0; i < f.mask.size(); ++i) {
      const char m = f.mask[i];
      if (m == '#') {
        if (!is_ascii_digit(text[i])) return IeError::InvalidCharacters;
        digits[at++] = text[i];
      } else if (is_mask_letter(m) && text[i] != m) {
        return IeError::InvalidCharacters;
      }
    }
    return std::nullopt;
  }
  if (text.size() != bare) {
    // Separators that are not this form's: the layout is at fault, whatever the
    // count of digits (another state's mask, or this one's digits punctuated).
    for (const char c : text)
      if (!is_ascii_digit(c) && !is_ascii_upper(c) && !is_ascii_lower(c)) return IeError::InvalidFormat;
    return IeError::InvalidLength;
  }
  std::size_t i = 0;
  for (const char m : f.mask) {
    if (m == '#') {
      if (!is_ascii_digit(text[i])) return IeError::InvalidCharacters;
      digits[at++] = text[i++];
    } else if (is_mask_letter(m)) {
      if (text[i++] != m) return IeError::InvalidCharacters;
    }
  }
  return std::nullopt;
}

// Of the errors of two forms, the one that went further: a rule error over a layout
// error, characters over separators, separators over length.
constexpr int progress(IeError error) noexcept {
  switch (error) {
    case IeError::InvalidLength: return 0;
    case IeError::InvalidFormat: return 1;
    case IeError::InvalidCharacters: return 2;
    case IeError::InvalidPrefix: return 3;
    case IeError::InvalidCheckDigits: return 4;
    case IeError::Exempt: return 5;
  }
  return 0;
}

std::span<const Form> forms_of(State uf) noexcept { return TABLE[uf.index()].forms; }

// The lenient reading: the digits, and whether a P stands for SP's rural producer.
const Form* read_lenient(std::string_view text, State uf, Digits& digits) noexcept {
  std::size_t count = 0;
  bool letter = false;
  for (const char c : text) {
    if (is_ascii_digit(c)) {
      if (count == MAX_DIGITS) return nullptr;
      digits[count++] = c;
    } else if (c == 'P' || c == 'p') {
      letter = true;
    }
  }
  const Form* plain = nullptr;
  for (const Form& f : forms_of(uf)) {
    if (f.digit_count() != count) continue;
    if (f.lettered && letter) return &f;
    if (!f.lettered && plain == nullptr) plain = &f;
  }
  return plain;
}

// ---- The word of exempt buyers -----------------------------------------------------

// The NF-e layout (Manual de Orientação do Contribuinte, fields C17 and E17, the
// issuer's and the recipient's IE) has ICMS taxpayers exempt from registration write
// the literal ISENTO where the number goes; people write it in any case and spacing.
constexpr std::string_view EXEMPT = "ISENTO";

// The base letter of a precomposed Latin-1 letter (UTF-8 0xC3 and `second`) that
// ISENTO can hold: Ì Í Î Ï, È É Ê Ë, Ñ, Ò Ó Ô Õ Ö, either case; 0 for any other.
constexpr char latin1_base(unsigned char second) noexcept {
  const unsigned char upper = second >= 0xA0 ? static_cast<unsigned char>(second - 0x20) : second;
  if (upper >= 0x8C && upper <= 0x8F) return 'I';
  if (upper >= 0x88 && upper <= 0x8B) return 'E';
  if (upper == 0x91) return 'N';
  if (upper >= 0x92 && upper <= 0x96) return 'O';
  return 0;
}

void write_masked(const Form& f, const Digits& digits, std::string& out) {
  std::size_t at = 0;
  out.clear();
  for (const char m : f.mask) out.push_back(m == '#' ? digits[at++] : m);
}

}  // namespace

std::string Form::bare() const {
  std::string out;
  for (const char m : mask)
    if (m == '#' || is_mask_letter(m)) out.push_back(m);
  return out;
}

std::string leading_codes(const Form& f) {
  // Appended piece by piece: the digit positions are 1 to 14.
  const auto ordinal = [](std::string& out, std::size_t n) {
    out.append(std::to_string(n));
    out.append(n == 1 ? "st" : n == 2 ? "nd" : n == 3 ? "rd" : "th");
  };
  std::string out;
  for (const Field& field : f.leading_fields()) {
    if (!out.empty()) out.append("; ");
    if (field.at != 0) {
      ordinal(out, field.at + 1u);
      if (field.width > 1) {
        out.push_back('-');
        ordinal(out, field.at + field.width);
      }
      out.append(field.width > 1 ? " digits " : " digit ");
    }
    out.append(field.codes);
  }
  return out;
}

std::string_view message(IeError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

std::span<const Form> forms(State uf) noexcept { return forms_of(uf); }

std::optional<IeError> is_valid_strict(std::string_view text, State uf) noexcept {
  if (is_exempt(text)) return IeError::Exempt;
  std::optional<IeError> best;
  for (const Form& f : forms_of(uf)) {
    Digits digits{};
    auto error = read_form(text, f, digits);
    if (!error) {
      error = rule_error(f, digits);
      if (!error) return std::nullopt;
    }
    if (!best || progress(*error) > progress(*best)) best = error;
  }
  return best;
}

bool is_exempt(std::string_view text) noexcept {
  std::size_t matched = 0;
  bool after_letter = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
    char letter = 0;
    if (c == ' ' || c == '\t') {
      after_letter = false;
      continue;
    }
    if (c == 0xC2 && next == 0xA0) {  // a no-break space
      ++i;
      after_letter = false;
      continue;
    }
    if (after_letter && (c == 0xCC || (c == 0xCD && next <= 0xAF)) && next >= 0x80) {
      ++i;  // a combining mark, U+0300 to U+036F, on the letter before it
      continue;
    }
    if (c < 0x80) {
      letter = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    } else if (c == 0xC3 && next >= 0x80 && next <= 0xBF) {
      letter = latin1_base(static_cast<unsigned char>(next));
      ++i;
    }
    if (matched == EXEMPT.size() || letter != EXEMPT[matched]) return false;
    ++matched;
    after_letter = true;
  }
  return matched == EXEMPT.size();
}

bool is_valid(std::string_view text, State uf) noexcept {
  Digits digits{};
  const Form* f = read_lenient(text, uf, digits);
  return f != nullptr && !rule_error(*f, digits);
}

std::optional<std::string> format(std::string_view text, State uf) {
  Digits digits{};
  const Form* f = read_lenient(text, uf, digits);
  if (f == nullptr) return std::nullopt;
  std::string out;
  write_masked(*f, digits, out);
  return out;
}

std::string remove_symbols(std::string_view text, State uf) {
  std::string out;
  if (uf == State::SP && text.find_first_of("Pp") != std::string_view::npos) out.push_back('P');
  out += keep_ascii_digits(text);
  return out;
}

std::string generate_form_from(RandomSource& source, State uf, std::size_t index) {
  const Form& f = forms_of(uf)[index];
  Digits digits{};
  const std::size_t n = f.digit_count();
  for (std::size_t i = 0; i < n; ++i) digits[i] = digit_char(source.below_u8(10));
  for (const Field& field : f.leading_fields()) {
    const auto choices = static_cast<std::uint8_t>((field.codes.size() + 1) / (field.width + 1u));
    const std::size_t pick = source.below_u8(choices) * (field.width + 1u);
    for (std::size_t i = 0; i < field.width; ++i) digits[field.at + i] = field.codes[pick + i];
  }
  for (const Check& c : f.digit_checks()) digits[c.target] = digit_char(digit_of(c, digits, n));
  std::string out;
  for (const char m : f.mask) {
    if (is_mask_letter(m)) out.push_back(m);
  }
  out.append(digits.data(), n);
  return out;
}

std::string generate_from(RandomSource& source, State uf) { return generate_form_from(source, uf, 0); }

std::string generate(State uf) {
  RandomSource source = RandomSource::seeded();
  return generate_from(source, uf);
}

}  // namespace quiva::ie
