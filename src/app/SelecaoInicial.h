#pragma once

#include <string>

namespace trondel {

// Branch and period given on the command line, chosen in the window at start (the search runs once
// when a branch is given). Dates already in the window's dd/mm/yyyy; 0 / empty when not given.
struct TSelecaoInicial {
    int filialId = 0;
    std::string dataInicio;
    std::string dataFim;
    bool Alguma() const { return filialId != 0 || !dataInicio.empty() || !dataFim.empty(); }
};

} // namespace trondel
