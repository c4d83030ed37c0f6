// The other replies of the tax authority, read as the operations read them once the envelope is cut:
// retConsStatServ, and the emission replies retEnviNFe (with the nfeProc made of the NFe sent),
// retEnvEvento/retEvento (with the procEventoNFe) and retInutNFe (with the procInutNFe).
#include <pugixml.hpp>
#include <string>

#include "Apoio.h"
#include "sefaz/ComponenteInterno.h"

using namespace trondel;
using namespace trondel::componente;

namespace {

const std::string kUrl = "https://sefaz.invalid/ws";
// What was sent, fixed: the replies' seeds answer these keys.
const std::string kLote = std::string("<enviNFe xmlns=\"") + kNFe +
                          "\" versao=\"4.00\"><idLote>1</idLote><indSinc>1</indSinc><NFe xmlns=\"" + kNFe +
                          "\"><infNFe Id=\"NFe43211105730928000145650010000002401717268120\" "
                          "versao=\"4.00\"><ide><mod>65</mod></ide></infNFe></NFe></enviNFe>";
const std::string kEvento =
    std::string("<envEvento xmlns=\"") + kNFe +
    "\" versao=\"1.00\"><idLote>1</idLote><evento versao=\"1.00\"><infEvento "
    "Id=\"ID1101114321110573092800014565001000000240171726812001\"><tpEvento>110111</tpEvento>"
    "</infEvento></evento></envEvento>";
const std::string kInutilizacao = std::string("<inutNFe xmlns=\"") + kNFe +
                                  "\" versao=\"4.00\"><infInut Id=\"ID432105730928000145650010000000010000000"
                                  "02\"><xServ>INUTILIZAR</xServ></infInut></inutNFe>";

// What the reading builds from the reply is XML of its own.
void Documento(const std::string& xml) {
    pugi::xml_document doc;
    if (!xml.empty() && !doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    std::string texto = fuzz::Texto(dados, tamanho);
    const unsigned qual = fuzz::Escolha(texto, 4);
    std::string msg, protocolo, dataHora, xml;
    try {
        switch (qual) {
        case 0:
            (void)LerStatus(texto, "retConsStatServ", kUrl, msg);
            break;
        case 1: {
            pugi::xml_document lote;
            lote.load_buffer(kLote.data(), kLote.size(), pugi::parse_default, pugi::encoding_utf8);
            (void)LeAutorizacao(kLote, lote.document_element(), texto, kUrl, texto.size() % 2, msg, protocolo,
                                dataHora, xml);
            break;
        }
        case 2:
            (void)LeRetornoEvento(kEvento, texto, kUrl, msg, protocolo, dataHora, xml);
            break;
        default:
            (void)LeRetornoInutilizacao(kInutilizacao, texto, kUrl, msg, xml);
        }
    } catch (const std::exception&) {
        return 0;
    }
    Documento(xml);
    return 0;
}
