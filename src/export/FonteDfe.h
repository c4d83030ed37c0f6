#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "dfe/ArmazemDfe.h"
#include "export/ExportacaoXml.h"

namespace trondel {

// The NF-e issued against the branch of the last search, in its period, that the back office's purchase
// import does not hold (cancelled and summary-only ones too). Nothing when the export leaves them out
// (sistema_vek.ini [dfe] ativo or exportar off) or the distribution was never asked for the branch's
// CNPJ; our tables are never made here.
std::optional<std::vector<TArmazemDfe::TNota>> NotasSemRegistro(TPesquisaDocumentos& pesquisa);

// How many of them, and how many with their XML stored, for the window.
struct TContagemSemRegistro {
    int64_t notas = 0;
    int64_t comXml = 0;
};
std::optional<TContagemSemRegistro> ContaNotasSemRegistro(TPesquisaDocumentos& pesquisa);

// Those NF-e as a source of the export: the ones with their XML go into the received folder, counted
// apart from the back office's own; all of them go to the report. Only when the search took third
// parties' documents in; the front ends add it to exports of the whole listing only, since marked rows
// are the user's choice.
class TFonteDfe : public IFonteDocumentos {
public:
    explicit TFonteDfe(TPesquisaDocumentos& pesquisa) : FPesquisa(pesquisa) {}
    void Grava(IDestinoDocumentos& destino, IFrenteExportacao& frente) override;

private:
    TPesquisaDocumentos& FPesquisa;
};

} // namespace trondel
