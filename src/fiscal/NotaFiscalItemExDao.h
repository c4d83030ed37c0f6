#pragma once

#include "fiscal/BaseDao.h"
#include "fiscal/NotaFiscalExIntf.h"

namespace trondel {

class TNotaFiscalItemExDao : public TBaseDao {
public:
    // Adds the document's live items, in the order the server gives them, each with its lots.
    static void CarregarItens(const INotaFiscalExPtr& NotaFiscal);
    // The same with the branch id the document was read with (its branch may be missing).
    static void CarregarItens(const INotaFiscalExPtr& NotaFiscal, int FilialId);
    // The registered name of the item class of a document kind.
    static std::string NomeItem(TTipoNota TipoNota);

private:
    static INotaFiscalItemExPtr Montar(const SqlRowSource& Row, const INotaFiscalExPtr& NotaFiscal);
};

class TNotaFiscalItemLoteExDao : public TBaseDao {
public:
    static void CarregarLotes(const INotaFiscalItemExPtr& Item);
    static void CarregarLotes(const INotaFiscalItemExPtr& Item, int NotaFiscalId, int FilialId);
};

} // namespace trondel
