// Pseudonyms of documents: which characters of each document FF1 enciphers, what stays,
// and how the check digits are made again. One row per document.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quiva/cnh.hpp"
#include "quiva/cnpj.hpp"
#include "quiva/cpf.hpp"
#include "quiva/pis.hpp"
#include "quiva/protect.hpp"
#include "quiva/renavam.hpp"
#include "quiva/telefone.hpp"
#include "quiva/text.hpp"

#ifdef QUIVA_HAVE_LIBCRYPTO
#include <openssl/evp.h>
#include <openssl/hmac.h>
#endif

namespace quiva::protect {
namespace {

// The letters and digits of a document, where they sit in the written text, upper-cased.
struct Characters {
  std::string bare;
  std::vector<std::size_t> at;
};

Characters characters_of(std::string_view text) {
  Characters out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (is_ascii_digit(c) || is_ascii_upper(c)) {
      out.bare.push_back(c);
      out.at.push_back(i);
    } else if (is_ascii_lower(c)) {
      out.bare.push_back(static_cast<char>(c - 32));
      out.at.push_back(i);
    }
  }
  return out;
}

template <class Digits>
std::string with_digits(std::string body, const Digits& digits) {
  if constexpr (requires { digits.first; }) {
    body.push_back(static_cast<char>('0' + digits.first));
    body.push_back(static_cast<char>('0' + digits.second));
  } else {
    body.push_back(static_cast<char>('0' + digits));
  }
  return body;
}

// The whole bare document of a body, its check digits computed; nothing where the
// document's rule makes none for it.
template <auto Compute>
std::optional<std::string> completed(const std::string& body) {
  const auto digits = Compute(body);
  if (!digits) return std::nullopt;
  return with_digits(body, *digits);
}

// One document: the bare lengths it is read at, the span of the bare characters FF1
// enciphers, its radix (36 where letters may stand), the check digits after them, and
// its rule.
struct PseudonymRow {
  std::string_view document;
  std::size_t length;
  std::size_t kept;   // leading characters kept as they are (a telephone's DDD and kind)
  std::size_t body;   // the characters enciphered, after those kept
  std::optional<std::string> (*complete)(const std::string& body);  // body + check digits
  bool (*is_valid)(std::string_view) noexcept;
};

std::optional<std::string> cpf_complete(const std::string& body) { return completed<cpf::compute_check_digits>(body); }
std::optional<std::string> cnpj_complete(const std::string& body) { return completed<cnpj::compute_check_digits>(body); }
std::optional<std::string> pis_complete(const std::string& body) { return completed<pis::compute_check_digit>(body); }
std::optional<std::string> cnh_complete(const std::string& body) { return completed<cnh::compute_check_digits>(body); }
std::optional<std::string> renavam_complete(const std::string& body) {
  return completed<renavam::compute_check_digit>(body);
}
// A telephone has no check digit: the number is its body.
std::optional<std::string> telefone_complete(const std::string& body) { return body; }

// Receita (CPF, CNPJ), Caixa (PIS), SENATRAN (CNH, RENAVAM): the check digits end the
// number and everything before them is the body. ANATEL: a telephone keeps its DDD and
// its first digit (9 for a mobile, 2-5 for a landline), so it stays a number of the same
// area and kind; the rest (eight or seven digits, at least 10^6 values) is enciphered.
constexpr PseudonymRow ROWS[] = {
    {"cpf", 11, 0, 9, cpf_complete, cpf::is_valid},
    {"cnpj", 14, 0, 12, cnpj_complete, cnpj::is_valid},
    {"pis", 11, 0, 10, pis_complete, pis::is_valid},
    {"cnh", 11, 0, 9, cnh_complete, cnh::is_valid},
    {"renavam", 11, 0, 10, renavam_complete, renavam::is_valid},
    {"telefone", 11, 3, 8, telefone_complete, telefone::is_valid},
    {"telefone", 10, 3, 7, telefone_complete, telefone::is_valid},
};

constexpr std::string_view DIGITS36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

enum class Way { Forward, Back };

bool is_pseudonym_document(std::string_view document) noexcept {
  return std::find(std::begin(PSEUDONYM_DOCUMENTS), std::end(PSEUDONYM_DOCUMENTS), document) !=
         std::end(PSEUDONYM_DOCUMENTS);
}

// A value read for enciphering: its characters, the row that reads it, and its body as
// numerals, walked by FF1 until the body makes a valid document of the same kind.
struct Pending {
  std::string_view value;
  Characters chars;
  std::size_t country = 0;  // +55 kept ahead of a telephone's national digits
  const PseudonymRow* row = nullptr;
  bool letters = false;
  unsigned radix = 10;
  std::string kept;
  std::array<std::uint16_t, 32> numerals{};
  std::optional<std::string> result;
};

std::optional<ProtectError> read(std::string_view value, std::string_view document, Pending& pending) {
  pending.value = value;
  pending.chars = characters_of(value);
  const std::string& bare = pending.chars.bare;
  // A telephone written with the country code keeps it: +55 is not enciphered.
  if (document == "telefone" && (bare.size() == 12 || bare.size() == 13) && bare.compare(0, 2, "55") == 0)
    pending.country = 2;
  const std::string national = bare.substr(pending.country);
  for (const PseudonymRow& candidate : ROWS)
    if (candidate.document == document && candidate.length == national.size()) pending.row = &candidate;
  const PseudonymRow* row = pending.row;
  if (row == nullptr || !row->is_valid(national)) return ProtectError::InvalidValue;
  // ANATEL's non-geographic numbers (0800, 0300...) are too few in their eight digits for
  // the walk to find the next one soon: they are left as they are, refused.
  if (document == "telefone" && national[0] == '0') return ProtectError::InvalidValue;
  // An alphanumeric CNPJ's body is read in radix 36 and must keep a letter; a numeric one
  // stays numeric.
  pending.letters = std::any_of(national.begin(), national.begin() + static_cast<std::ptrdiff_t>(row->body),
                                [](char c) { return is_ascii_upper(c); });
  pending.radix = pending.letters ? 36 : 10;
  for (std::size_t i = 0; i < row->body; ++i)
    pending.numerals[i] = static_cast<std::uint16_t>(DIGITS36.find(national[row->kept + i]));
  pending.kept = national.substr(0, row->kept);
  return std::nullopt;
}

// After a pass of FF1: the document the body makes, if it is a valid one of the kind.
bool settled(Pending& pending) {
  std::string body = pending.kept;
  for (std::size_t i = 0; i < pending.row->body; ++i) body.push_back(DIGITS36[pending.numerals[i]]);
  if (pending.letters && !std::any_of(body.begin(), body.end(), [](char c) { return is_ascii_upper(c); }))
    return false;
  pending.result = pending.row->complete(body);
  return pending.result && pending.row->is_valid(*pending.result);
}

// Back into the written layout, lower case where the text had it.
std::string written(const Pending& pending) {
  std::string out(pending.value);
  const std::string bare = pending.chars.bare.substr(0, pending.country) + *pending.result;
  for (std::size_t i = 0; i < pending.chars.at.size(); ++i) {
    const char c = bare[i];
    const std::size_t at = pending.chars.at[i];
    out[at] = is_ascii_lower(pending.value[at]) && is_ascii_upper(c) ? static_cast<char>(c + 32) : c;
  }
  return out;
}

// FF1 over every pending value, in lockstep by body length and radix, again for those
// whose body breaks a constraint (cycle-walking: the input is a valid document, so the
// walk ends on the cycle that holds it). Every row's valid bodies are nearly all of its
// domain, so a walk takes a step or two; the bound only guards that promise.
std::optional<ProtectError> walk(std::span<Pending*> pending, const Ff1& ff1, std::span<const std::uint8_t> tweak,
                                 Way way) {
  std::vector<Pending*> left(pending.begin(), pending.end());
  std::vector<std::uint16_t> numerals;
  for (int step = 0; !left.empty(); ++step) {
    if (step == 100000) fail_internal("pseudonym: cycle-walking did not end");
    std::stable_sort(left.begin(), left.end(), [](const Pending* a, const Pending* b) {
      return std::pair(a->row->body, a->radix) < std::pair(b->row->body, b->radix);
    });
    std::vector<Pending*> again;
    for (std::size_t first = 0; first < left.size();) {
      const std::size_t n = left[first]->row->body;
      const unsigned radix = left[first]->radix;
      std::size_t end = first;
      while (end < left.size() && left[end]->row->body == n && left[end]->radix == radix) ++end;
      numerals.clear();
      for (std::size_t k = first; k < end; ++k)
        numerals.insert(numerals.end(), left[k]->numerals.begin(), left[k]->numerals.begin() + static_cast<std::ptrdiff_t>(n));
      if (const auto error = ff1.encrypt_all(tweak, radix, n, numerals, way == Way::Back)) return error;
      for (std::size_t k = first; k < end; ++k) {
        std::copy_n(numerals.begin() + static_cast<std::ptrdiff_t>((k - first) * n), n, left[k]->numerals.begin());
        if (!settled(*left[k])) again.push_back(left[k]);
      }
      first = end;
    }
    left = std::move(again);
  }
  return std::nullopt;
}

}  // namespace

std::string_view message(ProtectError error) noexcept {
  switch (error) {
    case ProtectError::KeyLength: return "key must be 16, 24 or 32 bytes (AES-128, AES-192 or AES-256)";
    case ProtectError::WeakKey:
      return "key is weak (one byte repeated); draw it from a secure random source, such as os.urandom(32)";
    case ProtectError::NoLibcrypto:
      return "this build of quiva_extra has no libcrypto (OpenSSL): pseudonymize, reidentify and token are "
             "unavailable";
    case ProtectError::UnknownDocument:
      return "unknown document: pseudonyms are made of cpf, cnpj, pis, cnh, renavam and telefone";
    case ProtectError::InvalidValue: return "value is not a valid document of that kind; only valid documents have pseudonyms";
    case ProtectError::TokenLength: return "length must be from 8 to 64 hexadecimal digits";
    case ProtectError::DomainTooSmall: break;
  }
  return "FF1's domain must hold at least 1,000,000 values and each half fewer than 2^64";
}

namespace {

Result<std::string, ProtectError> one(std::string_view value, std::string_view document,
                                      std::span<const std::uint8_t> key, std::span<const std::uint8_t> tweak, Way way) {
  if (!is_pseudonym_document(document)) return ProtectError::UnknownDocument;
  auto made = Ff1::make(key);
  if (!made.ok()) return made.error();
  Pending pending;
  if (const auto error = read(value, document, pending)) return *error;
  Pending* all[] = {&pending};
  if (const auto error = walk(all, made.value(), tweak, way)) return *error;
  return written(pending);
}

}  // namespace

Result<std::string, ProtectError> pseudonymize(std::string_view value, std::string_view document,
                                               std::span<const std::uint8_t> key, std::span<const std::uint8_t> tweak) {
  return one(value, document, key, tweak, Way::Forward);
}

Result<std::string, ProtectError> reidentify(std::string_view value, std::string_view document,
                                             std::span<const std::uint8_t> key, std::span<const std::uint8_t> tweak) {
  return one(value, document, key, tweak, Way::Back);
}

Result<std::vector<std::optional<std::string>>, ProtectError> transform_all(
    std::span<const std::string_view> values, std::string_view document, std::span<const std::uint8_t> key,
    std::span<const std::uint8_t> tweak, bool back) {
  if (!is_pseudonym_document(document)) return ProtectError::UnknownDocument;
  auto made = Ff1::make(key);
  if (!made.ok()) return made.error();
  std::vector<Pending> pending(values.size());
  std::vector<Pending*> valid;
  valid.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    if (!read(values[i], document, pending[i])) valid.push_back(&pending[i]);
  if (const auto error = walk(valid, made.value(), tweak, back ? Way::Back : Way::Forward)) return *error;
  std::vector<std::optional<std::string>> out(values.size());
  for (Pending* done : valid) out[static_cast<std::size_t>(done - pending.data())] = written(*done);
  return out;
}

Result<std::string, ProtectError> token(std::string_view value, std::span<const std::uint8_t> key, std::size_t length) {
  if (length < 8 || length > 64) return ProtectError::TokenLength;
  if (key.size() < 16 || key.size() > 64) return ProtectError::KeyLength;
  if (std::all_of(key.begin(), key.end(), [&](std::uint8_t byte) { return byte == key[0]; }))
    return ProtectError::WeakKey;
#ifdef QUIVA_HAVE_LIBCRYPTO
  std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
  unsigned int size = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(value.data()),
           value.size(), mac.data(), &size) == nullptr || size != 32)
    fail_internal("libcrypto: HMAC-SHA-256 failed");
  static constexpr std::string_view HEX = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out.push_back(HEX[(mac[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0xF]);
  return out;
#else
  (void)value;
  return ProtectError::NoLibcrypto;
#endif
}

}  // namespace quiva::protect
