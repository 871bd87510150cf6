#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chars.hpp"
#include "lowercase_data.hpp"
#include "quiva/municipio.hpp"
#include "quiva/text.hpp"

namespace quiva {
namespace {

using lowercase_data::LOWERCASE_RUNS;
using lowercase_data::LowercaseRun;

// The one code point whose lowercase form is two code points: U+0130 (capital I with
// dot above) becomes U+0069 U+0307.
constexpr char32_t DOTTED_CAPITAL_I = 0x0130;
constexpr std::string_view DOTTED_CAPITAL_I_LOWER = "i\xCC\x87";

}  // namespace

// The one-to-one lowercase mapping of a code point, or the code point itself.
char32_t lower_code_point(char32_t code_point) noexcept {
  const auto run = std::partition_point(
      LOWERCASE_RUNS.begin(), LOWERCASE_RUNS.end(),
      [code_point](const LowercaseRun& r) { return r.last < code_point; });
  if (run == LOWERCASE_RUNS.end() || code_point < run->first ||
      (code_point - run->first) % run->stride != 0) {
    return code_point;
  }
  return static_cast<char32_t>(static_cast<std::int32_t>(code_point) + run->delta);
}

std::string lowercase_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (static_cast<unsigned char>(c) < 0x80) {
      out.push_back(is_ascii_upper(c) ? static_cast<char>(c + 0x20) : c);
      ++at;
      continue;
    }
    const Decoded decoded = decode(text, at);
    if (decoded.size == 0) {
      out.push_back(c);  // a malformed byte is kept as it is
      ++at;
      continue;
    }
    if (decoded.code_point == DOTTED_CAPITAL_I) {
      out.append(DOTTED_CAPITAL_I_LOWER);
    } else if (const char32_t lowered = lower_code_point(decoded.code_point);
               lowered != decoded.code_point) {
      append_utf8(out, lowered);
    } else {
      out.append(text.substr(at, decoded.size));
    }
    at += decoded.size;
  }
  return out;
}

}  // namespace quiva
