/*
 * Linux implementation of the file layer in Arquivos.h: TArquivo wraps a descriptor and turns each
 * failing call into std::system_error with errno, naming its path. Atomic replacement goes
 * temporary file, fsync, rename, then fsync of the destination folder, through Renomeia and
 * SincronizaPasta. GravaAtomico builds on these with a hidden temporary made by
 * TArquivo::CriaUnico beside the target.
 */
#include "plataforma/Arquivos.h"
#include "plataforma/ApoioPosix.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trondel {

namespace fs = std::filesystem;
using namespace plataformadetail;

namespace {

// What the umask gives a new file; read from /proc, so no other thread ever sees the umask changed.
mode_t ModoComum() {
    // A line "Umask:\t0022" parses as octal 022 (strtoul skips the tab), giving 0666 & ~022 =
    // 0644.
    std::ifstream status("/proc/self/status");
    for (std::string linha; std::getline(status, linha);)
        if (linha.rfind("Umask:", 0) == 0)
            return 0666 & ~static_cast<mode_t>(std::strtoul(linha.c_str() + 6, nullptr, 8));
    // Without that line the mask is read by setting it and putting it back at once.
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    return 0666 & ~mascara;
}

// A rename survives a crash only once its folder is synced. A file system that cannot sync a folder
// (EINVAL) has nothing to sync; one that cannot be opened for it neither.
void SincronizaPasta(const std::string& pasta) {
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const int r = ::fsync(fd);
    // errno is saved before close, which may overwrite it.
    const int erro = errno;
    ::close(fd);
    if (r != 0 && erro != EINVAL)
        Falha(pasta, erro);
}

void Renomeia(const std::string& origem, const std::string& destino) {
    // rename replaces destino in one step on one file system; across devices it fails with EXDEV,
    // reported naming destino.
    if (::rename(origem.c_str(), destino.c_str()) != 0)
        Falha(destino);
    // The folder of destino is synced so that the new name is what survives a crash.
    SincronizaPasta(PastaDe(destino));
}

} // namespace

// --- TArquivo

TArquivo TArquivo::Abre(const std::string& caminho, EAbertura abertura, bool segueLink) {
    int modo = abertura == EAbertura::Leitura ? O_RDONLY : O_RDWR | O_CREAT;
    if (!segueLink)
        modo |= O_NOFOLLOW;
    // The 0600 applies only when O_CREAT makes the file; an existing file keeps its mode.
    // O_CLOEXEC keeps the descriptor from child programs.
    const int fd = ::open(caminho.c_str(), modo | O_CLOEXEC, 0600);
    if (fd < 0)
        Falha(caminho);
    TArquivo a;
    a.FCaminho = caminho;
    a.FDescritor = fd;
    return a;
}

TArquivo TArquivo::CriaUnico(std::string& modelo) {
    // mkostemp writes the chosen name into modelo's own buffer, so modelo holds the real name
    // afterwards, and makes the file 0600.
    const int fd = ::mkostemp(modelo.data(), O_CLOEXEC);
    if (fd < 0)
        Falha(PastaDe(modelo));
    TArquivo a;
    a.FCaminho = modelo;
    a.FDescritor = fd;
    return a;
}

TArquivo::~TArquivo() {
    if (FDescritor >= 0)
        ::close(static_cast<int>(FDescritor));
}

TArquivo::TArquivo(TArquivo&& outro) noexcept
    : FCaminho(std::move(outro.FCaminho)), FDescritor(outro.FDescritor) {
    // The moved-from object is left with -1 so its destructor closes nothing.
    outro.FDescritor = -1;
}

TArquivo& TArquivo::operator=(TArquivo&& outro) noexcept {
    if (this != &outro) {
        if (FDescritor >= 0)
            ::close(static_cast<int>(FDescritor));
        FCaminho = std::move(outro.FCaminho);
        FDescritor = outro.FDescritor;
        outro.FDescritor = -1;
    }
    return *this;
}

bool TArquivo::Aberto() const {
    return FDescritor >= 0;
}

void TArquivo::Fecha() {
    if (FDescritor < 0)
        return;
    const int fd = static_cast<int>(FDescritor);
    // Marked closed before close runs, so a failing close that throws leaves nothing for the
    // destructor to close again.
    FDescritor = -1;
    if (::close(fd) != 0)
        Falha(FCaminho);
}

size_t TArquivo::Le(void* destino, size_t n) {
    for (;;) {
        // A read cut short by a signal is retried; 0 means the end of the file.
        const ssize_t lidos = ::read(static_cast<int>(FDescritor), destino, n);
        if (lidos >= 0)
            return static_cast<size_t>(lidos);
        if (errno != EINTR)
            Falha(FCaminho);
    }
}

void TArquivo::Escreve(std::string_view dados) {
    for (size_t feito = 0; feito < dados.size();) {
        // write may take fewer bytes than asked; the loop resumes from feito until all are
        // written.
        const ssize_t n = ::write(static_cast<int>(FDescritor), dados.data() + feito, dados.size() - feito);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) // nothing written and no reason given: a full disk
            Falha(FCaminho, n < 0 ? errno : ENOSPC);
        feito += static_cast<size_t>(n);
    }
}

void TArquivo::Posiciona(uint64_t deslocamento) {
    if (::lseek(static_cast<int>(FDescritor), static_cast<off_t>(deslocamento), SEEK_SET) < 0)
        Falha(FCaminho);
}

void TArquivo::Trunca() {
    if (::ftruncate(static_cast<int>(FDescritor), 0) != 0)
        Falha(FCaminho);
}

void TArquivo::Sincroniza() {
    if (::fsync(static_cast<int>(FDescritor)) != 0)
        Falha(FCaminho);
}

void TArquivo::DefineModo(EModoArquivo modo) {
    if (::fchmod(static_cast<int>(FDescritor), modo == EModoArquivo::Privado ? 0600 : ModoComum()) != 0)
        Falha(FCaminho);
}

TIdentidadeArquivo TArquivo::Identidade() const {
    struct stat st {};
    if (::fstat(static_cast<int>(FDescritor), &st) != 0)
        Falha(FCaminho);
    // Device and inode together: the same file reached through two names or hard links gives equal
    // values.
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::error_code TArquivo::Trava(bool espera) {
    // With LOCK_NB a lock held elsewhere fails with EWOULDBLOCK, the same value as EAGAIN on
    // Linux, so it compares equal to resource_unavailable_try_again.
    if (Flock(static_cast<int>(FDescritor), LOCK_EX | (espera ? 0 : LOCK_NB)) != 0)
        return {errno, std::generic_category()};
    return {};
}

// --- files

std::optional<TIdentidadeArquivo> IdentidadeDe(const std::string& caminho) {
    struct stat st {};
    // stat follows symbolic links; any failure, not only a missing file, reads as no identity.
    if (::stat(caminho.c_str(), &st) != 0)
        return std::nullopt;
    return TIdentidadeArquivo{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

void SubstituiAtomico(const std::string& temporario, const std::string& destino) {
    {
        // The temporary is reopened only to fsync its data before the rename, so the new name
        // never points at unwritten data.
        const int fd = ::open(temporario.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            Falha(destino);
        const int r = ::fsync(fd);
        const int erro = errno;
        ::close(fd);
        if (r != 0)
            Falha(destino, erro);
    }
    Renomeia(temporario, destino);
}

void GravaAtomico(const std::string& caminho, std::string_view bytes, EModoArquivo modo) {
    const fs::path destino(caminho);
    // "/srv/a.json" gives "/srv/.a.json.XXXXXX": hidden, and beside the target so the rename stays
    // on one file system.
    std::string temporario =
        (destino.parent_path() / ("." + destino.filename().string() + ".XXXXXX")).string();
    TArquivo arquivo;
    try {
        arquivo = TArquivo::CriaUnico(temporario);
    } catch (const std::system_error& e) {
        // The error is raised again naming caminho instead of the temporary's folder.
        throw std::system_error(e.code(), caminho);
    }
    try {
        if (modo == EModoArquivo::Comum) // made private; the file is an ordinary one of its folder
            arquivo.DefineModo(modo);
        // Written, synced and closed before the rename, so a failure in any step leaves caminho as
        // it was.
        arquivo.Escreve(bytes);
        arquivo.Sincroniza();
        arquivo.Fecha();
        // Renomeia and not SubstituiAtomico: the data was just synced through this descriptor.
        Renomeia(temporario, caminho);
    } catch (const std::system_error& e) {
        ::unlink(temporario.c_str());
        throw std::system_error(e.code(), caminho);
    }
}

std::error_code ProvaGravacao(const std::string& pasta) {
    // The permission bits first; they do not tell everything (root passes them, /proc and read-only
    // mounts still take nothing), so a file made and removed decides.
    if (::access(pasta.c_str(), W_OK | X_OK) != 0)
        return std::make_error_code(std::errc::permission_denied);
    // A '/' is added only when the folder does not already end in one.
    std::string teste = pasta + (pasta.empty() || pasta.back() != '/' ? "/" : "") + ".trondel-teste-XXXXXX";
    const int fd = ::mkstemp(teste.data());
    // EDQUOT is reported as ENOSPC so a quota and a full disk both match no_space_on_device.
    if (fd < 0)
        return {errno == EDQUOT ? ENOSPC : errno, std::generic_category()};
    ::close(fd);
    ::unlink(teste.c_str());
    return {};
}

std::FILE* AbreArquivoC(const std::string& caminho, const char* modo) {
    return std::fopen(caminho.c_str(), modo);
}

std::FILE* AbreTemporarioAnonimo() {
    return std::tmpfile();
}

} // namespace trondel
