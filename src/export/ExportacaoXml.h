#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "contador/Pacote.h"
#include "export/PesquisaDocumentos.h"
#include "fiscal/DiarioPosCancelamento.h"
#include "framework/DateTime.h"

namespace trondel {

// What the export needs from the front end: the progress window, the save dialog, the new search.
// Boxes and the wait go through UserInteraction().
class IFrenteExportacao {
public:
    virtual ~IFrenteExportacao() = default;
    // Progress window shown (with Alt+F4 blocked) and hidden again.
    virtual void ExibeProgresso(const std::string& mensagem) = 0;
    virtual void OcultaProgresso() = 0;
    // Called between rows: let the screen paint (the window) or report progress (the terminal).
    virtual void Andamento(int64_t linhas, int64_t arquivos) {
        (void)linhas;
        (void)arquivos;
    }
    // What the export is doing, in words and numbers, for the line under the progress band (UTF-8):
    // "Aguardando 30 s para consultar o cancelamento da nota 1897 (1 de 2)", "Gravando XMLs: 12 000 de
    // 41 200".
    virtual void Situacao(const std::string& texto) { (void)texto; }
    // The save dialog: suggested file name and initial folder in, chosen full path out; nothing
    // when the user cancelled (the export then asks again).
    virtual std::optional<std::string> EscolheArquivoZip(const std::string& nomeSugerido,
                                                         const std::string& pastaInicial) = 0;
    // The folder the archive goes to, when the front end knows it before the export starts (the command
    // line); the archive is then written there directly. The save dialog is asked all the same.
    virtual std::optional<std::string> PastaDestino() { return std::nullopt; }
    // The closing information: the archive's message, or that there was nothing to export. The
    // window shows both in the information box.
    virtual void InformaFinal(const std::string& texto, bool arquivoGerado);
    // After the closing information: what the checks of the exported files found ("folder/key.xml:
    // problem"), the first ones of each kind, and how many in all. The window tells how many when the
    // report in the archive lists them, and lists the first itself otherwise; the terminal prints them.
    virtual void InformaAchados(const std::vector<TProblemaRelatorio>& achados, int64_t total,
                                bool noRelatorio);
    // The current user's desktop folder (initial folder of the save dialog).
    virtual std::string PastaDesktop();
    // The search again, exactly as the search button, once the archive was copied or nothing was
    // found to export.
    virtual void RefazPesquisa() = 0;
};

// What identifies a row whose cancellation XML is to be fetched from the tax authority.
struct TLinhaRecuperacao {
    int64_t notaFiscalId = 0;
    int filialId = 0;
    std::string modelo; // "55" or "65"
    std::string chave;
    int64_t numero = 0; // the document's number, for the user
};

// What became of a qualifying document's missing cancellation XML.
enum class TDesfechoRecuperacao {
    Recuperada,    // fetched from the authority and recorded
    NaoEncontrada, // the authority answered without a cancellation event
    Falhou,        // the lookup failed; motivo carries its message
    Adiada,        // not queried: the authority's query limit (or its 656 block)
    NaoConsultada, // not queried: what the lookup needs on our side is missing or refused the row
    SemConsulta,   // not queried: the export was asked to skip every lookup
};

// The answer of a lookup: the cancellation XML, or why it could not be had.
struct TRecuperacao {
    TRecuperacao() = default;
    // Without an outcome: recovered when there is XML, not found otherwise.
    TRecuperacao(std::optional<std::string> xml_, std::string motivo_ = {},
                 std::optional<TDesfechoRecuperacao> desfecho_ = std::nullopt)
        : xml(std::move(xml_)), motivo(std::move(motivo_)),
          desfecho(desfecho_.value_or(xml && !xml->empty() ? TDesfechoRecuperacao::Recuperada
                                                           : TDesfechoRecuperacao::NaoEncontrada)) {}
    std::optional<std::string> xml;
    std::string motivo; // UTF-8, when xml is empty: "não encontrado na SEFAZ", the authority's message...
    std::string aviso;  // UTF-8, when recorded: a follow-up left undone (a payment with no type...)
    TDesfechoRecuperacao desfecho = TDesfechoRecuperacao::NaoEncontrada;
};

// Fetches (and records in the database) the missing cancellation XML of an own cancelled NF-e or
// NFC-e. A fault (not an answer) raises.
class IRecuperaCancelamento {
public:
    virtual ~IRecuperaCancelamento() = default;
    // Once at the start of every export that looks documents up.
    virtual void IniciaExportacao() {}
    // Why the document is not to be queried now (no wait, no lookup): its outcome (Adiada or
    // NaoConsultada) with the reason; nothing when it may be.
    virtual std::optional<TRecuperacao> SemConsulta(const TLinhaRecuperacao& linha) {
        (void)linha;
        return std::nullopt;
    }
    virtual TRecuperacao RecuperaCancelamento(const TLinhaRecuperacao& linha) = 0;
};

// Until the tax-authority service is built: nothing is ever found.
class TRecuperaCancelamentoIndisponivel : public IRecuperaCancelamento {
public:
    TRecuperacao RecuperaCancelamento(const TLinhaRecuperacao&) override {
        return {std::nullopt, "consulta à SEFAZ indisponível nesta versão", TDesfechoRecuperacao::Falhou};
    }
};

// A qualifying document and what became of its cancellation XML.
struct TDocumentoRecuperacao {
    int64_t numero = 0;
    std::string chave;
    std::string modelo;
    TDesfechoRecuperacao desfecho = TDesfechoRecuperacao::NaoEncontrada;
    std::string motivo; // UTF-8; empty when recovered
};

// A cancelled own document exported without its cancellation XML.
// How the reason of a cancellation that was never asked of the tax authority starts.
inline constexpr const char* kPrefixoNaoConsultada = "não consultada na SEFAZ";

struct TCancelamentoFaltante {
    int64_t numero = 0;
    std::string serie; // from the key; empty when the key is no NF-e key
    std::string chave;
    std::string motivo; // UTF-8
};
// The warning listing them (UTF-8, CR LF between lines), ending with the next step when some were
// never asked; empty when there are none.
std::string AvisoCancelamentosFaltantes(const std::vector<TCancelamentoFaltante>& faltantes);
// The warning that lists recorded cancellations whose follow-ups were left undone.
std::string AvisoPendencias(const std::vector<std::string>& pendencias);

enum class TResultadoExportacao {
    ArquivoGerado, // archive copied to the chosen folder
    SemMarcados,   // "only marked" with no marked row
    SemNotas,      // no file written
    Abandonada,    // folder or copy failure, already shown to the user
};

struct TSaidaExportacao {
    TResultadoExportacao resultado = TResultadoExportacao::Abandonada;
    int64_t arquivos = 0;         // files written (N)
    int64_t documentos = 0;       // documents that gave at least one file
    int64_t cancelamentos = 0;    // of the files, cancellation XMLs (recovered ones among them)
    std::string destino;          // the archive at its target
    std::string mensagemFinal;    // the closing information text, when there is one
    int64_t linhasRecusadas = 0;  // rows skipped for a key that is no plain file name
    int64_t documentosUnidos = 0; // documents the listing merged under one key or cut (last search)
    std::vector<TCancelamentoFaltante> cancelamentosFaltantes; // in the listing's order
    std::vector<TDocumentoRecuperacao> recuperacoes;           // every qualifying document, in order
    std::vector<TProblemaRelatorio> achados; // what the checks of the exported files found: the first ones
    int64_t totalAchados = 0;                // and how many in all
    int64_t problemas = 0;                   // problems in the report (achados among them)
    std::string resumo;                      // the report's summary in plain text, for the e-mail
    int64_t semRegistro = 0;                 // NF-e against the branch that the back office lacks
    int64_t semRegistroComXml = 0;           // of them, with their XML in the archive
    // Cancellations an earlier, interrupted run recorded in part, whose follow-ups this export finished.
    std::vector<TPosCancelamentoConcluido> posCancelamentosConcluidos;
    // Recorded cancellations whose follow-ups were left undone, one line each ("Nota 598, chave ...: ...").
    std::vector<std::string> pendencias;
    int64_t Recuperados() const {
        int64_t n = 0;
        for (const auto& r : recuperacoes)
            n += r.desfecho == TDesfechoRecuperacao::Recuperada;
        return n;
    }
    // Something of the listing did not reach the archive.
    bool Incompleta() const {
        return linhasRecusadas > 0 || documentosUnidos > 0 || !cancelamentosFaltantes.empty();
    }
};

// Process-wide default of the wait before each cancellation lookup, in milliseconds
// (sistema_vek.ini [trondel] espera_cancelamento_ms, 30 000 when missing).
int EsperaCancelamentoMs();

// What a source of documents may do with the archive being built.
class IDestinoDocumentos {
public:
    virtual ~IDestinoDocumentos() = default;
    // Whether the key may name a file; a refused key is told to the user and the report, once.
    virtual bool ChaveAceita(const std::string& chave) = 0;
    // One file into the archive: the stored bytes followed by CR LF.
    virtual void GravaArquivo(const std::string& xml, const TArquivoPacote& arquivo) = 0;
    // A document of the source, exported or not, for the report's counts and numbering.
    virtual void Documento(const TDocumentoPacote& documento) = 0;
    virtual void Problema(TTipoProblema tipo, TProblemaRelatorio problema) = 0;
    // The NF-e issued against the branch that the back office lacks, for the report (their files, if
    // any, went through GravaArquivo).
    virtual void NotasSemRegistro(const std::vector<TNotaSemRegistro>& notas) = 0;
};

// A source of documents beyond the listing's. Its step runs after the listing's documents are written.
class IFonteDocumentos {
public:
    virtual ~IFonteDocumentos() = default;
    virtual void Grava(IDestinoDocumentos& destino, IFrenteExportacao& frente) = 0;
};

// The export of the current listing to one ZIP archive.
class TExportacaoXml {
public:
    struct Opcoes {
        std::string pastaPrograma; // empty: ProgramDir()
        TDateTime dataInicio;      // the dates in the fields at export time (archive name)
        TDateTime dataFim;
        int esperaCancelamentoMs = -1; // -1: EsperaCancelamentoMs()
        bool semConsulta = false;      // no lookup at all: the authority is down, the archive is wanted now
        bool contaRecuperados = false; // the closing message says how many cancellations were recovered
        bool contaDocumentos = false;  // the closing message says how many documents and cancellations
        bool semRelatorio = false;     // no Relatorio.html, Relatorio.csv nor SHA256SUMS in the archive
    };

    TExportacaoXml(TPesquisaDocumentos& pesquisa, IFrenteExportacao& frente,
                   std::shared_ptr<IRecuperaCancelamento> recupera = nullptr);

    // Runs the whole export. Errors while walking the rows or compressing raise (the caller shows
    // them in the general error box); boxes of their own go through UserInteraction().
    TSaidaExportacao GeraZip(bool somenteMarcados, const Opcoes& opcoes);
    // One more source of documents, in the order added.
    void AcrescentaFonte(std::shared_ptr<IFonteDocumentos> fonte) { FFontes.push_back(std::move(fonte)); }

    // Work folder (each run works in a private folder inside it) and archive name for the given options.
    static std::string PastaTrabalho(const Opcoes& opcoes);
    std::string NomeArquivoZip(const Opcoes& opcoes);

private:
    struct TRodada;
    // The steps, in their order.
    bool Prepara(TRodada& r);
    void Abre(TRodada& r);
    void RecuperaCancelamentos(TRodada& r);
    void GravaDocumentos(TRodada& r);
    void GravaFontes(TRodada& r);
    void Fecha(TRodada& r);
    void AvisaRecusadas(const TRodada& r);
    bool Publica(TRodada& r);
    void PrestaContas(TRodada& r);

    struct TCandidata;
    std::vector<TCandidata> Candidatas(const TRodada& r);
    TRecuperacao Consulta(const TRodada& r, const TLinhaRecuperacao& linha, size_t i, size_t total);
    std::string MensagemFinal(const TRodada& r);

    TPesquisaDocumentos& FPesquisa;
    IFrenteExportacao& FFrente;
    std::shared_ptr<IRecuperaCancelamento> FRecupera;
    std::vector<std::shared_ptr<IFonteDocumentos>> FFontes;
};

// The folder of the layout a file goes to, and its path ("/"-separated, ends with "/").
TPastaArquivo PastaDoArquivo(bool cancelamento, const std::string& entradaSaida, const std::string& modelo);
std::string PastaDestinoXml(bool cancelamento, const std::string& entradaSaida, const std::string& modelo);
// Whether a key may be used as a file name inside the work folder.
bool NomeArquivoSeguro(const std::string& chave);
// Delphi's Trim test: nothing but characters <= ' '.
bool SoBrancos(const std::string& texto);

} // namespace trondel
