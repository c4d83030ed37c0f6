#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace trondel {

// A listing as the commands print it in --formato tabela, csv or json.
struct TTabelaSaida {
    std::vector<std::string> campos;  // the csv header and the json names
    std::vector<std::string> titulos; // the table's headings
    std::vector<bool> numeros; // columns written as numbers in csv and json (ours, never the database's)
    std::vector<std::vector<std::string>> linhas; // UTF-8
    std::string rodape;                           // the table's last line ("3 documento(s)")
};

// csv: cells that may carry outside text neutralised for spreadsheets; json: an array of objects;
// tabela: aligned columns, control bytes replaced, then the footer.
void ImprimeTabela(const TTabelaSaida& tabela, const std::string& formato, std::ostream& out);

} // namespace trondel
