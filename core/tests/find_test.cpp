#include "quiva/find.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quiva::find {
namespace {

// The matches of a text in one line: "document valid text [alternatives]", joined by
// " | ", so a row of the table below reads as what the finder should say.
std::string described(std::string_view text, DocumentSet documents = ALL_DOCUMENTS) {
  std::string out;
  for (const Match& match : find(text, documents)) {
    if (!out.empty()) out += " | ";
    out += name(match.document);
    out += match.valid ? " valid " : " invalid ";
    out += match.text;
    if (match.alternatives != 0) {
      out += " [";
      bool first = true;
      for (std::size_t d = 0; d < DOCUMENT_COUNT; ++d) {
        if ((match.alternatives & (DocumentSet{1} << d)) == 0) continue;
        if (!first) out += ",";
        out += name(static_cast<Document>(d));
        first = false;
      }
      out += "]";
    }
  }
  return out;
}

TEST(Find, DescribedCanFail) {
  EXPECT_NE(described("CPF 529.982.247-25"), "cpf invalid 529.982.247-25");
  EXPECT_EQ(described("CPF 529.982.247-25"), "cpf valid 529.982.247-25");
}

// Values: 83541379456 is a valid CPF and a valid PIS (and so a valid RENAVAM: their
// check digits are the same sum); 76377396198 is a valid CPF only; 69355407610 a PIS
// (and RENAVAM) only.
TEST(Find, ShapesRulesAndContext) {
  struct Row {
    std::string_view text;
    std::string_view expected;
  };
  const Row rows[] = {
      // Each document in its own written form.
      {"inscrito no CPF sob o nº 529.982.247-25.", "cpf valid 529.982.247-25"},
      {"CNPJ/MF 11.222.333/0001-81", "cnpj valid 11.222.333/0001-81"},
      {"o CNPJ 12.ABC.345/01DE-35 é alfanumérico", "cnpj valid 12.ABC.345/01DE-35"},
      {"PIS/PASEP 693.55407.61-0", "pis valid 693.55407.61-0"},
      {"cartão SUS 718 2719 6342 6865", "cns valid 718 2719 6342 6865"},
      {"título 5828 2471 0604", "titulo valid 5828 2471 0604"},
      {"tel. (11) 98765-4321", "telefone valid (11) 98765-4321"},
      {"+55 11 98765-4321", "telefone valid +55 11 98765-4321"},
      {"placa ABC1D23 e placa antiga ABC-1234", "placa valid ABC1D23 | placa valid ABC-1234"},
      {"ABC1D23 (11) 98765-4321", "placa valid ABC1D23 | telefone valid (11) 98765-4321"},
      {"1234 5828 2471 0604", ""},
      {"5828 2471 0604 1234", ""},
      {"+55 11 98765-4321 01310-100", "telefone valid +55 11 98765-4321 | cep valid 01310-100"},
      {"processo nº 8055982-26.2009.7.09.9079", "processo valid 8055982-26.2009.7.09.9079"},
      {"CEP 01310-100", "cep valid 01310-100"},
      {"chave 43220514469297770500550892306973724724868823",
       "chave valid 43220514469297770500550892306973724724868823"},
      // Bare eleven digits: the words around settle which document they are.
      {"CPF: 83541379456", "cpf valid 83541379456"},
      {"NIS 83541379456", "pis valid 83541379456"},
      {"RENAVAM 83541379456", "renavam valid 83541379456"},
      {"o número 83541379456", "cpf valid 83541379456 [pis,renavam]"},  // unsettled: said so
      {"76377396198", "cpf valid 76377396198"},
      {"PIS 69355407610", "pis valid 69355407610"},
      // The nearest word counts; a number in between takes the words before it.
      {"CPF 529.982.247-25, PIS 69355407610", "cpf valid 529.982.247-25 | pis valid 69355407610"},
      {"CPF 529.982.247-25 e 83541379456", "cpf valid 529.982.247-25 | cpf valid 83541379456 [pis,renavam]"},
      {"83541379456 (CPF)", "cpf valid 83541379456"},
      // A word after the span that introduces another number is that number's.
      {"pedido nº 98765432109. CNH nº 74973096235", "cnh valid 74973096235"},
      {"98765432109. CNH nº 74973096235", "cnh valid 98765432109 | cnh valid 74973096235"},  // by its rule alone
      // Invalid, reported where the shape or a word names the document.
      {"CPF 529.982.247-26", "cpf invalid 529.982.247-26"},
      {"CPF 52998224726", "cpf invalid 52998224726 [pis,renavam]"},  // a CPF written wrong, said so
      {"CPF 52998224727", "cpf invalid 52998224727"},
      {"52998224727", ""},
      {"52998224726", "pis valid 52998224726 [renavam]"},
      {"pedido 52998224726", ""},
      // Negative words: the number after them is not a document; the one before is.
      {"OAB/SP 12345678909", ""},
      {"12345678909 OAB", "cpf valid 12345678909"},
      {"OAB/SP 529.982.247-25", "cpf valid 529.982.247-25"},  // a CPF's own form still says CPF
      // A redaction's label is no word: it stands where a number stood.
      {"o número [CPF] OAB/SP 12345678909", ""},
      {"[CPF] 83541379456", "cpf valid 83541379456 [pis,renavam]"},
      // The words of another sentence do not count.
      {"Foi cancelado a pedido do cliente. Registro do condutor: 74973096235.", "cnh valid 74973096235 [telefone]"},
      {"Foi a pedido do cliente. Nº 12345678909.", "cpf valid 12345678909"},
      {"Foi a pedido do cliente, nº 12345678909.", ""},
      {"tel. (11) 98765-4321", "telefone valid (11) 98765-4321"},
      // Protocol and tracking numbers that pass a CNPJ's rule are not CNPJs.
      {"Protocolo de atendimento 93061826278344", ""},
      // Spans glued to longer runs are not candidates.
      {"1529.982.247-25", ""},
      {"529.982.247-251", ""},
      {"1.529.982.247-25", ""},
      {"X529.982.247-25", ""},
      {"529.982.247-25/1", ""},
      {"id529982247250", ""},
      // Punctuation around is not part of the span.
      {"(529.982.247-25)", "cpf valid 529.982.247-25"},
      {"CPF:529.982.247-25;", "cpf valid 529.982.247-25"},
      // Nothing to find.
      {"", ""},
      {"R$ 1.234,56 em 12/03/2024, pedido 2024-00012345", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(described(row.text), row.expected);
  }
}

TEST(Find, OnlyTheDocumentsAsked) {
  EXPECT_EQ(described("o número 83541379456", bit(Document::Cpf)), "cpf valid 83541379456");
  EXPECT_EQ(described("o número 83541379456", bit(Document::Renavam)), "renavam valid 83541379456");
  EXPECT_EQ(described("o número 83541379456", bit(Document::Renavam) | bit(Document::Pis)),
            "pis valid 83541379456 [renavam]");
  // Asking for CPFs does not make a NIS one.
  EXPECT_EQ(described("NIS 83541379456", bit(Document::Cpf)), "");
  EXPECT_EQ(described("NIS 83541379456", bit(Document::Pis)), "pis valid 83541379456");
  EXPECT_EQ(described("CPF 529.982.247-25 tel. (11) 98765-4321", bit(Document::Telefone)),
            "telefone valid (11) 98765-4321");
}

// Offsets are bytes and code points: "ção " is 5 bytes, 4 code points.
TEST(Find, Offsets) {
  const std::string text = "ção 529.982.247-25";
  const std::vector<Match> found = find(text);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].begin, 6u);
  EXPECT_EQ(found[0].end, 20u);
  EXPECT_EQ(found[0].char_begin, 4u);
  EXPECT_EQ(found[0].char_end, 18u);
  EXPECT_EQ(found[0].value, "52998224725");
}

TEST(Find, Names) {
  for (std::size_t d = 0; d < DOCUMENT_COUNT; ++d) {
    const auto document = static_cast<Document>(d);
    SCOPED_TRACE(name(document));
    EXPECT_EQ(document_named(name(document)), document);
  }
  EXPECT_EQ(document_named("CPF"), std::nullopt);
  const std::string_view names[] = {"cpf", "placa"};
  DocumentSet set = 0;
  EXPECT_EQ(documents_named(names, set), std::nullopt);
  EXPECT_EQ(set, bit(Document::Cpf) | bit(Document::Placa));
  const std::string_view unknown[] = {"cpf", "rg"};
  EXPECT_EQ(documents_named(unknown, set), FindError::UnknownDocument);
}

TEST(Redact, LabelsAndMasks) {
  struct Row {
    std::string_view text;
    Replacement how;
    bool invalid;
    std::string_view expected;
  };
  const Row rows[] = {
      {"CPF 529.982.247-25, tel. (11) 98765-4321", Replacement::Label, false, "CPF [CPF], tel. [TELEFONE]"},
      {"CPF 529.982.247-25, tel. (11) 98765-4321", Replacement::Mask, false, "CPF ***.982.247-**, tel. (**) *****-****"},
      {"CPF 52998224725", Replacement::Mask, false, "CPF ***982247**"},
      {"placa ABC1D23", Replacement::Mask, false, "placa *******"},
      {"CPF 529.982.247-26", Replacement::Label, false, "CPF 529.982.247-26"},
      {"CPF 529.982.247-26", Replacement::Label, true, "CPF [CPF]"},
      {"nada aqui", Replacement::Label, false, "nada aqui"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(redact(row.text, ALL_DOCUMENTS, row.how, row.invalid), row.expected);
  }
}

}  // namespace
}  // namespace quiva::find
