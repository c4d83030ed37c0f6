/*
 * Turns the base note into an entry document. The supplier in Fornecedor supplies the emitter
 * readings and the branch supplies the recipient ones, and each getter falls back to an empty
 * value or zero when its source is unset.
 */
#include "fiscal/NotaFiscalEntrada.h"

namespace trondel {

// The base constructor runs first, so the contingency lookup in TNotaFiscalEx has already
// happened. Setting tnEntrada makes GetTipoOperacao give tpEntrada and makes IsForaEstado compare
// the branch with the supplier.
TNotaFiscalEntrada::TNotaFiscalEntrada() {
    SetTipoNota(tnEntrada);
    SetDescrOperacao("Entrada");
}

std::string TNotaFiscalEntrada::GetCnpjEmit() const {
    // A stored value wins; the supplier is read only when the stored text is empty and a supplier
    // is set. For example, a stored "" with a supplier gives the supplier's CNPJ, while a stored
    // "" without one gives "".
    return !FCnpjEmit.empty() || !FFornecedor ? FCnpjEmit : FFornecedor->GetCnpjCpf();
}
std::string TNotaFiscalEntrada::GetInscrEmit() const {
    return !FInscrEmit.empty() || !FFornecedor ? FInscrEmit : FFornecedor->GetInscr();
}
std::string TNotaFiscalEntrada::GetRazaoEmit() const {
    return !FRazaoEmit.empty() || !FFornecedor ? FRazaoEmit : FFornecedor->GetNome();
}
int TNotaFiscalEntrada::GetIdEmit() const {
    // The id and the address have no stored value, so without a supplier they are 0 or empty.
    return FFornecedor ? FFornecedor->GetId() : 0;
}
std::string TNotaFiscalEntrada::GetEnderEmit() const {
    return FFornecedor ? FFornecedor->GetEnder() : "";
}
int TNotaFiscalEntrada::GetNumEmit() const {
    return FFornecedor ? FFornecedor->GetNumero() : 0;
}
std::string TNotaFiscalEntrada::GetBairroEmit() const {
    return FFornecedor ? FFornecedor->GetBairro() : "";
}
std::string TNotaFiscalEntrada::GetCidadeEmit() const {
    return FFornecedor ? FFornecedor->GetCidade() : "";
}
std::string TNotaFiscalEntrada::GetUfEmit() const {
    if (!FFornecedor)
        return "";
    // When the supplier's IBGE city is set, its state wins over the supplier's own state field.
    const auto cidade = FFornecedor->GetCidadeIBGE();
    return cidade ? cidade->GetUf() : FFornecedor->GetUf();
}
std::string TNotaFiscalEntrada::GetCepEmit() const {
    return FFornecedor ? FFornecedor->GetCep() : "";
}
std::string TNotaFiscalEntrada::GetTelefoneEmit() const {
    return FFornecedor ? FFornecedor->GetTelefone() : "";
}
ICidadeIBGEPtr TNotaFiscalEntrada::GetCodMunIBGEEmit() const {
    // A stored city wins, as with the texts above.
    if (FCodMunIBGEEmit || !FFornecedor)
        return FCodMunIBGEEmit;
    return FFornecedor->GetCidadeIBGE();
}

// The branch receives: its own readings (its state already comes from its city when it has one).
std::string TNotaFiscalEntrada::GetCnpjDest() const {
    // Here the branch wins: when a branch is set, FCnpjDest and the other stored recipient texts
    // are ignored.
    return GetFilial() ? GetFilial()->GetCgc() : FCnpjDest;
}
std::string TNotaFiscalEntrada::GetInscrDest() const {
    return GetFilial() ? GetFilial()->GetInscr() : FInscrDest;
}
std::string TNotaFiscalEntrada::GetRazaoDest() const {
    return GetFilial() ? GetFilial()->GetNome() : FRazaoDest;
}
int TNotaFiscalEntrada::GetIdDest() const {
    return GetFilial() ? GetFilial()->GetFilialId() : 0;
}
std::string TNotaFiscalEntrada::GetEnderDest() const {
    return GetFilial() ? GetFilial()->GetEnder() : "";
}
int TNotaFiscalEntrada::GetNumDest() const {
    return GetFilial() ? GetFilial()->GetNumero() : 0;
}
std::string TNotaFiscalEntrada::GetBairroDest() const {
    return GetFilial() ? GetFilial()->GetBairro() : "";
}
ICidadeIBGEPtr TNotaFiscalEntrada::GetCodMunIBGEDest() const {
    return GetFilial() ? GetFilial()->GetCidadeIBGE() : nullptr;
}
std::string TNotaFiscalEntrada::GetCidadeDest() const {
    return GetFilial() ? GetFilial()->GetCidade() : "";
}
std::string TNotaFiscalEntrada::GetUfDest() const {
    return GetFilial() ? GetFilial()->GetUf() : "";
}
std::string TNotaFiscalEntrada::GetCepDest() const {
    return GetFilial() ? GetFilial()->GetCep() : "";
}
std::string TNotaFiscalEntrada::GetTelefoneDest() const {
    return GetFilial() ? GetFilial()->GetTelefone() : "";
}

// Only the supplier is registered here, published as an IFornece reference.
void TNotaFiscalEntrada::DefineProperties(TPropertyBuilder<TNotaFiscalEntrada>& p) {
    p.Interface("Fornecedor", "IFornece", &TNotaFiscalEntrada::GetFornecedor,
                &TNotaFiscalEntrada::SetFornecedor);
}

} // namespace trondel
