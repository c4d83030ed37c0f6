/*
 * Registers the named properties of six document-part classes, each with its getter, setter and
 * value kind, so the property framework can read and write them by name. Each DefineProperties
 * takes a builder for its own class and adds one entry per stored field. Interface entries also
 * carry the interface name of the object they refer to.
 */
#include "fiscal/NotaFiscalPartes.h"

namespace trondel {

// Only number, due date and value are registered. The back-reference to the document is not a
// property.
void TNotaFiscalDuplicataEx::DefineProperties(TPropertyBuilder<TNotaFiscalDuplicataEx>& p) {
    using T = TNotaFiscalDuplicataEx;
    p.Int64("Numero", &T::GetNumero, &T::SetNumero);
    p.DateTime("Vencimento", &T::GetVencimento, &T::SetVencimento);
    p.Money("Valor", &T::GetValor, &T::SetValor);
}

void TNotaFiscalNfRef::DefineProperties(TPropertyBuilder<TNotaFiscalNfRef>& p) {
    using T = TNotaFiscalNfRef;
    p.Integer("FilialId", &T::GetFilialId, &T::SetFilialId);
    p.Integer("NotaFiscalId", &T::GetNotaFiscalId, &T::SetNotaFiscalId);
    p.Integer("FilialRefId", &T::GetFilialRefId, &T::SetFilialRefId);
    p.Integer("NotaFiscalRefId", &T::GetNotaFiscalRefId, &T::SetNotaFiscalRefId);
    // The referenced document is exposed as an INotaFiscalEx next to the two id pairs it is
    // matched by.
    p.Interface("NotaFiscalRef", "INotaFiscalEx", &T::GetNotaFiscalRef, &T::SetNotaFiscalRef);
}

void TNotaFiscalLocalEntrega::DefineProperties(TPropertyBuilder<TNotaFiscalLocalEntrega>& p) {
    using T = TNotaFiscalLocalEntrega;
    p.String("Logradouro", &T::GetLogradouro, &T::SetLogradouro);
    p.String("Numero", &T::GetNumero, &T::SetNumero);
    p.String("Complemento", &T::GetComplemento, &T::SetComplemento);
    p.String("Bairro", &T::GetBairro, &T::SetBairro);
    p.String("Municipio", &T::GetMunicipio, &T::SetMunicipio);
    p.String("CodMunicipioIBGE", &T::GetCodMunicipioIBGE, &T::SetCodMunicipioIBGE);
    p.String("UF", &T::GetUF, &T::SetUF);
}

void TCredenciadoraTEF::DefineProperties(TPropertyBuilder<TCredenciadoraTEF>& p) {
    using T = TCredenciadoraTEF;
    // The names follow TTipoSolucaoTef's declared order from stOutros to stPayGo. Because values
    // are stored by position, reordering either side changes the meaning of stored values.
    p.Enumeration("SolucaoTef", "TTipoSolucaoTef", {"stOutros", "stDTef", "stSitef", "stPayGo"},
                  &T::GetSolucaoTef, &T::SetSolucaoTef);
    p.Integer("CredencTefId", &T::GetCredencTefId, &T::SetCredencTefId);
    // The names follow TStatusCredenciadoraTEF's declared order, which the status code read from
    // the database is cast into directly.
    p.Enumeration("Status", "TStatusCredenciadoraTEF",
                  {"sctNaoDefinida", "sctMapeada", "sctNaoMapeada", "sctNaoCatalogada"}, &T::GetStatus,
                  &T::SetStatus);
    p.String("CNPJ", &T::GetCNPJ, &T::SetCNPJ);
}

void TNotaFiscalPagamentoCartao::DefineProperties(TPropertyBuilder<TNotaFiscalPagamentoCartao>& p) {
    using T = TNotaFiscalPagamentoCartao;
    p.Integer("FilialId", &T::GetFilialId, &T::SetFilialId);
    p.Integer("NotaFiscalId", &T::GetNotaFiscalId, &T::SetNotaFiscalId);
    p.Integer("NotaFiscalPgtoId", &T::GetNotaFiscalPgtoId, &T::SetNotaFiscalPgtoId);
    p.Integer("TiposPgtoNfeId", &T::GetTiposPgtoNfeId, &T::SetTiposPgtoNfeId);
    p.Integer("TipoIntegracao", &T::GetTipoIntegracao, &T::SetTipoIntegracao);
    p.Integer("Bandeira", &T::GetBandeira, &T::SetBandeira);
    p.String("Nsu", &T::GetNsu, &T::SetNsu);
    // The acquirer is a nested object, not separate fields of the card.
    p.Interface("Credenciadora", "ICredenciadoraTEF", &T::GetCredenciadora, &T::SetCredenciadora);
}

void TNotaFiscalPagamento::DefineProperties(TPropertyBuilder<TNotaFiscalPagamento>& p) {
    using T = TNotaFiscalPagamento;
    p.Integer("FilialId", &T::GetFilialId, &T::SetFilialId);
    p.Integer("NotaFiscalId", &T::GetNotaFiscalId, &T::SetNotaFiscalId);
    p.Integer("NotaFiscalPgtoId", &T::GetNotaFiscalPgtoId, &T::SetNotaFiscalPgtoId);
    p.Interface("TiposPgtoNFe", "ITiposPgtoNFe", &T::GetTiposPgtoNFe, &T::SetTiposPgtoNFe);
    p.Money("Valor", &T::GetValor, &T::SetValor);
    p.Money("ValorPago", &T::GetValorPago, &T::SetValorPago);
    // This flag decides whether the payment is still counted in a daily total.
    p.Boolean("CompoeTotalDiario", &T::GetCompoeTotalDiario, &T::SetCompoeTotalDiario);
    // Card data, which stays null when the payment has no card row.
    p.Interface("Cartao", "INotaFiscalPagamentoCartao", &T::GetCartao, &T::SetCartao);
}

} // namespace trondel
