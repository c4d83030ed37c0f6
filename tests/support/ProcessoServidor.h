#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace trondel::test {

// A stand-in server run by a test: args[0] started with its stdout on a pipe and its stderr in
// pasta/stderr.txt. Its port is the first stdout line, after prefixoPorta ("porta " or "porta=").
// When it does not start, pasta is removed and the error names the server (nome) and its stderr.
struct ProcessoServidor {
    pid_t pid = -1;
    int porta = 0;
};
ProcessoServidor IniciaServidor(const std::vector<std::string>& args, const std::string& pasta,
                                const std::string& prefixoPorta, const std::string& nome);

// SIGTERM, then SIGKILL for one that hangs; an unclean end (a crash, a sanitizer report) fails the
// running test. pasta is removed.
void EncerraServidor(pid_t pid, const std::string& pasta, const std::string& nome);

} // namespace trondel::test
