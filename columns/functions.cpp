#include "columns/functions.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "quiva/cep.hpp"
#include "quiva/cnpj.hpp"
#include "quiva/cpf.hpp"
#include "quiva/municipio.hpp"
#include "quiva/rand.hpp"
#include "quiva/rg.hpp"

namespace quiva::columns {
namespace {

// A text made at compile time from named pieces, so that a document's four
// docstrings are written once for every document.
template <const std::string_view&... Parts>
struct Joined {
  static constexpr std::size_t SIZE = (Parts.size() + ... + 0);
  static constexpr std::array<char, SIZE> CHARS = [] {
    std::array<char, SIZE> out{};
    std::size_t at = 0;
    ((std::copy(Parts.begin(), Parts.end(), out.begin() + static_cast<std::ptrdiff_t>(at)), at += Parts.size()), ...);
    return out;
  }();
  static constexpr std::string_view VALUE{CHARS.data(), SIZE};
};

constexpr Parameter TAKES_UF[] = {Parameter::Uf};
constexpr Parameter TAKES_KIND[] = {Parameter::Kind};
constexpr std::span<const Parameter> NONE;

// ---------------------------------------------------------------------------------
// The four functions of a document: lenient test, strict test, format, remove_symbols.
// A document's Rules give its names, the words of its docstrings and the core's calls;
// a Rules with TAKES_UF passes each row's uf to them.

// The rules of a document whose formatted form has a fixed width.
template <std::size_t Formatted, auto IsValid, auto IsValidStrict, auto FormatInto, auto RemoveSymbols>
struct FixedWidthRules {
  static constexpr bool TAKES_UF = false;
  static constexpr std::size_t FORMATTED = Formatted;
  static constexpr std::string_view CALL = "";
  static constexpr std::string_view UF_NOTE = "";
  static bool is_valid(std::string_view t) noexcept { return IsValid(t); }
  static bool is_valid_strict(std::string_view t) noexcept { return !IsValidStrict(t); }
  static void format(std::string_view t, Builder& out) {
    std::array<char, Formatted> formatted;
    if (FormatInto(t, formatted)) out.text({formatted.data(), formatted.size()}); else out.null();
  }
  static std::string remove_symbols(std::string_view t) { return RemoveSymbols(t); }
};

struct CpfRules : FixedWidthRules<14, cpf::is_valid, cpf::is_valid_strict, cpf::format_into, cpf::remove_symbols> {
  static constexpr std::string_view NAME = "cpf";
  static constexpr std::string_view LABEL = "CPF";
};
struct CnpjRules : FixedWidthRules<18, cnpj::is_valid, cnpj::is_valid_strict, cnpj::format_into, cnpj::remove_symbols> {
  static constexpr std::string_view NAME = "cnpj";
  static constexpr std::string_view LABEL = "CNPJ";
};
struct CepRules : FixedWidthRules<9, cep::is_valid, cep::is_valid_strict, cep::format_into, cep::remove_symbols> {
  static constexpr std::string_view NAME = "cep";
  static constexpr std::string_view LABEL = "CEP";
};

struct RgRules {
  static constexpr bool TAKES_UF = true;
  static constexpr std::size_t FORMATTED = 14;
  static constexpr std::string_view NAME = "rg";
  static constexpr std::string_view LABEL = "RG";
  static constexpr std::string_view CALL = "(rg, uf)";
  static constexpr std::string_view UF_NOTE =
      " `uf` is one quiva.State for every row, or a column of state\n"
      "    abbreviations read as quiva.state_from_abbreviation reads them (a null or unknown\n"
      "    one gives a null).";
  static bool is_valid(std::string_view t, State uf) noexcept { return rg::is_valid(t, uf); }
  static bool is_valid_strict(std::string_view t, State uf) noexcept { return !rg::is_valid_strict(t, uf); }
  static void format(std::string_view t, State uf, Builder& out) {
    const auto formatted = rg::format(t, uf);
    if (formatted) out.text(*formatted); else out.null();
  }
  static std::string remove_symbols(std::string_view t, State uf) { return rg::remove_symbols(t, uf); }
};

// Runs `each(text)`, or `each(text, uf)` for a document that takes a uf, over the rows.
template <class Rules, class Each>
void per_row(const TextChunk& chunk, const Parameters& parameters, std::int64_t first_row, Builder& out, Each&& each) {
  if constexpr (Rules::TAKES_UF)
    over_text_with_uf(chunk, parameters.ufs, first_row, out, [&](std::string_view t, State uf) { each(t, uf); });
  else
    over_text(chunk, out, [&](std::string_view t, std::int64_t) { each(t); });
}

template <class Rules>
void is_valid_kernel(const TextChunk& chunk, const Parameters& parameters, std::int64_t first_row, Builder& out) {
  out.reserve(chunk.length);
  if constexpr (Rules::TAKES_UF)
    per_row<Rules>(chunk, parameters, first_row, out, [&](std::string_view t, State uf) { out.boolean(Rules::is_valid(t, uf)); });
  else
    test_each(chunk, out, [](std::string_view t) { return Rules::is_valid(t); });
}

template <class Rules>
void is_valid_strict_kernel(const TextChunk& chunk, const Parameters& parameters, std::int64_t first_row, Builder& out) {
  out.reserve(chunk.length);
  if constexpr (Rules::TAKES_UF)
    per_row<Rules>(chunk, parameters, first_row, out,
                   [&](std::string_view t, State uf) { out.boolean(Rules::is_valid_strict(t, uf)); });
  else
    test_each(chunk, out, [](std::string_view t) { return Rules::is_valid_strict(t); });
}

template <class Rules>
void format_kernel(const TextChunk& chunk, const Parameters& parameters, std::int64_t first_row, Builder& out) {
  out.reserve(chunk.length, Rules::FORMATTED);
  per_row<Rules>(chunk, parameters, first_row, out, [&](std::string_view t, auto... uf) { Rules::format(t, uf..., out); });
}

template <class Rules>
void remove_symbols_kernel(const TextChunk& chunk, const Parameters& parameters, std::int64_t first_row, Builder& out) {
  out.reserve(chunk.length, Rules::FORMATTED);
  per_row<Rules>(chunk, parameters, first_row, out,
                 [&](std::string_view t, auto... uf) { out.text(Rules::remove_symbols(t, uf...)); });
}

constexpr std::string_view WHETHER_EACH = "Whether each ";
constexpr std::string_view EACH = "Each ";
constexpr std::string_view AS_QUIVA_LENIENT = " is valid, read leniently (symbols ignored), as quiva.";
constexpr std::string_view AS_QUIVA_STRICT = " is valid in one of its exact written forms: True where quiva.";
constexpr std::string_view AS_QUIVA_FORMAT = " in its formatted form, as quiva.";
constexpr std::string_view AS_QUIVA_REMOVE = " with everything but its characters removed, as quiva.";
constexpr std::string_view IS_VALID = "_is_valid";
constexpr std::string_view IS_VALID_STRICT = "_is_valid_strict";
constexpr std::string_view FORMAT = "_format";
constexpr std::string_view REMOVE_SYMBOLS = "_remove_symbols";
constexpr std::string_view PERIOD = ".";
constexpr std::string_view RETURNS_NONE = " returns None.";
constexpr std::string_view NULL_WHERE_NONE = "; null where that gives None.";

// One of a document's rows: its name is the document's name and `Suffix`, its
// docstring "<Opening> <LABEL><Middle>quiva.<name><CALL><Ending><UF_NOTE>".
template <class Rules, const std::string_view& Suffix, OutKind Result, TextKernel Run, const std::string_view& Opening,
          const std::string_view& Middle, const std::string_view& Ending>
constexpr Function document_row() {
  return {Joined<Rules::NAME, Suffix>::VALUE,
          Rules::NAME,
          Rules::TAKES_UF ? std::span<const Parameter>(TAKES_UF) : NONE,
          Result,
          Joined<Opening, Rules::LABEL, Middle, Rules::NAME, Suffix, Rules::CALL, Ending, Rules::UF_NOTE>::VALUE,
          Kernel(Run)};
}

// The four functions of a document, from its Rules.
template <class Rules>
constexpr std::array<Function, 4> document_rows() {
  return {{
      document_row<Rules, IS_VALID, OutKind::Bool, is_valid_kernel<Rules>, WHETHER_EACH, AS_QUIVA_LENIENT, PERIOD>(),
      document_row<Rules, IS_VALID_STRICT, OutKind::Bool, is_valid_strict_kernel<Rules>, WHETHER_EACH, AS_QUIVA_STRICT,
                   RETURNS_NONE>(),
      document_row<Rules, FORMAT, OutKind::Text, format_kernel<Rules>, EACH, AS_QUIVA_FORMAT, NULL_WHERE_NONE>(),
      document_row<Rules, REMOVE_SYMBOLS, OutKind::Text, remove_symbols_kernel<Rules>, EACH, AS_QUIVA_REMOVE, PERIOD>(),
  }};
}

// ---------------------------------------------------------------------------------
// The functions of one kind only.

// The state of the CEP the lenient reading gives.
void cep_state(const TextChunk& chunk, const Parameters&, std::int64_t, Builder& out) {
  out.reserve(chunk.length, 2);
  over_text(chunk, out, [&](std::string_view t, std::int64_t) {
    std::array<char, CepRules::FORMATTED> formatted;
    if (!cep::format_into(t, formatted)) return out.null();
    const auto parsed = cep::parse({formatted.data(), formatted.size()});
    const auto state = parsed.ok() ? parsed.value().state() : std::nullopt;
    if (state) out.text(state->abbreviation()); else out.null();
  });
}

void municipio_code(const TextChunk& chunk, const Parameters& parameters, std::int64_t first_row, Builder& out) {
  out.reserve(chunk.length);
  std::string scratch;
  over_text_with_uf(chunk, parameters.ufs, first_row, out, [&](std::string_view t, State uf) {
    const Municipio* found = Municipio::from_name(t, uf, scratch);
    if (found != nullptr) out.int32(static_cast<std::int32_t>(found->ibge_code)); else out.null();
  });
}

// Runs `each(municipio)` over every code; a null, or a code of no municipality, gives a null.
template <class Each>
void over_municipios(const IntChunk& chunk, Builder& out, Each&& each) {
  out.reserve(chunk.length, 16);
  for (std::int64_t i = 0; i < chunk.length; ++i) {
    const std::optional<std::uint32_t> code = chunk.is_null(i) ? std::nullopt : chunk.code(i);
    const Municipio* found = code ? Municipio::from_ibge_code(*code) : nullptr;
    if (found == nullptr) out.null(); else each(*found);
  }
}

void municipio_name(const IntChunk& chunk, const Parameters&, Builder& out) {
  over_municipios(chunk, out, [&](const Municipio& m) { out.text(m.name); });
}

void municipio_state(const IntChunk& chunk, const Parameters&, Builder& out) {
  over_municipios(chunk, out, [&](const Municipio& m) { out.text(m.state.abbreviation()); });
}

// Generators draw `count` values from one source seeded like the scalar generators'.
void cpf_generate(std::int64_t count, const Parameters&, Builder& out) {
  RandomSource source = RandomSource::seeded();
  cpf::generate_many_from(source, out.add_fixed_width_texts(count, 11));
}

void cnpj_generate(std::int64_t count, const Parameters& parameters, Builder& out) {
  RandomSource source = RandomSource::seeded();
  cnpj::generate_many_from(source, static_cast<cnpj::CnpjKind>(parameters.cnpj_kind), out.add_fixed_width_texts(count, 14));
}

void cep_generate(std::int64_t count, const Parameters&, Builder& out) {
  RandomSource source = RandomSource::seeded();
  cep::generate_many_from(source, out.add_fixed_width_texts(count, 8));
}

void uf_codes(const TextChunk& chunk, const Parameters&, std::int64_t, Builder& out) {
  out.reserve(chunk.length);
  over_text(chunk, out, [&](std::string_view t, std::int64_t) {
    const auto state = State::from_abbreviation(t);
    out.byte(state ? state->index() : NO_STATE);
  });
}

template <std::size_t... N>
constexpr auto rows(const std::array<Function, N>&... parts) {
  std::array<Function, (N + ...)> out{};
  std::size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), out.begin() + static_cast<std::ptrdiff_t>(at)), at += N), ...);
  return out;
}

constexpr auto FUNCTIONS = rows(
    document_rows<CpfRules>(), document_rows<CnpjRules>(), document_rows<CepRules>(),
    std::array{Function{"cep_state", "cep", NONE, OutKind::Text,
                        "The state abbreviation of each CEP, read leniently: the state of\n"
                        "    quiva.Cep.parse(quiva.cep_format(cep)); null where that has none.",
                        Kernel(cep_state)}},
    document_rows<RgRules>(),
    std::array{
        Function{"municipio_code", "municipio", TAKES_UF, OutKind::Int32,
                 "The IBGE code of each municipality name within its state (`uf`: one quiva.State,\n"
                 "    or a column of state abbreviations); null when no name matches.\n"
                 "\n"
                 "    Names match when their keys are equal: each character canonically decomposed with\n"
                 "    its accents and other combining marks dropped and given its simple lowercase form;\n"
                 "    every run of whitespace, hyphens and dashes, periods and apostrophe-like marks\n"
                 "    (' \u2019 \u2018 \u00b4 `) made one space, trimmed at both ends. So\n"
                 "    \"SANTA BARBARA D OESTE\" and \"Santa-B\u00e1rbara  d\u00b4Oeste\" both find Santa\n"
                 "    B\u00e1rbara d'Oeste/SP. Exact match of the keys: nothing is guessed.",
                 Kernel(municipio_code)},
        Function{"municipio_name", "municipio", NONE, OutKind::Text,
                 "The name of the municipality of each IBGE code (a column of integers); null where\n"
                 "    there is no such municipality.",
                 Kernel(municipio_name)},
        Function{"municipio_state", "municipio", NONE, OutKind::Text,
                 "The state abbreviation of the municipality of each IBGE code; null where there is\n"
                 "    no such municipality.",
                 Kernel(municipio_state)},
        Function{"cpf_generate", "cpf", NONE, OutKind::Text,
                 "A Column of n random valid CPFs (11 digits), drawn like quiva.cpf_generate.", Kernel(cpf_generate)},
        Function{"cnpj_generate", "cnpj", TAKES_KIND, OutKind::Text,
                 "A Column of n random valid CNPJs of the given kind, drawn like quiva.cnpj_generate.",
                 Kernel(cnpj_generate)},
        Function{"cep_generate", "cep", NONE, OutKind::Text,
                 "A Column of n random valid CEPs (8 digits), drawn like quiva.cep_generate.", Kernel(cep_generate)},
    });

constexpr Function UF_CODES_READER{"uf_codes", "state", NONE, OutKind::Bytes, "", Kernel(uf_codes)};

}  // namespace

std::span<const Function> functions() noexcept { return FUNCTIONS; }
const Function& uf_codes_reader() noexcept { return UF_CODES_READER; }

std::string_view argument_name(Argument argument) noexcept {
  switch (argument) {
    case Argument::Text: return "text";
    case Argument::Code: return "code";
    case Argument::Count: return "count";
  }
  return "?";
}

std::string_view parameter_name(Parameter parameter) noexcept {
  return parameter == Parameter::Uf ? "uf" : "kind";
}

std::string_view result_name(OutKind result) noexcept {
  switch (result) {
    case OutKind::Bool: return "bool";
    case OutKind::Text: return "text";
    case OutKind::Int32: return "code";
    case OutKind::Bytes: return "bytes";
  }
  return "?";
}

}  // namespace quiva::columns
