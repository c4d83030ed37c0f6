/*
 * Implements the dfe command, which fetches, acknowledges and lists the NF-e issued against a
 * branch through the national distribution service. Posicional takes the subcommand, and Confere
 * checks the options against it. After the ini switch and the branch check, Executa hands off to
 * Baixar, Ciencia or Listar. Baixar runs Baixa for each branch and may follow it with an automatic
 * Ciência da Operação; Ciencia sends that event on demand; Listar reads the stored notes into a
 * table. Reports go to out, progress and errors to err, and every path answers an exit code.
 */
#include "cli/Comandos.h"

#include "cli/Formatos.h"
#include "cli/Pesquisa.h"
#include "cli/Terminal.h"
#include "dfe/BaixaDfe.h"
#include "fiscal/ChaveNFe.h"
#include "framework/Exceptions.h"
#include "framework/TextHelpers.h"
#include "sefaz/ComponenteFiscal.h"

namespace trondel {

namespace {

// The options it shares with the search and the export are theirs; these rows are its help.
const TOpcoes kOpcoes = {
    {.nomes = {"--filial"}, .valor = "N|todas", .ajuda = "código da filial; baixar aceita todas"},
    {.nomes = {"--de"},
     .rotulo = "--de DATA, --ate DATA",
     .ajuda = "listar: período da emissão, obrigatório"},
    {.nomes = {"--chaves"}, .valor = "CHAVE,...", .ajuda = "ciencia: as chaves a manifestar"},
    {.nomes = {"--pendentes"},
     .ajuda = "ciencia: todo resumo ainda sem o XML da nota",
     .aplica = [](TLeitura& l, const std::string&) { l.a.pendentes = true; }},
    {.nomes = {"--formato"}, .valor = "F", .ajuda = "listar: tabela (padrão), csv ou json"},
};

// Pads the NSU with leading zeros to 15 digits so every shown NSU has the same width: 1234 becomes
// "000000000001234". A number already 15 digits or longer is shown unchanged.
std::string Nsu(uint64_t nsu) {
    std::string s = std::to_string(nsu);
    return std::string(s.size() < 15 ? 15 - s.size() : 0, '0') + s;
}

// "1234.56" as the window shows values: 1.234,56.
std::string ValorBr(const std::string& valor) {
    // With no dot, ponto is npos, so substr keeps the whole string as the integer part and the
    // decimals start empty.
    const auto ponto = valor.find('.');
    std::string inteiro = valor.substr(0, ponto);
    std::string decimais = ponto == std::string::npos ? "" : valor.substr(ponto + 1);
    // Pads or cuts the decimals to exactly two, cutting without rounding: "12.5" gives "50" and
    // "12.345" gives "34".
    decimais.resize(2, '0');
    // Inserts a dot every three digits counting from the right and stops when three or fewer
    // digits remain on the left. "1234567" gets one at 4 ("1234.567"), then one at 1
    // ("1.234.567"), and ends as "1.234.567,00".
    for (auto i = inteiro.size(); i > 3; i -= 3)
        inteiro.insert(i - 3, ".");
    return inteiro + "," + decimais;
}

// An empty time is shown as the phrase "daqui a uma hora" instead of a date; this is the wait the
// help gives after a 137 or 656.
std::string Hora(const TDateTime& d) {
    return d.IsEmpty() ? "daqui a uma hora" : d.Format("dd/mm/yyyy hh:nn");
}

// Any environment other than 1 is labelled as 2 (homologação).
std::string Titulo(const TFilialDfe& f) {
    return "Filial " + std::to_string(f.FilialId) + " (" + SemControle(f.Nome) + "), CNPJ " + f.Cnpj +
           ", ambiente " + (f.Ambiente == 1 ? "1 (produção)" : "2 (homologação)");
}

// Reports each response of the fetch on err as it arrives, numbering them from 1 with FN, so out
// carries only the branch's summary.
class TProgresso : public IProgressoDfe {
public:
    explicit TProgresso(std::ostream& err) : FErr(err) {}
    void Resposta(const TFilialDfe&, int status, int novos, uint64_t ult, uint64_t max) override {
        FErr << "  resposta " << ++FN << ": " << status << ", " << novos << " documento(s) novo(s), NSU "
             << Nsu(ult) << " de " << Nsu(max) << std::endl;
    }

private:
    std::ostream& FErr;
    int FN = 0;
};

// Prints one line per key and adds to falhas each result not registered. A Status of 0 means the
// event was never sent, and only its Motivo is shown. Failure is judged by Registrada, not by the
// status code.
void ImprimeCiencias(const std::vector<TResultadoCiencia>& r, std::ostream& out, int& falhas) {
    for (const auto& c : r) {
        out << "  " << c.Chave << "  ";
        if (c.Status == 0)
            out << "não enviada: " << c.Motivo;
        else
            out << c.Status << " " << SemControle(c.Motivo);
        out << "\n";
        falhas += !c.Registrada;
    }
}

// One branch's fetch, told on out; its exit code.
int Baixa(TArmazemDfe& armazem, int filialId, bool cienciaAutomatica, std::ostream& out, std::ostream& err) {
    // TFilialDfe::Da supplies the CNPJ, environment and certificate. The same service object
    // serves the fetch and any automatic acknowledgement after it.
    const TFilialDfe f = TFilialDfe::Da(filialId);
    out << Titulo(f) << ":" << std::endl;
    const TDistribuicaoDFe servico(f.Ambiente, f.Certificado);
    TProgresso progresso(err);
    const TResultadoBaixa r = BaixaDfe(armazem, f, servico, &progresso);
    // feitos is built before the switch because the refused and rejected cases report it as well
    // as the concluded one.
    const std::string feitos = std::to_string(r.Respostas) + " resposta(s), " + std::to_string(r.Novos) +
                               " documento(s) novo(s); último NSU " + Nsu(r.UltNsu) + ".";
    // Ocupada and Bloqueada end as SaidaAdiada, and Recusada and Rejeitada as SaidaRecusada. Only
    // Concluida goes on to the summary and the automatic acknowledgement.
    switch (r.Fim) {
    case TResultadoBaixa::Ocupada:
        out << "  Outra execução já está baixando os documentos deste CNPJ; tente de novo quando ela "
               "terminar.\n";
        return SaidaAdiada;
    case TResultadoBaixa::Bloqueada:
        // The reason for the block is chosen by the last status: 656 is told as a refusal for
        // improper use, and any other status as no new documents.
        out << "  A SEFAZ não é consultada de novo para este CNPJ antes de " << Hora(r.BloqueadoAte) << " (a "
            << "última consulta "
            << (r.Status == 656 ? "foi recusada por consumo indevido" : "não achou documentos novos")
            << "); último NSU " << Nsu(r.UltNsu) << ".\n";
        return SaidaAdiada;
    case TResultadoBaixa::Recusada:
        out << "  " << feitos
            << "\n  A SEFAZ recusou a consulta por consumo indevido (656): " << SemControle(r.Motivo)
            << "\n  Nova consulta só após " << Hora(r.BloqueadoAte) << ".\n";
        return SaidaRecusada;
    case TResultadoBaixa::Rejeitada:
        out << "  " << feitos << "\n  A SEFAZ rejeitou a consulta (" << r.Status
            << "): " << SemControle(r.Motivo) << "\n";
        return SaidaRecusada;
    case TResultadoBaixa::Concluida:
        break;
    }
    out << "  " << feitos;
    // A 137 still ends as Concluida and SaidaOk; this line only adds when the next query is
    // allowed.
    if (r.Status == 137)
        out << " Nenhum documento novo (137): próxima consulta após " << Hora(r.BloqueadoAte) << ".";
    out << "\n";
    // The automatic acknowledgement is switched by CienciaAutomatica in the ini and covers every
    // summary of this CNPJ still without the note's XML.
    if (!cienciaAutomatica)
        return SaidaOk;
    const auto pendentes = armazem.ResumosSemXml(f.Cnpj);
    if (pendentes.empty())
        return SaidaOk;
    out << "  Ciência da Operação (automática) de " << pendentes.size() << " resumo(s):\n";
    int falhas = 0;
    ImprimeCiencias(CienciaDfe(armazem, f, servico, pendentes), out, falhas);
    // One unregistered event is enough to make the branch's code SaidaRecusada, even when the
    // fetch itself succeeded.
    return falhas ? SaidaRecusada : SaidaOk;
}

// With --filial todas, every branch MyFilial returns is fetched in turn; otherwise only the branch
// given is fetched.
int Baixar(const TArgumentos& a, SqlConnection& conexao, std::ostream& out, std::ostream& err) {
    TArmazemDfe armazem(conexao);
    // CienciaAutomatica is read once from the ini and applies to every branch of the run.
    const bool automatica = TConfigDfe::DoIni().CienciaAutomatica;
    std::vector<int> filiais;
    if (a.todas)
        for (const auto& f : MyFilial(conexao))
            filiais.push_back(f.filialId);
    else
        filiais.push_back(a.filtros.filialId);
    int saida = SaidaOk;
    for (int id : filiais) {
        int codigo = SaidaOk;
        // Only these two exception types are caught per branch; any other type leaves the loop and
        // ends the whole run.
        try {
            codigo = Baixa(armazem, id, automatica, out, err);
        } catch (const EComponenteFiscal& e) {
            // out is flushed before writing to err so that the branch's title and partial report
            // come out ahead of its error when both streams go to the same terminal.
            out << std::flush;
            err << "Sem resposta da SEFAZ (" << e.Codigo() << "): " << SemControle(LinhasTerminal(e.what()))
                << std::endl;
            codigo = SaidaErro;
        } catch (const Exception& e) {
            // A branch without what the service needs does not stop the others.
            out << std::flush;
            err << SemControle(LinhasTerminal(e.what())) << std::endl;
            codigo = SaidaErro;
        }
        // The first code other than SaidaOk is kept. Branch codes Ok, Adiada, Erro give
        // SaidaAdiada, and the later failures are only told on err.
        if (saida == SaidaOk)
            saida = codigo;
    }
    return saida;
}

// Only a failure to reach the service is caught here; other exceptions go to the caller.
int Ciencia(const TArgumentos& a, SqlConnection& conexao, std::ostream& out, std::ostream& err) {
    TArmazemDfe armazem(conexao);
    const TFilialDfe f = TFilialDfe::Da(a.filtros.filialId);
    // With --pendentes the keys are the CNPJ's summaries without XML; with --chaves they are the
    // given ones, already checked by Confere.
    const auto chaves = a.pendentes ? armazem.ResumosSemXml(f.Cnpj) : a.chaves;
    out << Titulo(f) << ":\n";
    // An empty key list ends as SaidaOk without calling the service.
    if (chaves.empty()) {
        out << "  Nenhum resumo sem o XML da nota.\n";
        return SaidaOk;
    }
    int falhas = 0;
    try {
        ImprimeCiencias(CienciaDfe(armazem, f, TDistribuicaoDFe(f.Ambiente, f.Certificado), chaves), out,
                        falhas);
    } catch (const EComponenteFiscal& e) {
        out << std::flush;
        err << "Sem resposta da SEFAZ (" << e.Codigo() << "): " << SemControle(LinhasTerminal(e.what()))
            << std::endl;
        return SaidaErro;
    }
    // As in Baixa, any key whose event was not registered makes the code SaidaRecusada.
    return falhas ? SaidaRecusada : SaidaOk;
}

int Listar(const TArgumentos& a, SqlConnection& conexao, std::ostream& out, std::ostream&) {
    TArmazemDfe armazem(conexao);
    // The notes are looked up by the branch's registered CNPJ, which must have 14 characters.
    // Anything else stops the listing with an exception rather than an empty result.
    const std::string cnpj = CnpjFilial(conexao, a.filtros.filialId);
    if (cnpj.size() != 14)
        throw Exception("A filial " + std::to_string(a.filtros.filialId) +
                        " não tem CNPJ válido no cadastro");
    const auto notas =
        armazem.Notas(cnpj, a.filtros.filialId, TDateTime::ParseShortDate(a.filtros.dataInicio),
                      TDateTime::ParseShortDate(a.filtros.dataFim));
    // In tabela the value is put in the Brazilian form by ValorBr and treated as text. In csv and
    // json it stays as stored, and the fifth column is marked numeric.
    const bool tabela = a.formato == "tabela";
    TTabelaSaida t;
    t.campos = {"chave", "cnpj_emitente", "emitente", "dtemissao", "valor", "situacao", "no_sistema"};
    t.titulos = {"Chave de acesso", "CNPJ emitente", "Emitente",  "Data emissão",
                 "Valor",           "Situação",      "No sistema"};
    t.numeros = {false, false, false, false, !tabela};
    int registradas = 0, soXml = 0, resumos = 0;
    for (const auto& n : notas) {
        // 'C' and 'D' are the only codes mapped; any other situation shows as Autorizada.
        const std::string situacao = n.Situacao == 'C'   ? "Cancelada"
                                     : n.Situacao == 'D' ? "Denegada"
                                                         : "Autorizada";
        std::string valor = n.Valor;
        if (tabela && !valor.empty())
            valor = ValorBr(valor);
        // Registrada wins over TemXml, so each note falls in exactly one of the three counters
        // below, and their sum equals the note count in the footer.
        const char* sistema = n.Registrada ? "Registrada"
                              : n.TemXml   ? "XML baixado, sem registro"
                                           : "Só resumo";
        registradas += n.Registrada;
        soXml += !n.Registrada && n.TemXml;
        resumos += !n.Registrada && !n.TemXml;
        t.linhas.push_back({n.Chave, n.CnpjEmitente, n.NomeEmitente,
                            n.DataEmissao.IsEmpty() ? "" : n.DataEmissao.Format("dd/mm/yyyy"), valor,
                            situacao, sistema});
    }
    t.rodape = std::to_string(notas.size()) + " NF-e (" + std::to_string(registradas) + " registrada(s), " +
               std::to_string(soXml) + " com XML baixado sem registro, " + std::to_string(resumos) +
               " só resumo)";
    ImprimeTabela(t, a.formato, out);
    return SaidaOk;
}

// dfe baixar | ciencia | listar
bool Posicional(TArgumentos& a, const std::string& arg) {
    // Only the first positional argument is taken, as the subcommand; any later one is answered
    // with false and not accepted.
    if (!a.subcomando.empty())
        return false;
    a.subcomando = arg;
    return true;
}

void Confere(TLeitura& l) {
    TArgumentos& a = l.a;
    // The subcommand is checked first, so the later rules can rely on it being one of the three.
    if (a.subcomando != "baixar" && a.subcomando != "ciencia" && a.subcomando != "listar")
        throw EArgumentos(a.subcomando.empty() ? "Informe o que fazer: dfe baixar, dfe ciencia ou dfe listar."
                                               : "Subcomando desconhecido: dfe " + a.subcomando);
    // A filialId of 0 is taken as no --filial given.
    if (a.filtros.filialId == 0 && !a.todas)
        throw EFiltro("Informe a filial: --filial N" +
                      std::string(a.subcomando == "baixar" ? " ou --filial todas." : "."));
    if (a.todas && a.subcomando != "baixar")
        throw EFiltro("--filial todas só vale para dfe baixar.");
    if (a.subcomando == "ciencia") {
        // Exactly one of --pendentes and --chaves is allowed: both set or neither set compare
        // equal and are rejected.
        if (a.pendentes == a.temChaves)
            throw EFiltro("Informe --chaves CHAVE,... ou --pendentes (um dos dois).");
        for (const auto& chave : a.chaves)
            if (!TChaveNFe::IsValid(chave) || chave.size() != 44 || chave.substr(20, 2) != "55")
                throw EFiltro("Chave de NF-e inválida: " + chave + " (44 dígitos, modelo 55).");
    }
    if (a.subcomando == "listar") {
        // Both dates are required, and the start may equal the end but not come after it.
        if (!l.temDe || !l.temAte)
            throw EFiltro("Informe o período: --de DATA --ate DATA.");
        if (TDateTime::ParseShortDate(a.filtros.dataInicio).Value() >
            TDateTime::ParseShortDate(a.filtros.dataFim).Value())
            throw EFiltro("A data inicial é maior que a final.");
    }
}

int Executa(const TArgumentos& a, SqlConnection& conexao, std::ostream& out, std::ostream& err) {
    // The ini switch is checked before anything else, so with it off no branch check or query is
    // made.
    if (!TConfigDfe::DoIni().Ativo) {
        err << "A distribuição de documentos da SEFAZ está desligada em sistema_vek.ini ([dfe] ativo=0)."
            << std::endl;
        return SaidaErro;
    }
    // With --filial todas the single-branch check is skipped, since Baixar takes the list from
    // MyFilial. A nonzero code from FilialForaDaLista ends the command with that code.
    if (!a.todas)
        if (const int codigo = FilialForaDaLista(conexao, a.filtros.filialId, err))
            return codigo;
    if (a.subcomando == "baixar")
        return Baixar(a, conexao, out, err);
    if (a.subcomando == "ciencia")
        return Ciencia(a, conexao, out, err);
    // Confere admits only three subcommands, so anything reaching here is listar.
    return Listar(a, conexao, out, err);
}

// Binds the help texts, the dfe options and the three steps above into one command; ComandoDfe
// hands out this single instance.
const TComando kComando{
    .nome = "dfe",
    .resumo = "as NF-e emitidas contra a filial, da distribuição nacional da SEFAZ",
    .sinopse = "  trondel-cli [--dir PASTA] dfe baixar --filial N|todas\n"
               "  trondel-cli [--dir PASTA] dfe ciencia --filial N --chaves CHAVE,...|--pendentes\n"
               "  trondel-cli [--dir PASTA] dfe listar --filial N --de DATA --ate DATA [--formato "
               "tabela|csv|json]\n",
    .uso =
        "Uso: trondel-cli [--dir PASTA] dfe baixar --filial N|todas\n"
        "     trondel-cli [--dir PASTA] dfe ciencia --filial N --chaves CHAVE,...|--pendentes\n"
        "     trondel-cli [--dir PASTA] dfe listar --filial N --de DATA --ate DATA [--formato F]\n"
        "baixar: os documentos novos desde o último NSU, do serviço de distribuição do Ambiente Nacional,\n"
        "com o certificado da filial; guardados em tabelas próprias, nunca nas da entrada de notas.\n"
        "Depois de uma consulta sem documentos novos (137) ou recusada (656), a SEFAZ só é consultada de\n"
        "novo para o CNPJ uma hora depois.\n"
        "ciencia: envia o evento Ciência da Operação (210210) das chaves, ou de todo resumo ainda sem o\n"
        "XML da nota, e baixa o XML de cada nota manifestada.\n"
        "listar: as NF-e emitidas contra a filial no período, com a situação na SEFAZ e se a retaguarda\n"
        "as tem: registrada, XML baixado sem registro, ou só o resumo.\n",
    .opcoes = {&kOpcoes},
    .posicional = Posicional,
    .confere = Confere,
    .executa = Executa,
};

} // namespace

const TComando& ComandoDfe() {
    return kComando;
}

} // namespace trondel
