// The archive's checks over a stored XML, for each of the seven folders, and the values they read
// (vNF, vCFe) as the report's cents.
#include <string>

#include "Apoio.h"
#include "contador/Integridade.h"
#include "contador/Relatorio.h"

using namespace trondel;

namespace {

// The key the file is listed under: the first 44 digits after an Id's prefix or a chNFe, so the seeds
// reach the checks a matching key opens.
std::string ChaveDe(const std::string& texto) {
    for (const char* marca : {"Id=\"NFe", "Id=\"CFe", "<chNFe>", "<chCFe>"}) {
        const size_t p = texto.find(marca);
        if (p != std::string::npos && texto.size() >= p + std::char_traits<char>::length(marca) + 44)
            return texto.substr(p + std::char_traits<char>::length(marca), 44);
    }
    return "43211105730928000145650010000002401717268120";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    std::string texto = fuzz::Texto(dados, tamanho);
    const auto pasta = static_cast<TPastaArquivo>(fuzz::Escolha(texto, 7));
    if (const auto c = Centavos(texto)) {
        // What is read as cents is written back as the same value.
        std::string escrito = ValorBrasileiro(*c, false);
        for (char& ch : escrito)
            if (ch == ',')
                ch = '.';
        if (Centavos(escrito) != c)
            __builtin_trap();
    }
    const std::string chave = ChaveDe(texto);
    const TVerificacaoArquivo r = VerificaArquivo(texto, pasta, chave);
    for (const auto& achado : r.achados)
        if (!ProblemaDeArquivo(achado.tipo) || achado.texto.empty())
            __builtin_trap(); // a file check gives file findings, each saying something
    return 0;
}
