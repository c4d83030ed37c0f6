#pragma once

#include <vector>

#include "fiscal/BaseDao.h"
#include "fiscal/NotaFiscalExIntf.h"

namespace trondel {

class TTipoSolucaoTefMapper {
public:
    // solucao_tef_id: 1 D-TEF, 2 SiTef, 3 PayGo, anything else "other".
    static TTipoSolucaoTef FromInt(int Value);
};

// What the reversal of a document's payments left counted in the daily totals.
struct TEstornoTotalDiario {
    // Payments whose type row is gone (or names nothing): no total is known to hold them.
    std::vector<int> SemTipo;
    // Payments whose total kept changing under us (15 tries) or could not be read.
    std::vector<int> NaoEstornados;
    bool Completo() const { return SemTipo.empty() && NaoEstornados.empty(); }
};

class TNotaFiscalPgtosExDao : public TBaseDao {
public:
    // The live payments of the document, each with its card data; possibly empty.
    static IBaseListPtr GetPagamentos(int NotaFiscalId, int FilialId);
    // Takes each payment still counted out of its daily total and marks it no longer counted. Each
    // payment's total, its mirror and its flag change in one statement, keyed on the flag, so a run
    // cut short is finished by running it again, never doubled.
    static TEstornoTotalDiario EstornarTotalDiario(int NotaFiscalId, int FilialId, TDateTime DataEmissao);
    // Writes the payment's own flag.
    static void GravarCompoeTotalDiario(const INotaFiscalPagamentoPtr& Pagamento);
};

class TNotaFiscalPgtosCartaoExDao : public TBaseDao {
public:
    static INotaFiscalPagamentoCartaoPtr GetCartao(int FilialId, int NotaFiscalId, int NotaFiscalPgtoId);
};

} // namespace trondel
