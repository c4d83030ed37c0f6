#include "sefaz/RetornoEmissaoFiscalProvider.h"

#include "sefaz/ComponenteFiscal.h"

namespace trondel {

namespace {

// The component's own failures, the same in every family; treNaoClassificado for any other code.
TTipoRetornoEmissaoFiscal FalhaComponente(int Codigo) {
    switch (Codigo) {
    case EComponenteFiscal::kNaoEnviado:
        return treSolicitacaoNaoEncaminhada;
    case EComponenteFiscal::kTempoEsgotado:
        return treSolicitacaoSemRespostaDoProcessamento;
    case EComponenteFiscal::kSemResposta:
        return treProblemaNaResposta;
    case EComponenteFiscal::kRespostaIlegivel:
        return treFalhaNoTratamentoDaResposta;
    default:
        return treNaoClassificado;
    }
}

// 2xx to 7xx are the authority's rejections.
bool Rejeicao(int Codigo) {
    return Codigo >= 200 && Codigo <= 799;
}

bool ServicoParalisado(int Codigo) {
    return Codigo == 108 || Codigo == 109;
}

} // namespace

TTipoRetornoEmissaoFiscal TTradutorRetornoEnvio::Classificar(int Codigo) const {
    switch (Codigo) {
    case 100: // authorised
    case 150: // authorised out of time
    case 101: // a query of a cancelled document
    case 151:
    case 135: // a query whose events are registered
    case 155:
    case 107: // service running
        return treSucesso;
    case 108:
    case 109:
        return treSolicitacaoNaoAtendida;
    case 110:
    case 301:
    case 302:
    case 303:
        return treDenegada;
    case 103: // batch received, in processing or processed: the document's own status tells
    case 104:
    case 105:
        return treNaoClassificado;
    default:
        return Rejeicao(Codigo) ? treRejeicao : FalhaComponente(Codigo);
    }
}

TTipoRetornoEmissaoFiscal TTradutorRetornoAssinatura::Classificar(int Codigo) const {
    // 100: an offline contingency document ready to be issued.
    if (Codigo == StatusComponente::kAssinado || Codigo == 100)
        return treSucesso;
    if (Codigo / 100 == 52)
        return treSolicitacaoNaoEncaminhada;
    return FalhaComponente(Codigo);
}

TTipoRetornoEmissaoFiscal TTradutorRetornoGeracaoChave::Classificar(int Codigo) const {
    if (Codigo == StatusComponente::kChaveGerada)
        return treSucesso;
    if (Codigo == StatusComponente::kArgumentoChaveInvalido)
        return treSolicitacaoNaoEncaminhada;
    return FalhaComponente(Codigo);
}

TTipoRetornoEmissaoFiscal TTradutorRetornoCancelamento::Classificar(int Codigo) const {
    switch (Codigo) {
    case 135: // event registered
    case 136: // event registered, not linked to the document
    case 155: // cancelled out of time
    case 101: // already cancelled
    case 151:
        return treSucesso;
    case 128: // batch processed without the event's own answer
        return treNaoClassificado;
    default:
        if (ServicoParalisado(Codigo))
            return treSolicitacaoNaoAtendida;
        return Rejeicao(Codigo) ? treRejeicao : FalhaComponente(Codigo);
    }
}

TTipoRetornoEmissaoFiscal TTradutorRetornoInutilizacao::Classificar(int Codigo) const {
    if (Codigo == 102 || Codigo == 563) // voided now, or that range already was
        return treSucesso;
    if (ServicoParalisado(Codigo))
        return treSolicitacaoNaoAtendida;
    return Rejeicao(Codigo) ? treRejeicao : FalhaComponente(Codigo);
}

TRetornoEmissaoFiscalProviderFlexDocsService::TRetornoEmissaoFiscalProviderFlexDocsService()
    : FEnvio(std::make_shared<TTradutorRetornoEnvio>()),
      FAssinatura(std::make_shared<TTradutorRetornoAssinatura>()),
      FGeracaoChave(std::make_shared<TTradutorRetornoGeracaoChave>()),
      FCancelamento(std::make_shared<TTradutorRetornoCancelamento>()),
      FInutilizacao(std::make_shared<TTradutorRetornoInutilizacao>()) {}

} // namespace trondel
