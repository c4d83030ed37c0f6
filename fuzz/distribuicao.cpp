// retDistDFeInt, the national distribution's reply: its NSUs, every docZip unpacked (Base64, then
// gzip), and what each document says of its NF-e.
#include <string>

#include "Apoio.h"
#include "sefaz/DistribuicaoDFe.h"

using namespace trondel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const std::string texto = fuzz::Texto(dados, tamanho);
    try {
        const auto r = LeRetornoDistribuicao(texto, "https://an.invalid/NFeDistribuicaoDFe");
        for (const auto& d : r.Documentos) {
            // Nothing unpacked beyond the bound, and every document can be read for its data.
            if (d.Xml.size() > kTamanhoMaximoDfe)
                __builtin_trap();
            (void)LeDadosDfe(d);
        }
    } catch (const std::exception&) {
    }
    // The document readers on the raw bytes too, as each kind.
    for (const char* esquema :
         {"resNFe_v1.01.xsd", "procNFe_v4.00.xsd", "resEvento_v1.01.xsd", "procEventoNFe_v1.00.xsd"})
        (void)LeDadosDfe({1, esquema, texto});
    std::string bytes;
    if (Descompacta(texto, bytes, 1 << 20) && bytes.size() > (1 << 20))
        __builtin_trap();
    return 0;
}
