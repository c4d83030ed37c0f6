/*
 * Windows helpers the file code builds on: UTF-8 and UTF-16 conversion for the wide API, an error
 * category that turns GetLastError and WSAGetLastError codes into std::system_error with the
 * system's text and errno-based conditions, security attributes for private files, and creation of
 * files under random unique names. CriaArquivoUnico ties these together: SorteiaNome draws each
 * name, Largo widens it for CreateFileW, NomeOcupado decides whether to draw again, and Falha
 * reports the last error against the folder that PastaDe gives.
 */
#include "plataforma/ApoioWindows.h"

#include <cerrno>
#include <stdexcept>

#include <bcrypt.h>
#include <sddl.h>

namespace trondel::plataformadetail {

std::wstring Largo(const std::string& utf8) {
    if (utf8.empty())
        return {};
    // The first call, with no buffer, only measures the UTF-16 length; the second fills a string
    // of exactly that size.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring largo(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), largo.data(), n);
    return largo;
}

std::string Utf8(const wchar_t* texto, size_t n) {
    if (n == 0)
        return {};
    // n counts wide characters, not bytes, and the text need not end in a terminator; the same
    // measure-then-fill steps as Largo.
    const int t = WideCharToMultiByte(CP_UTF8, 0, texto, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(t), '\0');
    WideCharToMultiByte(CP_UTF8, 0, texto, static_cast<int>(n), utf8.data(), t, nullptr, nullptr);
    return utf8;
}

std::string Utf8(const std::wstring& texto) {
    return Utf8(texto.data(), texto.size());
}

namespace {

// The errno value a Windows error stands for; EIO for the rest.
int ErrnoDe(DWORD erro) {
    // Win32 codes and Winsock codes go through this one switch, since the category is used for
    // both.
    switch (erro) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
    case ERROR_PRIVILEGE_NOT_HELD:
    case WSAEACCES:
        return EACCES;
    case ERROR_LOCK_VIOLATION:
        return EWOULDBLOCK;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case 1295: // ERROR_DISK_QUOTA_EXCEEDED, missing from the headers
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_HANDLE:
    case WSAENOTSOCK:
        return EBADF;
    case ERROR_TOO_MANY_OPEN_FILES:
    case WSAEMFILE:
        return EMFILE;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_SUPPORTED:
        return ENOTSUP;
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_PARAMETER:
    case WSAEINVAL:
        return EINVAL;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case WSAECONNREFUSED:
        return ECONNREFUSED;
    case WSAECONNRESET:
        return ECONNRESET;
    case WSAETIMEDOUT:
        return ETIMEDOUT;
    case WSAEINTR:
        return EINTR;
    case WSAEWOULDBLOCK:
        return EWOULDBLOCK;
    case WSAENETUNREACH:
        return ENETUNREACH;
    case WSAEHOSTUNREACH:
        return EHOSTUNREACH;
    case WSAENETDOWN:
        return ENETDOWN;
    case WSAEADDRNOTAVAIL:
        return EADDRNOTAVAIL;
    case WSAEAFNOSUPPORT:
        return EAFNOSUPPORT;
    case WSAENOBUFS:
        return ENOBUFS;
    case WSAEMSGSIZE:
        return EMSGSIZE;
    default:
        return EIO;
    }
}

class TCategoriaWindows : public std::error_category {
public:
    const char* name() const noexcept override { return "windows"; }
    // Giving every code a generic condition is what lets a Windows error_code compare equal to
    // std::errc, e.g. ERROR_SHARING_VIOLATION to std::errc::permission_denied through EACCES.
    std::error_condition default_error_condition(int erro) const noexcept override {
        return {ErrnoDe(static_cast<DWORD>(erro)), std::generic_category()};
    }
    std::string message(int erro) const override {
        wchar_t* texto = nullptr;
        // The system allocates the buffer, freed below with LocalFree, and language 0 lets it
        // choose the user's; n is the length in wide characters, 0 when there is no text for the
        // code.
        const DWORD n = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, static_cast<DWORD>(erro), 0, reinterpret_cast<LPWSTR>(&texto), 0, nullptr);
        std::string mensagem = n ? Utf8(texto, n) : std::string();
        LocalFree(texto);
        // The system ends its texts with a full stop and a line break; ours add their own.
        while (!mensagem.empty() && (mensagem.back() == '\n' || mensagem.back() == '\r' ||
                                     mensagem.back() == '.' || mensagem.back() == ' '))
            mensagem.pop_back();
        // A code with no system text, or one that is only trailing punctuation, yields "erro " and
        // the code in decimal.
        return mensagem.empty() ? "erro " + std::to_string(static_cast<unsigned long>(erro)) : mensagem;
    }
};

} // namespace

const std::error_category& CategoriaWindows() {
    // A function-local static: built on first use, and the one object every error_code from
    // CodigoWindows refers to, so their categories compare equal.
    static const TCategoriaWindows categoria;
    return categoria;
}

std::error_code CodigoWindows(DWORD erro) {
    return {static_cast<int>(erro), CategoriaWindows()};
}

void Falha(const std::string& onde, DWORD erro) {
    throw std::system_error(CodigoWindows(erro), onde);
}

TAtributosPrivados::TAtributosPrivados(bool pasta) {
    // The user's own SID in the descriptor, not "owner rights": an elevated process would otherwise make
    // Administrators the owner.
    HANDLE token = nullptr;
    // Any failure on the way leaves FDescritor null, so Atributos() returns nullptr and the caller
    // falls back to what the folder passes on.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return;
    DWORD tamanho = 0;
    // This call, with no buffer, fails and only reports in tamanho the size TokenUser needs.
    GetTokenInformation(token, TokenUser, nullptr, 0, &tamanho);
    std::string dados(tamanho, '\0');
    wchar_t* sid = nullptr;
    if (tamanho && GetTokenInformation(token, TokenUser, dados.data(), tamanho, &tamanho))
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(dados.data())->User.Sid, &sid);
    CloseHandle(token);
    if (!sid)
        return;
    // Protected (P): nothing inherited from above; OICI: what the folder holds gets the same.
    const std::wstring heranca = pasta ? L"OICI" : L"";
    // For a folder the result is "D:P(A;OICI;FA;;;<user sid>)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)":
    // full access for the user, SYSTEM and Administrators, and no entry for anyone else.
    const std::wstring sddl =
        L"D:P(A;" + heranca + L";FA;;;" + sid + L")(A;" + heranca + L";FA;;;SY)(A;" + heranca + L";FA;;;BA)";
    LocalFree(sid);
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &FDescritor,
                                                              nullptr))
        FDescritor = nullptr;
    // Filled even when FDescritor is null; Atributos() keeps the struct from being used in that
    // case.
    FAtributos.nLength = sizeof FAtributos;
    FAtributos.lpSecurityDescriptor = FDescritor;
    FAtributos.bInheritHandle = FALSE;
}

TAtributosPrivados::~TAtributosPrivados() {
    if (FDescritor)
        LocalFree(FDescritor);
}

void SorteiaNome(std::string& modelo) {
    static const char letras[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // A model that does not end in six X's is rejected with invalid_argument naming the model,
    // before any random bytes are drawn.
    if (modelo.size() < 6 || modelo.compare(modelo.size() - 6, 6, "XXXXXX") != 0)
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), modelo);
    unsigned char sorteio[6];
    if (BCryptGenRandom(nullptr, sorteio, sizeof sorteio, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        throw std::system_error(std::make_error_code(std::errc::io_error), modelo);
    // Each random byte picks a character by its remainder over 36: a byte of 40 gives 4, the
    // letter 'e'.
    for (size_t i = 0; i < 6; ++i)
        modelo[modelo.size() - 6 + i] = letras[sorteio[i] % 36];
}

OVERLAPPED PosicaoTrava() {
    OVERLAPPED ov{};
    // OffsetHigh holds the upper 32 bits of the offset, so the locked byte is at 2^62, beyond any
    // real file size.
    ov.OffsetHigh = 0x40000000;
    return ov;
}

std::string PastaDe(const std::string& caminho) {
    // Both separators count: "C:\a\b.txt" gives "C:\a\".
    const auto barra = caminho.find_last_of("/\\");
    return barra == std::string::npos ? std::string("./") : caminho.substr(0, barra + 1);
}

bool NomeOcupado(DWORD erro) {
    // ERROR_ACCESS_DENIED is accepted as a taken name; CriaArquivoUnico limits how often that case
    // is retried.
    return erro == ERROR_FILE_EXISTS || erro == ERROR_ALREADY_EXISTS || erro == ERROR_ACCESS_DENIED;
}

HANDLE CriaArquivoUnico(std::string& modelo, SECURITY_ATTRIBUTES* atributos, DWORD flags) {
    // Starts as a name clash, so that is the error reported if the loop ends by running out of
    // tries.
    DWORD erro = ERROR_FILE_EXISTS;
    for (int i = 0; i < kTentativas; ++i) {
        // Each try draws from a fresh copy of the model, and modelo changes only once a file was
        // made.
        std::string nome = modelo;
        SorteiaNome(nome);
        // CREATE_NEW fails instead of opening a file that already has the name, which is what
        // makes the name unique.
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
    // Reached after all tries or on any other error; the failure names the folder, not the drawn
    // name, and Falha never returns.
    Falha(PastaDe(modelo), erro);
}

std::wstring Maiusculas(std::wstring texto) {
    // The copy is converted in place; an empty string is returned without calling the system.
    if (!texto.empty())
        CharUpperBuffW(texto.data(), static_cast<DWORD>(texto.size()));
    return texto;
}

} // namespace trondel::plataformadetail
