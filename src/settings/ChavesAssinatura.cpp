#include "settings/ChavesAssinatura.h"

#include "framework/Exceptions.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

namespace {

const char* Secao = "assinatura";

// Defaults: the keys this system signs with when the installation names none.
const char* PadraoTotalDiario = "TrondelTotDiarioPgto01";
const char* PadraoPafNotaFiscal = "TrondelPafNF001";

std::string Ler(const char* chave, const char* padrao, size_t tamanho) {
    const std::string valor = TConfigSistemaVEK::LerString(Secao, chave, padrao);
    if (valor.size() != tamanho)
        // The key itself is a secret: the message names the setting only.
        throw Exception(std::string("Configuração inválida em sistema_vek.ini: [") + Secao + "] " + chave +
                        " deve ter " + std::to_string(tamanho) + " caracteres.");
    return valor;
}

} // namespace

std::string TChavesAssinatura::TotalDiarioPagamento() {
    return Ler("chave_total_diario", PadraoTotalDiario, TamanhoTotalDiario);
}

std::string TChavesAssinatura::PafNotaFiscal() {
    return Ler("chave_paf_nota_fiscal", PadraoPafNotaFiscal, TamanhoPafNotaFiscal);
}

} // namespace trondel
