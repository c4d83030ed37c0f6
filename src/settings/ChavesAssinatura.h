#pragma once

#include <string>

namespace trondel {

// The record signature keys, from sistema_vek.ini [assinatura]. Every program that checks a
// signed table must use the same key, so a value of the wrong length is refused, never padded.
class TChavesAssinatura {
public:
    static constexpr size_t TamanhoTotalDiario = 22;
    static constexpr size_t TamanhoPafNotaFiscal = 15;

    // chave_total_diario: total_diario_pagamento and total_diario_pagamento_ecf.
    static std::string TotalDiarioPagamento();
    // chave_paf_nota_fiscal: paf_nota_fiscal.
    static std::string PafNotaFiscal();
};

} // namespace trondel
