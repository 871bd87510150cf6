// What each document unit of quiva_extra exposes to the module table: its names, in
// registration order.
#pragma once

#include <span>

#include "module/frame/classes.hpp"

namespace quiva::py {

extern const std::span<const Entry> PIS_NAMES, CNH_NAMES, TITULO_NAMES, RENAVAM_NAMES,
    CNS_NAMES, CERTIDAO_NAMES, PLACA_NAMES, TELEFONE_NAMES, PROCESSO_NAMES;
extern const std::span<const Entry> IE_NAMES;
// The payment documents.
extern const std::span<const Entry> CHAVE_NAMES;
extern const std::span<const Entry> BOLETO_NAMES;
extern const std::span<const Entry> PIX_NAMES;
// Municipality names as people write them.
extern const std::span<const Entry> MUNICIPIO_NAMES;
// Finding them in free text.
extern const std::span<const Entry> FIND_NAMES;
// Protecting them: pseudonyms and tokens.
extern const std::span<const Entry> PROTECT_NAMES;

}  // namespace quiva::py
