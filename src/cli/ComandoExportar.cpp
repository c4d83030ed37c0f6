/*
 * Exports the XMLs of the searched documents of a branch, or of each listed branch, into a ZIP in
 * the destination folder, and can mail it to the branch's accountant. Confere and Antes check the
 * destination and the work folder before any work. Unless --sem-consulta is given, Executa builds
 * one lookup for missing cancellations, shared by every branch. It then runs ExportaFilial once,
 * or for every branch through ExportaTodas. ExportaFilial searches, marks the given keys, builds
 * the archive and mails it, answering a code and a summary line; ExportaTodas gathers these into
 * one summary and one exit code.
 */
#include "cli/Comandos.h"

#include <filesystem>
#include <memory>
#include <set>

#include "cli/Pesquisa.h"
#include "cli/Terminal.h"
#include "db/ModulosAdicionais.h"
#include "export/ArquivosHelper.h"
#include "contador/ContatoFilial.h"
#include "contador/EnvioEmail.h"
#include "export/ExportacaoXml.h"
#include "export/FonteDfe.h"
#include "export/RecuperaCancelamentoSefaz.h"
#include "fiscal/FilialNFCe.h"
#include "framework/TextHelpers.h"
#include "plataforma/Caminhos.h"
#include "plataforma/Terminal.h"
#include "sefaz/ServicosNFCe.h"
#include "settings/ConfigSistemaVEK.h"
#include "settings/ProgramDir.h"

namespace trondel {

namespace {

const TOpcoes kOpcoes = {
    {.nomes = {"--chaves"},
     .valor = "CHAVE,...",
     .ajuda = "exporta só estas chaves de acesso (as demais ficam de fora)",
     .geral = true,
     .resumo = "exporta só estas chaves de acesso",
     .aplica =
         [](TLeitura& l, const std::string& v) {
             // temChaves records that the option was given. ExportaFilial uses it to leave out the
             // DF-e source and passes it on to GeraZip.
             l.a.chaves = Lista(v);
             l.a.temChaves = true;
         }},
    {.nomes = {"--sem-consulta"},
     .ajuda = "não consulta a SEFAZ (fora do ar): exporta já e lista as notas\n"
              "canceladas que ficaram sem o XML do cancelamento",
     .geral = true,
     .resumo = "exporta sem consultar a SEFAZ os cancelamentos que faltam",
     .aplica = [](TLeitura& l, const std::string&) { l.a.semConsulta = true; }},
    {.nomes = {"--sem-relatorio"},
     .ajuda = "sem Relatorio.html, Relatorio.csv e SHA256SUMS no arquivo",
     .aplica = [](TLeitura& l, const std::string&) { l.a.semRelatorio = true; }},
    // Read with the search's --filial; only its line here.
    {.nomes = {"--filial"},
     .valor = "todas",
     .ajuda = "cada filial da lista (comando filiais), um arquivo por filial, e\n"
              "uma linha por filial no fim: arquivo, arquivos, problemas"},
    {.nomes = {"--mes-anterior"},
     .ajuda = "o mês anterior inteiro, no lugar de --de e --ate",
     .aplica = [](TLeitura& l, const std::string&) { l.mesAnterior = true; }},
    {.nomes = {"--enviar"},
     .ajuda = "envia cada arquivo ao e-mail do contador da filial (email_cont),\n"
              "pelo servidor de e-mail da filial; [email] de sistema_vek.ini:\n"
              "senha_cifrada, limite_mb (20), cadeia_ca, tempo_limite_s",
     .aplica = [](TLeitura& l, const std::string&) { l.a.enviar = true; }},
    {.nomes = {"--destino"},
     .valor = "PASTA",
     .ajuda = "pasta onde o arquivo ZIP é gravado (precisa existir)",
     .geral = true,
     .resumo = "pasta onde o arquivo ZIP é gravado",
     .aplica = [](TLeitura& l, const std::string& v) { l.a.destino = NormalizaCaminho(v); }},
};

// The destination is demanded before the filters are checked. True asks ConfereFiltros for the
// period as well, which filiais does not ask for.
void Confere(TLeitura& l) {
    if (l.a.destino.empty())
        throw EArgumentos("Informe a pasta de destino (--destino).");
    ConfereFiltros(l, true);
}

// Runs before the export. A nonzero answer from AvisoFiltros, or a folder problem, stops the
// command; 0 lets it go on.
int Antes(const TArgumentos& a, std::ostream& err) {
    if (const int codigo = AvisoFiltros(a, err))
        return codigo;
    // The work folder, or the folder it will be made in.
    const std::string trabalho = TExportacaoXml::PastaTrabalho({});
    // The error_code form of exists throws nothing; on an error it answers false, and ProgramDir
    // is checked instead.
    std::error_code ec;
    // The destination is checked first, and only the first problem found is printed.
    for (const auto& problema :
         {ProblemaPastaGravavel(a.destino),
          ProblemaPastaGravavel(std::filesystem::exists(Caminho(trabalho), ec) ? trabalho : ProgramDir())}) {
        if (problema) {
            err << *problema << std::endl;
            return SaidaErro;
        }
    }
    return 0;
}

// One branch's export (and mailing): its exit code and its line of the summary of --filial todas.
struct TResultadoFilial {
    // Starts as SaidaErro, so a result never filled in counts as a failure.
    int codigo = SaidaErro;
    std::string resumo;
};

TResultadoFilial ExportaFilial(const TArgumentos& a, int filialId, SqlConnection& conexao,
                               const std::shared_ptr<IRecuperaCancelamento>& recupera, std::ostream& out,
                               std::ostream& err) {
    TPesquisaDocumentos pesquisa(conexao);
    Pesquisa(pesquisa, a, filialId, err);

    // Repeated keys are skipped because marking an already marked key leaves the count unchanged,
    // so a duplicate would be reported as out of the listing. For A, A with A listed, the count
    // goes from 0 to 1 on the first, and the second is never tried.
    std::set<std::string> vistas;
    for (const auto& chave : a.chaves) {
        const int antes = pesquisa.QtdeMarcados();
        // The count after DefineMarca is compared with the count before it; no growth means the
        // key was not among the listed documents.
        if (vistas.insert(chave).second && pesquisa.DefineMarca(chave, true) == antes)
            err << "Chave fora da listagem: " << chave << std::endl;
    }
    // Progress goes through TFrenteTerminal, which is told whether err is a terminal.
    TFrenteTerminal frente(out, err, a.destino, EhTerminal(EFluxo::Erro));
    TExportacaoXml::Opcoes o;
    o.dataInicio = *LeData(a.filtros.dataInicio);
    o.dataFim = *LeData(a.filtros.dataFim);
    o.semConsulta = a.semConsulta;
    o.contaRecuperados = true;
    o.semRelatorio = a.semRelatorio;
    TExportacaoXml exportacao(pesquisa, frente, recupera);
    // The NF-e against the branch that the back office lacks, unless only the keys asked for are wanted.
    if (!a.temChaves)
        exportacao.AcrescentaFonte(std::make_shared<TFonteDfe>(pesquisa));
    // temChaves tells GeraZip that only the marked keys are wanted.
    const auto saida = exportacao.GeraZip(a.temChaves, o);
    // Nothing marked or nothing found gives SaidaNadaExportar, and an abandoned export gives
    // SaidaErro; only a generated archive goes on.
    switch (saida.resultado) {
    case TResultadoExportacao::SemMarcados:
    case TResultadoExportacao::SemNotas:
        return {SaidaNadaExportar, "nada a exportar"};
    case TResultadoExportacao::Abandonada:
        return {SaidaErro, "falhou (veja as mensagens acima)"};
    case TResultadoExportacao::ArquivoGerado:
        break;
    }
    // An archive with problems still exists but answers SaidaIncompleta. The summary line names
    // the file and its counts.
    TResultadoFilial r{saida.Incompleta() ? SaidaIncompleta : SaidaOk,
                       saida.destino + ", " + std::to_string(saida.arquivos) + " arquivo(s), " +
                           std::to_string(saida.problemas) + " problema(s)"};
    if (!a.enviar)
        return r;
    // The archive stays where it is whatever becomes of the mail.
    const TContatoFilial contato = LeContatoFilial(conexao, filialId);
    // A branch without the accountant's e-mail keeps the export's code and only adds the reason to
    // its summary.
    if (contato.emailContador.empty()) {
        err << "A filial " << filialId << " - " << SemControle(contato.nome)
            << " não tem e-mail do contador cadastrado; o arquivo não foi enviado." << std::endl;
        r.resumo += "; sem e-mail do contador, não enviado";
        return r;
    }
    try {
        const auto envio =
            EnviaParaContador(contato, {saida.destino, a.filtros.dataInicio, a.filtros.dataFim, saida.resumo},
                              TConfigEmail::DoIni());
        out << SemControle(envio.mensagem) << std::endl;
        // When the mail went without the attachment, only the notice was sent, and the summary
        // says so.
        r.resumo += envio.anexado
                        ? "; enviado para " + SemControle(contato.emailContador)
                        : "; aviso enviado para " + SemControle(contato.emailContador) + " sem o anexo";
    } catch (const EEnvioEmail& e) {
        err << SemControle(e.what()) << std::endl;
        r = {SaidaErro, r.resumo + "; e-mail não enviado: " + SemControle(e.what())};
    }
    return r;
}

// Every branch in turn; one failing does not stop the others.
int ExportaTodas(const TArgumentos& a, SqlConnection& conexao,
                 const std::shared_ptr<IRecuperaCancelamento>& recupera, std::ostream& out,
                 std::ostream& err) {
    // Summary lines are gathered and printed on out only after every branch, apart from each
    // branch's messages on err.
    std::vector<std::string> linhas;
    bool falhou = false, incompleta = false, algum = false;
    for (const auto& f : MyFilial(conexao)) {
        const std::string nome = SemControle(Cp1252ParaUtf8(f.nome));
        err << "== Filial " << nome << std::endl;
        TResultadoFilial r;
        try {
            r = ExportaFilial(a, f.filialId, conexao, recupera, out, err);
        } catch (const std::exception& e) {
            err << LinhasTerminal(e.what()) << std::endl;
            r = {SaidaErro, "falhou: " + SemControle(LinhasTerminal(e.what()))};
        }
        falhou = falhou || r.codigo == SaidaErro;
        incompleta = incompleta || r.codigo == SaidaIncompleta;
        algum = algum || r.codigo == SaidaOk || r.codigo == SaidaIncompleta;
        linhas.push_back("Filial " + nome + ": " + r.resumo);
    }
    for (const auto& l : linhas)
        out << l << "\n";
    out.flush();
    // SaidaErro wins over SaidaIncompleta, which wins over SaidaOk, which wins over
    // SaidaNadaExportar. Branches ending Ok and NadaExportar give SaidaOk; Incompleta and Erro
    // give SaidaErro. SaidaNadaExportar comes only when no branch exported anything, or when there
    // are no branches.
    return falhou ? SaidaErro : incompleta ? SaidaIncompleta : algum ? SaidaOk : SaidaNadaExportar;
}

int Executa(const TArgumentos& a, SqlConnection& conexao, std::ostream& out, std::ostream& err) {
    // The installation branch's NFC-e service is built only when a listed NFC-e needs a lookup: a
    // branch that issues no NFC-e has no configuration for it, and the NF-e lookups go without it.
    std::shared_ptr<IRecuperaCancelamento> recupera;
    // With --sem-consulta, recupera stays empty and the add-on is not started.
    if (!a.semConsulta) {
        recupera = std::make_shared<TRecuperaCancelamentoSefaz>([] {
            const IFilialNFCePtr filialNFCe =
                TFilialNFCeDao::GetFilialNFCe(StrToInt(TConfigSistemaVEK::CodigoFilial()));
            return TServicoNFCe{TServicosEmissaoDigitalFactory::CriarServicos(filialNFCe), filialNFCe};
        });
        // A recorded cancellation tells the document-storage add-on.
        IniciarModuloVolmera();
    }
    // --filial todas skips the per-branch list check; a single branch is checked before its
    // export.
    if (a.todas)
        return ExportaTodas(a, conexao, recupera, out, err);
    if (const int codigo = FilialForaDaLista(conexao, a.filtros.filialId, err))
        return codigo;
    return ExportaFilial(a, a.filtros.filialId, conexao, recupera, out, err).codigo;
}

// The search's options come before the export's own, and Antes runs the folder checks before
// Executa.
const TComando kComando{
    .nome = "exportar",
    .resumo = "os XMLs desses documentos num arquivo ZIP na pasta de destino",
    .sinopse = "  trondel-cli [--dir PASTA] exportar --filial N|todas --de DATA --ate DATA|--mes-anterior "
               "[filtros]\n"
               "                                     [--chaves CHAVE,...] [--sem-consulta] [--sem-relatorio] "
               "[--enviar]\n"
               "                                     --destino PASTA\n",
    .uso = "Uso: trondel-cli [--dir PASTA] exportar --filial N|todas --de DATA --ate DATA|--mes-anterior\n"
           "                 [filtros] [--chaves CHAVE,...] [--sem-consulta] [--sem-relatorio] [--enviar]\n"
           "                 --destino PASTA\n"
           "Grava os XMLs dos documentos listados num arquivo ZIP (XMLs_CNPJ_DDMMAAAA_DDMMAAAA.zip) na\n"
           "pasta de destino. Cada NF-e/NFC-e própria cancelada sem o XML do cancelamento é consultada\n"
           "na SEFAZ depois de uma espera ([trondel] espera_cancelamento_ms de sistema_vek.ini), com o\n"
           "serviço de NFC-e da filial da instalação; a SEFAZ aceita até 10 consultas de uma chave por\n"
           "hora, e depois de um 656 nenhuma outra nota é consultada.\n"
           "O arquivo leva também Relatorio.html e Relatorio.csv (contagens, totais, numeração e\n"
           "problemas) e SHA256SUMS (confira com sha256sum -c); cada XML é conferido (raiz, chave,\n"
           "protocolo, evento) e os problemas saem em stderr.\n"
           "Sem --chaves, e com notas de terceiro na pesquisa, vão também as NF-e emitidas contra a filial\n"
           "que a entrada de notas não registrou (baixadas com dfe baixar; [dfe] exportar de\n"
           "sistema_vek.ini): o XML das que o têm na pasta de entrada de fornecedor, e todas no relatório.\n",
    .opcoes = {&OpcoesPesquisa(), &kOpcoes},
    .confere = Confere,
    .antes = Antes,
    .executa = Executa,
};

} // namespace

const TComando& ComandoExportar() {
    return kComando;
}

} // namespace trondel
