// Finding and redacting identifiers in free text: find() and redact(), and the Match
// named tuple they speak in.
#include <optional>
#include <string>
#include <vector>

#include "module/extra/documents.hpp"
#include "module/frame/entries.hpp"
#include "quiva/find.hpp"

namespace quiva::py {
namespace {

using find::Document;
using find::FindError;

// A match as Python sees it: offsets in code points, the alternatives by name.
struct FoundMatch {
  std::size_t start, end;
  Document document;
  std::string text;
  std::string value;
  bool valid;
  double confidence;
  AsTuple<std::vector<Document>> alternatives;
};

FoundMatch found(const find::Match& match) {
  FoundMatch out{match.char_begin, match.char_end, match.document, std::string(match.text), match.value,
                 match.valid, match.confidence, {}};
  for (std::size_t d = 0; d < find::DOCUMENT_COUNT; ++d)
    if (match.alternatives & (find::DocumentSet{1} << d)) out.alternatives.items.push_back(static_cast<Document>(d));
  return out;
}

}  // namespace

template <>
struct NamedTupleOf<FoundMatch> {
  static constexpr auto fields = std::make_tuple(
      field("start", &FoundMatch::start), field("end", &FoundMatch::end), field("document", &FoundMatch::document),
      field("text", &FoundMatch::text), field("value", &FoundMatch::value), field("valid", &FoundMatch::valid),
      field("confidence", &FoundMatch::confidence), field("alternatives", &FoundMatch::alternatives));
  static PyTypeObject* type() {
    static PyStructSequence_Field names[] = {
        {"start", "Where the match begins in the text searched (an index of the str)."},
        {"end", "Where it ends: text[start:end] is the match."},
        {"document", "The document it is read as: \"cpf\", \"cnpj\", \"telefone\"..."},
        {"text", "The match as written."},
        {"value", "Its bare letters and digits."},
        {"valid", "Whether the document's rule accepts it."},
        {"confidence", "How surely it is that document, 0 to 1."},
        {"alternatives", "Other documents it is as plausibly, by shape and rule, when the words around it "
                         "do not settle which (a tuple of names; empty when settled)."},
        {nullptr, nullptr},
    };
    static PyStructSequence_Desc desc = {
        "quiva_extra.Match",
        "Match(start, end, document, text, value, valid, confidence, alternatives)\n\n"
        "An identifier found in a text by quiva_extra.find().",
        names, 8};
    static OnceCell cell;
    return struct_sequence_type(cell, desc);
  }
};

namespace {

std::optional<FindError> selected(const std::optional<Names>& documents, find::DocumentSet& set) {
  set = find::ALL_DOCUMENTS;
  if (!documents) return std::nullopt;
  return find::documents_named(documents->names, set);
}

Result<std::vector<FoundMatch>, FindError> find_in(std::string_view text, std::optional<Names> documents) {
  find::DocumentSet set = 0;
  if (const auto error = selected(documents, set)) return *error;
  std::vector<FoundMatch> out;
  for (const find::Match& match : find::find(text, set)) out.push_back(found(match));
  return out;
}

Result<std::string, FindError> redact_in(std::string_view text, std::optional<Names> documents,
                                         std::optional<NameOrFunction> replace, std::optional<bool> invalid) {
  find::DocumentSet set = 0;
  if (const auto error = selected(documents, set)) return *error;
  const bool with_invalid = invalid.value_or(false);
  const NameOrFunction how = replace.value_or(NameOrFunction{"label", nullptr});
  if (how.function == nullptr) {
    const std::optional<find::Replacement> named = find::replacement_named(how.name);
    if (!named) return FindError::UnknownReplacement;
    return find::redact(text, set, *named, with_invalid);
  }
  std::vector<find::Match> matches = find::find(text, set);
  std::erase_if(matches, [&](const find::Match& match) { return !match.valid && !with_invalid; });
  std::vector<std::string> replacements;
  replacements.reserve(matches.size());
  for (const find::Match& match : matches) replacements.push_back(call_for_text(how.function, found(match), "replace"));
  return find::splice(text, matches, replacements);
}

constexpr Signature FIND = function_signature_with("find", 1, 0b10, "text", "documents");
constexpr Signature REDACT = function_signature_with("redact", 1, 0b1110, "text", "documents", "replace", "invalid");

PyMethodDef FUNCTIONS[] = {
    function<FIND, &find_in>(
        "find(text, *, documents=None)\n--\n\nEvery identifier written in `text`, in order, as `Match` tuples.\n"
        "A candidate is a span written in one of a document's shapes (digits with the separators the "
        "document is written with, letters where it has them), checked by the document's full rule; "
        "Portuguese words near it (\"CPF\", \"PIS/PASEP\", \"RENAVAM\", \"tel.\", \"OAB\"...) settle which "
        "document it is, and `alternatives` names the others when they do not. A well-shaped span no rule "
        "accepts is reported, `valid=False`, only when its shape or a word near it names a document.\n"
        "`documents`: the documents to report (\"cpf\", \"cnpj\", \"pis\", \"cns\", \"titulo\", \"renavam\", "
        "\"cnh\", \"telefone\", \"placa\", \"processo\", \"cep\", \"chave\", \"boleto\", \"certidao\"); "
        "every one when None. Every document is weighed whatever is asked: a number the words call a NIS is "
        "not reported as a CPF."),
    function<REDACT, &redact_in>(
        "redact(text, *, documents=None, replace='label', invalid=False)\n--\n\n`text` with the identifiers "
        "`find` reports replaced.\n`replace`: \"label\" writes `[CPF]`, `[TELEFONE]`...; \"mask\" hides "
        "letters and digits with '*' and keeps the separators (a CPF as the Receita masks it, "
        "`***.456.789-**`; every character of a document with no published mask); a function is called "
        "with each `Match` and returns the str written in its place.\nOnly valid matches are replaced "
        "unless `invalid` is true."),
};

const Entry NAMES[] = {NamedTupleClass{"Match", &NamedTupleOf<FoundMatch>::type}, std::span<PyMethodDef>(FUNCTIONS)};

}  // namespace

const std::span<const Entry> FIND_NAMES = NAMES;

}  // namespace quiva::py
