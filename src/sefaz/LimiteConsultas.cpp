// Placeholder so the layer links while this piece is written; replaced by it.
#include "sefaz/LimiteConsultas.h"

namespace trondel {

bool TLimiteConsultas::Permitida(const std::string&, std::string&) {
    return true;
}
void TLimiteConsultas::Registra(const std::string&, int) {}
bool TLimiteConsultas::Bloqueada() {
    return false;
}
void TLimiteConsultas::Reinicia() {}

} // namespace trondel
