/*
 * Supplies the recipient and issuer data of two kinds of sale document and registers their
 * properties. For an ordinary sale, each recipient getter reads the linked customer when there is
 * one, and otherwise falls back to stored fields or to empty values. For a consumer sale, most
 * recipient getters throw through NaoImplementado and only the customer id can be read. Its
 * payment list yields the paid total and the change.
 */
#include "fiscal/NotaFiscalVenda.h"

#include "framework/Factory.h"

namespace trondel {

namespace {

// The counterpart's state: its city's when it has a city, else the stored one.
std::string UfDe(const IContraparte& contraparte) {
    const auto cidade = contraparte.GetCidadeIBGE();
    return cidade ? cidade->GetUf() : contraparte.GetUf();
}

// Marked noreturn so the consumer getters below can end in this call with no return statement; the
// message carries the getter's name.
[[noreturn]] void NaoImplementado(const std::string& leitura) {
    throw Exception("Método " + leitura + " não implementado em TNotaFiscalVendaConsumidor");
}

} // namespace

TNotaFiscalVenda::TNotaFiscalVenda() {
    SetTipoNota(tnVenda);
    SetDescrOperacao("Venda");
    SetIndPresenca(999);
}

std::string TNotaFiscalVenda::GetCnpjDest() const {
    // With a customer, its CNPJ or CPF wins over the stored FCnpjDest; without one, the stored
    // value is returned as is.
    return FCliente ? FCliente->GetCnpjCpf() : FCnpjDest;
}
std::string TNotaFiscalVenda::GetInscrDest() const {
    if (!FCliente)
        return FInscrDest;
    // A customer with an empty registration reads as "ISENTO", but the stored FInscrDest, used
    // without a customer, is returned even when empty.
    const std::string inscr = FCliente->GetInscr();
    return inscr.empty() ? "ISENTO" : inscr;
}
std::string TNotaFiscalVenda::GetRazaoDest() const {
    return FCliente ? FCliente->GetNome() : FRazaoDest;
}
// Without a customer the id and GetNumDest give 0, the other address getters give an empty string,
// and the city code gives a null pointer.
int TNotaFiscalVenda::GetIdDest() const {
    return FCliente ? FCliente->GetId() : 0;
}
std::string TNotaFiscalVenda::GetEnderDest() const {
    return FCliente ? FCliente->GetEnder() : "";
}
int TNotaFiscalVenda::GetNumDest() const {
    return FCliente ? FCliente->GetNumero() : 0;
}
std::string TNotaFiscalVenda::GetBairroDest() const {
    return FCliente ? FCliente->GetBairro() : "";
}
ICidadeIBGEPtr TNotaFiscalVenda::GetCodMunIBGEDest() const {
    return FCliente ? FCliente->GetCidadeIBGE() : nullptr;
}
std::string TNotaFiscalVenda::GetCidadeDest() const {
    return FCliente ? FCliente->GetCidade() : "";
}
std::string TNotaFiscalVenda::GetUfDest() const {
    // The state follows the customer's IBGE city when it has one, so a stored state that differs
    // from the city's is ignored.
    return FCliente ? UfDe(*FCliente) : "";
}
std::string TNotaFiscalVenda::GetCepDest() const {
    return FCliente ? FCliente->GetCep() : "";
}
std::string TNotaFiscalVenda::GetTelefoneDest() const {
    return FCliente ? FCliente->GetTelefone() : "";
}

void TNotaFiscalVenda::DefineProperties(TPropertyBuilder<TNotaFiscalVenda>& p) {
    p.Interface("Cliente", "ICliente", &TNotaFiscalVenda::GetCliente, &TNotaFiscalVenda::SetCliente);
}

// FPagamentos starts as a fresh list from the factory, so the payment sums below begin on an empty
// list rather than a null one.
TNotaFiscalVendaConsumidor::TNotaFiscalVendaConsumidor() : FPagamentos(TFactory::NewList()) {
    SetTipoNota(tnVendaConsumidor);
    SetDescrOperacao("Venda a consumidor final");
    SetIndPresenca(999);
}

std::string TNotaFiscalVendaConsumidor::GetRazaoEmit() const {
    // A stored issuer name wins. With none stored and no branch, the empty stored name is
    // returned; otherwise the branch's GetPsiNomEst is used.
    if (!FRazaoEmit.empty() || !GetFilial())
        return FRazaoEmit;
    return GetFilial()->GetPsiNomEst();
}

std::string TNotaFiscalVendaConsumidor::GetCnpjDest() const {
    NaoImplementado("GetCnpjDest");
}
std::string TNotaFiscalVendaConsumidor::GetInscrDest() const {
    NaoImplementado("GetInscrDest");
}
std::string TNotaFiscalVendaConsumidor::GetRazaoDest() const {
    NaoImplementado("GetRazaoDest");
}
int TNotaFiscalVendaConsumidor::GetIdDest() const {
    // The one recipient getter that works here: the customer's id, or 0 with no customer.
    return FCliente ? FCliente->GetId() : 0;
}
std::string TNotaFiscalVendaConsumidor::GetEnderDest() const {
    NaoImplementado("GetEnderDest");
}
int TNotaFiscalVendaConsumidor::GetNumDest() const {
    NaoImplementado("GetNumDest");
}
std::string TNotaFiscalVendaConsumidor::GetBairroDest() const {
    NaoImplementado("GetBairroDest");
}
ICidadeIBGEPtr TNotaFiscalVendaConsumidor::GetCodMunIBGEDest() const {
    NaoImplementado("GetCodMunIBGEDest");
}
std::string TNotaFiscalVendaConsumidor::GetCidadeDest() const {
    NaoImplementado("GetCidadeDest");
}
std::string TNotaFiscalVendaConsumidor::GetUfDest() const {
    NaoImplementado("GetUfDest");
}
std::string TNotaFiscalVendaConsumidor::GetCepDest() const {
    NaoImplementado("GetCepDest");
}
std::string TNotaFiscalVendaConsumidor::GetTelefoneDest() const {
    NaoImplementado("GetTelefoneDest");
}

Currency TNotaFiscalVendaConsumidor::GetTotalTiposPagto() const {
    // Adds GetValor of every payment; an empty list gives a default Currency, and payments of
    // 30.00 and 20.00 give 50.00.
    Currency total;
    for (int i = 0; i < FPagamentos->Count(); ++i)
        total = total + IntfCast<INotaFiscalPagamento>(FPagamentos->Get(i))->GetValor();
    return total;
}

Currency TNotaFiscalVendaConsumidor::GetTroco() const {
    Currency troco;
    // Change is the sum over payments of amount handed over minus amount due: paid 50.00 on 30.00
    // and 20.00 on 20.00 gives 20.00 + 0.00 = 20.00.
    for (int i = 0; i < FPagamentos->Count(); ++i) {
        const auto pagamento = IntfCast<INotaFiscalPagamento>(FPagamentos->Get(i));
        troco = troco + pagamento->GetValorPago() - pagamento->GetValor();
    }
    return troco;
}

void TNotaFiscalVendaConsumidor::DefineProperties(TPropertyBuilder<TNotaFiscalVendaConsumidor>& p) {
    using T = TNotaFiscalVendaConsumidor;
    p.String("CPFDest", &T::GetCPFDest, &T::SetCPFDest);
    p.String("IdEstrangeiroDest", &T::GetIdEstrangeiroDest, &T::SetIdEstrangeiroDest);
    p.Interface("Cliente", "ICliente", &T::GetCliente, &T::SetCliente);
    p.Interface("LocalEntrega", "INotaFiscalLocalEntrega", &T::GetLocalEntrega, &T::SetLocalEntrega);
    p.Integer("IdentificacaoDestinatarioNFe", &T::GetIdentificacaoDestinatarioNFe,
              &T::SetIdentificacaoDestinatarioNFe);
    p.List("Pagamentos", &T::GetPagamentos, &T::SetPagamentos);
    p.String("JustContingencia", &T::GetJustContingencia, &T::SetJustContingencia);
    // This and Troco get only a getter, so they are read-only values computed from Pagamentos at
    // each read.
    p.Money("TotalTiposPagto", &T::GetTotalTiposPagto);
    p.Money("Troco", &T::GetTroco);
    p.Money("TotalServicosRemovidos", &T::GetTotalServicosRemovidos, &T::SetTotalServicosRemovidos);
    p.Boolean("NFCePagaComTEFnoECF", &T::GetNFCePagaComTEFnoECF, &T::SetNFCePagaComTEFnoECF);
}

} // namespace trondel
