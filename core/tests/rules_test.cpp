// The rows of the README's rules table compile as the core's own constants, and each is
// complete: tools/gen_rules_table.py reads the same rows as text.
#include "quiva/rules.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "quiva/boleto.hpp"
#include "quiva/cep.hpp"
#include "quiva/certidao.hpp"
#include "quiva/chave.hpp"
#include "quiva/cnh.hpp"
#include "quiva/cnpj.hpp"
#include "quiva/cns.hpp"
#include "quiva/cpf.hpp"
#include "quiva/ie.hpp"
#include "quiva/pis.hpp"
#include "quiva/pix.hpp"
#include "quiva/placa.hpp"
#include "quiva/processo.hpp"
#include "quiva/renavam.hpp"
#include "quiva/rg.hpp"
#include "quiva/telefone.hpp"
#include "quiva/titulo.hpp"

namespace {

using quiva::DocumentRules;

constexpr std::array<const DocumentRules*, 18> ROWS = {
    &quiva::cpf::RULES,      &quiva::cnpj::RULES,      &quiva::cep::RULES,   &quiva::rg::RULES,
    &quiva::pis::RULES,      &quiva::cnh::RULES,       &quiva::titulo::RULES, &quiva::renavam::RULES,
    &quiva::cns::RULES,      &quiva::certidao::RULES,  &quiva::placa::RULES, &quiva::telefone::RULES,
    &quiva::processo::RULES, &quiva::chave::RULES,     &quiva::boleto::RULES, &quiva::ie::RULES,
    &quiva::pix::KEY_RULES,  &quiva::pix::BRCODE_RULES,
};

TEST(RulesTest, EveryRowIsComplete) {
  for (const DocumentRules* row : ROWS) {
    SCOPED_TRACE(row->document);
    for (const std::string_view field : {row->document, row->body, row->source, row->shape, row->check,
                                         row->constraints, row->silent, row->leading_zeros}) {
      EXPECT_FALSE(field.empty());
      EXPECT_EQ(field.find('|'), std::string_view::npos);  // it would split the table's cell
    }
  }
}

TEST(RulesTest, DocumentsAreNamedOnce) {
  for (std::size_t i = 0; i < ROWS.size(); ++i)
    for (std::size_t j = i + 1; j < ROWS.size(); ++j) EXPECT_NE(ROWS[i]->document, ROWS[j]->document);
}

}  // namespace
