#pragma once

// For the Windows part of this room only.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h> // before windows.h, which would bring the old winsock.h
#include <windows.h>

#include <cstdint>
#include <string>
#include <system_error>

namespace trondel::plataformadetail {

std::wstring Largo(const std::string& utf8);
std::string Utf8(const wchar_t* texto, size_t n);
std::string Utf8(const std::wstring& texto);

// Windows error codes (GetLastError, WSAGetLastError): the message is the system's own text, in the
// user's language; comparing with std::errc works through the errno value each one stands for.
const std::error_category& CategoriaWindows();
std::error_code CodigoWindows(DWORD erro);
[[noreturn]] void Falha(const std::string& onde, DWORD erro = GetLastError());

// Security attributes that keep a new file or folder to the user, SYSTEM and Administrators; a folder
// passes them on to what is made in it. Without them (when they cannot be built) the object gets what
// its folder passes on.
class TAtributosPrivados {
public:
    explicit TAtributosPrivados(bool pasta);
    ~TAtributosPrivados();
    TAtributosPrivados(const TAtributosPrivados&) = delete;
    TAtributosPrivados& operator=(const TAtributosPrivados&) = delete;
    SECURITY_ATTRIBUTES* Atributos() { return FDescritor ? &FAtributos : nullptr; }

private:
    SECURITY_ATTRIBUTES FAtributos{};
    PSECURITY_DESCRIPTOR FDescritor = nullptr;
};

// Shared by every handle this room opens: nothing it holds keeps another from reading, writing, renaming or
// deleting the file (the POSIX way, which the rest of the program counts on).
constexpr DWORD kCompartilha = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int kTentativas = 100; // names drawn before giving up

inline HANDLE H(intptr_t descritor) {
    return reinterpret_cast<HANDLE>(descritor);
}
inline intptr_t Descritor(HANDLE h) {
    return reinterpret_cast<intptr_t>(h);
}

// Where locks are taken: one byte far past any data. Windows locks keep other handles from reading and
// writing what they cover, and a locked file is written through other handles (a stdio stream).
OVERLAPPED PosicaoTrava();
// The folder part of a path, with its '/' ("./" when there is none).
std::string PastaDe(const std::string& caminho);
// A name that was taken, or one being deleted (the system answers "access denied" for it).
bool NomeOcupado(DWORD erro);
// A new file under a unique name made from modelo ("...XXXXXX"), which gets the name chosen.
HANDLE CriaArquivoUnico(std::string& modelo, SECURITY_ATTRIBUTES* atributos, DWORD flags);
std::wstring Maiusculas(std::wstring texto);

// Replaces the final "XXXXXX" of modelo with random letters and digits (lower case: names do not tell
// case apart here).
void SorteiaNome(std::string& modelo);

} // namespace trondel::plataformadetail
