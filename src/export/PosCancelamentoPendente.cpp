#include "export/PosCancelamentoPendente.h"

#include "db/DmGerente.h"

namespace trondel {

std::vector<TPosCancelamentoConcluido> ConcluiPosCancelamentosPendentes() {
    if (!dmGerenteCriado() || !dmGerente().Conectado())
        return {};
    return ConcluirPosCancelamentosPendentes();
}

} // namespace trondel
