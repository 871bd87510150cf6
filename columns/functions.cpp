/*
 * Builds, at compile time, the table of every column function and the kernels its rows point to.
 * Each document supplies a Rules type holding its names and the core's calls; document_rows turns
 * that into four rows, with names and docstrings joined from pieces, and one-off readings and
 * generators are added by hand. A kernel takes a chunk of rows, or a count for the generators, and
 * appends one result per row to the Builder, writing a null where the core gives nothing. Kernels
 * keep their scratch buffers and random sources in locals, so calls share no working state through
 * this table.
 */
#include "columns/functions.hpp"

#include <algorithm>
#include <array>
#include <concepts>
#include <optional>
#include <string>
#include <type_traits>

#include "quiva/boleto.hpp"
#include "quiva/cep.hpp"
#include "quiva/certidao.hpp"
#include "quiva/chave.hpp"
#include "quiva/cnh.hpp"
#include "quiva/cnpj.hpp"
#include "quiva/cnpj_inline.hpp"
#include "quiva/cns.hpp"
#include "quiva/cpf.hpp"
#include "quiva/cpf_inline.hpp"
#include "quiva/ie.hpp"
#include "quiva/municipio.hpp"
#include "quiva/pis.hpp"
#include "quiva/pix.hpp"
#include "quiva/placa.hpp"
#include "quiva/processo.hpp"
#include "quiva/rand.hpp"
#include "quiva/renavam.hpp"
#include "quiva/rg.hpp"
#include "quiva/telefone.hpp"
#include "quiva/titulo.hpp"

namespace quiva::columns {
namespace {

// A text made at compile time from named pieces, so that a document's four
// docstrings are written once for every document.
template <const std::string_view&... Parts>
struct Joined {
  // The trailing 0 gives the fold a value when the pack is empty. Sizes are in bytes, so an
  // accented letter in a label counts for more than one.
  static constexpr std::size_t SIZE = (Parts.size() + ... + 0);
  // A static member rather than a local, because VALUE below is only a view: the characters have
  // to outlive every Function that carries it.
  static constexpr std::array<char, SIZE> CHARS = [] {
    std::array<char, SIZE> out{};
    // The write position moves on by each piece's size inside the fold, whose comma operator runs
    // the pieces from left to right. Joining "cpf" and "_is_valid" copies to 0, then to 3, and
    // ends at 12, which is SIZE.
    std::size_t at = 0;
    ((std::copy(Parts.begin(), Parts.end(), out.begin() + static_cast<std::ptrdiff_t>(at)), at += Parts.size()), ...);
    return out;
  }();
  // CHARS holds exactly SIZE bytes with no terminating zero, so a reader has to go by the view's
  // length and cannot pass data() on as a C string.
  static constexpr std::string_view VALUE{CHARS.data(), SIZE};
};

// These arrays stand at namespace scope because a Function keeps a span over them, not a copy; a
// temporary list would leave the span pointing at nothing.
constexpr Parameter TAKES_UF[] = {Parameter::Uf};
constexpr Parameter TAKES_KIND[] = {Parameter::Kind};
constexpr Parameter TAKES_MODEL[] = {Parameter::Model};
// An empty span, for rows that take nothing beyond the column or the count.
constexpr std::span<const Parameter> NONE;

// The modules whose scalar functions a docstring names.
constexpr std::string_view QUIVA = "quiva.";
constexpr std::string_view QUIVA_EXTRA = "quiva_extra.";

// ---------------------------------------------------------------------------------
// The four functions of a document: lenient test, strict test, format, remove_symbols.
// A document's Rules give its names, the words of its docstrings and the core's calls;
// a Rules with TAKES_UF passes each row's uf to them.

// The rules of a document read without a uf. `Format` is the core's format_into, which
// writes a fixed width (and says whether it could) or a varying one (and gives its
// length, 0 where it could not), or, for the documents without one, its format giving
// an optional text. `Formatted` is the widest formatted form, the room reserved per row.
// `Module` is the extension whose scalar functions the rows follow.
template <std::size_t Formatted, auto IsValid, auto IsValidStrict, auto Format, auto RemoveSymbols,
          const std::string_view& Module = QUIVA>
struct DocumentRules {
  // Read with `if constexpr`, so that the kernels compile just one of the two call forms: the
  // calls without a uf would not compile for UfDocumentRules, nor the other way round.
  static constexpr bool TAKES_UF = false;
  static constexpr std::size_t FORMATTED = Formatted;
  static constexpr std::string_view MODULE = Module;
  static constexpr std::string_view CALL = "";
  static constexpr std::string_view UF_NOTE = "";
  QUIVA_ALWAYS_INLINE static bool is_valid(std::string_view t) noexcept { return IsValid(t); }
  // The core's strict test answers with what is wrong, and with nothing for an accepted text, so
  // its result is negated. Dropping the `!` would report exactly the refused texts as valid.
  static bool is_valid_strict(std::string_view t) noexcept { return !IsValidStrict(t); }
  // Appends exactly one value to the builder, a text or a null, whichever of the three forms the
  // core's Format has. The form is settled at compile time from how Format can be called and what
  // it returns.
  static void format(std::string_view t, Builder& out) {
    // A Format that can be called with the text alone (placa and boleto) builds its own string.
    // The others need a buffer to write into and take the branch below.
    if constexpr (std::is_invocable_v<decltype(Format), std::string_view>) {
      const std::optional<std::string> formatted = Format(t);
      if (formatted) out.text(*formatted); else out.null();
    } else {
      // Left uninitialised on purpose of speed alone would not suffice: only the first `length`
      // bytes are read afterwards, and those are the ones Format has written.
      std::array<char, Formatted> formatted;
      const auto written = Format(t, formatted);
      std::size_t length = 0;
      // The comparison is with `const bool` because `written` is declared const, and decltype
      // keeps that. Were the two to differ, a successful bool would fall to the other branch and
      // be converted to a length of 1, giving "1" instead of all 14 characters of a CPF.
      if constexpr (std::is_same_v<decltype(written), const bool>) length = written ? Formatted : 0;
      else length = written;
      // Both ways of failing, false and a length of 0, have become 0 by now, so one test decides
      // the null. An empty text is therefore not a possible formatted result.
      if (length != 0) out.text({formatted.data(), length}); else out.null();
    }
  }
  // The core's format_into writes exactly `Formatted` bytes or nothing: the kernel
  // writes them straight into the result.
  static constexpr bool FIXED_WIDTH = requires(std::string_view t, std::span<char, Formatted> at) {
    { Format(t, at) } -> std::same_as<bool>;
  };
  // The caller must provide `Formatted` writable bytes at `at`; the span is made from the bare
  // pointer with no check. As a member of a template the body is compiled only when used, which
  // lets rules whose Format takes no buffer share this struct: format_kernel calls it only under
  // FIXED_WIDTH.
  QUIVA_ALWAYS_INLINE static bool format_into(std::string_view t, char* at) noexcept {
    return Format(t, std::span<char, Formatted>(at, Formatted));
  }
  static std::string remove_symbols(std::string_view t) { return RemoveSymbols(t); }
};

// The lenient CPF test is the core's own, inlined into the loop over the rows, and
// batched for the common layouts where the processor allows.
struct CpfRules : DocumentRules<14, cpf::is_valid_inline, cpf::is_valid_strict, cpf::format_into_inline, cpf::remove_symbols> {
  // NAME serves as the start of the function names, as the second field of each row and inside the
  // docstrings, so changing it renames all of these together: "cpf" gives cpf_is_valid, cpf_format
  // and so on.
  static constexpr std::string_view NAME = "cpf";
  static constexpr std::string_view LABEL = "CPF";
  // Having this member at all is what makes is_valid_kernel take the batched path; a Rules without
  // it compiles to the plain loop. The pointer leads into a table that lives as long as the
  // program, and nullptr means that the processor has no batched test, so that every row is tested
  // singly.
  static const digit_batch::Tests* batch() noexcept {
    const digit_batch::Kernels* kernels = digit_batch::best();
    return kernels != nullptr ? &kernels->cpf : nullptr;
  }
};
// The CNPJ's the same way.
struct CnpjRules
    : DocumentRules<18, cnpj::is_valid_inline, cnpj::is_valid_strict, cnpj::format_into, cnpj::remove_symbols> {
  static constexpr std::string_view NAME = "cnpj";
  static constexpr std::string_view LABEL = "CNPJ";
  // Hands over the `cnpj` member of the same Kernels. Both members have the type Tests, so the
  // compiler would not notice the two documents being exchanged here.
  static const digit_batch::Tests* batch() noexcept {
    const digit_batch::Kernels* kernels = digit_batch::best();
    return kernels != nullptr ? &kernels->cnpj : nullptr;
  }
};
// The width of 9 is eight digits and a hyphen. cep_state below sizes its buffer from the same
// number, so it has to agree with what cep::format_into writes. With no batch(), the rows are
// tested one by one.
struct CepRules : DocumentRules<9, cep::is_valid, cep::is_valid_strict, cep::format_into, cep::remove_symbols> {
  static constexpr std::string_view NAME = "cep";
  static constexpr std::string_view LABEL = "CEP";
};

// The documents of quiva_extra.
template <std::size_t Formatted, auto IsValid, auto IsValidStrict, auto Format, auto RemoveSymbols>
using ExtraRules = DocumentRules<Formatted, IsValid, IsValidStrict, Format, RemoveSymbols, QUIVA_EXTRA>;

struct PisRules : ExtraRules<14, pis::is_valid, pis::is_valid_strict, pis::format_into, pis::remove_symbols> {
  static constexpr std::string_view NAME = "pis";
  static constexpr std::string_view LABEL = "PIS";
};
// The width equals the document's 11 digits, so the formatted form has no room for separators.
struct CnhRules : ExtraRules<11, cnh::is_valid, cnh::is_valid_strict, cnh::format_into, cnh::remove_symbols> {
  static constexpr std::string_view NAME = "cnh";
  static constexpr std::string_view LABEL = "CNH";
};
struct TituloRules : ExtraRules<14, titulo::is_valid, titulo::is_valid_strict, titulo::format_into, titulo::remove_symbols> {
  static constexpr std::string_view NAME = "titulo";
  static constexpr std::string_view LABEL = "t\u00edtulo de eleitor";
};
struct RenavamRules
    : ExtraRules<11, renavam::is_valid, renavam::is_valid_strict, renavam::format_into, renavam::remove_symbols> {
  static constexpr std::string_view NAME = "renavam";
  static constexpr std::string_view LABEL = "RENAVAM";
};
struct CnsRules : ExtraRules<18, cns::is_valid, cns::is_valid_strict, cns::format_into, cns::remove_symbols> {
  static constexpr std::string_view NAME = "cns";
  static constexpr std::string_view LABEL = "CNS";
};
// The 32 digits and eight separators make 40 characters.
struct CertidaoRules
    : ExtraRules<40, certidao::is_valid, certidao::is_valid_strict, certidao::format_into, certidao::remove_symbols> {
  static constexpr std::string_view NAME = "certidao";
  static constexpr std::string_view LABEL = "certid\u00e3o";
};
// This Format returns an optional text, so 8 is no buffer size here, just the room reserved per
// row: seven characters and a hyphen in the older form.
struct PlacaRules : ExtraRules<8, placa::is_valid, placa::is_valid_strict, placa::format, placa::remove_symbols> {
  static constexpr std::string_view NAME = "placa";
  static constexpr std::string_view LABEL = "placa";
};
// The widest form sets the number: (11) 91234-5678 has 11 digits and four other characters, 15 in
// all. Shorter numbers take less.
struct TelefoneRules
    : ExtraRules<15, telefone::is_valid, telefone::is_valid_strict, telefone::format_into, telefone::remove_symbols> {
  static constexpr std::string_view NAME = "telefone";
  static constexpr std::string_view LABEL = "telefone";
};
// The 20 digits and five separators of NNNNNNN-DD.AAAA.J.TR.OOOO make 25.
struct ProcessoRules
    : ExtraRules<25, processo::is_valid, processo::is_valid_strict, processo::format_into, processo::remove_symbols> {
  static constexpr std::string_view NAME = "processo";
  static constexpr std::string_view LABEL = "processo";
};
struct ChaveRules : ExtraRules<chave::FORMATTED_LENGTH, chave::is_valid, chave::is_valid_strict, chave::format_into,
                               chave::remove_symbols> {
  static constexpr std::string_view NAME = "chave";
  static constexpr std::string_view LABEL = "chave de acesso";
};
// The linha's written form: five fields, 54 characters.
struct BoletoRules : ExtraRules<54, boleto::is_valid, boleto::is_valid_strict, boleto::format, boleto::remove_symbols> {
  static constexpr std::string_view NAME = "boleto";
  static constexpr std::string_view LABEL = "boleto";
};

// The rules of a document read under a uf: its Format gives an optional text.
template <std::size_t Formatted, auto IsValid, auto IsValidStrict, auto Format, auto RemoveSymbols,
          const std::string_view& Module = QUIVA>
struct UfDocumentRules {
  // Sends per_row through the loop that pairs each text with a state, and makes document_row
  // declare the `uf` parameter. The two go together: the kernels read parameters.ufs for exactly
  // these documents.
  static constexpr bool TAKES_UF = true;
  static constexpr std::size_t FORMATTED = Formatted;
  static constexpr std::string_view MODULE = Module;
  static bool is_valid(std::string_view t, State uf) noexcept { return IsValid(t, uf); }
  // Negated for the same reason as in DocumentRules: the core answers with the error, if there is
  // one.
  static bool is_valid_strict(std::string_view t, State uf) noexcept { return !IsValidStrict(t, uf); }
  // There is no FIXED_WIDTH member beside this, so format_kernel uses the general loop for these
  // documents and each row's text is built as a string before it is copied to the builder.
  static void format(std::string_view t, State uf, Builder& out) {
    const std::optional<std::string> formatted = Format(t, uf);
    if (formatted) out.text(*formatted); else out.null();
  }
  static std::string remove_symbols(std::string_view t, State uf) { return RemoveSymbols(t, uf); }
};

// A named object, since a string literal cannot be a template argument of Joined. It starts with a
// space because it directly follows the full stop that closes each docstring ending.
constexpr std::string_view UF_COLUMN_NOTE =
    " `uf` is one quiva.State for every row, or a column of state\n"
    "    abbreviations read as quiva.state_from_abbreviation reads them (a null or unknown\n"
    "    one gives a null).";

struct RgRules : UfDocumentRules<14, rg::is_valid, rg::is_valid_strict, rg::format, rg::remove_symbols> {
  static constexpr std::string_view NAME = "rg";
  static constexpr std::string_view LABEL = "RG";
  // Completes the scalar call in the docstring: MODULE, NAME, suffix and this give
  // "quiva.rg_is_valid(rg, uf)", showing that the state is passed as well.
  static constexpr std::string_view CALL = "(rg, uf)";
  static constexpr std::string_view UF_NOTE = UF_COLUMN_NOTE;
};

struct IeRules : UfDocumentRules<18, ie::is_valid, ie::is_valid_strict, ie::format, ie::remove_symbols, QUIVA_EXTRA> {
  static constexpr std::string_view NAME = "ie";
  static constexpr std::string_view LABEL = "inscri\u00e7\u00e3o estadual";
  static constexpr std::string_view CALL = "(ie, uf)";
  static constexpr std::string_view UF_NOTE = UF_COLUMN_NOTE;
};

// Runs `each(text)`, or `each(text, uf)` for a document that takes a uf, over the rows.
template <class Rules, class Each>
void per_row(const TextChunk& chunk, const Parameters& parameters, std::int64_t first_row, Builder& out, Each&& each) {
  // Only the uf branch uses `parameters` and `first_row`, which lets a column of states be read in
  // step with the text. `each` must write one value per call, or the results would no longer line
  // up with the rows.
  if constexpr (Rules::TAKES_UF)
    over_text_with_uf(chunk, parameters.ufs, first_row, out, [&](std::string_view t, State uf) { each(t, uf); });
  else
    over_text(chunk, out, [&](std::string_view t, std::int64_t) { each(t); });
}

// Picks one of three loops at compile time: text with its state, batched with a fallback, or
// plain. In the batched one the Rules' own is_valid still goes along, because rows the batch marks
// as unsure have to be settled by it.
template <class Rules>
void is_valid_kernel(const TextChunk& chunk, const Parameters& parameters, std::int64_t first_row, Builder& out) {
  // The room is asked for once, before the first row is written.
  out.reserve(chunk.length);
  if constexpr (Rules::TAKES_UF)
    per_row<Rules>(chunk, parameters, first_row, out, [&](std::string_view t, State uf) { out.boolean(Rules::is_valid(t, uf)); });
  else if constexpr (requires { Rules::batch(); })
    test_each(chunk, out, [](std::string_view t) { return Rules::is_valid(t); }, Rules::batch());
  else
    test_each(chunk, out, [](std::string_view t) { return Rules::is_valid(t); });
}

// There is no batched branch here, even for CPF and CNPJ: the batches answer the lenient test,
// which accepts forms the strict one refuses.
template <class Rules>
void is_valid_strict_kernel(const TextChunk& chunk, const Parameters& parameters, std::int64_t first_row, Builder& out) {
  out.reserve(chunk.length);
  if constexpr (Rules::TAKES_UF)
    per_row<Rules>(chunk, parameters, first_row, out,
                   [&](std::string_view t, State uf) { out.boolean(Rules::is_valid_strict(t, uf)); });
  else
    test_each(chunk, out, [](std::string_view t) { return Rules::is_valid_strict(t); });
}

// Tries the fixed-width path first, which writes the formatted characters straight into the
// result, then falls back to the row-by-row one, which passes through a buffer or string.
template <class Rules>
void format_kernel(const TextChunk& chunk, const Parameters& parameters, std::int64_t first_row, Builder& out) {
  // The inner `requires` tests the value of FIXED_WIDTH, while the outer one turns a missing
  // member into false instead of an error. With the outer expression alone, placa would pass too,
  // since it declares the member with the value false.
  if constexpr (requires { requires Rules::FIXED_WIDTH; }) {
    // A false answer drops through to the general loop, which writes all the rows from the first.
    // A refusal therefore has to come before anything has been added to `out`, or rows would
    // appear twice.
    if (format_fixed_width<Rules::FORMATTED>(chunk, out, [](std::string_view t, char* at) {
          return Rules::format_into(t, at);
        }))
      return;
  }
  out.reserve(chunk.length, Rules::FORMATTED);
  // The pack `uf` is empty for a document without a state and holds one State otherwise, so the
  // same lambda fits both of per_row's call forms.
  per_row<Rules>(chunk, parameters, first_row, out, [&](std::string_view t, auto... uf) { Rules::format(t, uf..., out); });
}

// No validity test is made: a text that is no valid document still gives a text, not a null.
// FORMATTED is more than the bare characters need, as for the 11 digits of a CPF against 14.
template <class Rules>
void remove_symbols_kernel(const TextChunk& chunk, const Parameters& parameters, std::int64_t first_row, Builder& out) {
  out.reserve(chunk.length, Rules::FORMATTED);
  per_row<Rules>(chunk, parameters, first_row, out,
                 [&](std::string_view t, auto... uf) { out.text(Rules::remove_symbols(t, uf...)); });
}

// Pieces of the docstrings, named so that Joined can take them by reference. Their outer spaces
// matter, as nothing is put between pieces: with the CPF's names they give "Whether each CPF is
// valid, read leniently (symbols ignored), as quiva.cpf_is_valid."
constexpr std::string_view WHETHER_EACH = "Whether each ";
constexpr std::string_view EACH = "Each ";
constexpr std::string_view AS_QUIVA_LENIENT = " is valid, read leniently (symbols ignored), as ";
// Ends in the middle of a sentence that RETURNS_NONE finishes: "True where
// quiva.cpf_is_valid_strict returns None." The pair has to be changed together.
constexpr std::string_view AS_QUIVA_STRICT = " is valid in one of its exact written forms: True where ";
constexpr std::string_view AS_QUIVA_FORMAT = " in its formatted form, as ";
constexpr std::string_view AS_QUIVA_REMOVE = " with everything but its characters removed, as ";
// The four suffixes go into both the row's name and the scalar function named in its docstring, so
// the column function and its scalar counterpart carry the same name.
constexpr std::string_view IS_VALID = "_is_valid";
constexpr std::string_view IS_VALID_STRICT = "_is_valid_strict";
constexpr std::string_view FORMAT = "_format";
constexpr std::string_view REMOVE_SYMBOLS = "_remove_symbols";
constexpr std::string_view PERIOD = ".";
constexpr std::string_view RETURNS_NONE = " returns None.";
constexpr std::string_view NULL_WHERE_NONE = "; null where that gives None.";

// One of a document's rows: its name is the document's name and `Suffix`, its
// docstring "<Opening> <LABEL><Middle><MODULE><name><CALL><Ending><UF_NOTE>".
template <class Rules, const std::string_view& Suffix, OutKind Result, TextKernel Run, const std::string_view& Opening,
          const std::string_view& Middle, const std::string_view& Ending>
constexpr Function document_row() {
  // Every field is a view, a span or a kernel wrapper over something with static storage, which is
  // why the rows can be copied from table to table without copying any text.
  return {Joined<Rules::NAME, Suffix>::VALUE,
          Rules::NAME,
          Rules::TAKES_UF ? std::span<const Parameter>(TAKES_UF) : NONE,
          Result,
          Joined<Opening, Rules::LABEL, Middle, Rules::MODULE, Rules::NAME, Suffix, Rules::CALL, Ending,
                 Rules::UF_NOTE>::VALUE,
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
// The one-off readings of quiva_extra's documents, each the core's function of one text
// run over the rows: a state gives its abbreviation, a kind its name, a text itself;
// where the core gives nothing, the row is null.

void put(Builder& out, bool value) { out.boolean(value); }
void put(Builder& out, const std::string& value) { out.text(value); }
// A state is written as its two-letter abbreviation, such as SP.
void put(Builder& out, State value) { out.text(value.abbreviation()); }
// `name` is found through the enumeration's own namespace, so a new kind can be read once its
// namespace has a `name` function for it.
template <class Kind>
  requires std::is_enum_v<Kind>
void put(Builder& out, Kind value) {
  out.text(name(value));
}
// Unwraps the value and calls `put` again for what is inside. Overloads for the inner types have
// to be declared above this point, since the call is looked up from here.
template <class Value>
void put(Builder& out, const std::optional<Value>& value) {
  if (value) put(out, *value); else out.null();
}

// The return type of Read picks the overload of `put`, and so has to suit the row's OutKind. Width
// is the longest result where that is known: 16 for "valor_adicionado", 10 for "definitivo", 14
// for +55 and 11 digits. The Bool readings give 0, as they write no text.
template <auto Read, std::size_t Width>
void reading(const TextChunk& chunk, const Parameters&, std::int64_t, Builder& out) {
  out.reserve(chunk.length, Width);
  over_text(chunk, out, [&](std::string_view t, std::int64_t) { put(out, Read(t)); });
}

// Generators: `count` values from one source seeded like the scalar generators', each
// as the scalar generator gives it.
template <auto Draw>
void drawn(std::int64_t count, const Parameters&, Builder& out) {
  // One source serves the whole call, so successive values continue one random sequence instead of
  // seeding anew for each row.
  RandomSource source = RandomSource::seeded();
  // A single figure for all the documents drawn this way: a processo fills its 20 bytes, a PIS
  // needs 11, and a certidão's 32 digits go beyond it.
  out.reserve(count, 20);
  // The drawn document is a temporary that ends with the statement, so the builder has to take its
  // characters within this call.
  for (std::int64_t i = 0; i < count; ++i) out.text(Draw(source).as_str());
}

// Under the one state every value is drawn for.
void ie_generate(std::int64_t count, const Parameters& parameters, Builder& out) {
  RandomSource source = RandomSource::seeded();
  // A generator has no rows to pair with a column of states, so `all`, the single state for every
  // value, must be set before this runs; it is dereferenced without a test.
  const State uf = *parameters.ufs.all;
  out.reserve(count, 14);
  for (std::int64_t i = 0; i < count; ++i) out.text(ie::generate_from(source, uf));
}

void chave_generate(std::int64_t count, const Parameters& parameters, Builder& out) {
  RandomSource source = RandomSource::seeded();
  // Looked up once, before the loop, since every key has the same model. The code must be one that
  // model_of_code knows, as the result is dereferenced below without a test.
  const auto model = chave::model_of_code(parameters.chave_model);
  out.reserve(count, chave::LENGTH);
  for (std::int64_t i = 0; i < count; ++i) out.text(chave::generate_from(source, *model));
}

// ---------------------------------------------------------------------------------
// The functions of one kind only.

// The state of the CEP the lenient reading gives.
void cep_state(const TextChunk& chunk, const Parameters&, std::int64_t, Builder& out) {
  // Two bytes per row, the length of a state abbreviation.
  out.reserve(chunk.length, 2);
  over_text(chunk, out, [&](std::string_view t, std::int64_t) {
    // The whole buffer is handed to the parser, not a measured part of it, which relies on
    // format_into filling all nine bytes whenever it succeeds.
    std::array<char, CepRules::FORMATTED> formatted;
    // Formatting does the lenient part, so that parse sees one exact form: "01001000" becomes
    // "01001-000" and is then looked up as SP. A text that cannot be formatted ends here as a
    // null.
    if (!cep::format_into(t, formatted)) return out.null();
    const auto parsed = cep::parse({formatted.data(), formatted.size()});
    // ok() is tested before value() is touched. A failed parse and a CEP without a state both end
    // as nullopt and give the same null.
    const auto state = parsed.ok() ? parsed.value().state() : std::nullopt;
    if (state) out.text(state->abbreviation()); else out.null();
  });
}

void municipio_code(const TextChunk& chunk, const Parameters& parameters, std::int64_t first_row, Builder& out) {
  out.reserve(chunk.length);
  // Declared outside the loop so that its memory is reused from row to row. It belongs to this
  // call alone, which keeps concurrent runs of the kernel from writing into the same key.
  std::string scratch;
  over_text_with_uf(chunk, parameters.ufs, first_row, out, [&](std::string_view t, State uf) {
    // The official spelling by a key built in place; the folds, former names and a state
    // written after the name only when it finds nothing.
    const Municipio* found = Municipio::from_name(t, uf, scratch);
    // The order matters for speed and for the answer: an exact name is settled before any looser
    // spelling is considered. Both calls are given the row's state, so a name is sought within it.
    if (found == nullptr) found = Municipio::match(t, uf);
    // IBGE's municipality codes have seven digits, such as 3550308 for São Paulo, and so fit a
    // signed 32-bit value.
    if (found != nullptr) out.int32(static_cast<std::int32_t>(found->ibge_code)); else out.null();
  });
}

// Runs `each(municipio)` over every code; a null, or a code of no municipality, gives a null.
template <class Each>
void over_municipios(const IntChunk& chunk, Builder& out, Each&& each) {
  // The 16 bytes are room asked for per row, also when only two-letter abbreviations follow; names
  // are written without being measured against it.
  out.reserve(chunk.length, 16);
  for (std::int64_t i = 0; i < chunk.length; ++i) {
    // The null test comes first, so a null row's stored number is not read. code() can itself give
    // nothing, for a value that cannot be a code, and that row then skips the lookup.
    const std::optional<std::uint32_t> code = chunk.is_null(i) ? std::nullopt : chunk.code(i);
    const Municipio* found = code ? Municipio::from_ibge_code(*code) : nullptr;
    // `each` has to add exactly one value, as the null branch does, to keep the results in step
    // with the codes.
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
  // The core writes directly into space the builder has set aside, without a string per value. The
  // width must equal what generate_many_from writes, 11 bare digits each: three CPFs fill 33
  // bytes, with no separators and no nulls.
  cpf::generate_many_from(source, out.add_fixed_width_texts(count, 11));
}

void cnpj_generate(std::int64_t count, const Parameters& parameters, Builder& out) {
  RandomSource source = RandomSource::seeded();
  // The kind arrives as a plain number and is cast without a test, so it must already be one of
  // CnpjKind's values. The 14 is the bare length, without the separators that make it 18.
  cnpj::generate_many_from(source, static_cast<cnpj::CnpjKind>(parameters.cnpj_kind), out.add_fixed_width_texts(count, 14));
}

void cep_generate(std::int64_t count, const Parameters&, Builder& out) {
  RandomSource source = RandomSource::seeded();
  // Eight bare digits per value, one byte fewer than the formatted CEP.
  cep::generate_many_from(source, out.add_fixed_width_texts(count, 8));
}

// Turns state abbreviations into one byte each. This is an internal reading: its codes are state
// indexes, not text meant for a user.
void uf_codes(const TextChunk& chunk, const Parameters&, std::int64_t, Builder& out) {
  out.reserve(chunk.length);
  over_text(chunk, out, [&](std::string_view t, std::int64_t) {
    const auto state = State::from_abbreviation(t);
    // An unknown abbreviation gets the marker NO_STATE, not a null, so that a reader of the bytes
    // can tell it from a state by the value alone.
    out.byte(state ? state->index() : NO_STATE);
  });
}

// Joins arrays of different lengths into one; the lengths N are deduced from the arguments. Every
// row is first default-constructed and then overwritten, so Function has to stay
// default-constructible in constant expressions.
template <std::size_t... N>
constexpr auto rows(const std::array<Function, N>&... parts) {
  std::array<Function, (N + ...)> out{};
  std::size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), out.begin() + static_cast<std::ptrdiff_t>(at)), at += N), ...);
  return out;
}

// The kernel's signature tells what a row reads: a text chunk, an integer chunk (municipio_name
// and municipio_state) or a count (the generators). The Parameter list must name whatever the
// kernel takes from Parameters, and the OutKind must match the builder calls it makes; neither is
// derived from the kernel.
constexpr auto QUIVA_FUNCTIONS = rows(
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
                 "    B\u00e1rbara d'Oeste/SP. Where the keys differ, the spellings names are written in\n"
                 "    are folded (y as i, ph as f, j as g before e and i, a doubled letter as one, DOeste\n"
                 "    and do Oeste as d'Oeste), IBGE's former names are read (Embu), and a state written\n"
                 "    after the name (\"Name - UF\", \"Name/UF\") must be the row's own. A name two\n"
                 "    municipalities would share matches neither: nothing is guessed\n"
                 "    (quiva_extra.municipio_suggest offers the closest names).",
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

// The rows of quiva_extra's documents: the four functions, then the readings and the
// generator of each.
constexpr auto EXTRA_FUNCTIONS = rows(
    document_rows<PisRules>(), document_rows<CnhRules>(), document_rows<TituloRules>(),
    document_rows<RenavamRules>(), document_rows<CnsRules>(), document_rows<CertidaoRules>(),
    document_rows<PlacaRules>(), document_rows<TelefoneRules>(), document_rows<ProcessoRules>(),
    document_rows<ChaveRules>(), document_rows<BoletoRules>(), document_rows<IeRules>(),
    std::array{
        Function{"titulo_uf", "titulo", NONE, OutKind::Text,
                 "The abbreviation of the state where each t\u00edtulo de eleitor was enrolled, as\n"
                 "    quiva_extra.titulo_uf; null where that gives None (an invalid one, or one enrolled\n"
                 "    abroad).",
                 Kernel(reading<titulo::uf, 2>)},
        Function{"cns_kind", "cns", NONE, OutKind::Text,
                 "\"definitivo\" or \"provisorio\" for each valid CNS, as quiva_extra.cns_kind; null\n"
                 "    for an invalid one.",
                 Kernel(reading<cns::kind, 10>)},
        Function{"placa_kind", "placa", NONE, OutKind::Text,
                 "\"antiga\" or \"mercosul\" for each valid placa, as quiva_extra.placa_kind; null for\n"
                 "    an invalid one.",
                 Kernel(reading<placa::kind, 8>)},
        Function{"placa_to_mercosul", "placa", NONE, OutKind::Text,
                 "The Mercosul form of each valid placa, as quiva_extra.placa_to_mercosul; null for\n"
                 "    an invalid one.",
                 Kernel(reading<placa::to_mercosul, 7>)},
        Function{"telefone_kind", "telefone", NONE, OutKind::Text,
                 "The kind of each valid telefone (\"movel\", \"fixo\", or \"gratuito\",\n"
                 "    \"compartilhado\", \"doacao\" or \"valor_adicionado\" for a non-geographic one), as\n"
                 "    quiva_extra.telefone_kind; null for an invalid one.",
                 Kernel(reading<telefone::kind, 16>)},
        Function{"telefone_state", "telefone", NONE, OutKind::Text,
                 "The abbreviation of the state of each valid telefone's DDD, as\n"
                 "    quiva_extra.telefone_state; null for an invalid or a non-geographic one.",
                 Kernel(reading<telefone::state, 2>)},
        Function{"telefone_e164", "telefone", NONE, OutKind::Text,
                 "Each valid telefone in E.164 (+55 and its national digits), as\n"
                 "    quiva_extra.telefone_e164; null for an invalid or a non-geographic one.",
                 Kernel(reading<telefone::e164, 14>)},
        Function{"boleto_to_barcode", "boleto", NONE, OutKind::Text,
                 "The 44-digit barcode of each valid boleto, as quiva_extra.boleto_to_barcode; null\n"
                 "    for an invalid one.",
                 Kernel(reading<boleto::to_barcode, 44>)},
        Function{"boleto_to_linha", "boleto", NONE, OutKind::Text,
                 "The linha digit\u00e1vel (47 or 48 digits) of each valid boleto, as\n"
                 "    quiva_extra.boleto_to_linha; null for an invalid one.",
                 Kernel(reading<boleto::to_linha, 48>)},
        Function{"pix_key_is_valid", "pix_key", NONE, OutKind::Bool,
                 "Whether each text is a PIX key as the DICT stores it, as quiva_extra.pix_key_is_valid.",
                 Kernel(reading<pix::key_is_valid, 0>)},
        Function{"pix_key_kind", "pix_key", NONE, OutKind::Text,
                 "The kind of each PIX key (\"cpf\", \"cnpj\", \"email\", \"telefone\" or\n"
                 "    \"aleatoria\"), as quiva_extra.pix_key_kind; null for any other text.",
                 Kernel(reading<pix::key_kind, 9>)},
        Function{"pix_key_normalize", "pix_key", NONE, OutKind::Text,
                 "Each PIX key as people write it, in the DICT's form, as quiva_extra.pix_key_normalize;\n"
                 "    null where no kind fits.",
                 Kernel(reading<pix::key_normalize, 20>)},
        Function{"brcode_is_valid", "brcode", NONE, OutKind::Bool,
                 "Whether each text is a valid BR Code (PIX copia e cola), as quiva_extra.brcode_is_valid.",
                 Kernel(reading<pix::brcode_is_valid, 0>)},
        Function{"pis_generate", "pis", NONE, OutKind::Text,
                 "A Column of n random valid PIS (11 digits), drawn like quiva_extra.pis_generate.",
                 Kernel(drawn<pis::generate_from>)},
        Function{"cnh_generate", "cnh", NONE, OutKind::Text,
                 "A Column of n random valid CNHs (11 digits), drawn like quiva_extra.cnh_generate.",
                 Kernel(drawn<cnh::generate_from>)},
        Function{"titulo_generate", "titulo", NONE, OutKind::Text,
                 "A Column of n random valid t\u00edtulos de eleitor (12 digits), drawn like\n"
                 "    quiva_extra.titulo_generate.",
                 Kernel(drawn<titulo::generate_from>)},
        Function{"renavam_generate", "renavam", NONE, OutKind::Text,
                 "A Column of n random valid RENAVAMs (11 digits), drawn like\n"
                 "    quiva_extra.renavam_generate.",
                 Kernel(drawn<renavam::generate_from>)},
        Function{"cns_generate", "cns", NONE, OutKind::Text,
                 "A Column of n random valid CNS (15 digits), drawn like quiva_extra.cns_generate.",
                 Kernel(drawn<cns::generate_from>)},
        Function{"certidao_generate", "certidao", NONE, OutKind::Text,
                 "A Column of n random valid certid\u00f5es (32 digits), drawn like\n"
                 "    quiva_extra.certidao_generate.",
                 Kernel(drawn<certidao::generate_from>)},
        Function{"placa_generate", "placa", NONE, OutKind::Text,
                 "A Column of n random Mercosul placas (AAA9A99), drawn like quiva_extra.placa_generate.",
                 Kernel(drawn<placa::generate_from>)},
        Function{"telefone_generate", "telefone", NONE, OutKind::Text,
                 "A Column of n random valid telefones (10 or 11 national digits), drawn like\n"
                 "    quiva_extra.telefone_generate.",
                 Kernel(drawn<telefone::generate_from>)},
        Function{"processo_generate", "processo", NONE, OutKind::Text,
                 "A Column of n random valid processos (20 digits), drawn like\n"
                 "    quiva_extra.processo_generate.",
                 Kernel(drawn<processo::generate_from>)},
        Function{"chave_generate", "chave", TAKES_MODEL, OutKind::Text,
                 "A Column of n random valid chaves de acesso (44 digits) of the model with the given\n"
                 "    code (55 NF-e, 65 NFC-e, ...), drawn like quiva_extra.chave_generate.",
                 Kernel(chave_generate)},
        Function{"ie_generate", "ie", TAKES_UF, OutKind::Text,
                 "A Column of n random valid inscri\u00e7\u00f5es estaduais of the state `uf` (one\n"
                 "    quiva.State or its abbreviation), bare, drawn like quiva_extra.ie_generate.",
                 Kernel(ie_generate)},
    });

// The 23 rows of the first table followed by the 72 of the second, 95 in all. The array has static
// storage, so spans and references to its rows stay good for the whole run.
constexpr auto FUNCTIONS = rows(QUIVA_FUNCTIONS, EXTRA_FUNCTIONS);

// Kept out of FUNCTIONS, so functions() does not list it and uf_codes_reader() is the way to reach
// it. It is the one row here with a Bytes result.
constexpr Function UF_CODES_READER{"uf_codes", "state", NONE, OutKind::Bytes, "", Kernel(uf_codes)};

}  // namespace

std::span<const Function> functions() noexcept { return FUNCTIONS; }
const Function& uf_codes_reader() noexcept { return UF_CODES_READER; }

// The switch has no default, which lets a compiler warn when an enumerator is added without a
// name. The "?" after it is reached only by a value outside the enumeration.
std::string_view argument_name(Argument argument) noexcept {
  switch (argument) {
    case Argument::Text: return "text";
    case Argument::Code: return "code";
    case Argument::Count: return "count";
  }
  return "?";
}

// These are the words for the parameters that the TAKES_ arrays list, so a new Parameter needs an
// entry here as well as an array there.
std::string_view parameter_name(Parameter parameter) noexcept {
  switch (parameter) {
    case Parameter::Uf: return "uf";
    case Parameter::Kind: return "kind";
    case Parameter::Model: return "model";
  }
  return "?";
}

std::string_view result_name(OutKind result) noexcept {
  switch (result) {
    case OutKind::Bool: return "bool";
    case OutKind::Text: return "text";
    // Named for its meaning, not its type: the one row with an Int32 result is municipio_code,
    // which gives IBGE codes.
    case OutKind::Int32: return "code";
    case OutKind::Bytes: return "bytes";
  }
  return "?";
}

}  // namespace quiva::columns
