/*
 * Declares the fiscal document entity, which implements INotaFiscalEx through the virtual base
 * INotaFiscalExBase so the kinds' interfaces and this class meet in one copy of it. It holds the
 * item, installment and referenced-document lists, the stored issuer and recipient texts, and a
 * long run of plain properties declared by the NF_VALOR, NF_REF and NF_TEXTO macros. The
 * hand-written accessors cover the document kind, the lists, the issuer and recipient readings and
 * the totals. The totals are computed rather than stored, through the protected Somar helper.
 * Freight, insurance and other expenses are the exception: their setters keep a document-level
 * value that the loader fills from the row.
 */
#pragma once

#include <memory>
#include <string>

#include "fiscal/NotaFiscalExIntf.h"
#include "fiscal/NotaFiscalPropriedades.h"
#include "framework/BaseClass.h"

namespace trondel {

// INotaFiscalEx as a virtual base, so the kinds' interfaces (which extend it) share one copy with
// the document class that implements it.
class INotaFiscalExBase : public virtual INotaFiscalEx {};

// The fiscal document. Construction reads the branch's contingency state from the database.
class TNotaFiscalEx : public TEntity<TNotaFiscalEx, TBaseClass, INotaFiscalExBase> {
public:
    static constexpr const char* ClassName = "TNotaFiscalEx";
    TNotaFiscalEx();
    static void DefineProperties(TPropertyBuilder<TNotaFiscalEx>& p);

    // No check runs at this level, so any combination of field values passes validation.
    void Validate() override {}
    // The key is reported valid whatever NotaFiscalId and Filial hold, including zero and an unset
    // branch.
    bool IsKeyValid() const override { return true; }

    // The kind is held only in FTipoNota, with no lookup; the loader sets it only for kinds from
    // tnSATCFe on.
    TTipoNota GetTipoNota() const override { return FTipoNota; }
    void SetTipoNota(TTipoNota Value) override { FTipoNota = Value; }
    TTipoOperacao GetTipoOperacao() const override;
    std::string GetDescrOperacao() const override { return FDescrOperacao; }
    void SetDescrOperacao(const std::string& Value) override { FDescrOperacao = Value; }

    // The three lists are returned as held; adding goes through AddItem, AddDuplicata and
    // AddNotaRef.
    IBaseListPtr GetItens() const override { return FItens; }
    IBaseListPtr GetDuplicatas() const override { return FDuplicatas; }
    IBaseListPtr GetNotasRef() const override { return FNotasRef; }
    int AddItem(const INotaFiscalItemExPtr& Item) override;
    int AddDuplicata(const std::shared_ptr<INotaFiscalDuplicataEx>& Duplicata) override;
    int AddNotaRef(const std::shared_ptr<INotaFiscalNfRef>& Ref) override;
    bool IsForaEstado() const override;

    // Issuer: the stored texts first, then the branch.
    std::string GetCnpjEmit() const override;
    // The setters fill only the stored texts; the matching getters are declared apart and combine
    // these texts with the branch's data.
    void SetCnpjEmit(const std::string& Value) override { FCnpjEmit = Value; }
    std::string GetInscrEmit() const override;
    void SetInscrEmit(const std::string& Value) override { FInscrEmit = Value; }
    std::string GetRazaoEmit() const override;
    void SetRazaoEmit(const std::string& Value) override { FRazaoEmit = Value; }
    // From here to GetTelefoneEmit the issuer values have no setter: they are only ever read.
    int GetIdEmit() const override;
    std::string GetEnderEmit() const override;
    int GetNumEmit() const override;
    std::string GetBairroEmit() const override;
    std::string GetCidadeEmit() const override;
    std::string GetUfEmit() const override;
    std::string GetCepEmit() const override;
    std::string GetTelefoneEmit() const override;
    ICidadeIBGEPtr GetCodMunIBGEEmit() const override;
    // The municipality is the one issuer value besides the three texts that can be stored
    // directly.
    void SetCodMunIBGEEmit(const ICidadeIBGEPtr& Value) override { FCodMunIBGEEmit = Value; }

    // Recipient: the setters store; only the kinds know how to read it (EAbstractError here).
    std::string GetCnpjDest() const override;
    void SetCnpjDest(const std::string& Value) override { FCnpjDest = Value; }
    std::string GetInscrDest() const override;
    void SetInscrDest(const std::string& Value) override { FInscrDest = Value; }
    std::string GetRazaoDest() const override;
    void SetRazaoDest(const std::string& Value) override { FRazaoDest = Value; }
    // As on the issuer side, id, address, municipality and telephone of the recipient can only be
    // read.
    int GetIdDest() const override;
    std::string GetEnderDest() const override;
    int GetNumDest() const override;
    std::string GetBairroDest() const override;
    ICidadeIBGEPtr GetCodMunIBGEDest() const override;
    std::string GetCidadeDest() const override;
    std::string GetUfDest() const override;
    std::string GetCepDest() const override;
    std::string GetTelefoneDest() const override;

    // Totals, walked over the items on every read.
    Currency GetBaseCalcIcms() const override;
    Currency GetValorIcms() const override;
    Currency GetBaseCalcIcmsSubst() const override;
    Currency GetValorIcmsSubst() const override;
    Currency GetTotalProdutos() const override;
    Currency GetValorFrete() const override;
    // Freight, insurance and other expenses are the only totals with setters, and they store into
    // the document-level fields, not into the items.
    void SetValorFrete(Currency Value) override { FValorFreteNota = Value; }
    Currency GetValorSeguro() const override;
    void SetValorSeguro(Currency Value) override { FValorSeguroNota = Value; }
    Currency GetValorOutrasDesp() const override;
    void SetValorOutrasDesp(Currency Value) override { FValorOutrasDespNota = Value; }
    Currency GetTotalIpi() const override;
    Currency GetTotalPis() const override;
    Currency GetTotalCofins() const override;
    Currency GetTotalDesconto() const override;
    Currency GetBase_Calc_Icms_Sub_Ret() const override;
    Currency GetValor_Icms_Sub_Ret() const override;
    Currency GetTotTrib() const override;
    Currency GetBaseCalcISSQN() const override;
    Currency GetValorISSQN() const override;
    Currency GetTotalServicos() const override;
    Currency GetTotalPisServ() const override;
    Currency GetTotalCofinsServ() const override;
    Currency GetTotalDeducoesISSQN() const override;
    Currency GetTotalPisProd() const override;
    Currency GetTotalCofinsProd() const override;
    Currency GetTotalValCredICMSSN() const override;
    Currency GetBaseCalcCredIcmsSN() const override;
    // Declared with the other totals, so like them it has no stored field of its own.
    Currency GetTotalNota() const override;
    Currency GetPercentualCredSN() const override;

    // Each macro declares a Get/Set pair for one property, as the loader's calls such as
    // SetNotaFiscalId and GetFilial show: NF_VALOR for plain values, NF_REF for references,
    // NF_TEXTO for strings.
    NF_VALOR(int, NotaFiscalId)
    NF_REF(IFilialPtr, Filial)
    NF_REF(std::shared_ptr<ICFOP>, Cfop)
    NF_TEXTO(Serie)
    NF_TEXTO(Subserie)
    NF_TEXTO(Modelo)
    NF_REF(std::shared_ptr<ISerie>, SerieOp)
    NF_VALOR(int, NumNota)
    NF_VALOR(TDateTime, DataEmissao)
    NF_VALOR(TDateTime, DataSaidaEntrada)
    NF_VALOR(TDateTime, HoraSaidaEntrada)
    NF_REF(TNFeChave, Chave)
    NF_VALOR(TStatusNfe, StatusNfe)
    NF_TEXTO(NumReciboNfe)
    NF_TEXTO(ProtocoloNfe)
    NF_VALOR(TDateTime, DataProtocolo)
    NF_VALOR(int64_t, TempoEnvio)
    NF_TEXTO(DigestValue)
    NF_TEXTO(XmlNfe)
    NF_VALOR(bool, Cancelada)
    NF_VALOR(TDateTime, DataCancelamento)
    NF_TEXTO(ProtoCancNFe)
    NF_TEXTO(XmlCancNfe)
    NF_TEXTO(JustificativaCanc)
    NF_VALOR(bool, DanfeEmitido)
    NF_VALOR(bool, Conferida)
    NF_VALOR(bool, ImpPrincAtivo)
    NF_VALOR(int, TipoDACTE)
    NF_VALOR(int64_t, NumLanc)
    NF_TEXTO(DadosAdicionais)
    NF_TEXTO(InformacoesAdicionaisFisco)
    NF_VALOR(TDateTime, DataHoraContingencia)
    NF_TEXTO(MotivoContingencia)
    NF_VALOR(int, TipoPagto)
    NF_VALOR(uint8_t, AmbienteNfe)
    NF_VALOR(uint8_t, TipoDanfe)
    NF_VALOR(int16_t, IndPresenca)
    NF_VALOR(uint8_t, TipoEmissao)
    NF_VALOR(uint8_t, FreteConta)
    NF_REF(ICartaCorrecaoPtr, CartaCorrecao)
    NF_REF(IManifestoDestinatarioPtr, ManifestoDestinatario)
    NF_VALOR(TCRTNfe, RegimeTributarioEmit)
    NF_TEXTO(RazaoTransp)
    NF_TEXTO(PlacaVeiculo)
    NF_TEXTO(UfTransp)
    NF_TEXTO(CnpjTransp)
    NF_TEXTO(EnderTransp)
    NF_TEXTO(CidadeTransp)
    NF_TEXTO(UfVeiculo)
    NF_TEXTO(InscrTransp)
    NF_TEXTO(UfCidadeTransp)
    NF_VALOR(int, Quant)
    NF_TEXTO(Especie)
    NF_TEXTO(Marca)
    NF_TEXTO(Numero)
    NF_VALOR(Currency, PesoBruto)
    NF_VALOR(Currency, PesoLiquido)
    NF_VALOR(bool, CalcICMSFrete)
    NF_VALOR(bool, CalcICMSSeguro)
    NF_VALOR(bool, CalcICMSOutras)
    NF_VALOR(Currency, PercICMSFrete)
    NF_VALOR(Currency, PercICMSSeguro)
    NF_VALOR(Currency, PercICMSOutras)
    NF_VALOR(Currency, TotalTaxaEntrega)
    NF_VALOR(Currency, ValorArredondamentoPagamento)

protected:
    // The stored issuer and recipient texts, for the kinds' own readings.
    std::string FCnpjEmit, FInscrEmit, FRazaoEmit;
    std::string FCnpjDest, FInscrDest, FRazaoDest;
    ICidadeIBGEPtr FCodMunIBGEEmit;

    // Sum of one value over the items that pass the filter (all when it is empty).
    Currency Somar(Currency (INotaFiscalItemEx::*Valor)() const,
                   bool (*Filtro)(const INotaFiscalItemEx&) = nullptr) const;

private:
    // Starts as tnDevolForn, the kind that TMapTypesNotaFiscalEx maps to and from the letter "D".
    TTipoNota FTipoNota = tnDevolForn;
    // Description of the operation, held apart from GetTipoOperacao, which is computed.
    std::string FDescrOperacao;
    // Lists behind GetItens, GetDuplicatas and GetNotasRef and the matching Add methods.
    IBaseListPtr FItens, FDuplicatas, FNotasRef;
    // Document-level values read from the row; the totals come from the items.
    Currency FValorFreteNota, FValorSeguroNota, FValorOutrasDespNota;
};

} // namespace trondel
