#pragma once

#include <memory>
#include <string>

#include "plataforma/Pastas.h"

namespace trondel {

// The private folder of one export under the work folder: made under a unique name and held while the run
// lasts, so two runs never share a file; removed when the run ends. Folders of earlier runs that no
// process holds any more (a killed run) are removed when the next one starts.
class TPastaExecucao {
public:
    // Throws std::system_error when the work folder or the private folder cannot be made.
    explicit TPastaExecucao(const std::string& pastaTrabalho);
    ~TPastaExecucao();
    TPastaExecucao(const TPastaExecucao&) = delete;
    TPastaExecucao& operator=(const TPastaExecucao&) = delete;

    const std::string& Caminho() const { return FCaminho; } // ends with '/'

private:
    std::unique_ptr<TPastaTravada> FPasta;
    std::string FCaminho;
};

} // namespace trondel
