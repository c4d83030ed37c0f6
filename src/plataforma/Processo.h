#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace trondel {

// The program's arguments as UTF-8 (on Windows argv comes in the ANSI code page: they are read again
// from the wide command line).
std::vector<std::string> ArgumentosUtf8(int argc, char** argv);
// An argument as the system's shell takes it back when the user copies a suggested command: in single
// quotes on Linux, in double quotes on Windows.
std::string ArgumentoCitado(const std::string& texto);
// An environment variable as UTF-8; nothing when it is not set (set and empty is an empty text).
std::optional<std::string> VariavelAmbiente(const std::string& nome);

// Exit codes of a run stopped from outside: Ctrl+C, and anything else that ends it (SIGTERM; on Windows
// Ctrl+Break and the console closing, logging off or shutting down).
constexpr int SaidaInterrompida = 130;
constexpr int SaidaEncerrada = 143;

// Call first thing in main. On Windows the libraries loaded later (a login plugin the database server
// asks for) come only from the system's folder and the program's own, never from the current folder or
// PATH, where anyone could put one. Nothing to do on Linux, where the loader's paths are the system's.
void ProtegeCarregamentoBibliotecas();

// Call first thing in main. From then on an interruption is taken by a thread of this room, never by a
// signal handler, so antesDeSair may do anything (wait for other threads, remove files); the process
// ends with SaidaInterrompida or SaidaEncerrada when it returns. On Linux SIGINT and SIGTERM are blocked
// in every thread (started later ones inherit it) and waited for; on Windows the console's control
// handler runs on a thread of its own.
void TrataInterrupcoes(std::function<void()> antesDeSair);

} // namespace trondel
