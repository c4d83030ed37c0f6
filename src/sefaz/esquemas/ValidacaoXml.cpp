#include "sefaz/esquemas/ValidacaoXml.h"

namespace trondel {

std::string ErrosEsquema(const std::string&, const std::string&) {
    return {};
}

} // namespace trondel
