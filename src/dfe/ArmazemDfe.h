#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/DateTime.h"
#include "mysql/SqlConnection.h"
#include "sefaz/DistribuicaoDFe.h"

namespace trondel {

// Our own store of what the national distribution gave each branch CNPJ (tables trondel_dfe_nsu and
// trondel_dfe_documento, made when missing). The purchase import owns nfe_cab and nfe_cab_xml, so
// nothing here is ever written there.
//
// Two runs at once: the one that holds the CNPJ's lock fetches, the other is told so; and whatever
// slips by, a document is keyed by (CNPJ, NSU) and the NSU only ever moves forward.
class TArmazemDfe {
public:
    explicit TArmazemDfe(SqlConnection& conexao);

    static void CriaTabelas(SqlConnection& conexao);
    // Whether the distribution was ever asked for that CNPJ (the tables are not made when missing).
    static bool JaConsultado(SqlConnection& conexao, const std::string& cnpj);

    struct TEstado {
        uint64_t UltNsu = 0;
        uint64_t MaxNsu = 0;
        bool Bloqueado = false; // no request before BloqueadoAte
        TDateTime BloqueadoAte;
        int UltimoStatus = 0;
    };
    TEstado Estado(const std::string& cnpj);

    // The server's named lock on the CNPJ, held by this connection until Libera or its end (a
    // killed run's goes with it). False when another run holds it.
    bool Reserva(const std::string& cnpj);
    void Libera(const std::string& cnpj);

    // The documents, each once, then the NSU moved to ultNsu unless it already stands beyond (both
    // zero: the NSU is left alone, as for a document asked by its key). Answers how many were new.
    int Grava(const std::string& cnpj, const std::vector<TDocumentoDfe>& documentos, uint64_t ultNsu,
              uint64_t maxNsu, int status);
    // No request for that CNPJ for the given minutes (after 137 or 656).
    void Bloqueia(const std::string& cnpj, int status, int minutos);

    // One NF-e as the distribution knows it, every document of its key taken together.
    struct TNota {
        std::string Chave;
        std::string CnpjEmitente;
        std::string NomeEmitente; // UTF-8
        TDateTime DataEmissao;
        std::string Valor;       // "1234.56"; empty when unknown
        char Situacao = 'A';     // 'A' authorised, 'C' cancelled, 'D' denied
        bool TemXml = false;     // the whole NF-e (procNFe) is stored
        bool Registrada = false; // the back office's purchase import holds it for the branch
    };
    // The NF-e of that CNPJ issued in [de, ate] (dates, whole days), by date and key; Registrada
    // against the branch filialId.
    std::vector<TNota> Notas(const std::string& cnpj, int filialId, const TDateTime& de,
                             const TDateTime& ate);
    // Keys with a summary and no whole document yet, oldest first.
    std::vector<std::string> ResumosSemXml(const std::string& cnpj);
    // The stored procNFe of the key; empty when none.
    std::string XmlDaNota(const std::string& cnpj, const std::string& chave);
    // Whether that key came to that CNPJ at all.
    bool Conhece(const std::string& cnpj, const std::string& chave);

private:
    SqlConnection& FConexao;
};

} // namespace trondel
