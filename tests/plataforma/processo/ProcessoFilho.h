#pragma once

#include <string>

namespace trondel::test {

// The environment variable that makes a copy of the test program play a child's part: "<papel>\t<arg>".
inline const char* const kVariavelFilho = "TRONDEL_PLATAFORMA_FILHO";

// This test program started again as a second process, running only the test Filho.DISABLED_Papel with
// kVariavelFilho set to papel and arg. Killed when the object goes, if still running.
class TProcessoFilho {
public:
    TProcessoFilho(const std::string& papel, const std::string& arg);
    ~TProcessoFilho();
    TProcessoFilho(const TProcessoFilho&) = delete;
    TProcessoFilho& operator=(const TProcessoFilho&) = delete;

    // Ctrl+C (SIGINT) or, without ctrlC, a request to end (SIGTERM; Ctrl+Break on Windows). On Windows a
    // console event comes from the console, never from another process: the child, which has a console of
    // its own, is asked through the file arg + "/interromper" to raise it there (PedidoDeInterrupcao).
    void Interrompe(bool ctrlC);
    void Mata(); // at once, with nothing run (SIGKILL; TerminateProcess)
    // The exit code once the process ended within ms; -1 when it is still running.
    int Espera(int ms);

private:
    std::string FArg;
    long long FId = -1;
    void* FHandle = nullptr;
    int FCodigo = -1; // once it ended
};

// In a child: raises the interruption the parent asked for in pasta, if it asked (Windows only).
void PedidoDeInterrupcao(const std::string& pasta);

// Sets (or with nothing, removes) a variable of this process's environment.
void DefineVariavel(const std::string& nome, const std::string* valor);
// The system's permission bits mean what they say (not on Windows, where access is an ACL).
bool PermissoesPosix();
// Running under Wine, which sends no Ctrl+Break to a console and reports no ICMP answer to a datagram.
bool SobWine();

} // namespace trondel::test
