#pragma once

#include <cstdint>

namespace trondel {

// Enumerations of the fiscal document. Their order is fixed: values are stored by position.
enum TTipoNota : uint8_t {
    tnDevolForn,
    tnEntrada,
    tnVendaEmpresa,
    tnTransferencia,
    tnVenda,
    tnDevolCliente,
    tnVendaEmpresaCliente,
    tnPerda,
    tnRemessaConserto,
    tnRecTransf,
    tnOutrasOperProdEnt,
    tnOutrasOperProdSai,
    tnOutrasOperBensEnt,
    tnOutrasOperBensSai,
    tnComplementar,
    tnVendaConsumidor,
    tnSATCFe
};
enum TTipoOperacao : uint8_t { tpEntrada, tpSaida };
enum TStatusNfe : uint8_t {
    snEmProcessamento,
    snProcessada,
    snInutilizada,
    snRejeitada,
    snFormContinuo,
    snDenegada
};
enum TCRTNfe : uint8_t {
    rneNaoDefinido,
    rneSimplesNacional,
    rneSimplesNacionalVendaExcedida,
    rneRegimeNormal
};
// Of the product; the service totals go by it.
enum TTipoProduto : uint8_t { tpProduto, tpOutros, tpServico, tpConsumo };
enum TTipoManifesto : uint8_t {
    tmConfirmacaoOperacao,
    tmCienciaOperacao,
    tmDesconhecimentoOperacao,
    tmOperacaoNaoRealizada
};
enum TTipoRetornoManifesto : uint8_t { trmVinculado, trmNaoVinculado };
enum TTipoSolucaoTef : uint8_t { stOutros, stDTef, stSitef, stPayGo };
enum TStatusCredenciadoraTEF : uint8_t { sctNaoDefinida, sctMapeada, sctNaoMapeada, sctNaoCatalogada };

// Medicine list and ISSQN exigibility codes of the back office, kept as the numbers stored.
using TListaMedicamento = int;
using TIndicadorExigibilidadeISSQN = int;

} // namespace trondel
