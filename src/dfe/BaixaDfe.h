#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dfe/ArmazemDfe.h"
#include "sefaz/DistribuicaoDFe.h"

namespace trondel {

// sistema_vek.ini [dfe]: the distribution of the documents issued against the branches.
struct TConfigDfe {
    bool Ativo = true;              // ativo: off, nothing is asked nor exported
    bool CienciaAutomatica = false; // ciencia_automatica: each new summary gets its 210210 at once
    bool Exportar = true;           // exportar: fetched NF-e the back office lacks go into the archive

    static TConfigDfe DoIni();
};

// What a branch asks the distribution with. Raises Exception with a clear message when the branch
// does not exist or lacks a CNPJ, a state or a certificate.
struct TFilialDfe {
    int FilialId = 0;
    std::string Nome; // UTF-8
    std::string Cnpj; // 14 digits
    std::string CodigoUf;
    int Ambiente = 2;
    std::string Certificado; // the component's certificate text

    static TFilialDfe Da(int filialId);
};

// What the fetch tells as it goes.
class IProgressoDfe {
public:
    virtual ~IProgressoDfe() = default;
    // One reply stored: its status, how many of its documents were new, where the NSU stands.
    virtual void Resposta(const TFilialDfe& filial, int status, int novos, uint64_t ultNsu,
                          uint64_t maxNsu) = 0;
};

struct TResultadoBaixa {
    enum TFim {
        Concluida, // everything up to maxNSU, or nothing new (137)
        Bloqueada, // not asked: within the hour after a 137 or a 656
        Recusada,  // 656: the authority refused for overuse
        Ocupada,   // another run is fetching for that CNPJ
        Rejeitada, // another status of the authority
    };
    TFim Fim = Concluida;
    int Novos = 0;     // documents stored now
    int Respostas = 0; // replies read
    int Status = 0;    // of the last reply
    std::string Motivo;
    uint64_t UltNsu = 0, MaxNsu = 0;
    TDateTime BloqueadoAte; // Bloqueada, Recusada, and after a 137
};

// A summary of a key whose whole document has not come: the manifest that releases it.
struct TResultadoCiencia {
    std::string Chave;
    int Status = 0; // 0: not sent (Motivo says why)
    std::string Motivo;
    bool Registrada = false;
};

// Requests after a 137 or a 656 wait this long, as the service demands.
inline constexpr int kEsperaDistribuicaoMin = 60;
// The service gives at most 50 documents a reply; a run stops after this many replies all the same.
inline constexpr int kMaximoRespostas = 2000;

// Fetches what is new since the last NSU, reply after reply, until ultNSU reaches maxNSU. Every reply
// is stored before the next is asked. Failures to reach or read the authority raise
// EComponenteFiscal after what came before them is stored.
TResultadoBaixa BaixaDfe(TArmazemDfe& armazem, const TFilialDfe& filial, const TDistribuicaoDFe& servico,
                         IProgressoDfe* progresso);

// Sends the Ciência da Operação for each key, then asks for the whole document of each one registered
// (consChNFe) and stores it. Keys the store never received are refused unsent.
std::vector<TResultadoCiencia> CienciaDfe(TArmazemDfe& armazem, const TFilialDfe& filial,
                                          const TDistribuicaoDFe& servico,
                                          const std::vector<std::string>& chaves);

} // namespace trondel
