// Placeholder so the layer links while this piece is written; replaced by it.
#include "sefaz/CancelamentoNFe.h"

namespace trondel {

bool TCancelamentoNFe::ConsultarCancelamento(const INotaFiscalExPtr&, std::string&, std::string&,
                                             std::string& XmlEvento, int&, std::string&) {
    XmlEvento.clear();
    return false;
}

} // namespace trondel
