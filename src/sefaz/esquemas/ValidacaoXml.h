#pragma once

#include <string>

namespace trondel {

// Validation against the official layout 4.00 schemas, which are built into the program.
// Esquema names the entry file ("enviNFe_v4.00.xsd", "procNFe_v4.00.xsd", ...). Gives the empty
// text when Xml is valid, otherwise the errors, one per line. An unknown schema name raises
// std::invalid_argument. Safe to call from several threads.
std::string ErrosEsquema(const std::string& Xml, const std::string& Esquema);

} // namespace trondel
