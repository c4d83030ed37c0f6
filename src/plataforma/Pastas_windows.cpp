#include "plataforma/Pastas.h"
#include "plataforma/ApoioWindows.h"
#include "plataforma/Caminhos.h"
#include "plataforma/Processo.h"

#include <filesystem>

#include <shlobj.h>

namespace trondel {

namespace fs = std::filesystem;
using namespace plataformadetail;

namespace {

std::string PastaConhecida(REFKNOWNFOLDERID pasta) {
    wchar_t* texto = nullptr;
    std::string r;
    if (SUCCEEDED(SHGetKnownFolderPath(pasta, KF_FLAG_DEFAULT, nullptr, &texto)) && texto)
        r = NormalizaCaminho(Utf8(texto, wcslen(texto)));
    CoTaskMemFree(texto);
    return r;
}

} // namespace

std::string ArquivoExecutavel() {
    std::wstring nome(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, nome.data(), static_cast<DWORD>(nome.size()));
        if (n == 0)
            return {};
        if (n < nome.size()) {
            nome.resize(n);
            return NormalizaCaminho(Utf8(nome));
        }
        nome.resize(nome.size() * 2);
    }
}

std::string PastaPessoal() {
    if (const auto perfil = VariavelAmbiente("USERPROFILE"); perfil && !perfil->empty())
        return NormalizaCaminho(*perfil);
    return PastaConhecida(FOLDERID_Profile);
}

std::string PastaConfiguracaoUsuario() {
    std::string base = PastaConhecida(FOLDERID_RoamingAppData);
    if (base.empty())
        if (const auto appdata = VariavelAmbiente("APPDATA"))
            base = NormalizaCaminho(*appdata);
    if (base.empty())
        base = TextoCaminho(fs::current_path());
    return base + "/Trondel";
}

std::string PastaAreaDeTrabalho() {
    const std::string desktop = PastaConhecida(FOLDERID_Desktop);
    return desktop.empty() ? PastaPessoal() + "/Desktop" : desktop;
}

void CriaPastasPrivadas(const std::string& caminho) {
    TAtributosPrivados privado(true);
    fs::path ate;
    for (const auto& parte : Caminho(caminho)) {
        ate /= parte;
        // A drive or a share is no folder to make; an existing folder keeps its ACL.
        CreateDirectoryW(ate.c_str(), privado.Atributos());
    }
}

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
