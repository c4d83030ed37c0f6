/*
 * Lists one branch's documents that have a stored XML for the period, as a table, csv or json. The
 * search options plus --ordem and --formato are read and checked, and AvisoFiltros runs first.
 * After the branch check, Executa runs the search and prints its listing through ImprimeListagem.
 */
#include "cli/Comandos.h"

#include <algorithm>
#include <cstdio>

#include "cli/Formatos.h"
#include "cli/Pesquisa.h"
#include "cli/Terminal.h"
#include "framework/TextHelpers.h"

namespace trondel {

namespace {

// Joins the sortable column names with ", " for the help lines and the error message.
std::string ColunasTexto() {
    std::string r;
    for (const auto& c : ColunasListagem())
        r += (r.empty() ? "" : ", ") + c;
    return r;
}

const TOpcoes kOpcoes = {
    {.nomes = {"--ordem"},
     .valor = "COLUNA[,desc]",
     .ajuda = "ordem da listagem (padrão: dtemissao); COLUNA: " + ColunasTexto(),
     .geral = true,
     .resumo = "ordem da listagem; COLUNA: " + ColunasTexto(),
     .aplica =
         [](TLeitura& l, const std::string& v) {
             // Accepts COLUNA or COLUNA,desc with a known column, so "dtemissao,desc" is stored as
             // "dtemissao desc". An empty value, a third part, or a second part other than desc is
             // rejected.
             const auto partes = Lista(v);
             const auto& colunas = ColunasListagem();
             if (partes.empty() || partes.size() > 2 || (partes.size() == 2 && partes[1] != "desc") ||
                 std::find(colunas.begin(), colunas.end(), partes[0]) == colunas.end())
                 throw EFiltro("Coluna de ordenação inválida: " + v +
                               " (use COLUNA ou COLUNA,desc; COLUNA: " + ColunasTexto() + ").");
             l.a.ordem = partes[0] + (partes.size() == 2 ? " desc" : "");
         }},
    {.nomes = {"--formato"},
     .valor = "F",
     .ajuda = "tabela (padrão), csv ou json",
     .geral = true,
     .aplica =
         [](TLeitura& l, const std::string& v) {
             // The value is stored before the check; an invalid one then stops the reading with
             // EArgumentos.
             l.a.formato = v;
             if (v != "tabela" && v != "csv" && v != "json")
                 throw EArgumentos("--formato aceita tabela, csv ou json.");
         }},
};

// An empty date prints as an empty cell.
std::string Data(TDateTime d) {
    return d.IsEmpty() ? "" : d.Format("dd/mm/yyyy");
}

void ImprimeListagem(const std::vector<TLinhaListagem>& linhas, const std::string& formato,
                     std::ostream& out) {
    TTabelaSaida tabela;
    tabela.campos = {"numnota",       "modelo",     "tipo_emissao", "dtemissao", "data_saida_entrada",
                     "entrada_saida", "dest_razao", "chave",        "cancelada", "marcado"};
    tabela.titulos = {"Número doc.",  "Tipo de doc.", "Tipo emissão",          "Data emissão",
                      "Data Ent/Sai", "E/S",          "Emitente/Destinatário", "Chave de acesso",
                      "Situação",     "Marcado"};
    // Only the first column, the document number, is marked numeric.
    tabela.numeros = {true};
    for (const auto& l : linhas) {
        const std::string modelo = Cp1252ParaUtf8(l.modelo);
        // In tabela the model goes through ModeloGetText, and the situation is read from
        // cancelada: "S" gives Cancelada and anything else Autorizada. csv and json keep the
        // stored codes.
        tabela.linhas.push_back(
            {std::to_string(l.numnota), formato == "tabela" ? ModeloGetText(modelo) : modelo,
             Cp1252ParaUtf8(l.tipoEmissao), Data(l.dtemissao), Data(l.dataSaidaEntrada),
             Cp1252ParaUtf8(l.entradaSaida), Cp1252ParaUtf8(l.destRazao), Cp1252ParaUtf8(l.chave),
             formato == "tabela" ? (l.cancelada == "S" ? "Cancelada" : "Autorizada")
                                 : Cp1252ParaUtf8(l.cancelada),
             Cp1252ParaUtf8(l.marcado)});
    }
    tabela.rodape = std::to_string(linhas.size()) + " documento(s)";
    ImprimeTabela(tabela, formato, out);
}

int Executa(const TArgumentos& a, SqlConnection& conexao, std::ostream& out, std::ostream& err) {
    // A nonzero code from FilialForaDaLista ends the command before the search runs.
    if (const int codigo = FilialForaDaLista(conexao, a.filtros.filialId, err))
        return codigo;
    TPesquisaDocumentos pesquisa(conexao);
    Pesquisa(pesquisa, a, a.filtros.filialId, err);
    ImprimeListagem(pesquisa.AbreListagem(), a.formato, out);
    return SaidaOk;
}

// confere asks ConfereFiltros for the period too, and antes runs AvisoFiltros before Executa.
const TComando kComando{
    .nome = "listar",
    .resumo = "os documentos com XML guardado da filial no período",
    .sinopse = "  trondel-cli [--dir PASTA] listar   --filial N --de DATA --ate DATA [filtros] [--ordem "
               "COLUNA[,desc]]\n"
               "                                     [--formato tabela|csv|json]\n",
    .uso = "Uso: trondel-cli [--dir PASTA] listar --filial N --de DATA --ate DATA [filtros]\n"
           "                 [--ordem COLUNA[,desc]] [--formato tabela|csv|json]\n"
           "Lista os documentos com XML guardado da filial no período.\n",
    .opcoes = {&OpcoesPesquisa(), &kOpcoes},
    .confere = [](TLeitura& l) { ConfereFiltros(l, true); },
    .antes = AvisoFiltros,
    .executa = Executa,
};

} // namespace

const TComando& ComandoListar() {
    return kComando;
}

} // namespace trondel
