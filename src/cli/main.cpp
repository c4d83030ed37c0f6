#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

#include <pthread.h>

#include "cli/LinhaComando.h"
#include "export/LimpezaInterrupcao.h"
#include "fiscal/RegistroFiscal.h"
#include "framework/EscritaIninterrupta.h"
#include "sefaz/RegistroSefaz.h"

namespace {

// Ctrl+C or a kill: the export's private folder and its temporary archive go before the process does.
// The signals are taken by one thread of ours (blocked everywhere else, since threads inherit the mask),
// which may then do what a signal handler may not. A document's cancellation being recorded is let
// finish first: the back office's tables have no transactions to undo half of it.
void TrataInterrupcoes() {
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    std::thread([sinais] {
        int sinal = 0;
        while (sigwait(&sinais, &sinal) != 0)
            ;
        trondel::AguardaEscritasEEncerra();
        trondel::LimpaRegistrados();
        std::_Exit(128 + sinal);
    }).detach();
}

} // namespace

int main(int argc, char** argv) {
    TrataInterrupcoes();
    trondel::RegistrarEntidadesFiscais();
    trondel::RegistrarEntidadesSefaz();
    return trondel::ExecutaLinhaComando(argc, argv, std::cout, std::cerr);
}
