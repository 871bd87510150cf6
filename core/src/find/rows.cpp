// The finder's rows: how each document is written in running text, and the words that
// point to it. A shape's prior says how surely a valid span of that shape is the
// document when no word around it says so; the context words add to (or, negative,
// take from) that score. Tuning the finder is editing these tables.
#include <array>
#include <span>

#include "quiva/boleto.hpp"
#include "quiva/cep.hpp"
#include "quiva/certidao.hpp"
#include "quiva/chave.hpp"
#include "quiva/cnh.hpp"
#include "quiva/cnpj.hpp"
#include "quiva/cns.hpp"
#include "quiva/cpf.hpp"
#include "quiva/pis.hpp"
#include "quiva/placa.hpp"
#include "quiva/processo.hpp"
#include "quiva/renavam.hpp"
#include "quiva/telefone.hpp"
#include "quiva/titulo.hpp"
#include "rows.hpp"

namespace quiva::find {
namespace {

// Receita Federal: the CPF is printed `000.000.000-00` on the card and the comprovante
// de inscrição; `000000000-00` is how older systems wrote it.
constexpr Shape CPF_SHAPES[] = {{"###.###.###-##", 95}, {"#########-##", 80}, {"###########", 45}};
// Receita Federal, IN RFB 2.119/2022 and, for the letters, IN RFB 2.229/2024:
// `00.000.000/0000-00`, the first twelve characters digits or upper-case letters.
constexpr Shape CNPJ_SHAPES[] = {
    {"##.###.###/####-##", 95}, {"##############", 60}, {"XX.XXX.XXX/XXXX-##", 95}, {"XXXXXXXXXXXX##", 40}};
// Caixa: the PIS/PASEP/NIT is printed `000.00000.00-0`.
constexpr Shape PIS_SHAPES[] = {{"###.#####.##-#", 95}, {"###########", 35}};
// Ministério da Saúde: the Cartão Nacional de Saúde prints `000 0000 0000 0000`.
constexpr Shape CNS_SHAPES[] = {{"### #### #### ####", 85}, {"###############", 50}};
// TSE: the título prints its 12 digits in groups of four.
constexpr Shape TITULO_SHAPES[] = {{"#### #### ####", 60}, {"############", 35}};
// SENATRAN: RENAVAM and the CNH's registro are 11 bare digits.
constexpr Shape RENAVAM_SHAPES[] = {{"###########", 25}};
constexpr Shape CNH_SHAPES[] = {{"###########", 25}};
// ANATEL's numbering plan, as numbers are written: the DDD in parentheses or bare, the
// country code 55 after '+', the non-geographic 0800 family in groups.
constexpr Shape TELEFONE_SHAPES[] = {
    {"(##) #####-####", 90},    {"(##) ####-####", 85},    {"(##)#####-####", 90},  {"(##)####-####", 85},
    {"(##) #########", 80},     {"(##) ########", 70},     {"## #####-####", 70},   {"## ####-####", 60},
    {"+55 ## #####-####", 95},  {"+55 ## ####-####", 90},  {"+55 (##) #####-####", 95},
    {"+55 (##) ####-####", 90}, {"+55###########", 90},    {"+55##########", 85},
    {"#### ### ####", 60},      {"###########", 30},       {"##########", 25},
};
// Resolução CONTRAN 231/2007 (`AAA-9999`) and 780/2019 (Mercosul `AAA9A99`).
constexpr Shape PLACA_SHAPES[] = {{"AAA-####", 70}, {"AAA-#A##", 75}, {"AAA#A##", 70}, {"AAA####", 45}};
// CNJ, Resolução 65/2008: `NNNNNNN-DD.AAAA.J.TR.OOOO`.
constexpr Shape PROCESSO_SHAPES[] = {{"#######-##.####.#.##.####", 98}, {"####################", 50}};
// Correios: `00000-000`; the older `00.000-000` is still printed.
constexpr Shape CEP_SHAPES[] = {{"#####-###", 70}, {"##.###-###", 70}, {"########", 10}};
// ENCAT, MOC of the NF-e: the DANFE prints the 44 digits of the key in eleven groups.
constexpr Shape CHAVE_SHAPES[] = {
    {"#### #### #### #### #### #### #### #### #### #### ####", 95},
    {"############################################", 80}};
// FEBRABAN: the linha digitável of a bank bill (47 digits) and of a utility bill (48).
constexpr Shape BOLETO_SHAPES[] = {
    {"#####.##### #####.###### #####.###### # ##############", 95},
    {"###########-# ###########-# ###########-# ###########-#", 95},
    {"###############################################", 75},
    {"################################################", 75}};
// CNJ, Provimento 3/2009: the matrícula's 32 digits, printed in its groups.
constexpr Shape CERTIDAO_SHAPES[] = {{"###### ## ## #### # ##### ### ####### ##", 95},
                                     {"################################", 60}};

constexpr ContextWord WORDS[] = {
    {"cpf", Document::Cpf, 40},         {"cic", Document::Cpf, 30},
    {"cnpj", Document::Cnpj, 40},       {"cgc", Document::Cnpj, 30},
    {"pis", Document::Pis, 45},         {"pasep", Document::Pis, 45},
    {"nis", Document::Pis, 45},         {"nit", Document::Pis, 45},
    {"cns", Document::Cns, 40},         {"sus", Document::Cns, 30},
    {"titulo", Document::Titulo, 30},   {"eleitor", Document::Titulo, 40},
    {"eleitoral", Document::Titulo, 40},
    {"renavam", Document::Renavam, 50},
    {"cnh", Document::Cnh, 50},         {"habilitacao", Document::Cnh, 45},
    {"condutor", Document::Cnh, 30},    {"motorista", Document::Cnh, 30},
    {"tel", Document::Telefone, 40},    {"telefone", Document::Telefone, 40},
    {"fone", Document::Telefone, 40},   {"celular", Document::Telefone, 40},
    {"cel", Document::Telefone, 35},    {"whatsapp", Document::Telefone, 40},
    {"contato", Document::Telefone, 15},
    {"placa", Document::Placa, 40},     {"veiculo", Document::Placa, 20},
    {"processo", Document::Processo, 30}, {"autos", Document::Processo, 20},
    {"cep", Document::Cep, 50},         {"endereco", Document::Cep, 10},
    {"chave", Document::Chave, 30},     {"nfe", Document::Chave, 30},
    {"boleto", Document::Boleto, 30},   {"matricula", Document::Certidao, 20},
    {"certidao", Document::Certidao, 30},
    // Numbers these words introduce are not the documents above: the OAB's lawyer
    // numbers, RG numbers, protocol and order numbers.
    {"oab", Document::Cpf, -60, true},  {"rg", Document::Cpf, -40, true},
    {"protocolo", Document::Cpf, -50, true}, {"pedido", Document::Cpf, -50, true},
    {"rastreio", Document::Cpf, -50, true},
};

}  // namespace

const std::array<FindRow, DOCUMENT_COUNT> FIND_ROWS = {{
    {Document::Cpf, "cpf", "[CPF]", CPF_SHAPES, cpf::is_valid, cpf::remove_symbols, 3, 9},
    {Document::Cnpj, "cnpj", "[CNPJ]", CNPJ_SHAPES, cnpj::is_valid, cnpj::remove_symbols, 0, 0},
    {Document::Pis, "pis", "[PIS]", PIS_SHAPES, pis::is_valid, pis::remove_symbols, 0, 0},
    {Document::Cns, "cns", "[CNS]", CNS_SHAPES, cns::is_valid, cns::remove_symbols, 0, 0},
    {Document::Titulo, "titulo", "[TITULO]", TITULO_SHAPES, titulo::is_valid, titulo::remove_symbols, 0, 0},
    {Document::Renavam, "renavam", "[RENAVAM]", RENAVAM_SHAPES, renavam::is_valid, renavam::remove_symbols,
     0, 0},
    {Document::Cnh, "cnh", "[CNH]", CNH_SHAPES, cnh::is_valid, cnh::remove_symbols, 0, 0},
    {Document::Telefone, "telefone", "[TELEFONE]", TELEFONE_SHAPES, telefone::is_valid,
     telefone::remove_symbols, 0, 0},
    {Document::Placa, "placa", "[PLACA]", PLACA_SHAPES, placa::is_valid, placa::remove_symbols, 0, 0},
    {Document::Processo, "processo", "[PROCESSO]", PROCESSO_SHAPES, processo::is_valid,
     processo::remove_symbols, 0, 0},
    {Document::Cep, "cep", "[CEP]", CEP_SHAPES, cep::is_valid, cep::remove_symbols, 0, 0},
    {Document::Chave, "chave", "[CHAVE]", CHAVE_SHAPES, chave::is_valid, chave::remove_symbols, 0, 0},
    {Document::Boleto, "boleto", "[BOLETO]", BOLETO_SHAPES, boleto::is_valid, boleto::remove_symbols, 0, 0},
    {Document::Certidao, "certidao", "[CERTIDAO]", CERTIDAO_SHAPES, certidao::is_valid,
     certidao::remove_symbols, 0, 0},
}};

const std::span<const ContextWord> CONTEXT_WORDS = WORDS;

}  // namespace quiva::find
