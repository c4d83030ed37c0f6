// Placeholder so the layer links while this piece is written; replaced by it.
#include "sefaz/ServicosNFCe.h"

namespace trondel {

IServicosEmissaoDigitalPtr TServicosEmissaoDigitalFactory::CriarServicos(const IFilialNFCePtr&) {
    return nullptr;
}

} // namespace trondel
