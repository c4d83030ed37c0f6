#pragma once

#include <string>

namespace trondel {

// Paths an interrupted run must not leave behind (its private work folder, a temporary archive).
// A front end that takes an interruption (Ctrl+C, SIGTERM) calls LimpaRegistrados before it exits; everything
// else removes its own paths as usual and takes them off the list.
void RegistraParaLimpeza(const std::string& caminho);
void RetiraDaLimpeza(const std::string& caminho);
// Removes every registered path (folders with their contents). Safe from any thread.
void LimpaRegistrados();

} // namespace trondel
