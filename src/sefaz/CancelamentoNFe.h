#pragma once

#include <string>

#include "fiscal/NotaFiscalExIntf.h"

namespace trondel {

// The cancellation event of an own NF-e, asked of the tax authority.
class TCancelamentoNFe {
public:
    // True with all outputs set when the reply proves the cancellation (see
    // TNFeUtilHelper::ExtrairEventoCancelamento, in the document's environment). False with XmlEvento
    // empty and Protocolo and DataHoraEvento untouched otherwise: Status is the reply's cStat and
    // Retorno why it proves nothing, or Status 0 and Retorno the error when no reply could be had
    // (also for a document whose branch is not registered). Raises only for a missing certificate,
    // database errors and a state without web-service identifiers.
    static bool ConsultarCancelamento(const INotaFiscalExPtr& Documento, std::string& Protocolo,
                                      std::string& DataHoraEvento, std::string& XmlEvento, int& Status,
                                      std::string& Retorno);
};

} // namespace trondel
