// Finding identifiers in free text: every place a document is written, by the shapes its
// issuing body and common use write it in, checked by the document's full rule, and told
// apart by the Portuguese words written near it.
//
// A candidate is a span whose characters follow one of a document's shapes exactly, not
// glued to a longer run of letters or digits. Every document that has a shape for the
// span is checked by its own rule; among the valid ones the score decides (how
// distinctive the shape is, plus the weights of the context words within a few words of
// the span). When two valid readings stay within a margin of each other the match says
// so (`alternatives`) instead of choosing silently. A well-shaped span that no rule
// accepts is reported as invalid only when its shape or its context names a document:
// an order number of 11 digits with no word near it is not a CPF written wrong.
//
// The shapes and the context words are data: FIND_ROWS and CONTEXT_WORDS in
// core/src/find/rows.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quiva::find {

enum class Document : std::uint8_t {
  Cpf, Cnpj, Pis, Cns, Titulo, Renavam, Cnh, Telefone, Placa, Processo, Cep, Chave, Boleto, Certidao,
};
inline constexpr std::size_t DOCUMENT_COUNT = 14;

// One bit per document, by its enumerator's value.
using DocumentSet = std::uint32_t;
inline constexpr DocumentSet ALL_DOCUMENTS = (DocumentSet{1} << DOCUMENT_COUNT) - 1;
[[nodiscard]] constexpr DocumentSet bit(Document document) noexcept {
  return DocumentSet{1} << static_cast<unsigned>(document);
}

// The document's name as the rest of quiva spells it ("cpf", "titulo", "certidao").
[[nodiscard]] std::string_view name(Document document) noexcept;
[[nodiscard]] std::optional<Document> document_named(std::string_view name) noexcept;
// The label a redaction writes by default: "[CPF]", "[TITULO]".
[[nodiscard]] std::string_view label(Document document) noexcept;

enum class FindError : std::uint8_t { UnknownDocument, UnknownReplacement };
[[nodiscard]] std::string_view message(FindError error) noexcept;

struct Match {
  std::size_t begin = 0, end = 0;            // bytes of the UTF-8 text
  std::size_t char_begin = 0, char_end = 0;  // code points: a Python str's indices
  Document document = Document::Cpf;
  std::string_view text;  // as written, a view into the searched text
  std::string value;      // the bare characters (digits; upper-cased letters)
  bool valid = false;
  double confidence = 0;
  DocumentSet alternatives = 0;  // other documents the span is as plausibly valid as
};

// Every match in `text`, in order, none overlapping, of the documents in `documents`.
// Every document is weighed whatever is asked, so asking for fewer changes what is
// reported, never what a span is read as: a number the words call a NIS is not reported
// as a CPF. An unsettled match whose alternatives hold an asked document is reported as
// that document; alternatives not asked for are left out.
[[nodiscard]] std::vector<Match> find(std::string_view text, DocumentSet documents = ALL_DOCUMENTS);

// The set of the documents named, or UnknownDocument for a name not among them.
[[nodiscard]] std::optional<FindError> documents_named(std::span<const std::string_view> names,
                                                       DocumentSet& out) noexcept;

enum class Replacement : std::uint8_t { Label, Mask };
[[nodiscard]] std::optional<Replacement> replacement_named(std::string_view name) noexcept;

// The match written with its hidden characters as '*' and its separators kept: the
// Receita's `***.456.789-**` for a CPF, every letter and digit hidden for a document
// with no published mask.
[[nodiscard]] std::string masked(const Match& match);

// `text` with each match in `matches` (in order, not overlapping) replaced by the text
// at the same index of `replacements`.
[[nodiscard]] std::string splice(std::string_view text, std::span<const Match> matches,
                                 std::span<const std::string> replacements);

// `text` with the matches of `documents` replaced by their labels or masks; only valid
// matches unless `invalid`.
[[nodiscard]] std::string redact(std::string_view text, DocumentSet documents, Replacement how, bool invalid);

}  // namespace quiva::find
