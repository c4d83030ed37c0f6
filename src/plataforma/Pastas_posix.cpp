/*
 * The POSIX side of the folder helpers. Locations come from the environment, the password database
 * and the XDG user-dirs file. Both lock classes lock an open descriptor of the folder itself
 * through Flock, so the lock lasts while the descriptor stays open and ends with the process.
 * Abandonada tries that same lock without waiting.
 */
#include "plataforma/Pastas.h"
#include "plataforma/ApoioPosix.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trondel {

namespace fs = std::filesystem;
using namespace plataformadetail;

std::string ArquivoExecutavel() {
    std::error_code ec;
    // /proc/self/exe is a link to the running executable; when it cannot be read the result is
    // empty text.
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
        // This strips the key and the closing quote. For XDG_DESKTOP_DIR="$HOME/Mesa", valor is
        // "$HOME/Mesa", which then becomes casa + "/Mesa".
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
        // Each prefix of caminho is taken in turn from the root down, so every parent exists
        // before its child is made. Every mkdir failure is ignored, an existing folder included.
        ate /= parte;
        ::mkdir(ate.c_str(), 0700); // an existing folder keeps its mode
    }
}

bool EhPastaSemLink(const std::string& caminho) {
    struct stat st {};
    return ::lstat(caminho.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TPastaTravada::TPastaTravada(const std::string& modelo) {
    std::string nome = modelo;
    // mkdtemp replaces the trailing six X's in place and makes the folder with mode 0700.
    if (!::mkdtemp(nome.data()))
        Falha(PastaDe(modelo));
    const int fd = ::open(nome.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On failure the new folder is removed before throwing, so no unheld folder is left behind for
    // Abandonada to find.
    if (fd < 0 || Flock(fd, LOCK_EX) != 0) {
        const int erro = errno;
        if (fd >= 0)
            ::close(fd);
        ::rmdir(nome.c_str());
        Falha(nome, erro);
    }
    FCaminho = nome;
    FTrava = fd;
}

TPastaTravada::~TPastaTravada() {
    if (FTrava >= 0)
        ::close(static_cast<int>(FTrava));
}

void TPastaTravada::Remove() {
    std::error_code ec;
    fs::remove_all(FCaminho, ec);
    if (FTrava >= 0)
        ::close(static_cast<int>(FTrava));
    FTrava = -1;
}

bool TPastaTravada::Abandonada(const std::string& pasta) {
    // O_NOFOLLOW makes a symbolic link fail to open, so a link is never reported as abandoned; a
    // missing folder is not reported either.
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool livre = Flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return livre;
}

TTravaPasta::TTravaPasta(const std::string& pasta) {
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        Falha(pasta);
    if (Flock(fd, LOCK_EX) != 0) {
        const int erro = errno;
        ::close(fd);
        Falha(pasta, erro);
    }
    FTrava = fd;
}

TTravaPasta::~TTravaPasta() {
    ::close(static_cast<int>(FTrava));
}

} // namespace trondel
