#include "plataforma/Arquivos.h"
#include "plataforma/ApoioWindows.h"
#include "plataforma/Caminhos.h"
#include "plataforma/Pastas.h"

#include <cwctype>
#include <fcntl.h>
#include <filesystem>
#include <io.h>

namespace trondel {

namespace fs = std::filesystem;
using namespace plataformadetail;

namespace {

constexpr DWORD kCompartilha = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Locks take one byte far past any data: Windows locks keep other handles from reading and writing what
// they cover, and the file is written through other handles (a stdio stream) while it is held.
constexpr DWORD kTravaAlta = 0x40000000;
constexpr int kTentativas = 100;

HANDLE H(intptr_t descritor) {
    return reinterpret_cast<HANDLE>(descritor);
}

intptr_t Descritor(HANDLE h) {
    return reinterpret_cast<intptr_t>(h);
}

OVERLAPPED PosicaoTrava() {
    OVERLAPPED ov{};
    ov.OffsetHigh = kTravaAlta;
    return ov;
}

// The folder part of a path, with its '/' ("./" when there is none).
std::string PastaDe(const std::string& caminho) {
    const auto barra = caminho.find_last_of("/\\");
    return barra == std::string::npos ? std::string("./") : caminho.substr(0, barra + 1);
}

// A name that was taken, or one being deleted (the system answers "access denied" for it).
bool NomeOcupado(DWORD erro) {
    return erro == ERROR_FILE_EXISTS || erro == ERROR_ALREADY_EXISTS || erro == ERROR_ACCESS_DENIED;
}

// A new file under a unique name made from modelo (which gets the name chosen).
HANDLE CriaArquivoUnico(std::string& modelo, SECURITY_ATTRIBUTES* atributos, DWORD flags) {
    DWORD erro = ERROR_FILE_EXISTS;
    for (int i = 0; i < kTentativas; ++i) {
        std::string nome = modelo;
        SorteiaNome(nome);
        const HANDLE h = CreateFileW(Largo(nome).c_str(), GENERIC_READ | GENERIC_WRITE, kCompartilha,
                                     atributos, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            modelo = nome;
            return h;
        }
        erro = GetLastError();
        // Access denied may also be a folder that takes nothing: try once more, then say so.
        if (!NomeOcupado(erro) || (erro == ERROR_ACCESS_DENIED && i > 0))
            break;
    }
    Falha(PastaDe(modelo), erro);
}

// Written through: the rename is on the disk when the call returns, as fsync of the folder gives. A
// destination open elsewhere without delete sharing (a reader, a virus scanner) refuses to be replaced:
// such holds are short, so the rename is tried again for a second before it fails.
DWORD SubstituiNome(const std::string& origem, const std::string& destino) {
    const std::wstring de = Largo(origem), para = Largo(destino);
    for (int i = 0;; ++i) {
        if (MoveFileExW(de.c_str(), para.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        const DWORD erro = GetLastError();
        if ((erro != ERROR_ACCESS_DENIED && erro != ERROR_SHARING_VIOLATION &&
             erro != ERROR_LOCK_VIOLATION) ||
            i == 50)
            return erro;
        Sleep(20);
    }
}

void Renomeia(const std::string& origem, const std::string& destino) {
    if (const DWORD erro = SubstituiNome(origem, destino))
        Falha(destino, erro);
}

// '*' and '?' against wide characters already in upper case.
bool Combina(const wchar_t* nome, const wchar_t* mascara) {
    if (*mascara == L'\0')
        return *nome == L'\0';
    if (*mascara == L'*') {
        for (const wchar_t* n = nome;; ++n) {
            if (Combina(n, mascara + 1))
                return true;
            if (*n == L'\0')
                return false;
        }
    }
    if (*nome == L'\0')
        return false;
    return (*mascara == L'?' || *mascara == *nome) && Combina(nome + 1, mascara + 1);
}

std::wstring Maiusculas(std::wstring texto) {
    if (!texto.empty())
        CharUpperBuffW(texto.data(), static_cast<DWORD>(texto.size()));
    return texto;
}

} // namespace

// --- TArquivo

TArquivo TArquivo::Abre(const std::string& caminho, EAbertura abertura, bool segueLink) {
    const bool leitura = abertura == EAbertura::Leitura;
    TAtributosPrivados privado(false);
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
    FDescritor = -1;
    if (!CloseHandle(h))
        Falha(FCaminho);
}

size_t TArquivo::Le(void* destino, size_t n) {
    DWORD lidos = 0;
    const DWORD pedido = n > 0x10000000 ? 0x10000000 : static_cast<DWORD>(n);
    if (!ReadFile(H(FDescritor), destino, pedido, &lidos, nullptr)) {
        const DWORD erro = GetLastError();
        if (erro == ERROR_BROKEN_PIPE || erro == ERROR_HANDLE_EOF)
            return 0;
        Falha(FCaminho, erro);
    }
    return lidos;
}

std::string TArquivo::LeTudo() {
    std::string texto;
    char bloco[8192];
    for (size_t n; (n = Le(bloco, sizeof bloco)) != 0;)
        texto.append(bloco, n);
    return texto;
}

void TArquivo::Escreve(std::string_view dados) {
    for (size_t feito = 0; feito < dados.size();) {
        const size_t resta = dados.size() - feito;
        DWORD escritos = 0;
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
    return {info.dwVolumeSerialNumber, (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::error_code TArquivo::Trava(bool espera) {
    OVERLAPPED ov = PosicaoTrava();
    if (LockFileEx(H(FDescritor), LOCKFILE_EXCLUSIVE_LOCK | (espera ? 0 : LOCKFILE_FAIL_IMMEDIATELY), 0, 1, 0,
                   &ov))
        return {};
    const DWORD erro = GetLastError();
    if (erro == ERROR_LOCK_VIOLATION || erro == ERROR_IO_PENDING)
        return std::make_error_code(std::errc::resource_unavailable_try_again);
    return CodigoWindows(erro);
}

// --- files

std::optional<TIdentidadeArquivo> IdentidadeDe(const std::string& caminho) {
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
    TAtributosPrivados privado(false);
    HANDLE h;
    try {
        h = CriaArquivoUnico(temporario, modo == EModoArquivo::Privado ? privado.Atributos() : nullptr, 0);
    } catch (const std::system_error& e) {
        throw std::system_error(e.code(), caminho);
    }
    DWORD erro = 0;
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
    if (!CloseHandle(h) && erro == 0)
        erro = GetLastError();
    if (erro == 0)
        erro = SubstituiNome(temporario, caminho);
    if (erro != 0) {
        DeleteFileW(Largo(temporario).c_str());
        Falha(caminho, erro);
    }
}

std::error_code ProvaGravacao(const std::string& pasta) {
    std::string teste = pasta + (pasta.empty() || (pasta.back() != '/' && pasta.back() != '\\') ? "/" : "") +
                        ".trondel-teste-XXXXXX";
    try {
        CloseHandle(CriaArquivoUnico(teste, nullptr, FILE_FLAG_DELETE_ON_CLOSE));
    } catch (const std::system_error& e) {
        return e.code();
    }
    return {};
}

std::FILE* AbreArquivoC(const std::string& caminho, const char* modo) {
    return _wfopen(Largo(caminho).c_str(), Largo(modo).c_str());
}

std::FILE* AbreTemporarioAnonimo() {
    // tmpfile() of the C library makes its file in the root of the drive, which a user may not write.
    wchar_t pasta[MAX_PATH + 1];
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
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, "w+b");
    if (!f)
        _close(fd);
    return f;
}

// --- paths

fs::path Caminho(const std::string& utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string TextoCaminho(const fs::path& caminho) {
    const std::u8string texto = caminho.generic_u8string();
    return std::string(reinterpret_cast<const char*>(texto.data()), texto.size());
}

std::string NormalizaCaminho(const std::string& texto) {
    std::string r = texto;
    for (char& c : r)
        if (c == '\\')
            c = '/';
    return r;
}

bool CaminhoAbsoluto(const std::string& caminho) {
    const auto separador = [](char c) { return c == '/' || c == '\\'; };
    if (!caminho.empty() && separador(caminho[0]))
        return true;
    const bool letra = caminho.size() >= 3 &&
                       ((caminho[0] >= 'A' && caminho[0] <= 'Z') || (caminho[0] >= 'a' && caminho[0] <= 'z'));
    return letra && caminho[1] == ':' && separador(caminho[2]);
}

std::string CaminhoDoWindows(const std::string& texto, const std::function<std::string()>&) {
    return NormalizaCaminho(texto);
}

bool CombinaMascara(const std::string& nome, const std::string& mascara) {
    return Combina(Maiusculas(Largo(nome)).c_str(), Maiusculas(Largo(mascara)).c_str());
}

// --- folders

bool EhPastaSemLink(const std::string& caminho) {
    const DWORD atributos = GetFileAttributesW(Largo(caminho).c_str());
    return atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_DIRECTORY) &&
           !(atributos & FILE_ATTRIBUTE_REPARSE_POINT);
}

// --- folders held by a lock

namespace {

const char* const kArquivoTrava = "/.trava";

} // namespace

TPastaTravada::TPastaTravada(const std::string& modelo) {
    TAtributosPrivados privado(true);
    std::string nome;
    DWORD erro = ERROR_ALREADY_EXISTS;
    for (int i = 0; i < kTentativas && NomeOcupado(erro); ++i) {
        nome = modelo;
        SorteiaNome(nome);
        erro = CreateDirectoryW(Largo(nome).c_str(), privado.Atributos()) ? 0 : GetLastError();
        if (erro == ERROR_ACCESS_DENIED && i > 0)
            break;
    }
    if (erro != 0)
        Falha(PastaDe(modelo), erro);
    // A folder cannot be locked here: a file inside stands for it, deleted when its handle goes (with the
    // process, however it ends).
    const HANDLE h =
        CreateFileW(Largo(nome + kArquivoTrava).c_str(), GENERIC_READ | GENERIC_WRITE, kCompartilha, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    OVERLAPPED ov = PosicaoTrava();
    if (h == INVALID_HANDLE_VALUE || !LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &ov)) {
        erro = GetLastError();
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        RemoveDirectoryW(Largo(nome).c_str());
        Falha(nome, erro);
    }
    FCaminho = nome;
    FTrava = Descritor(h);
}

TPastaTravada::~TPastaTravada() {
    if (FTrava != -1)
        CloseHandle(H(FTrava));
}

void TPastaTravada::Remove() {
    // The lock file first: a folder with an open file in it cannot go.
    if (FTrava != -1)
        CloseHandle(H(FTrava));
    FTrava = -1;
    std::error_code ec;
    fs::remove_all(trondel::Caminho(FCaminho), ec);
}

bool TPastaTravada::Abandonada(const std::string& pasta) {
    if (!EhPastaSemLink(pasta))
        return false;
    const HANDLE h = CreateFileW(Largo(pasta + kArquivoTrava).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 kCompartilha, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND; // gone with the process that held it
    OVERLAPPED ov = PosicaoTrava();
    const bool livre = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov);
    CloseHandle(h);
    return livre;
}

namespace {

// The folder's full path as the system resolves it (links, short names, letter case), so that every
// spelling of one folder gives one name.
std::wstring NomeTravaPasta(const std::string& pasta) {
    const HANDLE h = CreateFileW(Largo(pasta).c_str(), 0, kCompartilha, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        Falha(pasta);
    std::wstring final(MAX_PATH, L'\0');
    DWORD n =
        GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    if (n >= final.size()) {
        final.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()),
                                      FILE_NAME_NORMALIZED);
    }
    CloseHandle(h);
    if (n == 0 || n >= final.size())
        final = Largo(TextoCaminho(fs::absolute(Caminho(pasta))));
    else
        final.resize(n);
    final = Maiusculas(final);
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const wchar_t c : final) {
        hash ^= static_cast<uint16_t>(c);
        hash *= 1099511628211ull;
    }
    wchar_t nome[64];
    swprintf(nome, 64, L"Local\\Trondel-pasta-%016llx", static_cast<unsigned long long>(hash));
    return nome;
}

} // namespace

TTravaPasta::TTravaPasta(const std::string& pasta) {
    const HANDLE h = CreateMutexW(nullptr, FALSE, NomeTravaPasta(pasta).c_str());
    if (!h)
        Falha(pasta);
    const DWORD r = WaitForSingleObject(h, INFINITE);
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) { // abandoned: its holder died, it is ours now
        const DWORD erro = GetLastError();
        CloseHandle(h);
        Falha(pasta, erro);
    }
    FTrava = Descritor(h);
}

TTravaPasta::~TTravaPasta() {
    // Held by the thread that waited for it: the object lives within one function.
    ReleaseMutex(H(FTrava));
    CloseHandle(H(FTrava));
}

} // namespace trondel
