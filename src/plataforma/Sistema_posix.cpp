/*
 * POSIX versions of the platform's process, terminal and local-time calls. They cover shell
 * quoting of an argument, argv taken as it is, environment lookup, a signal-waiting thread that
 * runs a last callback and exits, echo switching through termios, and time conversion through
 * localtime_r, tm_gmtoff and timegm. ProtegeCarregamentoBibliotecas and PreparaTerminal do nothing
 * here.
 */
#include "plataforma/Processo.h"
#include "plataforma/Relogio.h"
#include "plataforma/Terminal.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <pthread.h>
#include <termios.h>
#include <unistd.h>

namespace trondel {

// --- the process

void ProtegeCarregamentoBibliotecas() {}

std::string ArgumentoCitado(const std::string& texto) {
    std::string r = "'";
    // Inside single quotes the shell takes everything literally, so a quote closes the string,
    // adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : texto)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

std::vector<std::string> ArgumentosUtf8(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::optional<std::string> VariavelAmbiente(const std::string& nome) {
    if (const char* valor = std::getenv(nome.c_str()))
        return std::string(valor);
    return std::nullopt;
}

void TrataInterrupcoes(std::function<void()> antesDeSair) {
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    // New threads inherit this mask, so it must be set before other threads start; an earlier
    // thread without the block could take the signal, whose default action ends the process
    // without the callback.
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    std::thread([sinais, antesDeSair = std::move(antesDeSair)] {
        int sinal = 0;
        // sigwait answers nonzero only on error, and the loop then waits again until a signal is
        // taken.
        while (sigwait(&sinais, &sinal) != 0)
            ;
        if (antesDeSair)
            antesDeSair();
        // _Exit skips atexit handlers and static destructors, so antesDeSair is the only cleanup
        // that runs.
        std::_Exit(sinal == SIGINT ? SaidaInterrompida : SaidaEncerrada);
    }).detach();
}

// --- the terminal

bool EhTerminal(EFluxo fluxo) {
    return isatty(fluxo == EFluxo::Entrada ? STDIN_FILENO
                  : fluxo == EFluxo::Saida ? STDOUT_FILENO
                                           : STDERR_FILENO);
}

void PreparaTerminal() {}

TEcoDesligado::TEcoDesligado() {
    // FAntes is a fixed 128-byte buffer aligned to 8; this check keeps termios inside it.
    static_assert(sizeof(termios) <= sizeof FAntes && alignof(termios) <= 8);
    termios antes{};
    if (tcgetattr(STDIN_FILENO, &antes) != 0)
        return;
    std::memcpy(FAntes, &antes, sizeof antes);
    termios sem = antes;
    sem.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH applies the change after pending output is written and discards typed input not
    // yet read.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &sem);
    FAlterado = true;
}

TEcoDesligado::~TEcoDesligado() {
    if (!FAlterado)
        return;
    termios antes{};
    std::memcpy(&antes, FAntes, sizeof antes);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
}

// --- local time

std::tm HoraLocal(std::time_t instante) {
    std::tm t{};
    localtime_r(&instante, &t);
    return t;
}

long DeslocamentoUtc(std::time_t instante) {
    // tm_gmtoff already holds the offset east of UTC, such as -10800 at UTC-3.
    return HoraLocal(instante).tm_gmtoff;
}

std::time_t InstanteUtc(std::tm utc) {
    return timegm(&utc);
}

} // namespace trondel
