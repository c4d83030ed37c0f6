// The tax authority's SOAP reply: its bytes decoded by the Content-Type's charset, the envelope
// checked and the service's nfeResultMsg document cut out with its bytes. Input: the Content-Type,
// a NUL, the body.
#include <pugixml.hpp>
#include <string>

#include "Apoio.h"
#include "sefaz/ClienteSoap.h"

using namespace trondel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    std::string texto = fuzz::Texto(dados, tamanho);
    const char* servicos[] = {"NFeConsultaProtocolo4", "NFeStatusServico4", "NFeAutorizacao4",
                              "NFeRecepcaoEvento4", "NFeInutilizacao4"};
    const char* servico = servicos[fuzz::Escolha(texto, 5)];
    const size_t nulo = texto.find('\0');
    const std::string tipo = nulo == std::string::npos ? std::string() : texto.substr(0, nulo);
    const std::string corpo = nulo == std::string::npos ? texto : texto.substr(nulo + 1);
    std::string documento;
    try {
        documento = TClienteSoap::ConteudoResultado(corpo, servico, "https://sefaz.invalid/ws", tipo);
    } catch (const std::exception&) {
        return 0;
    }
    // What is cut out stands alone as a document.
    pugi::xml_document doc;
    if (!doc.load_buffer(documento.data(), documento.size(), pugi::parse_default, pugi::encoding_utf8))
        __builtin_trap();
    return 0;
}
