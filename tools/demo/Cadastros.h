#pragma once

#include <vector>

#include "Modelo.h"
#include "TextoDemo.h"
#include "mysql/SqlConnection.h"

namespace trondel::demo {

// The back office around the documents: branches, products, customers, suppliers, payment types.
struct Cadastros {
    std::vector<Filial> filiais;
    std::vector<Produto> produtos;
    std::vector<Pessoa> empresas;     // business customers of own NF-e
    std::vector<Pessoa> consumidores; // identified consumers of NFC-e and CF-e-SAT
    std::vector<Pessoa> fornecedores;
    std::vector<TipoPagamento> pagamentos;

    const Filial& FilialPorId(int id) const;
};

// Branch 1 (head office), 2 and 3 (shops), 4 (office) and 5 (deleted), plus the demo branch when it is
// none of these. The demo branch must be a shop: 1, 4 and 5 never appear in the branch list.
Cadastros CriaCadastros(int filialDemo, Rng& rng);
bool FilialReservada(int filialId);

void GravaCadastros(SqlConnection& conexao, const Cadastros& c, int filialDemo);

} // namespace trondel::demo
