/*
 * Registers the tax-authority layer's configuration, service, result and result-provider classes
 * with TFactory under their class names. The names are those that TFactory::CreateEntity takes, so
 * they must stay in step with any code that creates these classes by name.
 */
#include "sefaz/RegistroSefaz.h"

#include "framework/Factory.h"
#include "sefaz/ConfigEmissaoDigital.h"
#include "sefaz/RetornoEmissaoFiscalClass.h"
#include "sefaz/RetornoEmissaoFiscalProvider.h"
#include "sefaz/ServicosNFCeFlexDocs.h"

namespace trondel {

void RegistrarEntidadesSefaz() {
    // A function-local static is initialised once, and C++ guarantees that even when two threads
    // make the first call together. Every later call skips the registrations.
    static const bool feito = [] {
        TFactory::RegisterEntity<TConfigEmissaoDigitalFlexDocs>("ConfigEmissaoDigitalFlexDocs");
        TFactory::RegisterEntity<TConfigEmissaoDigitalNFCe>("ConfigEmissaoDigitalNFCe");
        TFactory::RegisterEntity<TServicosEmissaoDigitalFlexDocs>("ServicosEmissaoDigitalFlexDocs");
        TFactory::RegisterEntity<TServicosNFCeFlexDocs>("ServicosNFCeFlexDocs");
        TFactory::RegisterEntity<TRetornoEmissaoFiscalBase>("RetornoEmissaoFiscalBase");
        TFactory::RegisterEntity<TRetornoEmissaoFiscalComponente>("RetornoEmissaoFiscalComponente");
        TFactory::RegisterEntity<TRetornoEmissaoFiscalEnvioDocumento>("RetornoEmissaoFiscalEnvioDocumento");
        TFactory::RegisterEntity<TRetornoEmissaoFiscalGeracaoChaveAcesso>(
            "RetornoEmissaoFiscalGeracaoChaveAcesso");
        TFactory::RegisterEntity<TRetornoEmissaoFiscalCancDocumento>("RetornoEmissaoFiscalCancDocumento");
        TFactory::RegisterEntity<TRetornoEmissaoFiscalInutDocumento>("RetornoEmissaoFiscalInutDocumento");
        TFactory::RegisterEntity<TRetornoEmissaoFiscalConsDocumento>("RetornoEmissaoFiscalConsDocumento");
        TFactory::RegisterEntity<TRetornoEmissaoFiscalConsStatServ>("RetornoEmissaoFiscalConsStatServ");
        TFactory::RegisterEntity<TRetornoEmissaoFiscalContingenciaOffLine>(
            "RetornoEmissaoFiscalContingenciaOffLine");
        // RetornoEmissaoFiscal.cpp creates the provider by exactly this name. Until it is
        // registered, its lookup has nothing to create.
        TFactory::RegisterEntity<TRetornoEmissaoFiscalProviderFlexDocsService>(
            "RetornoEmissaoFiscalProviderFlexDocsService");
        return true;
    }();
    (void)feito;
}

} // namespace trondel
