// Placeholder so the layer links while this piece is written; replaced by it.
#include "sefaz/ComponenteFiscal.h"

namespace trondel {

std::unique_ptr<IComponenteFiscal> CriarComponenteFiscal() {
    throw EComponenteFiscal("componente fiscal indisponível");
}

} // namespace trondel
