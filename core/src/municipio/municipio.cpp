#include "quiva/municipio.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "municipios_data.hpp"
#include "quiva/result.hpp"

namespace quiva {
namespace {

using municipio_data::CAPITAL_CODES;
using municipio_data::LOWER_BYTE_COUNTS;
using municipio_data::LOWER_NAME_STARTS;
using municipio_data::LOWER_NAMES;
using municipio_data::MUNICIPIOS;
using municipio_data::SORTED_CODES;
using municipio_data::SORTED_POSITIONS;

// Lowercasing shortens a character at most from three bytes to one (KELVIN SIGN
// becomes 'k'), so a query longer than this many times the longest lowercased name
// cannot be contained in any name, whatever its lowercase form.
constexpr std::size_t MAX_LOWERCASE_SHRINK = 3;

// The length in bytes of the longest lowercased name.
std::size_t longest_lower_name() noexcept {
  static const std::size_t longest = [] {
    std::size_t most = 0;
    for (std::size_t i = 0; i + 1 < LOWER_NAME_STARTS.size(); ++i)
      most = std::max<std::size_t>(most, LOWER_NAME_STARTS[i + 1] - LOWER_NAME_STARTS[i] - 1);
    return most;
  }();
  return longest;
}

}  // namespace

const Municipio* Municipio::from_ibge_code(std::uint32_t code) noexcept {
  // Codes are unique, so the one record a binary search over the sorted codes finds is
  // the record a scan of the table would find.
  const auto found = std::lower_bound(SORTED_CODES.begin(), SORTED_CODES.end(), code);
  if (found == SORTED_CODES.end() || *found != code) return nullptr;
  return &MUNICIPIOS[SORTED_POSITIONS[static_cast<std::size_t>(found - SORTED_CODES.begin())]];
}

const Municipio& Municipio::capital_of(State state) {
  const Municipio* capital = from_ibge_code(CAPITAL_CODES[state.index()]);
  if (capital == nullptr) fail_internal("internal error: capital code missing from the municipality table");
  return *capital;
}

std::span<const Municipio> Municipio::by_state(State state) noexcept {
  // The table is grouped by state in index order, so a state's records are one run,
  // bounded by two binary searches.
  const std::uint8_t index = state.index();
  const auto first = std::partition_point(MUNICIPIOS.begin(), MUNICIPIOS.end(),
                                          [index](const Municipio& m) { return m.state.index() < index; });
  const auto last = std::partition_point(first, MUNICIPIOS.end(),
                                         [index](const Municipio& m) { return m.state.index() == index; });
  return {first, last};
}

std::vector<const Municipio*> Municipio::search_by_name(std::string_view query) {
  std::vector<const Municipio*> found;
  // A query no name can contain costs no more than one that matches nothing: it is
  // neither lowercased whole nor scanned for.
  if (query.size() > MAX_LOWERCASE_SHRINK * longest_lower_name()) return found;
  const std::string q = lowercase_chars(query);
  if (q.size() > longest_lower_name()) return found;
  if (q.empty()) {
    found.reserve(MUNICIPIOS.size());
    for (const Municipio& municipio : MUNICIPIOS) found.push_back(&municipio);
    return found;
  }
  // One scan over the lowercased names for the query's rarest byte (memchr), each
  // occurrence then compared whole. A match is credited to the record whose name holds
  // its first byte and counts only if it ends within that name: a query holding a NUL
  // byte could otherwise match across two names. After a match the scan resumes at
  // the next name, so each record is found at most once and the records come out in
  // table order.
  std::size_t rare = 0;
  for (std::size_t i = 1; i < q.size(); ++i)
    if (LOWER_BYTE_COUNTS[static_cast<unsigned char>(q[i])] < LOWER_BYTE_COUNTS[static_cast<unsigned char>(q[rare])])
      rare = i;
  const char* const names = LOWER_NAMES.data();
  const std::size_t size = LOWER_NAMES.size();
  const std::size_t count = MUNICIPIOS.size();
  std::size_t record = 0;
  std::size_t from = rare;  // where the next occurrence of the rare byte may be
  while (from < size) {
    const void* hit = std::memchr(names + from, q[rare], size - from);
    if (hit == nullptr) break;
    const std::size_t start = static_cast<std::size_t>(static_cast<const char*>(hit) - names) - rare;
    from = start + rare + 1;
    if (start + q.size() > size || std::memcmp(names + start, q.data(), q.size()) != 0) continue;
    while (LOWER_NAME_STARTS[record + 1] <= start) ++record;
    const std::size_t name_end = LOWER_NAME_STARTS[record + 1] - 1;
    if (start + q.size() > name_end) continue;
    found.push_back(&MUNICIPIOS[record]);
    if (++record == count) break;
    from = LOWER_NAME_STARTS[record] + rare;
  }
  return found;
}

std::uint32_t Municipio::count() noexcept { return static_cast<std::uint32_t>(MUNICIPIOS.size()); }

bool Municipio::is_capital() const noexcept {
  return std::find(CAPITAL_CODES.begin(), CAPITAL_CODES.end(), ibge_code) != CAPITAL_CODES.end();
}

std::string Municipio::text() const {
  const std::string_view uf = state.abbreviation();
  std::string out;
  out.reserve(name.size() + 1 + uf.size());
  out.append(name).append(1, '/').append(uf);
  return out;
}

std::ostream& operator<<(std::ostream& out, const Municipio& municipio) {
  return out << municipio.name << '/' << municipio.state.abbreviation();
}

std::span<const Municipio> municipios() noexcept { return MUNICIPIOS; }

std::span<const std::uint32_t> capital_codes() noexcept { return CAPITAL_CODES; }

}  // namespace quiva
