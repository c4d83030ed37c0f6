// The window's start arguments (--dir, --filial, --de, --ate, in both forms) and the branch and
// period they choose.
#include <string>
#include <vector>

#include "Apoio.h"
#include "app/Programa.h"

using namespace trondel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    std::vector<std::string> args = fuzz::Pedacos(fuzz::Texto(dados, tamanho), '\0');
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const TArgumentos lidos = LeArgumentos(static_cast<int>(args.size()), argv.data());
    const TLeituraSelecao leitura = LeSelecaoInicial(lidos);
    // A warning never comes with a half selection.
    if (!leitura.aviso.empty() && leitura.selecao.Alguma())
        __builtin_trap();
    return 0;
}
