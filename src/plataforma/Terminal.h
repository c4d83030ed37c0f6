#pragma once

namespace trondel {

enum class EFluxo { Entrada, Saida, Erro };

// The stream is a terminal (on Windows, a console), not a file or a pipe.
bool EhTerminal(EFluxo fluxo);

// Call at the start of a console program. Nothing on Linux. On Windows: the console reads and shows
// UTF-8 (the code pages go back when the program ends), escape sequences work on it, and stdout and
// stderr are binary, so "\n" is written as it is (listings, CSV and JSON are the same bytes on both
// systems; the console breaks lines at "\n" alone).
void PreparaTerminal();

// Typing on the terminal is not shown while the object lives (a password). Nothing when stdin is no
// terminal.
class TEcoDesligado {
public:
    TEcoDesligado();
    ~TEcoDesligado();
    TEcoDesligado(const TEcoDesligado&) = delete;
    TEcoDesligado& operator=(const TEcoDesligado&) = delete;

private:
    bool FAlterado = false;
    alignas(8) unsigned char FAntes[128] = {}; // the terminal's settings as they were
};

} // namespace trondel
