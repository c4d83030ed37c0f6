/*
 * Declares the entity classes for the parts of a fiscal document. Each class derives from TEntity
 * over itself, TBaseClass and its interface, and publishes a ClassName and a static
 * DefineProperties. Its stored fields come from the NF_ macros, which generate the interface's
 * overriding getters and setters.
 */
#pragma once

#include <memory>
#include <string>

#include "fiscal/NotaFiscalExIntf.h"
#include "fiscal/NotaFiscalPropriedades.h"
#include "framework/BaseClass.h"

namespace trondel {

// The smaller records hung on a document: duplicates, referenced documents, delivery place,
// payments of a consumer sale with their card data.

class TNotaFiscalDuplicataEx : public TEntity<TNotaFiscalDuplicataEx, TBaseClass, INotaFiscalDuplicataEx> {
public:
    // The registered name given to the entity framework, equal to the class identifier.
    static constexpr const char* ClassName = "TNotaFiscalDuplicataEx";
    // Weak: the document owns its duplicates.
    INotaFiscalExPtr GetNotaFiscalEx() const override { return FNotaFiscalEx.lock(); }
    // Stores a non-owning reference, so GetNotaFiscalEx returns null once the document has been
    // released.
    void SetNotaFiscalEx(const INotaFiscalExPtr& Value) override { FNotaFiscalEx = Value; }
    static void DefineProperties(TPropertyBuilder<TNotaFiscalDuplicataEx>& p);

    // Each field starts value-initialized: number 0 and value zero.
    NF_VALOR(int64_t, Numero)
    NF_VALOR(TDateTime, Vencimento)
    NF_VALOR(Currency, Valor)

private:
    // Expired or empty until SetNotaFiscalEx is called.
    std::weak_ptr<INotaFiscalEx> FNotaFiscalEx;
};

class TNotaFiscalNfRef : public TEntity<TNotaFiscalNfRef, TBaseClass, INotaFiscalNfRef> {
public:
    static constexpr const char* ClassName = "TNotaFiscalNfRef";
    static void DefineProperties(TPropertyBuilder<TNotaFiscalNfRef>& p);

    NF_VALOR(int, FilialId)
    NF_VALOR(int, NotaFiscalId)
    NF_VALOR(int, FilialRefId)
    NF_VALOR(int, NotaFiscalRefId)
    NF_REF(INotaFiscalExPtr, NotaFiscalRef)
};

class TNotaFiscalLocalEntrega : public TEntity<TNotaFiscalLocalEntrega, TBaseClass, INotaFiscalLocalEntrega> {
public:
    static constexpr const char* ClassName = "TNotaFiscalLocalEntrega";
    static void DefineProperties(TPropertyBuilder<TNotaFiscalLocalEntrega>& p);

    NF_TEXTO(Logradouro)
    NF_TEXTO(Numero)
    NF_TEXTO(Complemento)
    NF_TEXTO(Bairro)
    NF_TEXTO(Municipio)
    NF_TEXTO(CodMunicipioIBGE)
    NF_TEXTO(UF)
};

class TCredenciadoraTEF : public TEntity<TCredenciadoraTEF, TBaseClass, ICredenciadoraTEF> {
public:
    static constexpr const char* ClassName = "TCredenciadoraTEF";
    static void DefineProperties(TPropertyBuilder<TCredenciadoraTEF>& p);

    // A new object starts at stOutros and sctNaoDefinida, the zero value of each enumeration.
    NF_VALOR(TTipoSolucaoTef, SolucaoTef)
    NF_VALOR(int, CredencTefId)
    NF_VALOR(TStatusCredenciadoraTEF, Status)
    NF_TEXTO(CNPJ)
};

class TNotaFiscalPagamentoCartao
    : public TEntity<TNotaFiscalPagamentoCartao, TBaseClass, INotaFiscalPagamentoCartao> {
public:
    static constexpr const char* ClassName = "TNotaFiscalPagamentoCartao";
    static void DefineProperties(TPropertyBuilder<TNotaFiscalPagamentoCartao>& p);

    NF_VALOR(int, FilialId)
    NF_VALOR(int, NotaFiscalId)
    NF_VALOR(int, NotaFiscalPgtoId)
    NF_VALOR(int, TiposPgtoNfeId)
    NF_VALOR(int, TipoIntegracao)
    NF_VALOR(int, Bandeira)
    NF_TEXTO(Nsu)
    NF_REF(ICredenciadoraTEFPtr, Credenciadora)
};

class TNotaFiscalPagamento : public TEntity<TNotaFiscalPagamento, TBaseClass, INotaFiscalPagamento> {
public:
    static constexpr const char* ClassName = "TNotaFiscalPagamento";
    static void DefineProperties(TPropertyBuilder<TNotaFiscalPagamento>& p);

    NF_VALOR(int, FilialId)
    NF_VALOR(int, NotaFiscalId)
    NF_VALOR(int, NotaFiscalPgtoId)
    NF_REF(std::shared_ptr<ITiposPgtoNFe>, TiposPgtoNFe)
    NF_VALOR(Currency, Valor)
    NF_VALOR(Currency, ValorPago)
    NF_VALOR(bool, CompoeTotalDiario)
    NF_REF(INotaFiscalPagamentoCartaoPtr, Cartao)
};

} // namespace trondel
