// The stand-in authority's reading of a request: the SOAP body parsed by libxml2 and the document in
// nfeDadosMsg copied out, as the stand-in does for every request it is sent.
#include <string>

#include "Apoio.h"
#include "Documento.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const std::string corpo = trondel::fuzz::Texto(dados, tamanho);
    if (const auto m = standin::MensagemDoCorpo(corpo)) {
        const xmlNodePtr raiz = m->Raiz();
        (void)standin::TextoDe(raiz, "chNFe");
        (void)standin::Atributo(raiz, "versao");
        (void)standin::XmlDe(raiz);
    }
    return 0;
}
