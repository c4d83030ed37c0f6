// retConsSitNFe, the reply to a lookup by key: its status, and the choice of the cancellation event
// it proves (or the reason none passes), as the lookups and the NFC-e services read it.
#include <pugixml.hpp>
#include <string>

#include "Apoio.h"
#include "sefaz/ComponenteInterno.h"
#include "sefaz/NFeUtilHelper.h"

using namespace trondel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    std::string texto = fuzz::Texto(dados, tamanho);
    const int ambiente = fuzz::Escolha(texto, 2) + 1;
    // The key asked is the reply's first chNFe, so the seeds reach the event checks.
    std::string chave = "43181006117473000150550010000475441101213980";
    const size_t p = texto.find("<chNFe>");
    if (p != std::string::npos && texto.size() >= p + 7 + 44)
        chave = texto.substr(p + 7, 44);
    try {
        std::string msg;
        (void)componente::LerStatus(texto, "retConsSitNFe", "https://sefaz.invalid/ws", msg);
    } catch (const std::exception&) {
    }
    try {
        std::string xml, nProt, dh, motivo;
        if (TNFeUtilHelper::ExtrairEventoCancelamento(texto, chave, ambiente, xml, nProt, dh, motivo)) {
            // The event given stands alone, and is the one for that key.
            pugi::xml_document doc;
            if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8) ||
                xml.find(chave) == std::string::npos || nProt.empty())
                __builtin_trap();
        }
        std::string protocolo, dataHora, evento, retorno;
        int status = 0;
        (void)TNFeUtilHelper::LerCancelamento(texto, 101, "Cancelamento de NF-e homologado", chave, ambiente,
                                              protocolo, dataHora, evento, status, retorno);
        (void)TNFeUtilHelper::ExtrairEvento(texto, {"110111", "110112", "110110"}, xml, nProt, dh);
    } catch (const std::exception&) {
    }
    return 0;
}
