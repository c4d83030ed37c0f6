#pragma once

#include <string>

#include "mysql/SqlConnection.h"

namespace trondel::demo {

// For every own NF-e/NFC-e of the branch, the stand-in tax authority's answer to the query by key:
// PASTA/<key>/NFeConsultaProtocolo4.xml, a retConsSitNFe in its SOAP envelope shaped as the authority
// writes them: 100 for an authorised one, 101 with the cancellation event for a cancelled one (the
// stored event, or for one stored without it, the event the export will recover). The keys of the
// latter go to PASTA/canceladas-sem-xml.txt. Answers how many of those there are.
int GravaRespostasSefaz(SqlConnection& conexao, int filialId, const std::string& pasta);

} // namespace trondel::demo
