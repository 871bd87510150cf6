// The compiled-in municipality table and the indexes derived from it, generated into
// municipios_data.cpp by tools/gen_municipios.py from municipios.tsv.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "quiva/municipio.hpp"
#include "quiva/state.hpp"

namespace quiva::municipio_data {

// The records, grouped by state in State index order, names ascending by their UTF-8
// bytes within a state; every code occurs once.
extern const std::span<const Municipio> MUNICIPIOS;
// The capital's code of each state, in State index order.
extern const std::span<const std::uint32_t, State::COUNT> CAPITAL_CODES;

// Every code of MUNICIPIOS in ascending order, and the position of its record.
extern const std::span<const std::uint32_t> SORTED_CODES;
extern const std::span<const std::uint16_t> SORTED_POSITIONS;

// The lowercase_chars form of every name, in table order, each followed by a NUL
// byte: the name of record i is LOWER_NAMES[LOWER_NAME_STARTS[i],
// LOWER_NAME_STARTS[i + 1] - 1). LOWER_NAME_STARTS has one entry more than
// MUNICIPIOS, the size of LOWER_NAMES.
extern const std::string_view LOWER_NAMES;
extern const std::span<const std::uint32_t> LOWER_NAME_STARTS;
// How often each byte value occurs in LOWER_NAMES, so a search can look for the
// query's rarest byte.
extern const std::span<const std::uint32_t, 256> LOWER_BYTE_COUNTS;

}  // namespace quiva::municipio_data
