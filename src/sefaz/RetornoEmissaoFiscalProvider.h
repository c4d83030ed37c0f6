#pragma once

#include "sefaz/RetornoEmissaoFiscal.h"

namespace trondel {

// Translators of the status codes of each family of emission operations. Every family also knows
// the component's own failures (EComponenteFiscal): 5001 not sent, 5006 no answer in time, 5105
// nothing came back, 5017 an answer that cannot be read. A code they do not know is unclassified.

// Sending, query and service status: the authority's cStat.
class TTradutorRetornoEnvio
    : public TEntity<TTradutorRetornoEnvio, TBaseClass, ITradutorRetornoEmissaoFiscal> {
public:
    static constexpr const char* ClassName = "TTradutorRetornoEnvio";
    TTipoRetornoEmissaoFiscal Classificar(int Codigo) const override;
};

// Signing and offline contingency: the component's 52xx statuses.
class TTradutorRetornoAssinatura
    : public TEntity<TTradutorRetornoAssinatura, TBaseClass, ITradutorRetornoEmissaoFiscal> {
public:
    static constexpr const char* ClassName = "TTradutorRetornoAssinatura";
    TTipoRetornoEmissaoFiscal Classificar(int Codigo) const override;
};

// Access-key generation: the component's 57xx statuses.
class TTradutorRetornoGeracaoChave
    : public TEntity<TTradutorRetornoGeracaoChave, TBaseClass, ITradutorRetornoEmissaoFiscal> {
public:
    static constexpr const char* ClassName = "TTradutorRetornoGeracaoChave";
    TTipoRetornoEmissaoFiscal Classificar(int Codigo) const override;
};

// Cancellation event: the event's cStat.
class TTradutorRetornoCancelamento
    : public TEntity<TTradutorRetornoCancelamento, TBaseClass, ITradutorRetornoEmissaoFiscal> {
public:
    static constexpr const char* ClassName = "TTradutorRetornoCancelamento";
    TTipoRetornoEmissaoFiscal Classificar(int Codigo) const override;
};

// Number inutilisation: infInut's cStat.
class TTradutorRetornoInutilizacao
    : public TEntity<TTradutorRetornoInutilizacao, TBaseClass, ITradutorRetornoEmissaoFiscal> {
public:
    static constexpr const char* ClassName = "TTradutorRetornoInutilizacao";
    TTipoRetornoEmissaoFiscal Classificar(int Codigo) const override;
};

// The process's provider, registered as "RetornoEmissaoFiscalProviderFlexDocsService". Its
// translators are made once and shared by every result.
class TRetornoEmissaoFiscalProviderFlexDocsService
    : public TEntity<TRetornoEmissaoFiscalProviderFlexDocsService, TBaseClass,
                     IRetornoEmissaoFiscalProvider> {
public:
    static constexpr const char* ClassName = "TRetornoEmissaoFiscalProviderFlexDocsService";
    TRetornoEmissaoFiscalProviderFlexDocsService();

    ITradutorRetornoEmissaoFiscalPtr GetTradutorEnvio() const override { return FEnvio; }
    ITradutorRetornoEmissaoFiscalPtr GetTradutorAssinatura() const override { return FAssinatura; }
    ITradutorRetornoEmissaoFiscalPtr GetTradutorGeracaoChave() const override { return FGeracaoChave; }
    ITradutorRetornoEmissaoFiscalPtr GetTradutorCancelamento() const override { return FCancelamento; }
    ITradutorRetornoEmissaoFiscalPtr GetTradutorInutilizacao() const override { return FInutilizacao; }

private:
    ITradutorRetornoEmissaoFiscalPtr FEnvio;
    ITradutorRetornoEmissaoFiscalPtr FAssinatura;
    ITradutorRetornoEmissaoFiscalPtr FGeracaoChave;
    ITradutorRetornoEmissaoFiscalPtr FCancelamento;
    ITradutorRetornoEmissaoFiscalPtr FInutilizacao;
};

// The provider the results of this process use; empty until a result is made with the provider.
IRetornoEmissaoFiscalProviderPtr ProvedorRetornoEmissaoFiscal();

} // namespace trondel
