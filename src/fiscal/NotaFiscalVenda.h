/*
 * Declares two sale documents built on TNotaFiscalEx that override its recipient getters. The
 * ordinary sale reads those getters from its customer. The consumer sale throws for most of them
 * and instead holds its own data: CPF, foreign id, delivery place, payment list and contingency
 * text. The NF_ lines provide the fields and the Get and Set pairs that each class's
 * DefineProperties registers.
 */
#pragma once

#include "fiscal/NotaFiscalEx.h"

namespace trondel {

// Sale to a registered customer: the customer is the recipient.
class TNotaFiscalVenda : public TEntity<TNotaFiscalVenda, TNotaFiscalEx, INotaFiscalVenda> {
public:
    static constexpr const char* ClassName = "TNotaFiscalVenda";
    TNotaFiscalVenda();
    static void DefineProperties(TPropertyBuilder<TNotaFiscalVenda>& p);

    std::string GetCnpjDest() const override;
    std::string GetInscrDest() const override;
    std::string GetRazaoDest() const override;
    int GetIdDest() const override;
    std::string GetEnderDest() const override;
    int GetNumDest() const override;
    std::string GetBairroDest() const override;
    ICidadeIBGEPtr GetCodMunIBGEDest() const override;
    std::string GetCidadeDest() const override;
    std::string GetUfDest() const override;
    std::string GetCepDest() const override;
    std::string GetTelefoneDest() const override;

    // Supplies FCliente, which every recipient getter of this class checks before taking its
    // fallback.
    NF_REF(std::shared_ptr<ICliente>, Cliente)
};

// Consumer sale (NFC-e): the issuer is the branch by its trade name; the recipient, when there is
// one, is only a customer id, and its address and documents cannot be read.
class TNotaFiscalVendaConsumidor
    : public TEntity<TNotaFiscalVendaConsumidor, TNotaFiscalEx, INotaFiscalVendaConsumidor> {
public:
    static constexpr const char* ClassName = "TNotaFiscalVendaConsumidor";
    TNotaFiscalVendaConsumidor();
    static void DefineProperties(TPropertyBuilder<TNotaFiscalVendaConsumidor>& p);

    std::string GetRazaoEmit() const override;
    // A consumer sale never counts as out of state, whatever its customer's state.
    bool IsForaEstado() const override { return false; }

    std::string GetCnpjDest() const override;
    std::string GetInscrDest() const override;
    std::string GetRazaoDest() const override;
    int GetIdDest() const override;
    std::string GetEnderDest() const override;
    int GetNumDest() const override;
    std::string GetBairroDest() const override;
    ICidadeIBGEPtr GetCodMunIBGEDest() const override;
    std::string GetCidadeDest() const override;
    std::string GetUfDest() const override;
    std::string GetCepDest() const override;
    std::string GetTelefoneDest() const override;

    // Both are computed from Pagamentos at each call; nothing is stored.
    Currency GetTotalTiposPagto() const override;
    Currency GetTroco() const override;

    // The Pagamentos line declares FPagamentos, the list the constructor creates and the payment
    // sums walk.
    NF_TEXTO(CPFDest)
    NF_TEXTO(IdEstrangeiroDest)
    NF_REF(std::shared_ptr<ICliente>, Cliente)
    NF_REF(INotaFiscalLocalEntregaPtr, LocalEntrega)
    NF_VALOR(int, IdentificacaoDestinatarioNFe)
    NF_REF(IBaseListPtr, Pagamentos)
    NF_REF(IBaseIntfPtr, CSCNFCe)
    NF_TEXTO(JustContingencia)
    NF_VALOR(Currency, TotalServicosRemovidos)
    NF_VALOR(bool, NFCePagaComTEFnoECF)
};

} // namespace trondel
