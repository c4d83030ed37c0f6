#include <iostream>
#include <string>
#include <vector>

#include "cli/LinhaComando.h"
#include "export/LimpezaInterrupcao.h"
#include "fiscal/RegistroFiscal.h"
#include "framework/EscritaIninterrupta.h"
#include "plataforma/Processo.h"
#include "plataforma/Terminal.h"
#include "sefaz/RegistroSefaz.h"

int main(int argc, char** argv) {
    trondel::ProtegeCarregamentoBibliotecas();
    // Ctrl+C or a kill: the export's private folder and its temporary archive go before the process does.
    // Taken by a thread, which may do what a signal handler may not. A document's cancellation being
    // recorded is let finish first: the back office's tables have no transactions to undo half of it.
    trondel::TrataInterrupcoes([] {
        trondel::AguardaEscritasEEncerra();
        trondel::LimpaRegistrados();
    });
    trondel::PreparaTerminal();
    trondel::RegistrarEntidadesFiscais();
    trondel::RegistrarEntidadesSefaz();
    std::vector<std::string> args = trondel::ArgumentosUtf8(argc, argv);
    std::vector<char*> ponteiros;
    for (auto& arg : args)
        ponteiros.push_back(arg.data());
    ponteiros.push_back(nullptr);
    return trondel::ExecutaLinhaComando(static_cast<int>(args.size()), ponteiros.data(), std::cout,
                                        std::cerr);
}
