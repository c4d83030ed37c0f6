#pragma once

#include "fiscal/BaseDao.h"
#include "fiscal/NotaFiscalExIntf.h"

namespace trondel {

class TTipoSolucaoTefMapper {
public:
    // solucao_tef_id: 1 D-TEF, 2 SiTef, 3 PayGo, anything else "other".
    static TTipoSolucaoTef FromInt(int Value);
};

class TNotaFiscalPgtosExDao : public TBaseDao {
public:
    // The live payments of the document, each with its card data; possibly empty.
    static IBaseListPtr GetPagamentos(int NotaFiscalId, int FilialId);
    // Takes each payment still counted out of its daily total and marks it no longer counted.
    static void EstornarTotalDiario(int NotaFiscalId, int FilialId, TDateTime DataEmissao);
    // Writes the flag on every payment row of the document with the same payment type.
    static void GravarCompoeTotalDiario(const INotaFiscalPagamentoPtr& Pagamento);
};

class TNotaFiscalPgtosCartaoExDao : public TBaseDao {
public:
    static INotaFiscalPagamentoCartaoPtr GetCartao(int FilialId, int NotaFiscalId, int NotaFiscalPgtoId);
};

} // namespace trondel
