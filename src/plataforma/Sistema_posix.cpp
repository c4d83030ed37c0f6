#include "plataforma/Pastas.h"
#include "plataforma/Processo.h"
#include "plataforma/Relogio.h"
#include "plataforma/Terminal.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace trondel {

namespace fs = std::filesystem;

// --- folders

std::string ArquivoExecutavel() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::string PastaPessoal() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

std::string PastaConfiguracaoUsuario() {
    fs::path base;
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else {
        std::string casa = PastaPessoal();
        if (casa.empty())
            casa = fs::current_path().string();
        base = fs::path(casa) / ".config";
    }
    return (base / "trondel").string();
}

std::string PastaAreaDeTrabalho() {
    // XDG user directories; the usual fallback is ~/Desktop.
    const char* home = std::getenv("HOME");
    const std::string casa = home ? home : "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::ifstream dirs((config && *config ? std::string(config) : casa + "/.config") + "/user-dirs.dirs");
    for (std::string linha; std::getline(dirs, linha);) {
        const std::string chave = "XDG_DESKTOP_DIR=\"";
        if (linha.rfind(chave, 0) != 0 || linha.back() != '"')
            continue;
        std::string valor = linha.substr(chave.size(), linha.size() - chave.size() - 1);
        if (valor.rfind("$HOME", 0) == 0)
            valor = casa + valor.substr(5);
        return valor;
    }
    return casa + "/Desktop";
}

void CriaPastasPrivadas(const std::string& caminho) {
    fs::path ate;
    for (const auto& parte : fs::path(caminho)) {
        ate /= parte;
        ::mkdir(ate.c_str(), 0700); // an existing folder keeps its mode
    }
}

// --- the process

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
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    std::thread([sinais, antesDeSair = std::move(antesDeSair)] {
        int sinal = 0;
        while (sigwait(&sinais, &sinal) != 0)
            ;
        if (antesDeSair)
            antesDeSair();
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
    static_assert(sizeof(termios) <= sizeof FAntes && alignof(termios) <= 8);
    termios antes{};
    if (tcgetattr(STDIN_FILENO, &antes) != 0)
        return;
    std::memcpy(FAntes, &antes, sizeof antes);
    termios sem = antes;
    sem.c_lflag &= ~static_cast<tcflag_t>(ECHO);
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
    return HoraLocal(instante).tm_gmtoff;
}

std::time_t InstanteUtc(std::tm utc) {
    return timegm(&utc);
}

} // namespace trondel
