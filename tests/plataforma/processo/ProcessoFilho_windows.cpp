/*
 * Starts the child with CreateProcessW, in a hidden window with a console of its own, and keeps
 * its process handle, which only the destructor closes. A console event cannot be sent to another
 * console. So Interrompe writes one letter to a file in the child's folder, and the child, in
 * PedidoDeInterrupcao, reads that letter and raises the event in its own console. Espera waits on
 * the handle and keeps the exit code in FCodigo.
 */
#include "processo/ProcessoFilho.h"

#include <stdexcept>

#include "plataforma/ApoioWindows.h"
#include "plataforma/Pastas.h"

namespace trondel::test {

using plataformadetail::Largo;

TProcessoFilho::TProcessoFilho(const std::string& papel, const std::string& arg) : FArg(arg) {
    const std::string valor = papel + "\t" + arg;
    // The environment argument is nullptr, so the child copies this process's environment at
    // creation; the variable is removed right after, before any throw.
    DefineVariavel(kVariavelFilho, &valor);
    const std::wstring exe = Largo(ArquivoExecutavel());
    // The executable is quoted so that a path with spaces stays one argument; CreateProcessW may
    // write into the command line, hence a non-const buffer passed through data().
    std::wstring linha =
        L"\"" + exe + L"\" --gtest_filter=Filho.DISABLED_Papel --gtest_also_run_disabled_tests";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // SW_HIDE is honoured only when STARTF_USESHOWWINDOW is set.
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi{};
    // A console of its own: its console events reach nobody else (the test runner above all).
    const BOOL ok = CreateProcessW(exe.c_str(), linha.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                                   nullptr, nullptr, &si, &pi);
    DefineVariavel(kVariavelFilho, nullptr);
    if (!ok)
        throw std::runtime_error("CreateProcessW falhou");
    // Only the process handle is kept; the thread handle is not needed and is closed now.
    CloseHandle(pi.hThread);
    FId = pi.dwProcessId;
    FHandle = pi.hProcess;
}

TProcessoFilho::~TProcessoFilho() {
    if (Espera(0) < 0) {
        Mata();
        Espera(10000);
    }
    CloseHandle(FHandle);
}

void TProcessoFilho::Interrompe(bool ctrlC) {
    // CREATE_ALWAYS replaces an earlier request. The file holds one byte, 'c' for Ctrl+C and 'b'
    // for Ctrl+Break. Unlike Mata, this runs even after the exit code is known, and it throws if
    // the file cannot be made.
    const HANDLE h = CreateFileW(Largo(FArg + "/interromper").c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw std::runtime_error("não foi possível pedir a interrupção");
    DWORD escritos = 0;
    WriteFile(h, ctrlC ? "c" : "b", 1, &escritos, nullptr);
    CloseHandle(h);
}

void PedidoDeInterrupcao(const std::string& pasta) {
    const HANDLE h = CreateFileW(Largo(pasta + "/interromper").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // No file means nothing was asked, so it returns quietly.
    if (h == INVALID_HANDLE_VALUE)
        return;
    char tipo = 0;
    DWORD lidos = 0;
    // An empty file raises nothing; any byte other than 'c' raises Ctrl+Break.
    const bool ok = ReadFile(h, &tipo, 1, &lidos, nullptr) && lidos == 1;
    CloseHandle(h);
    if (ok) // to every process of this console, which is only this one
        GenerateConsoleCtrlEvent(tipo == 'c' ? CTRL_C_EVENT : CTRL_BREAK_EVENT, 0);
}

void TProcessoFilho::Mata() {
    // 137 matches what the POSIX Espera reports for SIGKILL: 128 + 9.
    if (FCodigo < 0)
        TerminateProcess(FHandle, 137);
}

int TProcessoFilho::Espera(int ms) {
    // Once the code is known it is returned without waiting; ms is cast to DWORD, so -1 becomes
    // INFINITE.
    if (FCodigo < 0 && WaitForSingleObject(FHandle, static_cast<DWORD>(ms)) == WAIT_OBJECT_0) {
        DWORD codigo = 0;
        GetExitCodeProcess(FHandle, &codigo);
        FCodigo = static_cast<int>(codigo);
    }
    return FCodigo;
}

void DefineVariavel(const std::string& nome, const std::string* valor) {
    // A null value makes SetEnvironmentVariableW delete the variable.
    SetEnvironmentVariableW(Largo(nome).c_str(), valor ? Largo(*valor).c_str() : nullptr);
}

bool PermissoesPosix() {
    return false;
}

bool SobWine() {
    // Wine's ntdll exports wine_get_version and Windows' ntdll does not, so finding that export
    // detects Wine.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace trondel::test
