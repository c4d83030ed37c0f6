// The object XML form: an entity of the fiscal model (with its lists and nested entities) read from
// XML, and written back to a form that reads to the same text.
#include <string>

#include "Apoio.h"
#include "fiscal/RegistroFiscal.h"
#include "framework/Factory.h"

using namespace trondel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static const bool registradas = (RegistrarEntidadesFiscais(), true);
    (void)registradas;
    std::string texto = fuzz::Texto(dados, tamanho);
    const char* entidades[] = {"NotaFiscalEx", "NotaFiscalItemEx", "CartaCorrecao", "ManifestoDestinatario",
                               "NotaFiscalVenda"};
    const char* nome = entidades[fuzz::Escolha(texto, 5)];
    std::string escrito;
    try {
        const auto entidade = TFactory::CreateEntity(nome);
        entidade->FromXML(texto);
        escrito = entidade->ToXML();
    } catch (const std::exception&) {
        return 0;
    }
    const auto copia = TFactory::CreateEntity(nome);
    copia->FromXML(escrito); // what it wrote, it must read
    if (copia->ToXML() != escrito)
        __builtin_trap();
    return 0;
}
