#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "contador/Integridade.h"
#include "contador/Relatorio.h"

namespace trondel {

class TEscritorZip;
class TEntradaDiferida;

// A listed document, as the export tells it to the accountant's package.
struct TDocumentoPacote {
    TTipoDocumento tipo = TTipoDocumento::NFePropria;
    TSituacaoDocumento situacao = TSituacaoDocumento::Autorizada;
    std::string_view modelo, serie;
    int64_t numero = 0;
    int data = 0;           // emission date as yyyymmdd
    bool exportado = false; // at least one of its files went into the archive
};

// An entry the export wrote, and what the report says of it.
struct TArquivoPacote {
    TPastaArquivo pasta = TPastaArquivo::Terceiros;
    TTipoDocumento tipo = TTipoDocumento::NFePropria;
    TSituacaoDocumento situacao = TSituacaoDocumento::Autorizada; // the document's
    bool autorizado = true; // the document's authorised XML (the one its value is read from)
    std::string chave, modelo, serie;
    int64_t numero = 0;
    int data = 0;
    bool semRegistro = false; // an NF-e the back office lacks: in the archive, counted apart
};

// All the export tells the accountant's package.
class IPacoteContador {
public:
    virtual ~IPacoteContador() = default;
    // Every listed document, exported or not (the numbering counts them all).
    virtual void Documento(const TDocumentoPacote& documento) = 0;
    // An entry written, with its bytes as stored in the archive; they may be changed. Any thread, at once.
    virtual void Arquivo(const TArquivoPacote& arquivo, std::string& bytes) = 0;
    // What the export itself found.
    virtual void Problema(TTipoProblema tipo, TProblemaRelatorio problema) = 0;
    // The NF-e issued against the branch that the back office lacks, once the export has looked for
    // them (none: it looked and found none).
    virtual void NotasSemRegistro(const std::vector<TNotaSemRegistro>& notas) = 0;
};

// The accountant's package of one export. Every entry is hashed and checked as it comes; the report keeps
// tallies, the numbering as ranges and the first problems of each kind, while Relatorio.csv,
// Problemas.csv and SHA256SUMS are deflated into spool files: memory stays flat whatever the month holds.
class TPacoteContador : public IPacoteContador {
public:
    // cabecalho: the report's header (branch, accountant, period, time, version). Without the report
    // nothing of its own goes into the archive; the checks and the tallies run all the same.
    TPacoteContador(TDadosRelatorio cabecalho, const std::string& pastaSpool, bool comRelatorio);
    ~TPacoteContador() override;
    TPacoteContador(const TPacoteContador&) = delete;
    TPacoteContador& operator=(const TPacoteContador&) = delete;

    void Documento(const TDocumentoPacote& documento) override;
    void Arquivo(const TArquivoPacote& arquivo, std::string& bytes) override;
    void Problema(TTipoProblema tipo, TProblemaRelatorio problema) override;
    void NotasSemRegistro(const std::vector<TNotaSemRegistro>& notas) override;

    // Once every entry is in: the numbering (emitidos: the numbers the back office issued), then
    // Relatorio.html, Relatorio.csv, Problemas.csv (when the page lists only the first problems of a kind)
    // and SHA256SUMS.
    void Conclui(TEscritorZip& zip, std::time_t modificado, const TVisitaEmitidos& emitidos);

    const TDadosRelatorio& Dados() const { return FDados; }
    // What the checks of the files found: the first of each kind in file order, and how many in all.
    std::vector<TProblemaRelatorio> AchadosDeArquivo() const;
    int64_t TotalAchadosDeArquivo() const;

private:
    void Acrescenta(TTipoProblema tipo, TProblemaRelatorio problema); // under FMutex
    void Manifesta(const std::array<uint8_t, 32>& sha, std::string_view nome);

    TDadosRelatorio FDados;
    bool FComRelatorio;
    TFaixasListadas FNumeros;
    std::unique_ptr<TEntradaDiferida> FCsv, FProblemas, FManifesto;
    TSha256 FShaCsv, FShaProblemas;
    std::mutex FMutex; // what the entries' threads add
    std::array<TGrupoProblemas, kTiposProblema> FGrupos{};
};

} // namespace trondel
