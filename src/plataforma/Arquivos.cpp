// What files do the same way on both systems, over the calls each one implements.
#include "plataforma/Arquivos.h"

namespace trondel {

std::string TArquivo::LeTudo() {
    std::string texto;
    char bloco[8192];
    for (size_t n; (n = Le(bloco, sizeof bloco)) != 0;)
        texto.append(bloco, n);
    return texto;
}

} // namespace trondel
