/*
 * The search options shared by the listing and export commands, with the checks and runs built on
 * them. The entries of kOpcoes store values into TLeitura as they are read. ConfereFiltros
 * reconciles those values once all are in: --mes-anterior against --de and --ate, the limits of
 * --filial todas, the required period, and the emissao and tipos lists. AvisoFiltros validates
 * before connecting, FilialForaDaLista checks the branch against the database's list, and Pesquisa
 * runs one branch's search and reports losses.
 */
#include "cli/Pesquisa.h"

#include <algorithm>

#include "cli/Terminal.h"

namespace trondel {

namespace {

// A refused value becomes EFiltro, which exits with 2 and prints the message alone.
int Filial(const std::string& texto) {
    const auto id = FilialArgumento(texto);
    if (!id)
        throw EFiltro("Filial inválida: " + texto);
    return *id;
}

const TOpcoes kOpcoes = {
    {.nomes = {"--filial"},
     .valor = "N",
     .ajuda = "código da filial (veja o comando filiais)",
     .geral = true,
     .aplica =
         [](TLeitura& l, const std::string& v) {
             // With "todas" the id stays 0. Pesquisa receives each branch's id separately.
             l.a.todas = v == "todas";
             l.a.filtros.filialId = l.a.todas ? 0 : Filial(v);
         }},
    {.nomes = {"--de"},
     .valor = "DATA",
     .rotulo = "--de DATA, --ate DATA",
     .ajuda = "período, obrigatório; DATA: AAAA-MM-DD ou DD/MM/AAAA",
     .geral = true,
     .aplica =
         [](TLeitura& l, const std::string& v) {
             l.a.filtros.dataInicio = DataJanela(v);
             l.temDe = true;
         }},
    {.nomes = {"--ate"},
     .valor = "DATA",
     .aplica =
         [](TLeitura& l, const std::string& v) {
             // --ate has no help text of its own; the rotulo of --de shows both.
             l.a.filtros.dataFim = DataJanela(v);
             l.temAte = true;
         }},
    {.nomes = {"--emissao"},
     .valor = "LISTA",
     .ajuda = "propria,terceiro (padrão: as duas)",
     .geral = true,
     .aplica = [](TLeitura& l, const std::string& v) { l.emissao = Lista(v); }},
    {.nomes = {"--tipos"},
     .valor = "LISTA",
     .ajuda = "nfe,nfce,sat: tipos de emissão própria (padrão: os três)",
     .geral = true,
     .aplica = [](TLeitura& l, const std::string& v) { l.tipos = Lista(v); }},
    {.nomes = {"--entradas"},
     .valor = "emissao|entrada",
     .ajuda = "data que vale para as notas recebidas (padrão: emissao)",
     .geral = true,
     .aplica =
         [](TLeitura& l, const std::string& v) {
             // Refused while reading, so the first bad value stops the parse.
             if (v != "emissao" && v != "entrada")
                 throw EFiltro("Valor inválido para --entradas: " + v + " (use emissao ou entrada).");
             l.a.filtros.consDatasEntrada =
                 v == "emissao" ? TConsDataEntrada::Emissao : TConsDataEntrada::Entrada;
         }},
    {.nomes = {"--saidas"},
     .valor = "emissao|saida",
     .ajuda = "data que vale para as notas emitidas (padrão: emissao)",
     .geral = true,
     .aplica =
         [](TLeitura& l, const std::string& v) {
             if (v != "emissao" && v != "saida")
                 throw EFiltro("Valor inválido para --saidas: " + v + " (use emissao ou saida).");
             l.a.filtros.consDatasSaida = v == "emissao" ? TConsDataSaida::Emissao : TConsDataSaida::Saida;
         }},
};

// The whole month before this one, in the window's dd/mm/yyyy.
void MesAnterior(TFiltrosPesquisa& filtros) {
    // January gives December of the previous year; any other month gives the month before it in
    // the same year.
    const auto hoje = TDateTime::Today().Decode();
    const int ano = hoje.month == 1 ? hoje.year - 1 : hoje.year, mes = hoje.month == 1 ? 12 : hoje.month - 1;
    filtros.dataInicio = TDateTime::EncodeDate(ano, mes, 1).Format("dd/mm/yyyy");
    // One less than the first day of this month is the last day of the previous month, whatever
    // its length.
    filtros.dataFim =
        TDateTime(TDateTime::EncodeDate(hoje.year, hoje.month, 1).Value() - 1).Format("dd/mm/yyyy");
}

void Emissao(TFiltrosPesquisa& filtros, const std::vector<std::string>& lista) {
    // Both flags are cleared first, so the list replaces the default. A list with no items, such
    // as "--emissao ,", leaves both flags false.
    filtros.emissaoPropria = filtros.emissaoTerceiro = false;
    for (const auto& e : lista) {
        if (e == "propria")
            filtros.emissaoPropria = true;
        else if (e == "terceiro")
            filtros.emissaoTerceiro = true;
        else
            throw EFiltro("Emissão inválida: " + e + " (use propria e terceiro).");
    }
}

void Tipos(TFiltrosPesquisa& filtros, const std::vector<std::string>& lista) {
    // The flags are cleared as in Emissao, so only the named types remain set.
    filtros.tipoNFe = filtros.tipoNFCe = filtros.tipoSAT = false;
    for (const auto& t : lista) {
        if (t == "nfe")
            filtros.tipoNFe = true;
        else if (t == "nfce")
            filtros.tipoNFCe = true;
        else if (t == "sat")
            filtros.tipoSAT = true;
        else
            throw EFiltro("Tipo de documento inválido: " + t + " (use nfe, nfce e sat).");
    }
}

} // namespace

std::string DataJanela(const std::string& texto) {
    const auto janela = DataArgumento(texto);
    if (!janela)
        throw EFiltro("Data inválida: " + texto + " (use AAAA-MM-DD ou DD/MM/AAAA)");
    return *janela;
}

const TOpcoes& OpcoesPesquisa() {
    return kOpcoes;
}

// periodo is false for a command whose period is optional; the --de and --ate checks apply only
// when it is true.
void ConfereFiltros(TLeitura& l, bool periodo) {
    TArgumentos& a = l.a;
    // --mes-anterior then counts as both dates, so the period checks below pass.
    if (l.mesAnterior) {
        if (l.temDe || l.temAte)
            throw EFiltro("Use --mes-anterior ou --de e --ate, não os dois.");
        MesAnterior(a.filtros);
        l.temDe = l.temAte = true;
    }
    if (a.todas && a.comando != "exportar")
        throw EFiltro("--filial todas só vale para exportar.");
    if (a.todas && a.temChaves)
        throw EFiltro("--chaves vale para uma filial só, não com --filial todas.");
    // A period left out is no period: never today without saying so.
    if (periodo && !l.temDe)
        throw EFiltro("Informe a data inicial (--de).");
    if (periodo && !l.temAte)
        throw EFiltro("Informe a data final (--ate).");
    // The lists are applied only here, once every option has been read, so the emissao rule below
    // sees their final values whatever their order on the line.
    if (l.emissao)
        Emissao(a.filtros, *l.emissao);
    if (l.tipos)
        Tipos(a.filtros, *l.tipos);
    // As in the window: without "Própria" the type boxes are disabled and unticked.
    if (!a.filtros.emissaoPropria) {
        a.filtros.tipoNFe = a.filtros.tipoNFCe = a.filtros.tipoSAT = false;
        a.filtros.tipoNFeHabilitado = false;
    }
}

int AvisoFiltros(const TArgumentos& a, std::ostream& err) {
    // The check works on a copy, so the 0 left by --filial todas can be replaced without changing
    // the arguments.
    TFiltrosPesquisa filtros = a.filtros;
    if (a.todas)
        filtros.filialId = 1; // each branch of the list in turn
    // A warning from ValidaFiltros ends the run with 2 before any connection is made.
    if (const auto aviso = ValidaFiltros(filtros)) {
        err << aviso->texto << std::endl;
        return SaidaFiltro;
    }
    return 0;
}

int FilialForaDaLista(SqlConnection& conexao, int filialId, std::ostream& err) {
    // A linear search over the branches that MyFilial returns.
    const auto filiais = MyFilial(conexao);
    if (std::any_of(filiais.begin(), filiais.end(),
                    [&](const TFilialLista& f) { return f.filialId == filialId; }))
        return 0;
    err << "Filial não encontrada: " << filialId << " (veja o comando filiais)." << std::endl;
    return SaidaFiltro;
}

void Pesquisa(TPesquisaDocumentos& pesquisa, const TArgumentos& a, int filialId, std::ostream& err) {
    // An empty ordem keeps the search's default order.
    if (!a.ordem.empty())
        pesquisa.DefineOrdem(a.ordem);
    TFiltrosPesquisa filtros = a.filtros;
    // The branch comes from the caller, so --filial todas can run this once per branch with the
    // same a.filtros.
    filtros.filialId = filialId;
    pesquisa.Pesquisar(filtros);
    // Losses are reported on err, but the search result stays, and this function returns no error
    // for them.
    if (pesquisa.Perdas().Alguma())
        err << LinhasTerminal(AvisoPerdas(pesquisa.Perdas())) << std::endl;
}

} // namespace trondel
