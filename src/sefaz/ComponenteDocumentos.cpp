// Positions 17, 23 and 169: what the component makes of documents without asking the authority.
#include "sefaz/ComponenteInterno.h"

#include "sefaz/AssinaturaXml.h"

namespace trondel::componente {

int AssinaXml(const std::string& Xml, const std::string& Elemento, const std::string& Certificado,
              std::string& XmlAssinado, std::string& Msg) {
    XmlAssinado.clear();
    TCertificadoCliente certificado;
    try {
        certificado = LerCertificado(Certificado);
    } catch (const EComponenteFiscal& e) {
        Msg = e.what();
        return StatusComponente::kCertificadoInutil;
    }
    return AssinaElementoXml(Xml, Elemento, certificado, XmlAssinado, Msg);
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
