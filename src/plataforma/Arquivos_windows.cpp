/*
 * Windows implementation of Arquivos.h over Win32 handles, kept in the same intptr_t field as the
 * Linux descriptor through H and Descritor. Every handle shares read, write and delete
 * (kCompartilha), so others may rename or delete files held open here; errors become
 * std::system_error through Falha and CategoriaWindows. Durability comes from FlushFileBuffers for
 * the data and a write-through MoveFileExW for the rename, with SubstituiNome retrying briefly
 * while another process holds the destination.
 */
#include "plataforma/Arquivos.h"
#include "plataforma/ApoioWindows.h"
#include "plataforma/Caminhos.h"

#include <fcntl.h>
#include <filesystem>
#include <io.h>

namespace trondel {

namespace fs = std::filesystem;
using namespace plataformadetail;

namespace {

// Written through: the rename is on the disk when the call returns, as fsync of the folder gives. A
// destination open elsewhere without delete sharing (a reader, a virus scanner) refuses to be replaced:
// such holds are short, so the rename is tried again for a second before it fails.
DWORD SubstituiNome(const std::string& origem, const std::string& destino) {
    const std::wstring de = Largo(origem), para = Largo(destino);
    // Up to 51 tries with 20 ms between them: 50 waits, about a second, before the last error is
    // returned.
    for (int i = 0;; ++i) {
        if (MoveFileExW(de.c_str(), para.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        const DWORD erro = GetLastError();
        // Only errors a short hold can cause are retried; any other, e.g. ERROR_NOT_SAME_DEVICE,
        // returns at once.
        if ((erro != ERROR_ACCESS_DENIED && erro != ERROR_SHARING_VIOLATION &&
             erro != ERROR_LOCK_VIOLATION) ||
            i == 50)
            return erro;
        Sleep(20);
    }
}

void Renomeia(const std::string& origem, const std::string& destino) {
    // Zero is success; any other value is the Windows error, reported naming destino.
    if (const DWORD erro = SubstituiNome(origem, destino))
        Falha(destino, erro);
}

} // namespace

// --- TArquivo

TArquivo TArquivo::Abre(const std::string& caminho, EAbertura abertura, bool segueLink) {
    const bool leitura = abertura == EAbertura::Leitura;
    TAtributosPrivados privado(false);
    // OPEN_ALWAYS opens or creates; the private attributes take effect only when the file is made,
    // so an existing file keeps its ACL. FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather
    // than failing as on Linux.
    const HANDLE h = CreateFileW(
        Largo(caminho).c_str(), leitura ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE, kCompartilha,
        leitura ? nullptr : privado.Atributos(), leitura ? OPEN_EXISTING : OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | (segueLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (h == INVALID_HANDLE_VALUE)
        Falha(caminho);
    TArquivo a;
    a.FCaminho = caminho;
    a.FDescritor = Descritor(h);
    return a;
}

TArquivo TArquivo::CriaUnico(std::string& modelo) {
    // No attributes: the file takes what its folder passes on, and modelo gets the drawn name.
    const HANDLE h = CriaArquivoUnico(modelo, nullptr, 0);
    TArquivo a;
    a.FCaminho = modelo;
    a.FDescritor = Descritor(h);
    return a;
}

TArquivo::~TArquivo() {
    if (FDescritor != -1)
        CloseHandle(H(FDescritor));
}

TArquivo::TArquivo(TArquivo&& outro) noexcept
    : FCaminho(std::move(outro.FCaminho)), FDescritor(outro.FDescritor) {
    outro.FDescritor = -1;
}

TArquivo& TArquivo::operator=(TArquivo&& outro) noexcept {
    if (this != &outro) {
        if (FDescritor != -1)
            CloseHandle(H(FDescritor));
        FCaminho = std::move(outro.FCaminho);
        FDescritor = outro.FDescritor;
        outro.FDescritor = -1;
    }
    return *this;
}

bool TArquivo::Aberto() const {
    return FDescritor != -1;
}

void TArquivo::Fecha() {
    if (FDescritor == -1)
        return;
    const HANDLE h = H(FDescritor);
    // Marked closed first, so a failing CloseHandle that throws is not repeated by the destructor.
    FDescritor = -1;
    if (!CloseHandle(h))
        Falha(FCaminho);
}

size_t TArquivo::Le(void* destino, size_t n) {
    DWORD lidos = 0;
    // Each call asks for at most 0x10000000 bytes so the count fits a DWORD; a caller such as
    // LeTudo loops for the rest.
    const DWORD pedido = n > 0x10000000 ? 0x10000000 : static_cast<DWORD>(n);
    if (!ReadFile(H(FDescritor), destino, pedido, &lidos, nullptr)) {
        const DWORD erro = GetLastError();
        // A closed pipe or an end-of-file error means no more data, so 0 is returned as at the end
        // of a file.
        if (erro == ERROR_BROKEN_PIPE || erro == ERROR_HANDLE_EOF)
            return 0;
        Falha(FCaminho, erro);
    }
    return lidos;
}

void TArquivo::Escreve(std::string_view dados) {
    for (size_t feito = 0; feito < dados.size();) {
        const size_t resta = dados.size() - feito;
        DWORD escritos = 0;
        // The same per-call cap as Le; a partial write resumes from feito.
        if (!WriteFile(H(FDescritor), dados.data() + feito,
                       resta > 0x10000000 ? 0x10000000 : static_cast<DWORD>(resta), &escritos, nullptr))
            Falha(FCaminho);
        if (escritos == 0) // nothing written and no reason given: a full disk
            Falha(FCaminho, ERROR_DISK_FULL);
        feito += escritos;
    }
}

void TArquivo::Posiciona(uint64_t deslocamento) {
    LARGE_INTEGER p;
    p.QuadPart = static_cast<LONGLONG>(deslocamento);
    if (!SetFilePointerEx(H(FDescritor), p, nullptr, FILE_BEGIN))
        Falha(FCaminho);
}

void TArquivo::Trunca() {
    // Like ftruncate, the position stays where it is.
    FILE_END_OF_FILE_INFO fim{};
    // A zeroed FILE_END_OF_FILE_INFO puts the end at offset 0.
    if (!SetFileInformationByHandle(H(FDescritor), FileEndOfFileInfo, &fim, sizeof fim))
        Falha(FCaminho);
}

void TArquivo::Sincroniza() {
    if (!FlushFileBuffers(H(FDescritor)))
        Falha(FCaminho);
}

void TArquivo::DefineModo(EModoArquivo) {}

TIdentidadeArquivo TArquivo::Identidade() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(H(FDescritor), &info))
        Falha(FCaminho);
    // The volume serial and the file index joined from its halves: high 1 and low 2 give
    // 0x100000002.
    return {info.dwVolumeSerialNumber, (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::error_code TArquivo::Trava(bool espera) {
    OVERLAPPED ov = PosicaoTrava();
    // One byte at PosicaoTrava, exclusive; LockFileEx locks per handle, so another TArquivo of the
    // same process is kept out too.
    if (LockFileEx(H(FDescritor), LOCKFILE_EXCLUSIVE_LOCK | (espera ? 0 : LOCKFILE_FAIL_IMMEDIATELY), 0, 1, 0,
                   &ov))
        return {};
    const DWORD erro = GetLastError();
    // With LOCKFILE_FAIL_IMMEDIATELY a lock held elsewhere gives ERROR_LOCK_VIOLATION; it and
    // ERROR_IO_PENDING become the try-again code the header promises.
    if (erro == ERROR_LOCK_VIOLATION || erro == ERROR_IO_PENDING)
        return std::make_error_code(std::errc::resource_unavailable_try_again);
    return CodigoWindows(erro);
}

// --- files

std::optional<TIdentidadeArquivo> IdentidadeDe(const std::string& caminho) {
    // Access 0 asks only for metadata, and FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too;
    // without the reparse flag links are followed.
    const HANDLE h = CreateFileW(Largo(caminho).c_str(), 0, kCompartilha, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!ok)
        return std::nullopt;
    return TIdentidadeArquivo{info.dwVolumeSerialNumber,
                              (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

void SubstituiAtomico(const std::string& temporario, const std::string& destino) {
    const HANDLE h = CreateFileW(Largo(temporario).c_str(), GENERIC_WRITE, kCompartilha, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        Falha(destino);
    const bool ok = FlushFileBuffers(h);
    // GetLastError is read before CloseHandle, which could change it.
    const DWORD erro = GetLastError();
    CloseHandle(h);
    if (!ok)
        Falha(destino, erro);
    Renomeia(temporario, destino);
}

void GravaAtomico(const std::string& caminho, std::string_view bytes, EModoArquivo modo) {
    const fs::path destino = Caminho(caminho);
    std::string temporario =
        TextoCaminho(destino.parent_path() / Caminho("." + TextoCaminho(destino.filename()) + ".XXXXXX"));
    // Built before the call so its descriptor is alive while CriaArquivoUnico uses it.
    TAtributosPrivados privado(false);
    HANDLE h;
    try {
        // Privado gets the private ACL, or the folder's when it could not be built; Comum always
        // gets the folder's.
        h = CriaArquivoUnico(temporario, modo == EModoArquivo::Privado ? privado.Atributos() : nullptr, 0);
    } catch (const std::system_error& e) {
        throw std::system_error(e.code(), caminho);
    }
    DWORD erro = 0;
    // Errors are kept instead of thrown so the handle is still closed and the temporary deleted
    // below.
    for (size_t feito = 0; erro == 0 && feito < bytes.size();) {
        const size_t resta = bytes.size() - feito;
        DWORD escritos = 0;
        if (WriteFile(h, bytes.data() + feito, resta > 0x10000000 ? 0x10000000 : static_cast<DWORD>(resta),
                      &escritos, nullptr))
            feito += escritos;
        else
            erro = GetLastError();
    }
    if (erro == 0 && !FlushFileBuffers(h))
        erro = GetLastError();
    // The handle is closed in every case; its error counts only when no earlier one was kept.
    if (!CloseHandle(h) && erro == 0)
        erro = GetLastError();
    if (erro == 0)
        erro = SubstituiNome(temporario, caminho);
    if (erro != 0) {
        // The temporary is removed on any failure, a failed rename included, and the error
        // reported naming caminho.
        DeleteFileW(Largo(temporario).c_str());
        Falha(caminho, erro);
    }
}

std::error_code ProvaGravacao(const std::string& pasta) {
    std::string teste = pasta + (pasta.empty() || (pasta.back() != '/' && pasta.back() != '\\') ? "/" : "") +
                        ".trondel-teste-XXXXXX";
    try {
        // FILE_FLAG_DELETE_ON_CLOSE removes the test file when the handle closes. The code
        // returned is in CategoriaWindows, whose errno conditions make ERROR_ACCESS_DENIED equal
        // permission_denied and ERROR_DISK_FULL equal no_space_on_device.
        CloseHandle(CriaArquivoUnico(teste, nullptr, FILE_FLAG_DELETE_ON_CLOSE));
    } catch (const std::system_error& e) {
        return e.code();
    }
    return {};
}

std::FILE* AbreArquivoC(const std::string& caminho, const char* modo) {
    // The mode string is widened as well, since _wfopen takes both as wide text.
    return _wfopen(Largo(caminho).c_str(), Largo(modo).c_str());
}

std::FILE* AbreTemporarioAnonimo() {
    // tmpfile() of the C library makes its file in the root of the drive, which a user may not write.
    wchar_t pasta[MAX_PATH + 1];
    // n is the length without the terminator; more than MAX_PATH means the path did not fit.
    const DWORD n = GetTempPathW(MAX_PATH + 1, pasta);
    if (n == 0 || n > MAX_PATH)
        return nullptr;
    std::string modelo = Utf8(pasta, n) + "trondel-XXXXXX.tmp";
    // The name is sorted before ".tmp": the model's X's must end it.
    modelo.resize(modelo.size() - 4);
    HANDLE h;
    try {
        h = CriaArquivoUnico(modelo, nullptr, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
    } catch (const std::system_error&) {
        return nullptr;
    }
    // From here the CRT descriptor owns the handle; on failure the handle is still this code's to
    // close.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, "w+b");
    // _close of the descriptor also closes the handle it owns.
    if (!f)
        _close(fd);
    // Closing the stream closes the handle, and FILE_FLAG_DELETE_ON_CLOSE then removes the file.
    return f;
}

} // namespace trondel
