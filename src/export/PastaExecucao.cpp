#include "export/PastaExecucao.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "export/LimpezaInterrupcao.h"

namespace trondel {

namespace fs = std::filesystem;

namespace {

const std::string kPrefixo = "exportacao-";
const std::string kTravaGeral = ".trava";

[[noreturn]] void Falha(const std::string& caminho) {
    throw std::system_error(errno, std::generic_category(), caminho);
}

int Trava(int fd, int modo) {
    int r;
    while ((r = flock(fd, modo)) != 0 && errno == EINTR)
        ;
    return r;
}

// A run's folder is abandoned when nobody holds its lock.
bool Abandonada(const fs::path& pasta) {
    const int fd = open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool livre = Trava(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return livre;
}

} // namespace

TPastaExecucao::TPastaExecucao(const std::string& pastaTrabalho) {
    std::string w = pastaTrabalho;
    if (w.empty() || w.back() != '/')
        w += '/';
    std::error_code ec;
    fs::create_directories(w, ec);
    if (ec)
        throw std::system_error(ec, w);

    // Clean-up and creation one run at a time: a folder just made but not yet held must not look
    // abandoned to another run.
    const std::string travaGeral = w + kTravaGeral;
    const int geral = open(travaGeral.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (geral < 0)
        Falha(travaGeral);
    struct Fecha {
        int fd;
        ~Fecha() { close(fd); }
    } fechaGeral{geral};
    if (Trava(geral, LOCK_EX) != 0)
        Falha(travaGeral);

    for (const auto& e : fs::directory_iterator(w, ec)) {
        const std::string nome = e.path().filename().string();
        if (nome == kTravaGeral)
            continue;
        const bool deExecucao = nome.rfind(kPrefixo, 0) == 0 && e.is_directory() && !e.is_symlink();
        std::error_code ignora;
        // Anything else was left by versions that shared the folder between runs.
        if (!deExecucao || Abandonada(e.path()))
            fs::remove_all(e.path(), ignora);
    }

    std::string modelo = w + kPrefixo + "XXXXXX";
    if (!mkdtemp(modelo.data()))
        Falha(w);
    FTrava = open(modelo.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FTrava < 0 || Trava(FTrava, LOCK_EX) != 0) {
        const int erro = errno;
        if (FTrava >= 0)
            close(FTrava);
        rmdir(modelo.c_str());
        errno = erro;
        Falha(modelo);
    }
    FCaminho = modelo + "/";
    RegistraParaLimpeza(modelo);
}

TPastaExecucao::~TPastaExecucao() {
    std::error_code ec;
    fs::remove_all(FCaminho, ec);
    RetiraDaLimpeza(FCaminho.substr(0, FCaminho.size() - 1));
    close(FTrava);
}

} // namespace trondel
