/*
 * Helpers for the option tables: splitting comma lists, and laying out help rows in two columns.
 * AjudaOpcoes turns tables into label and text pairs, and Colunas aligns them.
 */
#include "cli/Opcoes.h"

#include <algorithm>
#include <sstream>

namespace trondel {

std::vector<std::string> Lista(const std::string& texto) {
    std::vector<std::string> r;
    std::string item;
    std::istringstream in(texto);
    // Empty items are dropped, so "" or ",," give an empty list.
    while (std::getline(in, item, ','))
        if (!item.empty())
            r.push_back(item);
    return r;
}

std::string Colunas(const std::vector<std::pair<std::string, std::string>>& linhas, size_t coluna) {
    // A label is long when, with two spaces added, it passes coluna. With coluna 10, "configurar"
    // (10 characters) is long, and its run's column moves to 12.
    const auto longo = [&](size_t i) { return linhas[i].first.size() + 2 > coluna; };
    std::string r;
    for (size_t i = 0; i < linhas.size();) {
        size_t fim = i + 1, onde = coluna;
        if (longo(i)) {
            while (fim < linhas.size() && longo(fim))
                ++fim;
            for (size_t j = i; j < fim; ++j)
                onde = std::max(onde, linhas[j].first.size() + 2);
        }
        for (; i < fim; ++i) {
            const auto& [rotulo, texto] = linhas[i];
            r += "  " + rotulo + std::string(onde - rotulo.size(), ' ');
            for (char c : texto)
                r += c == '\n' ? "\n" + std::string(coluna + 2, ' ') : std::string(1, c);
            r += "\n";
        }
    }
    return r;
}

std::string AjudaOpcoes(const std::vector<const TOpcoes*>& tabelas, bool geral) {
    std::vector<std::pair<std::string, std::string>> linhas;
    for (size_t t = 0; t < tabelas.size(); ++t) {
        // Skips a table already met earlier in the list.
        if (std::find(tabelas.begin(), tabelas.begin() + t, tabelas[t]) != tabelas.begin() + t)
            continue;
        for (const auto& o : *tabelas[t]) {
            if (o.ajuda.empty() || (geral && !o.geral))
                continue;
            // The left column is rotulo when given; otherwise it is the first name, followed by
            // the value's name.
            linhas.emplace_back(!o.rotulo.empty() ? o.rotulo
                                                  : o.nomes[0] + (o.valor.empty() ? "" : " " + o.valor),
                                geral && !o.resumo.empty() ? o.resumo : o.ajuda);
        }
    }
    return Colunas(linhas, 23);
}

} // namespace trondel
