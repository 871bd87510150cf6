#include "quiva/pix.hpp"

#include <array>
#include <cstddef>
#include <new>

#include "quiva/cnpj.hpp"
#include "quiva/cpf.hpp"
#include "quiva/telefone.hpp"
#include "quiva/text.hpp"

namespace quiva::pix {
namespace {

constexpr std::array<std::string_view, 5> KIND_NAMES = {"cpf", "cnpj", "email", "telefone", "aleatoria"};

constexpr std::array<std::string_view, 11> MESSAGES = {
    "BR Code is not a sequence of ID, length and value elements",
    "BR Code CRC does not match its payload",
    "BR Code lacks a mandatory field",
    "BR Code field has an invalid value",
    "BR Code key is not a valid PIX key",
    "BR Code amount must be digits with at most two decimals",
    "BR Code merchant name must have 1 to 25 characters, with no control or format characters",
    "BR Code merchant city must have 1 to 15 characters, with no control or format characters",
    "BR Code txid must be 1 to 25 letters and digits, or ***",
    "BR Code amount is too long for the field's 13 characters",
    "BR Code carries both a key and a URL: a static code has a key, a dynamic one a URL",
};

// The field rules of the Manual de Padrões para Iniciação do Pix (Banco Central), the
// same for what brcode_parse reads and what brcode_build writes.
constexpr std::string_view GUI = "br.gov.bcb.pix";
constexpr std::size_t MERCHANT_NAME_MAX = 25;  // 59, Merchant Name
constexpr std::size_t MERCHANT_CITY_MAX = 15;  // 60, Merchant City
constexpr std::size_t TXID_MAX = 25;           // 62/05, Reference Label
constexpr std::size_t AMOUNT_MAX = 13;         // 54, Transaction Amount

// Characters a merchant's name or city may not hold, whatever their letters: those
// that would split the payload over lines, end a C string, or make a bank's app show
// a text other than the one written (Unicode's control characters, its line and
// paragraph separators, and its format characters, general category Cf: soft hyphen,
// zero widths, the bidi marks, embeddings, overrides and isolates, tags, ...), and the
// two noncharacters of each plane's end that the first plane holds.
struct CodeRange {
  char32_t first;
  char32_t last;
};
constexpr std::array<CodeRange, 24> NOT_IN_NAMES = {{
    {0x0000, 0x001F}, {0x007F, 0x009F},  // C0, DEL, C1
    {0x00AD, 0x00AD}, {0x0600, 0x0605}, {0x061C, 0x061C}, {0x06DD, 0x06DD}, {0x070F, 0x070F},
    {0x0890, 0x0891}, {0x08E2, 0x08E2}, {0x180E, 0x180E}, {0x200B, 0x200F},
    {0x2028, 0x202E},  // line and paragraph separators, then the bidi embeddings and overrides
    {0x2060, 0x2064}, {0x2066, 0x206F},  // word joiner and invisible operators; bidi isolates
    {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xFFFE, 0xFFFF},
    {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
}};

constexpr bool allowed_in_names(char32_t c) noexcept {
  for (const CodeRange& range : NOT_IN_NAMES)
    if (c >= range.first && c <= range.last) return false;
  return true;
}

// One character of well-formed UTF-8 from the front of `text` (no overlong form, no
// surrogate, nothing past U+10FFFF); false when there is none.
bool decode(std::string_view text, char32_t& c, std::size_t& width) noexcept {
  const auto lead = static_cast<unsigned char>(text[0]);
  char32_t least = 0;
  if (lead < 0x80) {
    c = lead;
    width = 1;
    return true;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    width = 2, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    width = 3, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    width = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return false;
  }
  if (text.size() < width) return false;
  for (std::size_t i = 1; i < width; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return false;
    c = (c << 6) | (next & 0x3F);
  }
  return c >= least && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// Whether a merchant's name or city holds 1 to `most` characters, each allowed there.
bool name_allowed(std::string_view text, std::size_t most) noexcept {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    char32_t c = 0;
    std::size_t width = 0;
    if (!decode(text.substr(at), c, width) || !allowed_in_names(c)) return false;
    at += width;
  }
  return count >= 1 && count <= most;
}

// The amount's field: digits, then a point and one or two more; at most 13 characters,
// the one limit of both sides. brcode_build writes two decimals where they fit and the
// shortest exact form where they do not (1234567890123, 12345678901.5), so every amount
// brcode_parse reads is written back.
std::optional<BrcodeError> amount_error(std::string_view text, std::optional<Amount>& amount) noexcept {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const bool shaped = !whole.empty() && all_ascii_digits(whole) &&
                      (point == std::string_view::npos ||
                       (!fraction.empty() && fraction.size() <= 2 && all_ascii_digits(fraction)));
  if (!shaped) return BrcodeError::InvalidAmount;
  if (text.size() > AMOUNT_MAX) return BrcodeError::AmountTooLong;
  amount = parse_amount(text);
  return std::nullopt;
}

// An amount as the field writes it: with two decimals, or without the decimals' trailing
// zeros when two decimals would not fit the field.
std::string amount_field(Amount amount) {
  std::string text = amount_text(amount);
  if (text.size() <= AMOUNT_MAX) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

constexpr bool is_hex_lower(char c) noexcept { return is_ascii_digit(c) || (c >= 'a' && c <= 'f'); }

constexpr char lower(char c) noexcept { return is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_uuid(std::string_view text) noexcept {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !is_hex_lower(text[i])) return false;
  }
  return true;
}

constexpr bool local_char(char c) noexcept {
  return is_ascii_lower(c) || is_ascii_digit(c) || std::string_view(".!#$&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
}

bool is_email(std::string_view text) noexcept {
  if (text.size() > EMAIL_MAX) return false;
  const std::size_t at = text.find('@');
  if (at == 0 || at == std::string_view::npos) return false;
  for (std::size_t i = 0; i < at; ++i)
    if (!local_char(text[i])) return false;
  std::string_view domain = text.substr(at + 1);
  // Dot-separated labels of 1-63 characters.
  while (true) {
    const std::size_t dot = domain.find('.');
    const std::string_view label = domain.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (const char c : label)
      if (!(is_ascii_lower(c) || is_ascii_digit(c) || c == '-')) return false;
    if (dot == std::string_view::npos) return true;
    domain = domain.substr(dot + 1);
  }
}

bool is_bare_cnpj(std::string_view text) noexcept {
  if (text.size() != 14) return false;
  for (const char c : text)
    if (!is_ascii_digit(c) && !is_ascii_upper(c)) return false;
  return !cnpj::is_valid_strict(text);
}

bool is_e164_phone(std::string_view text) noexcept {
  return text.size() > 3 && text.substr(0, 3) == "+55" && all_ascii_digits(text.substr(1)) &&
         !telefone::is_valid_strict(text);
}

std::string_view trim(std::string_view text) noexcept {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

// One TLV element read from the front of `text`: its ID, its value, and what follows.
// Lengths count characters, so a value holding UTF-8 spans more bytes than its length.
struct Element {
  std::uint8_t id;
  std::string_view value;
};

// The bytes of the first `count` characters; npos when the text is shorter or is not
// UTF-8 there (a stray continuation byte, a sequence cut short), so that a length read
// and a length written always count the same characters.
std::size_t bytes_of_characters(std::string_view text, std::size_t count) noexcept {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count; ++n) {
    if (at >= text.size()) return std::string_view::npos;
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t width = 1;
    if (lead >= 0x80) {
      if (lead < 0xC0 || lead >= 0xF8) return std::string_view::npos;
      width = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    }
    if (text.size() - at < width) return std::string_view::npos;
    for (std::size_t i = 1; i < width; ++i)
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return std::string_view::npos;
    at += width;
  }
  return at;
}



// The characters of a UTF-8 text; npos when it is not UTF-8.
std::size_t characters(std::string_view text) noexcept {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    const std::size_t bytes = bytes_of_characters(text.substr(at), 1);
    if (bytes == std::string_view::npos) return bytes;
    at += bytes;
  }
  return count;
}

std::optional<Element> next_element(std::string_view& text) noexcept {
  if (text.size() < 4) return std::nullopt;
  for (std::size_t i = 0; i < 4; ++i)
    if (!is_ascii_digit(text[i])) return std::nullopt;
  const auto id = static_cast<std::uint8_t>((text[0] - '0') * 10 + (text[1] - '0'));
  const auto length = static_cast<std::size_t>((text[2] - '0') * 10 + (text[3] - '0'));
  if (length == 0) return std::nullopt;
  const std::string_view rest = text.substr(4);
  const std::size_t bytes = bytes_of_characters(rest, length);
  if (bytes == std::string_view::npos) return std::nullopt;
  text = rest.substr(bytes);
  return Element{id, rest.substr(0, bytes)};
}

// The elements of a template, each ID at most once: false when the text is not one.
template <class Visit>
bool each_element(std::string_view text, Visit visit) {
  std::array<bool, 100> seen{};
  while (!text.empty()) {
    const auto element = next_element(text);
    if (!element || seen[element->id]) return false;
    seen[element->id] = true;
    visit(*element);
  }
  return true;
}

void append_element(std::string& out, std::string_view id, std::string_view value) {
  const std::size_t length = characters(value);
  out += id;
  out += static_cast<char>('0' + length / 10);
  out += static_cast<char>('0' + length % 10);
  out += value;
}

constexpr char HEX[] = "0123456789ABCDEF";

std::string crc_text(std::uint16_t crc) {
  return {HEX[(crc >> 12) & 0xF], HEX[(crc >> 8) & 0xF], HEX[(crc >> 4) & 0xF], HEX[crc & 0xF]};
}

bool txid_allowed(std::string_view txid) noexcept {
  if (txid == "***") return true;
  if (txid.empty() || txid.size() > TXID_MAX) return false;
  for (const char c : txid)
    if (!is_ascii_digit(c) && !is_ascii_upper(c) && !is_ascii_lower(c)) return false;
  return true;
}

// The fields a payload names, as written, under the rules both sides share; and the
// amount they give.
struct Written {
  std::optional<std::string_view> key;
  std::optional<std::string_view> url;
  std::optional<std::string_view> amount;
  std::string_view name;
  std::string_view city;
  std::string_view txid;
};

std::optional<BrcodeError> rules_error(const Written& w, std::optional<Amount>& amount) noexcept {
  // The manual's static code names a key (26/01), its dynamic one the URL of a charge
  // (26/25) whose payload holds the key: a code with both leaves the payer's app to
  // choose, so quiva takes neither.
  if (w.key && w.url) return BrcodeError::KeyAndUrl;
  if (w.key && !key_kind(*w.key)) return BrcodeError::InvalidKey;
  if (w.amount)
    if (const auto error = amount_error(*w.amount, amount)) return error;
  if (!name_allowed(w.name, MERCHANT_NAME_MAX)) return BrcodeError::InvalidName;
  if (!name_allowed(w.city, MERCHANT_CITY_MAX)) return BrcodeError::InvalidCity;
  if (!txid_allowed(w.txid)) return BrcodeError::InvalidTxid;
  return std::nullopt;
}

// Reads a payload into its fields; the CRC is checked first, over the raw bytes.
Result<BrcodeFields, BrcodeError> read(std::string_view payload) {
  if (payload.size() < 8 || payload.substr(payload.size() - 8, 4) != "6304") return BrcodeError::InvalidStructure;
  const std::string_view written = payload.substr(payload.size() - 4);
  for (const char c : written)
    if (!is_ascii_digit(c) && !(c >= 'A' && c <= 'F') && !(c >= 'a' && c <= 'f')) return BrcodeError::InvalidStructure;
  BrcodeFields fields{};
  std::optional<std::string_view> amount_field;
  bool first = true, format_ok = false, merchant = false, currency = false, country = false, additional = false;
  bool fields_ok = true;
  const bool structured = each_element(payload, [&](const Element& e) {
    if (first && e.id != 0) fields_ok = false;
    first = false;
    switch (e.id) {
      case 0: format_ok = e.value == "01"; break;
      case 1:
        if (e.value == "11" || e.value == "12") fields.initiation = static_cast<std::uint8_t>(e.value[1] == '1' ? 11 : 12);
        else fields_ok = false;
        break;
      case 52: fields.category = std::string(e.value); break;
      case 53: currency = e.value == "986"; break;
      case 54: amount_field = e.value; break;
      case 58: country = e.value == "BR"; break;
      case 59: fields.name = std::string(e.value); break;
      case 60: fields.city = std::string(e.value); break;
      case 61: fields.postal_code = std::string(e.value); break;
      case 62:
        if (!each_element(e.value, [&](const Element& inner) {
              if (inner.id == 5) {
                fields.txid = std::string(inner.value);
                additional = true;
              }
            }))
          fields_ok = false;
        break;
      case 63: fields.crc = std::string(e.value); break;
      default:
        if (e.id >= 26 && e.id <= 51) {
          bool pix = false;
          BrcodeFields found{};
          const bool inner_ok = each_element(e.value, [&](const Element& inner) {
            if (inner.id == 0) pix = lowered(inner.value) == GUI;
            else if (inner.id == 1) found.key = std::string(inner.value);
            else if (inner.id == 2) found.info = std::string(inner.value);
            else if (inner.id == 25) found.url = std::string(inner.value);
          });
          if (inner_ok && pix) {
            if (merchant) fields_ok = false;
            merchant = true;
            fields.key = std::move(found.key);
            fields.info = std::move(found.info);
            fields.url = std::move(found.url);
          }
        }
        break;
    }
  });
  if (!structured) return BrcodeError::InvalidStructure;
  // The walk must end on the CRC element the tail holds, not inside another value.
  if (fields.crc != written) return BrcodeError::InvalidStructure;
  if (lowered(crc_text(crc16(payload.substr(0, payload.size() - 4)))) != lowered(written))
    return BrcodeError::InvalidCrc;
  if (!merchant || (!fields.key && !fields.url) || fields.category.empty() || fields.name.empty() ||
      fields.city.empty() || !additional || !currency || !country)
    return BrcodeError::MissingField;
  if (!fields_ok || !format_ok) return BrcodeError::InvalidField;
  const Written w{fields.key, fields.url, amount_field, fields.name, fields.city, fields.txid};
  if (const auto error = rules_error(w, fields.amount)) return *error;
  return fields;
}

}  // namespace

std::string_view name(KeyKind kind) noexcept { return KIND_NAMES[static_cast<std::size_t>(kind)]; }

std::optional<KeyKind> key_kind(std::string_view text) noexcept {
  if (text.size() == 11 && all_ascii_digits(text) && !cpf::is_valid_strict(text)) return KeyKind::Cpf;
  if (is_bare_cnpj(text)) return KeyKind::Cnpj;
  if (is_e164_phone(text)) return KeyKind::Telefone;
  if (is_uuid(text)) return KeyKind::Aleatoria;
  if (is_email(text)) return KeyKind::Email;
  return std::nullopt;
}

bool key_is_valid(std::string_view text) noexcept { return key_kind(text).has_value(); }

std::optional<std::string> key_normalize(std::string_view text) {
  text = trim(text);
  if (key_kind(text)) return std::string(text);
  if (text.find('@') != std::string_view::npos || text.size() == 36) {
    std::string low = lowered(text);
    if (is_email(low) || is_uuid(low)) return low;
    return std::nullopt;
  }
  if (!cpf::is_valid_strict(text)) return keep_ascii_digits(text);
  if (!cnpj::is_valid_strict(text)) return keep_ascii_alphanumerics_upper(text);
  if (auto e164 = telefone::e164(text)) return e164;
  return std::nullopt;
}

std::string_view message(BrcodeError error) noexcept { return MESSAGES[static_cast<std::size_t>(error)]; }

std::uint16_t crc16(std::string_view bytes) noexcept {
  std::uint16_t crc = 0xFFFF;
  for (const char c : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (static_cast<unsigned char>(c) << 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

std::optional<BrcodeError> brcode_error(std::string_view payload) noexcept {
  try {
    const auto result = read(payload);
    if (!result.ok()) return result.error();
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return BrcodeError::InvalidStructure;
  }
}

bool brcode_is_valid(std::string_view payload) noexcept { return !brcode_error(payload); }

Result<BrcodeFields, BrcodeError> brcode_parse(std::string_view payload) { return read(payload); }

Result<std::string, BrcodeError> brcode_build(std::string_view key, std::optional<Amount> amount, std::string_view name,
                                              std::string_view city, std::string_view txid) {
  const std::optional<std::string> amount_written = amount ? std::optional(amount_field(*amount)) : std::nullopt;
  std::optional<Amount> checked;
  const Written w{key, std::nullopt, amount_written, name, city, txid};
  if (const auto error = rules_error(w, checked)) return *error;
  std::string account;
  append_element(account, "00", GUI);
  append_element(account, "01", key);
  std::string additional;
  append_element(additional, "05", txid);
  std::string out;
  append_element(out, "00", "01");
  append_element(out, "26", account);
  append_element(out, "52", "0000");
  append_element(out, "53", "986");
  if (amount_written) append_element(out, "54", *amount_written);
  append_element(out, "58", "BR");
  append_element(out, "59", name);
  append_element(out, "60", city);
  append_element(out, "62", additional);
  out += "6304";
  out += crc_text(crc16(out));
  return out;
}

}  // namespace quiva::pix
