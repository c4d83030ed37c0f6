#include "cli/Comandos.h"

#include <algorithm>
#include <cstdio>

#include "cli/Pesquisa.h"
#include "cli/Terminal.h"
#include "framework/TextHelpers.h"

namespace trondel {

namespace {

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
             l.a.formato = v;
             if (v != "tabela" && v != "csv" && v != "json")
                 throw EArgumentos("--formato aceita tabela, csv ou json.");
         }},
};

std::string Json(const std::string& texto) {
    std::string r = "\"";
    for (char c : texto) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            r += '\\';
            r += c;
        } else if (b < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", b);
            r += buf;
        } else {
            r += c;
        }
    }
    return r + "\"";
}

size_t Largura(const std::string& utf8) {
    size_t n = 0;
    for (char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string Data(TDateTime d) {
    return d.IsEmpty() ? "" : d.Format("dd/mm/yyyy");
}

void ImprimeListagem(const std::vector<TLinhaListagem>& linhas, const std::string& formato,
                     std::ostream& out) {
    const std::vector<std::string> campos = {
        "numnota",       "modelo",     "tipo_emissao", "dtemissao", "data_saida_entrada",
        "entrada_saida", "dest_razao", "chave",        "cancelada", "marcado"};
    const std::vector<std::string> titulos = {
        "Número doc.", "Tipo de doc.",          "Tipo emissão",    "Data emissão", "Data Ent/Sai",
        "E/S",         "Emitente/Destinatário", "Chave de acesso", "Situação",     "Marcado"};
    std::vector<std::vector<std::string>> tabela;
    for (const auto& l : linhas) {
        const std::string modelo = Cp1252ParaUtf8(l.modelo);
        tabela.push_back({std::to_string(l.numnota), formato == "tabela" ? ModeloGetText(modelo) : modelo,
                          Cp1252ParaUtf8(l.tipoEmissao), Data(l.dtemissao), Data(l.dataSaidaEntrada),
                          Cp1252ParaUtf8(l.entradaSaida), Cp1252ParaUtf8(l.destRazao),
                          Cp1252ParaUtf8(l.chave),
                          formato == "tabela" ? (l.cancelada == "S" ? "Cancelada" : "Autorizada")
                                              : Cp1252ParaUtf8(l.cancelada),
                          Cp1252ParaUtf8(l.marcado)});
    }
    if (formato == "csv") {
        for (size_t i = 0; i < campos.size(); ++i)
            out << (i ? "," : "") << campos[i];
        out << "\n";
        // The number is ours and stays a number; every other cell may carry the database's text.
        std::string texto;
        for (const auto& linha : tabela) {
            texto = linha[0];
            for (size_t i = 1; i < linha.size(); ++i) {
                texto += ',';
                AcrescentaCelulaCsv(texto, linha[i], ',');
            }
            out << texto << "\n";
        }
    } else if (formato == "json") {
        out << "[";
        for (size_t r = 0; r < tabela.size(); ++r) {
            out << (r ? ",\n " : "\n ") << "{";
            for (size_t i = 0; i < campos.size(); ++i) {
                out << (i ? ", " : "") << Json(campos[i]) << ": ";
                if (campos[i] == "numnota")
                    out << tabela[r][i];
                else
                    out << Json(tabela[r][i]);
            }
            out << "}";
        }
        out << (tabela.empty() ? "]\n" : "\n]\n");
    } else {
        std::vector<size_t> larguras;
        for (const auto& t : titulos)
            larguras.push_back(Largura(t));
        for (auto& linha : tabela)
            for (size_t i = 0; i < linha.size(); ++i) {
                linha[i] = SemControle(linha[i]);
                larguras[i] = std::max(larguras[i], Largura(linha[i]));
            }
        auto imprime = [&](const std::vector<std::string>& linha) {
            std::string texto;
            for (size_t i = 0; i < linha.size(); ++i)
                texto += linha[i] +
                         (i + 1 < linha.size() ? std::string(larguras[i] - Largura(linha[i]) + 2, ' ') : "");
            out << texto << "\n";
        };
        imprime(titulos);
        for (const auto& linha : tabela)
            imprime(linha);
        out << linhas.size() << " documento(s)\n";
    }
}

int Executa(const TArgumentos& a, SqlConnection& conexao, std::ostream& out, std::ostream& err) {
    if (const int codigo = FilialForaDaLista(conexao, a.filtros.filialId, err))
        return codigo;
    TPesquisaDocumentos pesquisa(conexao);
    Pesquisa(pesquisa, a, a.filtros.filialId, err);
    ImprimeListagem(pesquisa.AbreListagem(), a.formato, out);
    return SaidaOk;
}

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
