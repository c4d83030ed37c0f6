/*
 * Carries the command line's dialogs, waits and export progress to the two streams given at
 * construction. Messages and final results go to stdout or stderr by kind. Questions read a line
 * from stdin only when it is a terminal. Progress is written only when the front end was built
 * with it on. Window texts pass through LinhasTerminal first, so CR LF pairs reach the terminal as
 * bare line feeds.
 */
#include "cli/Terminal.h"

#include <cstdio>
#include <iostream>
#include <thread>

#include "plataforma/Terminal.h"

namespace trondel {

// Drops a CR only when an LF follows it, so "a\r\nb" becomes "a\nb" while a lone CR stays.
std::string LinhasTerminal(const std::string& texto) {
    std::string r;
    for (size_t i = 0; i < texto.size(); ++i)
        if (!(texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n'))
            r += texto[i];
    return r;
}

void TInteracaoTerminal::ShowMessage(const std::string&, const std::string& text, MessageIcon icon) {
    (icon == MessageIcon::Information ? FOut : FErr) << LinhasTerminal(text) << std::endl;
}

bool TInteracaoTerminal::AskYesNo(const std::string&, const std::string& text, MessageIcon,
                                  bool yesIsDefault) {
    FErr << LinhasTerminal(text);
    // With no terminal on stdin nobody can answer: the refusal is printed and No is returned
    // whatever yesIsDefault says.
    if (!EhTerminal(EFluxo::Entrada)) {
        FErr << " Não" << std::endl;
        return false;
    }
    FErr << (yesIsDefault ? " [S/n] " : " [s/N] ") << std::flush;
    std::string resposta;
    // End of input or a read error counts as No; an empty line takes the default.
    if (!std::getline(std::cin, resposta))
        return false;
    if (resposta.empty())
        return yesIsDefault;
    // Only the first character counts, so "sim" and "yes" mean yes and anything else means no.
    return resposta[0] == 's' || resposta[0] == 'S' || resposta[0] == 'y' || resposta[0] == 'Y';
}

void TInteracaoTerminal::Wait(int ms) {
    if (!FLinhaDeProgresso)
        FErr << "Aguardando " << ms / 1000.0 << " s antes de consultar o cancelamento..." << std::endl;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TFrenteTerminal::ExibeProgresso(const std::string& mensagem) {
    if (FProgresso)
        FErr << mensagem << std::endl;
}

void TFrenteTerminal::OcultaProgresso() {
    if (FProgresso)
        FErr << std::endl;
}

void TFrenteTerminal::Situacao(const std::string& texto) {
    if (FProgresso) // one line, rewritten in place
        FErr << "\r\x1b[K" << texto << std::flush;
}

void TFrenteTerminal::InformaFinal(const std::string& texto, bool arquivoGerado) {
    (arquivoGerado ? FOut : FErr) << LinhasTerminal(texto) << std::endl;
}

void TFrenteTerminal::InformaAchados(const std::vector<TProblemaRelatorio>& achados, int64_t total,
                                     bool noRelatorio) {
    FErr << total << " problema(s) nos arquivos exportados:\n";
    for (const auto& a : achados)
        FErr << "  " << SemControle(a.texto) << "\n";
    // outros counts the findings not listed; e.g. 50 in total with 10 shown prints "... e mais
    // 40".
    if (const int64_t outros = total - static_cast<int64_t>(achados.size()); outros > 0)
        FErr << "  ... e mais " << outros
             << (noRelatorio ? " (a lista completa está em Problemas.csv, dentro do arquivo zip)\n" : "\n");
    FErr.flush();
}

std::optional<std::string> TFrenteTerminal::EscolheArquivoZip(const std::string& nomeSugerido,
                                                              const std::string&) {
    // An empty destination gives the bare suggested name; otherwise a '/' is added only when
    // missing.
    std::string pasta = FDestino;
    if (!pasta.empty() && pasta.back() != '/')
        pasta += '/';
    return pasta + nomeSugerido;
}

} // namespace trondel
