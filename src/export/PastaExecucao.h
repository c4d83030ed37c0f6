#pragma once

#include <string>

namespace trondel {

// The private folder of one export under the work folder: made with mkdtemp and held with flock while
// the run lasts, so two runs never share a file; removed when the run ends. Folders of earlier runs that
// no process holds any more (a killed run) are removed when the next one starts.
class TPastaExecucao {
public:
    // Throws std::system_error when the work folder or the private folder cannot be made.
    explicit TPastaExecucao(const std::string& pastaTrabalho);
    ~TPastaExecucao();
    TPastaExecucao(const TPastaExecucao&) = delete;
    TPastaExecucao& operator=(const TPastaExecucao&) = delete;

    const std::string& Caminho() const { return FCaminho; } // ends with '/'

private:
    std::string FCaminho;
    int FTrava = -1;
};

} // namespace trondel
