#pragma once

#include <string>

#include "mysql/SqlConnection.h"

namespace trondel::demo {

// For every own NF-e/NFC-e of the branch that is cancelled without its cancellation XML, the stand-in
// tax authority's answer to the query by key: PASTA/<key>/NFeConsultaProtocolo4.xml, a retConsSitNFe
// (status 101) in its SOAP envelope holding the cancellation event, shaped as the authority writes them.
// Answers how many were written.
int GravaRespostasCancelamento(SqlConnection& conexao, int filialId, const std::string& pasta);

} // namespace trondel::demo
