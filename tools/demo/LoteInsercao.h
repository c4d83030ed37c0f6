#pragma once

#include <string>
#include <vector>

#include "framework/Variant.h"
#include "mysql/SqlConnection.h"

namespace trondel::demo {

// Collects rows of one table and writes them as multi-row INSERTs with bound values, so tens of
// thousands of documents go in a few hundred statements.
class LoteInsercao {
public:
    LoteInsercao(SqlConnection& conexao, std::string tabela, std::vector<std::string> colunas);
    ~LoteInsercao() = default; // call Descarrega before: a destructor must not throw

    void Linha(std::vector<Variant> valores);
    void Descarrega();
    int64_t Linhas() const { return FTotal; }

private:
    SqlConnection& FConexao;
    std::string FTabela;
    std::vector<std::string> FColunas;
    std::vector<Variant> FValores;
    size_t FLinhasPendentes = 0;
    size_t FBytesPendentes = 0;
    size_t FMaxLinhas;
    int64_t FTotal = 0;
};

} // namespace trondel::demo
