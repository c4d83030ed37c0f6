/*
 * Buffers the rows of one table and writes them as a single INSERT with one group of ?
 * placeholders per row. Linha checks each row and appends its values. It hands off to Descarrega
 * once a row cap or an estimated byte size is reached. Descarrega builds and executes the
 * statement, adds to the running total and resets the pending state. Rows still pending after the
 * last Linha are written only when Descarrega is called again.
 */
#include "LoteInsercao.h"

#include <algorithm>
#include <stdexcept>

namespace trondel::demo {

namespace {

// Well below the server's default 16 MB packet, which holds the whole execute of a statement.
constexpr size_t kMaxBytes = 4u << 20;
constexpr size_t kMaxParametros = 60000; // the protocol allows 65535 per statement

} // namespace

LoteInsercao::LoteInsercao(SqlConnection& conexao, std::string tabela, std::vector<std::string> colunas)
    : FConexao(conexao), FTabela(std::move(tabela)), FColunas(std::move(colunas)) {
    if (FColunas.empty())
        throw std::invalid_argument("lote sem colunas: " + FTabela);
    // Caps the rows per statement at 200 and at the parameter limit divided by the column count.
    // For example, 40 columns give 1500 and so 200, and 400 columns give 150; the outer max keeps
    // at least one row.
    FMaxLinhas = std::max<size_t>(1, std::min<size_t>(200, kMaxParametros / FColunas.size()));
}

void LoteInsercao::Linha(std::vector<Variant> valores) {
    if (valores.size() != FColunas.size())
        throw std::logic_error("linha de " + FTabela + " com " + std::to_string(valores.size()) + " valores");
    // The byte count is an estimate: strings add their length and every other value adds 8.
    for (auto& v : valores) {
        if (v.IsString())
            FBytesPendentes += std::get<std::string>(v.Raw()).size();
        else
            FBytesPendentes += 8;
        FValores.push_back(std::move(v));
    }
    ++FLinhasPendentes;
    if (FLinhasPendentes >= FMaxLinhas || FBytesPendentes >= kMaxBytes)
        Descarrega();
}

void LoteInsercao::Descarrega() {
    // With nothing pending no statement is sent, so a second call in a row is harmless.
    if (FLinhasPendentes == 0)
        return;
    std::string linha = "(";
    for (size_t i = 0; i < FColunas.size(); ++i)
        linha += i ? ",?" : "?";
    linha += ")";
    std::string sql = "INSERT INTO " + FTabela + " (";
    for (size_t i = 0; i < FColunas.size(); ++i)
        sql += (i ? ", " : "") + FColunas[i];
    sql += ") VALUES ";
    sql.reserve(sql.size() + FLinhasPendentes * (linha.size() + 1));
    for (size_t r = 0; r < FLinhasPendentes; ++r) {
        if (r)
            sql += ',';
        sql += linha;
    }
    // FValores is row-major, matching the placeholder order; if Execute throws, the pending rows
    // and values are kept.
    FConexao.Execute(sql, FValores);
    FTotal += static_cast<int64_t>(FLinhasPendentes);
    FValores.clear();
    FLinhasPendentes = 0;
    FBytesPendentes = 0;
}

} // namespace trondel::demo
