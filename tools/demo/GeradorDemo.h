#pragma once

#include <cstdint>
#include <string>

#include "Cadastros.h"
#include "mysql/SqlConnection.h"

namespace trondel::demo {

// Shares of the documents of the branch and month, in percent.
struct Mistura {
    std::string nome;
    double nfce = 55, nfe = 15, terceiro = 15, sat = 15;
    double canceladas = 0;  // percent of all documents: own documents cancelled with both XMLs
    bool especiais = false; // the demo's edge cases, plus documents of another branch and month
};

// "demo", "bench" (70/15/10/5, 3 % cancelled) or a list such as "nfce=70,nfe=15,terceiro=10,sat=5,canc=3".
// Throws std::invalid_argument with a message for the user.
Mistura MisturaPorTexto(const std::string& texto);

struct OpcoesGerador {
    int filial = 2;
    int ano = 2024, mes = 1;
    int docs = 400;
    Mistura mistura = MisturaPorTexto("demo");
    uint64_t semente = 20240501;
    // Folder of the stand-in's national distribution (empty: none): <folder>/<the branch's CNPJ>/ gets
    // the NF-e received by the branch in the month and a few it never recorded, one of them cancelled.
    std::string distribuicao;
};

// Minimum documents the demo mix needs to hold every edge case.
constexpr int kMinimoDocsDemo = 100;

struct Resumo {
    int nfce = 0, nfe = 0, terceiro = 0, sat = 0;
    int canceladasComXml = 0;
    int canceladasSemXml = 0;
    int ocultos = 0;  // of the branch and month, but not listed (deleted, unverified, entries, ...)
    int listados = 0; // what the default search of the branch and month lists
    int outros = 0;   // of another branch or month
    int distribuidas = 0, naoEscrituradas = 0; // NF-e in the distribution folder; of those, not recorded
    size_t xmlMin = 0, xmlMax = 0;
    double xmlMedia = 0;
};

// Fills the documents into a database that already holds the schema and the records of Cadastros.
Resumo GeraDocumentos(SqlConnection& conexao, const Cadastros& cadastros, const OpcoesGerador& opcoes);

} // namespace trondel::demo
