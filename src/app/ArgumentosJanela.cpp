// The window's start arguments, apart from Qt so they can be fuzzed alone.
#include "app/Programa.h"
#include "export/PesquisaDocumentos.h"

namespace trondel {

namespace {

// "--nome VALOR" or "--nome=VALOR" at argv[i]; a trailing "--nome" gives an empty value, which the
// check then names.
bool Opcao(const char* nome, int argc, char** argv, int& i, std::optional<std::string>& valor) {
    const std::string arg = argv[i];
    const std::string longo = std::string("--") + nome;
    if (arg == longo) {
        valor = i + 1 < argc ? std::string(argv[++i]) : std::string();
        return true;
    }
    if (arg.rfind(longo + "=", 0) == 0) {
        valor = arg.substr(longo.size() + 1);
        return true;
    }
    return false;
}

} // namespace

TArgumentos LeArgumentos(int argc, char** argv) {
    TArgumentos a;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i > 0 && arg == "--dir" && i + 1 < argc)
            a.pasta = argv[++i];
        else if (i > 0 && arg.rfind("--dir=", 0) == 0)
            a.pasta = arg.substr(6);
        else if (i == 0 || !(Opcao("filial", argc, argv, i, a.filial) || Opcao("de", argc, argv, i, a.de) ||
                             Opcao("ate", argc, argv, i, a.ate)))
            a.resto.push_back(arg);
    }
    return a;
}

TLeituraSelecao LeSelecaoInicial(const TArgumentos& args) {
    TLeituraSelecao r;
    auto avisa = [&r](const std::string& texto) { r.aviso += (r.aviso.empty() ? "" : "\r\n") + texto; };
    if (args.filial) {
        if (const auto id = FilialArgumento(*args.filial))
            r.selecao.filialId = *id;
        else
            avisa("Filial inválida: " + *args.filial);
    }
    auto data = [&avisa](const std::optional<std::string>& valor, std::string& destino) {
        if (!valor)
            return;
        if (const auto lida = DataArgumento(*valor))
            destino = *lida;
        else
            avisa("Data inválida: " + *valor + " (use AAAA-MM-DD ou DD/MM/AAAA)");
    };
    data(args.de, r.selecao.dataInicio);
    data(args.ate, r.selecao.dataFim);
    if (!r.aviso.empty())
        r.selecao = {};
    return r;
}

} // namespace trondel
