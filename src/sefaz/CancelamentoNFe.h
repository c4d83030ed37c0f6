#pragma once

#include <string>

#include "fiscal/NotaFiscalExIntf.h"

namespace trondel {

// The cancellation event of an own NF-e, asked of the tax authority.
class TCancelamentoNFe {
public:
    // True with all outputs set when a cancellation event came back; false with XmlEvento empty
    // (the other outputs untouched) otherwise. Raises only for a missing certificate, database
    // errors and a state without web-service identifiers.
    static bool ConsultarCancelamento(const INotaFiscalExPtr& Documento, std::string& Protocolo,
                                      std::string& DataHoraEvento, std::string& XmlEvento, int& Status,
                                      std::string& Retorno);
};

} // namespace trondel
