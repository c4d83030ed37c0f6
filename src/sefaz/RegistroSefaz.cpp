#include "sefaz/RegistroSefaz.h"

#include "framework/Factory.h"
#include "sefaz/ConfigEmissaoDigital.h"
#include "sefaz/ServicosNFCeFlexDocs.h"

namespace trondel {

void RegistrarEntidadesSefaz() {
    static const bool feito = [] {
        TFactory::RegisterEntity<TConfigEmissaoDigitalFlexDocs>("ConfigEmissaoDigitalFlexDocs");
        TFactory::RegisterEntity<TConfigEmissaoDigitalNFCe>("ConfigEmissaoDigitalNFCe");
        TFactory::RegisterEntity<TServicosEmissaoDigitalFlexDocs>("ServicosEmissaoDigitalFlexDocs");
        TFactory::RegisterEntity<TServicosNFCeFlexDocs>("ServicosNFCeFlexDocs");
        return true;
    }();
    (void)feito;
}

} // namespace trondel
