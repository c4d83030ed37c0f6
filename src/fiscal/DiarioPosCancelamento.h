#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trondel {

// Our own record (table trondel_pos_cancelamento, made when missing) of the cancellations being
// recorded: a document's row is written before the first write of its recording and removed after the
// last. The back office's tables have no transactions, so a run cut short (a kill, a lost connection, an
// SQL error) is finished by the next export from here.
class TDiarioPosCancelamento {
public:
    struct TPendente {
        int FilialId = 0;
        int NotaFiscalId = 0;
        bool AtualizarTotalDiario = false;
    };

    static void Abre(int FilialId, int NotaFiscalId, bool AtualizarTotalDiario);
    static void Fecha(int FilialId, int NotaFiscalId);
    // Every open row, oldest first.
    static std::vector<TPendente> Pendentes();
    static void CriaTabela();
};

// A document whose follow-ups an earlier run left half done, and what became of them now.
struct TPosCancelamentoConcluido {
    int FilialId = 0;
    int NotaFiscalId = 0;
    int64_t NumNota = 0;
    std::string Modelo;
    std::string Chave;
    bool Concluido = false; // every step done; otherwise Motivo says what is left
    std::string Motivo;     // UTF-8
};

// Finishes the follow-ups of every cancelled document whose cancellation XML is stored and whose
// recording an earlier run left open. A document whose XML never got stored is left to the recovery of
// the missing cancellation, which records it whole. Database errors propagate.
std::vector<TPosCancelamentoConcluido> ConcluirPosCancelamentosPendentes();

} // namespace trondel
