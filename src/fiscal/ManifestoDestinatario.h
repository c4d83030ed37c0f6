#pragma once

#include "fiscal/BaseDao.h"
#include "fiscal/NotaFiscalExIntf.h"
#include "fiscal/NotaFiscalPropriedades.h"
#include "framework/BaseClass.h"

namespace trondel {

class TManifestoDestinatario : public TEntity<TManifestoDestinatario, TBaseClass, IManifestoDestinatario> {
public:
    static constexpr const char* ClassName = "TManifestoDestinatario";
    static void DefineProperties(TPropertyBuilder<TManifestoDestinatario>& p);

    NF_VALOR(int, ManifDestID)
    NF_VALOR(int, FilialID)
    NF_VALOR(int, NotaFiscalID)
    NF_VALOR(TTipoManifesto, TipoManifesto)
    NF_TEXTO(Justificativa)
    NF_VALOR(TTipoRetornoManifesto, TipoRetornoManifesto)
    NF_TEXTO(Xml)
    NF_TEXTO(NumProtocolo)
    NF_VALOR(TDateTime, DataHoraProtocolo)
    NF_VALOR(TDateTime, DataHoraEvento)
    NF_VALOR(int, UsuarioId)
};

// Stored codes of the manifest; an unknown number gives the first value.
class TMapTypesManifDest {
public:
    static TTipoManifesto TipoManifestoFromInt(int Value);
    static TTipoRetornoManifesto TipoRetornoFromInt(int Value);
};

class TManifestoDestinatarioDao : public TBaseDao {
public:
    // The newest live manifest of the document; none without one.
    static IManifestoDestinatarioPtr GetManifesto(int FilialId, int NotaFiscalId);
};

} // namespace trondel
