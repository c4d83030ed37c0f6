/*
 * Declares the correction-letter entity, whose values are declared through the NF_ macros, and its
 * data-access class, a TBaseDao whose one lookup reads nota_fiscal_cce.
 */
#pragma once

#include "fiscal/BaseDao.h"
#include "fiscal/NotaFiscalExIntf.h"
#include "fiscal/NotaFiscalPropriedades.h"
#include "framework/BaseClass.h"

namespace trondel {

class TCartaCorrecao : public TEntity<TCartaCorrecao, TBaseClass, ICartaCorrecao> {
public:
    static constexpr const char* ClassName = "TCartaCorrecao";
    static void DefineProperties(TPropertyBuilder<TCartaCorrecao>& p);

    // These names must match those that DefineProperties registers and that the DAO sets.
    NF_VALOR(int, NotaFiscalCCeID)
    NF_VALOR(int, FilialID)
    NF_VALOR(int, NotaFiscalID)
    NF_TEXTO(TextoCorrecao)
    NF_TEXTO(Xml)
    NF_VALOR(int, NumCorrecao)
    NF_VALOR(TDateTime, DataHoraCorrecao)
    NF_TEXTO(NumProtocolo)
    NF_VALOR(TDateTime, DataHoraProtocolo)
};

class TCartaCorrecaoDao : public TBaseDao {
public:
    // The first live letter of the document; none without one.
    static ICartaCorrecaoPtr GetCartaCorrecao(int FilialId, int NotaFiscalId);
};

} // namespace trondel
