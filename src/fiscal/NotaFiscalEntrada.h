/*
 * Declares the entry document: a TNotaFiscalEx whose emitter readings come from a supplier and
 * whose recipient readings come from the branch, together with the supplier reference itself.
 */
#pragma once

#include "fiscal/NotaFiscalEx.h"

namespace trondel {

// Entry from a supplier: the supplier issues it, the branch receives it.
class TNotaFiscalEntrada : public TEntity<TNotaFiscalEntrada, TNotaFiscalEx, INotaFiscalEntrada> {
public:
    static constexpr const char* ClassName = "TNotaFiscalEntrada";
    TNotaFiscalEntrada();
    static void DefineProperties(TPropertyBuilder<TNotaFiscalEntrada>& p);

    // Emitter readings, each taken from Fornecedor unless a stored value overrides it.
    std::string GetCnpjEmit() const override;
    std::string GetInscrEmit() const override;
    std::string GetRazaoEmit() const override;
    int GetIdEmit() const override;
    std::string GetEnderEmit() const override;
    int GetNumEmit() const override;
    std::string GetBairroEmit() const override;
    std::string GetCidadeEmit() const override;
    std::string GetUfEmit() const override;
    std::string GetCepEmit() const override;
    std::string GetTelefoneEmit() const override;
    ICidadeIBGEPtr GetCodMunIBGEEmit() const override;

    // Recipient readings; they override the base class versions, which raise EAbstractError.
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

    // The supplier. It may be null, in which case the getters above give empty values or zero.
    NF_REF(std::shared_ptr<IFornece>, Fornecedor)
};

} // namespace trondel
