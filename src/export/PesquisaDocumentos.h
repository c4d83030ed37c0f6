#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/DateTime.h"
#include "mysql/SqlConnection.h"

namespace trondel {

// Which date the search goes by, for entries and for exits.
enum class TConsDataEntrada { Emissao, Entrada };
enum class TConsDataSaida { Emissao, Saida };

// The search filters as the window (or the command line) holds them. Dates are the texts as typed
// (dd/mm/yyyy); they are checked by ValidaFiltros.
struct TFiltrosPesquisa {
    int filialId = 0; // 0: no branch chosen
    std::string dataInicio;
    std::string dataFim;
    TConsDataEntrada consDatasEntrada = TConsDataEntrada::Emissao;
    TConsDataSaida consDatasSaida = TConsDataSaida::Emissao;
    bool emissaoPropria = true;
    bool emissaoTerceiro = true;
    bool tipoNFe = true;
    bool tipoNFCe = true;
    bool tipoSAT = true;
    bool tipoNFeHabilitado = true; // the NF-e box only takes the focus when enabled
};

// Where the focus goes after a filter warning.
enum class TCampoFiltro { Nenhum, Filial, DataInicio, DataFim, EmissaoPropria, TipoDocNFe };

struct TAvisoFiltro {
    std::string texto; // UTF-8, for the warning box
    TCampoFiltro campo = TCampoFiltro::Nenhum;
};

// The first filter problem, or nothing when the search may run.
std::optional<TAvisoFiltro> ValidaFiltros(const TFiltrosPesquisa& filtros);

// A date text in the short date format (dd/mm/yyyy); nothing when it is not one or gives day zero.
std::optional<TDateTime> LeData(const std::string& texto);
// A date as the command lines take it (AAAA-MM-DD, or DD/MM/AAAA with or without the leading zeros of
// day and month) in the window's dd/mm/yyyy; nothing when it is neither or names no day.
std::optional<std::string> DataArgumento(const std::string& texto);
// A branch code as the command lines take it: a positive decimal number, nothing else.
std::optional<int> FilialArgumento(const std::string& texto);

// One listing row for display. The XML bodies stay on the server: a grid of tens of thousands of
// rows must not hold every XML, so only whether each XML is present comes along.
struct TLinhaListagem {
    std::string chave;
    std::string modelo;
    int64_t notaFiscalId = 0;
    int64_t numnota = 0;
    TDateTime dtemissao;
    TDateTime dataSaidaEntrada;
    std::string destRazao; // database bytes (latin1)
    std::string entradaSaida;
    std::string marcado; // "S" / "N"
    std::string cancelada;
    std::string tipoEmissao; // database bytes: "Pr\xF3pria" or "Terceiro"
    bool temXmlAutorizado = false;
    bool temXmlCancelado = false;
};

// Columns of the listing table, in grid order; the only texts an order may name.
const std::vector<std::string>& ColunasListagem();

// One branch of the branch list.
struct TFilialLista {
    int filialId = 0;
    std::string nome; // "<id> - <name>", database bytes
};

// The branch list (not deleted, not an office, not branch 1).
std::vector<TFilialLista> MyFilial(SqlConnection& conexao);

// Display text of the document kind; the stored text for anything unknown.
std::string ModeloGetText(const std::string& modelo);

// Digits of the branch's CNPJ; empty for a missing or deleted branch.
std::string CnpjFilial(SqlConnection& conexao, int filialId);

// Documents the fills found that the listing does not hold one by one: the listing table is keyed by
// access key, so rows whose keys compare equal (empty, case or trailing-space variants) are merged, and
// keys longer than the column are cut.
struct TPerdasListagem {
    int unidas = 0;   // documents merged into another row
    int cortadas = 0; // keys cut to the column's width
    bool Alguma() const { return unidas > 0 || cortadas > 0; }
};
// What the user is told about them (UTF-8); empty when nothing was merged or cut.
std::string AvisoPerdas(const TPerdasListagem& perdas);

// The search into the listing table tmp_trondel and the marks on it. Everything runs on the main
// connection, the only one that sees the temporary table.
class TPesquisaDocumentos {
public:
    explicit TPesquisaDocumentos(SqlConnection& conexao);

    SqlConnection& Conexao() { return FConexao; }

    // Drops and refills the listing table; the filters must have passed ValidaFiltros (throws
    // std::invalid_argument otherwise). Marks are lost. Returns the number of listed rows.
    int Pesquisar(const TFiltrosPesquisa& filtros);

    // The steps of the search, for callers that need them one by one.
    void CriaTabelaTemporaria();
    void InsereTerceiros(const TFiltrosPesquisa& filtros);
    void InserePropria(const TFiltrosPesquisa& filtros, const std::string& modelo);
    void InsereCFeSAT(const TFiltrosPesquisa& filtros);

    // Listing rows in the order FOrdem (display columns only).
    std::vector<TLinhaListagem> AbreListagem();

    // The ORDER BY of the listing: a listing column, optionally followed by " desc".
    const std::string& Ordem() const { return FOrdem; }
    // Throws std::invalid_argument for anything else (the command line passes user text here).
    void DefineOrdem(const std::string& ordem);
    // A click on a column title: that column ascending, or descending when it already is ascending.
    void OrdenaPorColuna(const std::string& coluna);

    // Marks, written to the listing table at once. Return the new number of marked rows.
    int DefineMarca(const std::string& chave, bool marcado);
    int MarcaTodos(bool marcado);

    int FilialId() const { return FFilialId; }
    const TFiltrosPesquisa& UltimosFiltros() const { return FFiltros; }
    int QtdeRegistros() const { return FQtdeRegistros; }
    int QtdeMarcados() const { return FQtdeMarcados; }
    // Of the last search.
    const TPerdasListagem& Perdas() const { return FPerdas; }
    bool TemListagem() const { return FTemListagem; }

private:
    int ContaMarcados();
    // Runs one fill statement and counts what it merged or cut.
    void Enche(const std::string& sql);

    SqlConnection& FConexao;
    TFiltrosPesquisa FFiltros;
    int FFilialId = 0;
    int FQtdeRegistros = 0;
    int FQtdeMarcados = 0;
    bool FTemListagem = false;
    TPerdasListagem FPerdas;
    std::string FOrdem;
};

} // namespace trondel
