// trondel-cli's argument vectors (the input cut at NUL bytes) read into a command and checked, as
// the dispatch does before it needs the database: options, their values (dates in both forms, branch,
// port, lists) and the filters they make.
#include <sstream>
#include <string>

#include "Apoio.h"
#include "cli/LinhaComando.h"
#include "cli/Pesquisa.h"

using namespace trondel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const std::vector<std::string> args = fuzz::Pedacos(fuzz::Texto(dados, tamanho), '\0');
    try {
        const TArgumentos a = LeArgumentos(args);
        std::ostringstream err;
        (void)AvisoFiltros(a, err);
    } catch (const std::exception&) {
    }
    return 0;
}
