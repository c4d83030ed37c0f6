/*
 * Windows versions of the same process, terminal and local-time calls. Arguments are rebuilt as
 * UTF-8 from the wide command line, and environment values are read through the wide API.
 * TrataInterrupcoes stores a callback in AntesDeSair and installs Controle, which runs that
 * callback, restores the code pages PreparaTerminal recorded in gPaginaEntrada and gPaginaSaida,
 * flushes and exits. Echo switching keeps the console mode DWORD in TEcoDesligado's buffer, and
 * local time uses localtime_s and _mkgmtime.
 */
#include "plataforma/ApoioWindows.h"
#include "plataforma/Processo.h"
#include "plataforma/Relogio.h"
#include "plataforma/Terminal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace trondel {

using namespace plataformadetail;

// --- the process

// cmd.exe has no escape for a double quote inside quotes, and Windows names cannot hold one.
std::string ArgumentoCitado(const std::string& texto) {
    return "\"" + texto + "\"";
}

std::vector<std::string> ArgumentosUtf8(int argc, char** argv) {
    int n = 0;
    // The narrow argv is in the ANSI code page, while the wide command line keeps every character;
    // argv is used only if the line cannot be split.
    wchar_t** largos = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!largos)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < n; ++i)
        args.push_back(Utf8(largos[i], wcslen(largos[i])));
    LocalFree(largos);
    return args;
}

std::optional<std::string> VariavelAmbiente(const std::string& nome) {
    const std::wstring chave = Largo(nome);
    std::wstring valor(64, L'\0');
    for (;;) {
        // A variable that exists but is empty also returns 0, so the error is cleared first and
        // only ERROR_ENVVAR_NOT_FOUND means absent.
        SetLastError(0);
        const DWORD n =
            GetEnvironmentVariableW(chave.c_str(), valor.data(), static_cast<DWORD>(valor.size()));
        if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            return std::nullopt;
        // A value that fits returns its length without terminator, and one that does not returns
        // the size it needs with terminator. For a 100-character value the first call gives 101,
        // the buffer grows to 101, then 100 fits.
        if (n < valor.size()) {
            valor.resize(n);
            return Utf8(valor);
        }
        valor.resize(n);
    }
}

namespace {

// Zero means nothing recorded, since GetConsoleCP answers 0 without a console; RestauraConsole
// sets back only nonzero pages.
UINT gPaginaEntrada = 0, gPaginaSaida = 0;

void RestauraConsole() {
    if (gPaginaEntrada)
        SetConsoleCP(gPaginaEntrada);
    if (gPaginaSaida)
        SetConsoleOutputCP(gPaginaSaida);
}

std::function<void()>& AntesDeSair() {
    static std::function<void()> f;
    return f;
}

// Runs on a thread the system starts for the event.
BOOL WINAPI Controle(DWORD evento) {
    int codigo;
    switch (evento) {
    case CTRL_C_EVENT:
        codigo = SaidaInterrompida;
        break;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        codigo = SaidaEncerrada;
        break;
    default:
        // FALSE hands the other events on to the next handler in the chain.
        return FALSE;
    }
    // A second event while the first is being handled waits for the end the first one brings.
    static std::atomic_flag tratando = ATOMIC_FLAG_INIT;
    if (tratando.test_and_set()) {
        Sleep(INFINITE);
        return TRUE;
    }
    if (AntesDeSair())
        AntesDeSair()();
    // _Exit runs no atexit handlers, so the code pages and stdio buffers are dealt with here
    // first.
    RestauraConsole();
    std::fflush(nullptr);
    std::_Exit(codigo);
}

} // namespace

void ProtegeCarregamentoBibliotecas() {
    // DLLs are looked for only in System32 and the program's own folder.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
    SetDllDirectoryW(L""); // and not the current folder
}

void TrataInterrupcoes(std::function<void()> antesDeSair) {
    AntesDeSair() = std::move(antesDeSair);
    // Started in a new process group, Ctrl+C comes switched off: it is on again here.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(Controle, TRUE);
}

// --- the terminal

namespace {

HANDLE Padrao(EFluxo fluxo) {
    return GetStdHandle(fluxo == EFluxo::Entrada ? STD_INPUT_HANDLE
                        : fluxo == EFluxo::Saida ? STD_OUTPUT_HANDLE
                                                 : STD_ERROR_HANDLE);
}

} // namespace

bool EhTerminal(EFluxo fluxo) {
    DWORD modo = 0;
    // GetConsoleMode fails on a file or a pipe, so success means a console.
    return GetConsoleMode(Padrao(fluxo), &modo) != 0;
}

void PreparaTerminal() {
    static std::once_flag uma;
    std::call_once(uma, [] {
        gPaginaEntrada = GetConsoleCP();
        gPaginaSaida = GetConsoleOutputCP();
        // Without a console both pages are zero, and nothing is switched or registered for
        // restore.
        if (gPaginaEntrada || gPaginaSaida) {
            SetConsoleCP(CP_UTF8);
            SetConsoleOutputCP(CP_UTF8);
            std::atexit(RestauraConsole);
        }
        for (const EFluxo fluxo : {EFluxo::Saida, EFluxo::Erro}) {
            DWORD modo = 0;
            if (GetConsoleMode(Padrao(fluxo), &modo))
                SetConsoleMode(Padrao(fluxo), modo | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        }
        // Binary mode stops the C runtime from turning each "\n" into "\r\n".
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
    });
}

TEcoDesligado::TEcoDesligado() {
    DWORD modo = 0;
    if (!GetConsoleMode(Padrao(EFluxo::Entrada), &modo))
        return;
    // Only the first four bytes of FAntes hold the mode here.
    std::memcpy(FAntes, &modo, sizeof modo);
    SetConsoleMode(Padrao(EFluxo::Entrada), modo & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    FAlterado = true;
}

TEcoDesligado::~TEcoDesligado() {
    if (!FAlterado)
        return;
    DWORD modo = 0;
    std::memcpy(&modo, FAntes, sizeof modo);
    SetConsoleMode(Padrao(EFluxo::Entrada), modo);
}

// --- local time

std::tm HoraLocal(std::time_t instante) {
    std::tm t{};
    localtime_s(&t, &instante);
    return t;
}

long DeslocamentoUtc(std::time_t instante) {
    // At UTC-3, an instant of 12:00 UTC has local fields of 09:00; read as UTC that is three hours
    // earlier, which gives -10800.
    std::tm local = HoraLocal(instante);
    // The local fields read as if they were UTC, less the instant itself.
    return static_cast<long>(_mkgmtime(&local) - instante);
}

std::time_t InstanteUtc(std::tm utc) {
    return _mkgmtime(&utc);
}

} // namespace trondel
