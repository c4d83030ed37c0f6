/*
 * Starts a helper server process for a test and later stops it again. IniciaServidor spawns
 * args[0] directly, with stdout on a pipe and stderr redirected into pasta/stderr.txt, then blocks
 * until the first stdout line gives the listening port. EncerraServidor sends SIGTERM, reaps the
 * process and reports any unclean exit as a test failure. The folder pasta must already exist,
 * since the child's stderr file is opened inside it, and both functions remove it once they are
 * done with the process.
 */
#include "ProcessoServidor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "ServidorSefaz.h"

extern char** environ;

namespace trondel::test {

namespace fs = std::filesystem;

ProcessoServidor IniciaServidor(const std::vector<std::string>& args, const std::string& pasta,
                                const std::string& prefixoPorta, const std::string& nome) {
    // argv must end with a null pointer for posix_spawn; the pointers borrow the storage of args,
    // so args must stay unchanged until the spawn returns.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    ProcessoServidor p;
    int canal[2];
    // O_CLOEXEC keeps both pipe ends out of the child; only the dup2 copy on its stdout survives
    // exec, so the read end sees end of file once the child closes stdout or exits.
    if (pipe2(canal, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    const std::string erros = pasta + "/stderr.txt";
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, canal[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, erros.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const int e = posix_spawn(&p.pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    // The parent's copy of the write end must be closed here, or read would never see end of file.
    close(canal[1]);
    if (e != 0) {
        close(canal[0]);
        fs::remove_all(pasta);
        throw std::runtime_error("cannot run " + args[0] + ": " + std::strerror(e));
    }

    // The port line once it listens; end of file means it gave up (the reason is in its stderr).
    std::string saida;
    char buf[64];
    while (saida.find('\n') == std::string::npos) {
        pollfd pf{canal[0], POLLIN, 0};
        // Each wait is capped at 60 seconds; a timeout or a poll error leaves saida without a port
        // and leads to the failure path below.
        if (poll(&pf, 1, 60000) <= 0)
            break;
        const ssize_t n = read(canal[0], buf, sizeof buf);
        if (n <= 0)
            break;
        saida.append(buf, static_cast<size_t>(n));
    }
    close(canal[0]);
    // The output must begin with prefixoPorta: with "porta " and output "porta 41235\n", atoi
    // reads 41235 and stops at the newline. Any other start leaves porta at 0.
    if (saida.rfind(prefixoPorta, 0) == 0)
        p.porta = std::atoi(saida.c_str() + prefixoPorta.size());
    if (p.porta <= 0) {
        kill(p.pid, SIGKILL);
        waitpid(p.pid, nullptr, 0);
        std::string motivo;
        try {
            motivo = LerArquivoBinario(erros);
        } catch (const std::exception&) {
        }
        fs::remove_all(pasta);
        throw std::runtime_error(nome + " did not start: " + motivo);
    }
    return p;
}

void EncerraServidor(pid_t pid, const std::string& pasta, const std::string& nome) {
    kill(pid, SIGTERM);
    // It stops at once; a server that hangs is killed rather than hanging the test.
    int st = 0;
    bool terminou = false;
    // 200 checks 50 ms apart give the process about 10 seconds to exit after SIGTERM.
    for (int i = 0; i < 200 && !terminou; ++i) {
        terminou = waitpid(pid, &st, WNOHANG) == pid;
        if (!terminou)
            usleep(50000);
    }
    if (!terminou) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
    }
    // A crash or a sanitizer report of the stand-in fails the test that ran it.
    if (!terminou || !WIFEXITED(st) || WEXITSTATUS(st) != 0) {
        std::string erros;
        try {
            erros = LerArquivoBinario(pasta + "/stderr.txt");
        } catch (const std::exception&) {
        }
        ADD_FAILURE() << nome << " did not end cleanly on SIGTERM (status " << st << "):\n" << erros;
    }
    std::error_code ec;
    fs::remove_all(pasta, ec);
}

} // namespace trondel::test
