/*
 * E-mail delivery to the accountant: a default-built configuration, and a send that always raises.
 */
#include "export/EnvioEmail.h"

namespace trondel {

TConfigEmail TConfigEmail::DoIni() {
    return {};
}

TResultadoEnvio EnviaParaContador(const TContatoFilial&, const TEnvioContador&, const TConfigEmail&) {
    // Every call throws EEnvioEmail whatever the arguments, so no result is ever returned.
    throw EEnvioEmail("Envio de e-mail ainda não disponível.");
}

} // namespace trondel
