#include "export/ArquivosHelper.h"

#include "export/LimpezaInterrupcao.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trondel {

namespace {

std::string ComBarra(std::string folder) {
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

bool Oculto(const char* nome) {
    return nome[0] == '.';
}

// Entry names of a folder in the order the file system gives them; "." and ".." left out.
std::vector<std::string> Entradas(const std::string& folder) {
    std::vector<std::string> nomes;
    DIR* d = opendir(folder.c_str());
    if (!d)
        return nomes;
    while (const dirent* e = readdir(d)) {
        const std::string nome = e->d_name;
        if (nome != "." && nome != "..")
            nomes.push_back(nome);
    }
    closedir(d);
    return nomes;
}

// Without following links: a link to a folder is no folder here.
bool EhPasta(const std::string& caminho) {
    struct stat st {};
    return lstat(caminho.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string ListaArquivos(const std::string& folder, const std::string& mask) {
    if (folder.empty())
        return {};
    // Windows masks: "*.*" takes names without a dot too, and case does not matter.
    const std::string padrao = mask.empty() || mask == "*.*" ? "*" : mask;
    const std::string base = ComBarra(folder);
    std::string resultado;
    for (const auto& nome : Entradas(base)) {
        if (Oculto(nome.c_str()) || EhPasta(base + nome))
            continue;
        if (fnmatch(padrao.c_str(), nome.c_str(), FNM_CASEFOLD) == 0)
            resultado += base + nome + "\r\n";
    }
    return resultado;
}

std::optional<std::string> ProblemaPastaGravavel(const std::string& pasta) {
    struct stat st {};
    if (pasta.empty() || stat(pasta.c_str(), &st) != 0)
        return "A pasta \"" + pasta + "\" não existe.";
    if (!S_ISDIR(st.st_mode))
        return "\"" + pasta + "\" não é uma pasta.";
    if (access(pasta.c_str(), W_OK | X_OK) != 0)
        return "Sem permissão para gravar na pasta \"" + pasta + "\".";
    // The permission bits do not tell everything (root passes them; /proc and read-only mounts still
    // take nothing): a file made and removed does.
    std::string teste = ComBarra(pasta) + ".trondel-teste-XXXXXX";
    const int fd = mkstemp(teste.data());
    if (fd < 0) {
        const int erro = errno;
        if (erro == EROFS)
            return "A pasta \"" + pasta + "\" está num sistema de arquivos somente leitura.";
        if (erro == EACCES || erro == EPERM)
            return "Sem permissão para gravar na pasta \"" + pasta + "\".";
        if (erro == ENOSPC || erro == EDQUOT)
            return "Não há espaço para gravar na pasta \"" + pasta + "\".";
        return "Não é possível gravar na pasta \"" + pasta + "\".";
    }
    close(fd);
    unlink(teste.c_str());
    return std::nullopt;
}

void ApagaArquivos(const std::string& folder) {
    if (folder.empty())
        return;
    // Straight from the folder's entries: a name holding CR LF must not turn into two paths.
    const std::string base = ComBarra(folder);
    for (const auto& nome : Entradas(base))
        if (!Oculto(nome.c_str()) && !EhPasta(base + nome))
            unlink((base + nome).c_str());
}

void ApagaPasta(const std::string& folder) {
    if (folder.empty())
        return;
    const std::string base = ComBarra(folder);
    ApagaArquivos(base);
    for (const auto& nome : Entradas(base))
        if (!Oculto(nome.c_str()) && EhPasta(base + nome))
            ApagaPasta(base + nome + "/");
    rmdir(base.c_str());
}

namespace {

struct Descritor {
    int fd = -1;
    ~Descritor() {
        if (fd >= 0)
            close(fd);
    }
};

[[noreturn]] void FalhaSistema(const std::string& onde) {
    throw std::runtime_error(onde + ": " + std::strerror(errno));
}

// New files get the mode the user's umask gives; mkstemp makes them private.
mode_t ModoNovoArquivo() {
    std::ifstream status("/proc/self/status");
    for (std::string linha; std::getline(status, linha);)
        if (linha.rfind("Umask:", 0) == 0)
            return 0666 & ~static_cast<mode_t>(std::strtoul(linha.c_str() + 6, nullptr, 8));
    return 0644;
}

// Temporary copies left by a killed run: nobody holds their lock.
void ApagaTemporariosAbandonados(const std::string& pasta, const std::string& prefixo) {
    for (const auto& nome : Entradas(pasta)) {
        if (nome.rfind(prefixo, 0) != 0)
            continue;
        Descritor d{open((pasta + nome).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
        if (d.fd >= 0 && flock(d.fd, LOCK_EX | LOCK_NB) == 0)
            unlink((pasta + nome).c_str());
    }
}

} // namespace

namespace {

std::string PastaDe(const std::string& caminho) {
    const auto barra = caminho.find_last_of('/');
    return barra == std::string::npos ? std::string("./") : caminho.substr(0, barra + 1);
}

std::string PrefixoTemporario(const std::string& destino) {
    return "." + destino.substr(destino.find_last_of('/') + 1) + ".parcial-";
}

// Puts the synced file at destino under one lock per folder, so the check after it sees what this
// run put there: another run may have put its own archive under the same name in the meantime.
// False, with nothing done, when destino is on another file system.
bool RenomeiaConferindo(const std::string& origem, int fd, const std::string& destino) {
    struct stat nosso {};
    if (fsync(fd) != 0 || fstat(fd, &nosso) != 0)
        FalhaSistema(destino);
    const std::string pasta = PastaDe(destino);
    Descritor dir{open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0 || flock(dir.fd, LOCK_EX) != 0)
        FalhaSistema(pasta);
    if (rename(origem.c_str(), destino.c_str()) != 0) {
        if (errno == EXDEV)
            return false;
        FalhaSistema(destino);
    }
    if (fsync(dir.fd) != 0)
        FalhaSistema(pasta);
    struct stat atual {};
    if (stat(destino.c_str(), &atual) != 0 || atual.st_ino != nosso.st_ino || atual.st_dev != nosso.st_dev)
        throw std::runtime_error("outra exportação gravou \"" + destino + "\" ao mesmo tempo");
    return true;
}

} // namespace

TArquivoTemporario::TArquivoTemporario(const std::string& destino) : FDestino(destino) {
    const std::string pasta = PastaDe(destino), prefixo = PrefixoTemporario(destino);
    ApagaTemporariosAbandonados(pasta, prefixo);
    FCaminho = pasta + prefixo + "XXXXXX";
    FFd = mkostemp(FCaminho.data(), O_CLOEXEC);
    if (FFd < 0)
        FalhaSistema(pasta);
    // Held until the end, so a run starting meanwhile does not take it for abandoned.
    flock(FFd, LOCK_EX);
    RegistraParaLimpeza(FCaminho);
}

TArquivoTemporario::~TArquivoTemporario() {
    if (!FPublicado)
        unlink(FCaminho.c_str());
    RetiraDaLimpeza(FCaminho);
    close(FFd);
}

void TArquivoTemporario::Publica() {
    if (fchmod(FFd, ModoNovoArquivo()) != 0)
        FalhaSistema(FDestino);
    if (!RenomeiaConferindo(FCaminho, FFd, FDestino)) // beside its destination: cannot happen
        FalhaSistema(FDestino);
    FPublicado = true;
}

void PublicaCopia(const std::string& origem, const std::string& destino) {
    Descritor in{open(origem.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        FalhaSistema(origem);
    TArquivoTemporario out(destino);
    std::string bloco(1 << 20, '\0');
    for (;;) {
        const ssize_t n = read(in.fd, bloco.data(), bloco.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            FalhaSistema(origem);
        if (n == 0)
            break;
        for (ssize_t feito = 0; feito < n;) {
            const ssize_t m = write(out.Fd(), bloco.data() + feito, static_cast<size_t>(n - feito));
            if (m < 0 && errno == EINTR)
                continue;
            if (m < 0)
                FalhaSistema(destino);
            feito += m;
        }
    }
    out.Publica();
}

void PublicaArquivo(const std::string& origem, const std::string& destino) {
    Descritor fd{open(origem.c_str(), O_RDONLY | O_CLOEXEC)};
    if (fd.fd < 0)
        FalhaSistema(origem);
    if (!RenomeiaConferindo(origem, fd.fd, destino))
        PublicaCopia(origem, destino); // another file system: a rename cannot cross it
}

} // namespace trondel
