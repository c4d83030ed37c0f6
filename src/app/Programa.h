#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/SelecaoInicial.h"

namespace trondel {

// The program folder given with "--dir PASTA" or "--dir=PASTA" (empty when none), the branch and
// period options "--filial N", "--de DATA", "--ate DATA" (also with "="; as typed, unchecked), and
// the arguments without all these.
struct TArgumentos {
    std::string pasta;
    std::optional<std::string> filial, de, ate;
    std::vector<std::string> resto;
};
TArgumentos LeArgumentos(int argc, char** argv);

// The branch and period options checked. A bad value gives the warning naming it and no selection
// at all, so the window starts as without the options.
struct TLeituraSelecao {
    TSelecaoInicial selecao;
    std::string aviso; // UTF-8, CR LF between lines; empty when every value was good
};
TLeituraSelecao LeSelecaoInicial(const TArgumentos& args);

// What comes before the window: the connection settings read and tried, the add-on modules and the
// data module started. A connection.conf that is missing, unusable or does not log in opens the
// connection dialog, saying why; cancelling it answers false: the program then ends.
bool PreparaInicio();

// The whole program: module start, data module, main window, message loop, shutdown.
int ExecutaPrograma(int argc, char** argv);

} // namespace trondel
