// Positions 17, 23 and 169: what the component makes of documents without asking the authority.
#include "sefaz/ComponenteInterno.h"

namespace trondel::componente {

int AssinaXml(const std::string&, const std::string&, const std::string&, std::string&, std::string& Msg) {
    Msg = "Operação ainda não disponível";
    return StatusComponente::kXmlIlegivel;
}
int GeraChave(const std::string&, const std::string&, const std::string&, const std::string&,
              const std::string&, const std::string&, const std::string&, const std::string&,
              const std::string&, std::string&, std::string&, std::string& Msg) {
    Msg = "Operação ainda não disponível";
    return StatusComponente::kArgumentoChaveInvalido;
}
int GeraTextoComToken(const std::string&, const std::string&, const std::string&, const std::string&,
                      const std::string&, const std::string&, const std::string&, std::string&,
                      std::string& Msg) {
    Msg = "Operação ainda não disponível";
    return StatusComponente::kTextoNaoGerado;
}

} // namespace trondel::componente
