/*
 * Starts the child with posix_spawn and follows it by its pid. The constructor sets the child's
 * environment variable only around the spawn and removes it right after. Interrompe and Mata send
 * signals only while no exit code is known. Espera polls waitpid and keeps the code in FCodigo, so
 * later calls and the destructor never wait on a pid already reaped. The destructor kills a child
 * still running and waits up to 10 s for it.
 */
#include "processo/ProcessoFilho.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plataforma/Pastas.h"

extern char** environ;

namespace trondel::test {

TProcessoFilho::TProcessoFilho(const std::string& papel, const std::string& arg) : FArg(arg) {
    const std::string valor = papel + "\t" + arg;
    // The child inherits environ as it stands at posix_spawn, so the variable is set just before
    // and removed at once after, also when the spawn fails, since the removal comes before the
    // throw.
    DefineVariavel(kVariavelFilho, &valor);
    std::vector<std::string> args = {ArquivoExecutavel(), "--gtest_filter=Filho.DISABLED_Papel",
                                     "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv;
    // argv points into the buffers of args, so args must outlive the posix_spawn call; the array
    // ends with the null that posix_spawn requires.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Its test report would only mix with this one's.
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // argv[0] is taken as a path and not searched in PATH; r is an error number, 0 on success.
    const int r = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    DefineVariavel(kVariavelFilho, nullptr);
    if (r != 0)
        throw std::runtime_error("posix_spawn falhou");
    FId = pid;
}

TProcessoFilho::~TProcessoFilho() {
    // Espera(0) checks once without sleeping; a negative result means no exit has been seen yet.
    if (Espera(0) < 0) {
        Mata();
        Espera(10000);
    }
}

void TProcessoFilho::Interrompe(bool ctrlC) {
    if (FCodigo < 0)
        kill(static_cast<pid_t>(FId), ctrlC ? SIGINT : SIGTERM);
}

// Nothing to raise here: on POSIX the parent signals the child directly.
void PedidoDeInterrupcao(const std::string&) {}

void TProcessoFilho::Mata() {
    if (FCodigo < 0)
        kill(static_cast<pid_t>(FId), SIGKILL);
}

int TProcessoFilho::Espera(int ms) {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (FCodigo < 0) {
        int status = 0;
        // WNOHANG returns at once, and only a return equal to the pid means the child ended. A
        // death by signal becomes 128 + signal, so SIGKILL (9) gives 137; the code is never
        // negative, which ends the loop. With ms = 0 there is one check, then the deadline has
        // passed.
        if (waitpid(static_cast<pid_t>(FId), &status, WNOHANG) == static_cast<pid_t>(FId))
            FCodigo = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        else if (std::chrono::steady_clock::now() >= fim)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return FCodigo;
}

void DefineVariavel(const std::string& nome, const std::string* valor) {
    if (valor)
        setenv(nome.c_str(), valor->c_str(), 1);
    else
        unsetenv(nome.c_str());
}

bool PermissoesPosix() {
    return true;
}

bool SobWine() {
    return false;
}

} // namespace trondel::test
