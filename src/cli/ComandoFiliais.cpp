#include "cli/Comandos.h"

#include "cli/Pesquisa.h"
#include "framework/TextHelpers.h"

namespace trondel {

namespace {

int Executa(const TArgumentos&, SqlConnection& conexao, std::ostream& out, std::ostream&) {
    for (const auto& f : MyFilial(conexao))
        out << SemControle(Cp1252ParaUtf8(f.nome)) << "\n";
    return SaidaOk;
}

const TComando kComando{
    .nome = "filiais",
    .resumo = "as filiais do banco (código - nome)",
    .sinopse = "  trondel-cli [--dir PASTA] filiais\n",
    .uso = "Uso: trondel-cli [--dir PASTA] filiais\n"
           "Lista as filiais do banco (não apagadas, sem escritórios nem a filial 1).\n",
    // The search's options are taken, and checked, as by listar; only the period is not asked for.
    .confere = [](TLeitura& l) { ConfereFiltros(l, false); },
    .executa = Executa,
};

} // namespace

const TComando& ComandoFiliais() {
    return kComando;
}

} // namespace trondel
