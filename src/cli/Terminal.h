#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "export/ExportacaoXml.h"
#include "framework/TextHelpers.h"
#include "framework/UserInteraction.h"

namespace trondel {

// The window's texts use CR LF; the terminal takes plain line feeds.
std::string LinhasTerminal(const std::string& texto);

// Boxes and waits on the terminal: information on stdout, everything else on stderr; questions are
// asked only when stdin is a terminal (otherwise the answer is No).
class TInteracaoTerminal : public IUserInteraction {
public:
    // With a progress line on stderr (a terminal), the export's own line tells each wait.
    TInteracaoTerminal(std::ostream& out, std::ostream& err, bool linhaDeProgresso = false)
        : FOut(out), FErr(err), FLinhaDeProgresso(linhaDeProgresso) {}
    void ShowMessage(const std::string& title, const std::string& text, MessageIcon icon) override;
    bool AskYesNo(const std::string& title, const std::string& text, MessageIcon icon,
                  bool yesIsDefault) override;
    void Wait(int ms) override;

private:
    std::ostream& FOut;
    std::ostream& FErr;
    bool FLinhaDeProgresso;
};

// The export's front end on the terminal: the chosen folder replaces the save dialog; progress goes
// to stderr only when stderr is a terminal.
class TFrenteTerminal : public IFrenteExportacao {
public:
    TFrenteTerminal(std::ostream& out, std::ostream& err, std::string destino, bool progresso)
        : FOut(out), FErr(err), FDestino(std::move(destino)), FProgresso(progresso) {}
    void ExibeProgresso(const std::string& mensagem) override;
    void OcultaProgresso() override;
    void Situacao(const std::string& texto) override;
    // The archive's message on stdout; "nothing to export" is no result, so it goes to stderr.
    void InformaFinal(const std::string& texto, bool arquivoGerado) override;
    // Every finding on stderr, one per line.
    void InformaAchados(const std::vector<TProblemaRelatorio>& achados, int64_t total,
                        bool noRelatorio) override;
    std::optional<std::string> EscolheArquivoZip(const std::string& nomeSugerido,
                                                 const std::string& pastaInicial) override;
    std::optional<std::string> PastaDestino() override { return FDestino; }
    // The listing table dies with this process's connection: a new search would only cost time.
    void RefazPesquisa() override {}

private:
    std::ostream& FOut;
    std::ostream& FErr;
    std::string FDestino;
    bool FProgresso;
};

} // namespace trondel
