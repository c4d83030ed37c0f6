#pragma once

#include <string>
#include <vector>

namespace trondel {

// The program folder given with "--dir PASTA" or "--dir=PASTA" (empty when none), and the arguments
// without it.
struct TArgumentos {
    std::string pasta;
    std::vector<std::string> resto;
};
TArgumentos LeArgumentos(int argc, char** argv);

// The whole program: module start, data module, main window, message loop, shutdown.
int ExecutaPrograma(int argc, char** argv);

} // namespace trondel
