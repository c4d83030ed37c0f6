/*
 * Declares the abstract interfaces through which the rest of the program sees a fiscal document
 * and its parts: items with their lots, installments, referenced documents, the correction letter,
 * the recipient's manifest, and the payments of a consumer sale with their card data.
 * INotaFiscalEx is the hub. Its parts are shared through std::shared_ptr, and items, lots and
 * installments can reach back to their owner. TNotaFiscalExDao::GetNotaFiscal answers an
 * INotaFiscalExPtr, and TFillDestinatario picks the concrete class by the row's kind. Callers
 * reach the sale, consumer-sale and supplier-entry data through the three derived interfaces at
 * the end of the file. Each interface carries its own constant TGUID IID.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fiscal/CadastrosIntf.h"
#include "fiscal/ChaveNFe.h"
#include "fiscal/FilialIntf.h"
#include "fiscal/NotaFiscalTipos.h"
#include "framework/BaseIntf.h"
#include "framework/BaseList.h"
#include "framework/Currency.h"
#include "framework/DateTime.h"

namespace trondel {

// The fiscal document and its parts as the rest of the system sees them. XML texts are bytes,
// kept exactly as stored or as the tax authority sent them.

class INotaFiscalEx;
// These forward declarations let INotaFiscalEx name the item, lot, installment and reference types
// in its pointer alias and Add methods before they are defined further down. A shared_ptr to an
// incomplete type is allowed in such declarations.
class INotaFiscalItemEx;
class INotaFiscalItemLoteEx;
class INotaFiscalDuplicataEx;
class INotaFiscalNfRef;
using INotaFiscalExPtr = std::shared_ptr<INotaFiscalEx>;
using INotaFiscalItemExPtr = std::shared_ptr<INotaFiscalItemEx>;

// Correction letter (CC-e) of a document.
class ICartaCorrecao : public virtual IBaseIntf {
public:
    // The interface's identifier. Every IID in this file is a distinct GUID, so none may be copied
    // into a new interface.
    static constexpr TGUID IID{"{74859C1C-6F14-4236-B8F6-F1D5760F8A8F}"};
    // The letter's own key. FilialID and NotaFiscalID tie it to its document by the same
    // branch-and-number pair that TNotaFiscalExDao::GetNotaFiscal takes.
    virtual int GetNotaFiscalCCeID() const = 0;
    virtual void SetNotaFiscalCCeID(int Value) = 0;
    virtual int GetFilialID() const = 0;
    virtual void SetFilialID(int Value) = 0;
    virtual int GetNotaFiscalID() const = 0;
    virtual void SetNotaFiscalID(int Value) = 0;
    // Two separate texts: the correction wording and the XML. Setting one does not, through this
    // interface, change the other.
    virtual std::string GetTextoCorrecao() const = 0;
    virtual void SetTextoCorrecao(const std::string& Value) = 0;
    virtual std::string GetXml() const = 0;
    virtual void SetXml(const std::string& Value) = 0;
    virtual int GetNumCorrecao() const = 0;
    virtual void SetNumCorrecao(int Value) = 0;
    // The correction's own time and the authority's protocol time are separate values, each with
    // its own setter.
    virtual TDateTime GetDataHoraCorrecao() const = 0;
    virtual void SetDataHoraCorrecao(TDateTime Value) = 0;
    virtual std::string GetNumProtocolo() const = 0;
    virtual void SetNumProtocolo(const std::string& Value) = 0;
    virtual TDateTime GetDataHoraProtocolo() const = 0;
    virtual void SetDataHoraProtocolo(TDateTime Value) = 0;
};
using ICartaCorrecaoPtr = std::shared_ptr<ICartaCorrecao>;

// The recipient's manifest on a received NF-e.
class IManifestoDestinatario : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{1F8B2A65-ACED-4797-98B1-C14C128FB6EA}"};
    // As with the correction letter, the manifest has its own key and points at its document by
    // the branch id and the document id together.
    virtual int GetManifDestID() const = 0;
    virtual void SetManifDestID(int Value) = 0;
    virtual int GetFilialID() const = 0;
    virtual void SetFilialID(int Value) = 0;
    virtual int GetNotaFiscalID() const = 0;
    virtual void SetNotaFiscalID(int Value) = 0;
    virtual TTipoManifesto GetTipoManifesto() const = 0;
    virtual void SetTipoManifesto(TTipoManifesto Value) = 0;
    virtual std::string GetJustificativa() const = 0;
    virtual void SetJustificativa(const std::string& Value) = 0;
    // The kind of manifest asked for and the kind of answer returned are two separate
    // enumerations, both set independently.
    virtual TTipoRetornoManifesto GetTipoRetornoManifesto() const = 0;
    virtual void SetTipoRetornoManifesto(TTipoRetornoManifesto Value) = 0;
    virtual std::string GetXml() const = 0;
    virtual void SetXml(const std::string& Value) = 0;
    virtual std::string GetNumProtocolo() const = 0;
    virtual void SetNumProtocolo(const std::string& Value) = 0;
    virtual TDateTime GetDataHoraProtocolo() const = 0;
    virtual void SetDataHoraProtocolo(TDateTime Value) = 0;
    // The event time, the protocol time and the acting user are kept apart from the XML, so
    // reading them needs no XML parsing.
    virtual TDateTime GetDataHoraEvento() const = 0;
    virtual void SetDataHoraEvento(TDateTime Value) = 0;
    virtual int GetUsuarioId() const = 0;
    virtual void SetUsuarioId(int Value) = 0;
};
using IManifestoDestinatarioPtr = std::shared_ptr<IManifestoDestinatario>;

// The card acquirer of a card payment.
class ICredenciadoraTEF : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{70B5DB65-DFCD-456C-833B-37E78F2E230A}"};
    // Identifies an acquirer by the TEF solution, its own id, a status and a CNPJ. A card payment
    // refers to one through GetCredenciadora.
    virtual TTipoSolucaoTef GetSolucaoTef() const = 0;
    virtual void SetSolucaoTef(TTipoSolucaoTef Value) = 0;
    virtual int GetCredencTefId() const = 0;
    virtual void SetCredencTefId(int Value) = 0;
    virtual TStatusCredenciadoraTEF GetStatus() const = 0;
    virtual void SetStatus(TStatusCredenciadoraTEF Value) = 0;
    virtual std::string GetCNPJ() const = 0;
    virtual void SetCNPJ(const std::string& Value) = 0;
};
using ICredenciadoraTEFPtr = std::shared_ptr<ICredenciadoraTEF>;

// Card data of one payment, reached through INotaFiscalPagamento::GetCartao. It repeats the
// branch, document and payment ids, so it can be matched to its payment without the object link.
class INotaFiscalPagamentoCartao : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{3B0B977E-FA29-454A-A02F-242926FB78B0}"};
    virtual int GetFilialId() const = 0;
    virtual void SetFilialId(int Value) = 0;
    virtual int GetNotaFiscalId() const = 0;
    virtual void SetNotaFiscalId(int Value) = 0;
    virtual int GetNotaFiscalPgtoId() const = 0;
    virtual void SetNotaFiscalPgtoId(int Value) = 0;
    // Here the payment type is a plain id. INotaFiscalPagamento holds the ITiposPgtoNFe object
    // itself.
    virtual int GetTiposPgtoNfeId() const = 0;
    virtual void SetTiposPgtoNfeId(int Value) = 0;
    // Integration kind and card brand are plain ints. This interface gives them no enumeration.
    virtual int GetTipoIntegracao() const = 0;
    virtual void SetTipoIntegracao(int Value) = 0;
    virtual int GetBandeira() const = 0;
    virtual void SetBandeira(int Value) = 0;
    // The NSU is held as text, so any leading zeros survive.
    virtual std::string GetNsu() const = 0;
    virtual void SetNsu(const std::string& Value) = 0;
    // A shared pointer. The same acquirer object may be referred to by several card payments.
    virtual ICredenciadoraTEFPtr GetCredenciadora() const = 0;
    virtual void SetCredenciadora(const ICredenciadoraTEFPtr& Value) = 0;
};
using INotaFiscalPagamentoCartaoPtr = std::shared_ptr<INotaFiscalPagamentoCartao>;

// A payment of a consumer sale.
class INotaFiscalPagamento : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{53A71BE7-1FC8-4CC9-99F2-748844F1DA24}"};
    // A payment is keyed by branch, document and its own payment id.
    // INotaFiscalVendaConsumidor::GetPagamentos lists them.
    virtual int GetFilialId() const = 0;
    virtual void SetFilialId(int Value) = 0;
    virtual int GetNotaFiscalId() const = 0;
    virtual void SetNotaFiscalId(int Value) = 0;
    virtual int GetNotaFiscalPgtoId() const = 0;
    virtual void SetNotaFiscalPgtoId(int Value) = 0;
    virtual std::shared_ptr<ITiposPgtoNFe> GetTiposPgtoNFe() const = 0;
    virtual void SetTiposPgtoNFe(const std::shared_ptr<ITiposPgtoNFe>& Value) = 0;
    // The payment keeps two amounts, each with its own setter. INotaFiscalVendaConsumidor answers
    // the change as its own total, with no setter.
    virtual Currency GetValor() const = 0;
    virtual void SetValor(Currency Value) = 0;
    virtual Currency GetValorPago() const = 0;
    virtual void SetValorPago(Currency Value) = 0;
    // Counted in the branch's daily payment totals.
    virtual bool GetCompoeTotalDiario() const = 0;
    virtual void SetCompoeTotalDiario(bool Value) = 0;
    // None for payments other than card.
    virtual INotaFiscalPagamentoCartaoPtr GetCartao() const = 0;
    virtual void SetCartao(const INotaFiscalPagamentoCartaoPtr& Value) = 0;
};
using INotaFiscalPagamentoPtr = std::shared_ptr<INotaFiscalPagamento>;

// The delivery address of a consumer sale, reached through
// INotaFiscalVendaConsumidor::GetLocalEntrega. Every field is text, the house number included.
class INotaFiscalLocalEntrega : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{C318A835-272B-4627-B7EF-126E1E6BF13C}"};
    virtual std::string GetLogradouro() const = 0;
    virtual void SetLogradouro(const std::string& Value) = 0;
    virtual std::string GetNumero() const = 0;
    virtual void SetNumero(const std::string& Value) = 0;
    virtual std::string GetComplemento() const = 0;
    virtual void SetComplemento(const std::string& Value) = 0;
    virtual std::string GetBairro() const = 0;
    virtual void SetBairro(const std::string& Value) = 0;
    virtual std::string GetMunicipio() const = 0;
    virtual void SetMunicipio(const std::string& Value) = 0;
    // The municipality code is plain text here. The document's issuer and recipient use an
    // ICidadeIBGEPtr object for the same kind of code.
    virtual std::string GetCodMunicipioIBGE() const = 0;
    virtual void SetCodMunicipioIBGE(const std::string& Value) = 0;
    virtual std::string GetUF() const = 0;
    virtual void SetUF(const std::string& Value) = 0;
};
using INotaFiscalLocalEntregaPtr = std::shared_ptr<INotaFiscalLocalEntrega>;

// The fiscal document.
class INotaFiscalEx : public virtual IBaseIntf {
public:
    // Every document kind derives from this interface. The three derived interfaces inherit it
    // virtually, so an object implementing more than one of them still holds a single
    // INotaFiscalEx part.
    static constexpr TGUID IID{"{DC393BD5-ADAF-4EB1-9181-4299DDB4D672}"};

    // Identification, kind and processing state.
    virtual int GetNotaFiscalId() const = 0;
    // The id alone does not find a document. TNotaFiscalExDao::GetNotaFiscal needs it together
    // with the branch's id.
    virtual void SetNotaFiscalId(int Value) = 0;
    virtual IFilialPtr GetFilial() const = 0;
    virtual void SetFilial(const IFilialPtr& Value) = 0;
    // Stored as a letter code and turned into the enumeration by
    // TMapTypesNotaFiscalEx::TipoNotaFromStr, and back by TipoNotaToStr. The kind decides which
    // class TFillDestinatario::CriarNotaFiscal creates, so changing it on a loaded object does not
    // change that class.
    virtual TTipoNota GetTipoNota() const = 0;
    virtual void SetTipoNota(TTipoNota Value) = 0;
    // This interface has no setter for the operation kind, so callers can only read it.
    virtual TTipoOperacao GetTipoOperacao() const = 0;
    virtual std::string GetDescrOperacao() const = 0;
    virtual void SetDescrOperacao(const std::string& Value) = 0;
    virtual std::shared_ptr<ICFOP> GetCfop() const = 0;
    virtual void SetCfop(const std::shared_ptr<ICFOP>& Value) = 0;
    virtual std::string GetSerie() const = 0;
    virtual void SetSerie(const std::string& Value) = 0;
    virtual std::string GetSubserie() const = 0;
    virtual void SetSubserie(const std::string& Value) = 0;
    virtual std::string GetModelo() const = 0;
    virtual void SetModelo(const std::string& Value) = 0;
    // Series, subseries and model are text. The series object with its own settings is held
    // separately.
    virtual std::shared_ptr<ISerie> GetSerieOp() const = 0;
    virtual void SetSerieOp(const std::shared_ptr<ISerie>& Value) = 0;
    virtual int GetNumNota() const = 0;
    virtual void SetNumNota(int Value) = 0;
    // Date and time of exit or entry are two separate TDateTime values, each with its own setter.
    virtual TDateTime GetDataEmissao() const = 0;
    virtual void SetDataEmissao(TDateTime Value) = 0;
    virtual TDateTime GetDataSaidaEntrada() const = 0;
    virtual void SetDataSaidaEntrada(TDateTime Value) = 0;
    virtual TDateTime GetHoraSaidaEntrada() const = 0;
    virtual void SetHoraSaidaEntrada(TDateTime Value) = 0;
    virtual TNFeChave GetChave() const = 0;
    virtual void SetChave(const TNFeChave& Value) = 0;
    // Read from the database through TMapTypesNotaFiscalEx::StatusNfeFromStr.
    virtual TStatusNfe GetStatusNfe() const = 0;
    virtual void SetStatusNfe(TStatusNfe Value) = 0;
    // Receipt number, protocol and protocol time come from the authority's answer and are set
    // independently of the status.
    virtual std::string GetNumReciboNfe() const = 0;
    virtual void SetNumReciboNfe(const std::string& Value) = 0;
    virtual std::string GetProtocoloNfe() const = 0;
    virtual void SetProtocoloNfe(const std::string& Value) = 0;
    virtual TDateTime GetDataProtocolo() const = 0;
    virtual void SetDataProtocolo(TDateTime Value) = 0;
    virtual int64_t GetTempoEnvio() const = 0;
    virtual void SetTempoEnvio(int64_t Value) = 0;
    virtual std::string GetDigestValue() const = 0;
    virtual void SetDigestValue(const std::string& Value) = 0;
    // The authorised XML, kept as the byte text the file's opening note describes.
    virtual std::string GetXmlNfe() const = 0;
    virtual void SetXmlNfe(const std::string& Value) = 0;
    // TNotaFiscalExDao::GravarCancelamento receives only the document and two flags. The cancelled
    // state it writes and the cancellation XML it stores must therefore be reachable from the
    // document, through this group, before the call.
    virtual bool GetCancelada() const = 0;
    virtual void SetCancelada(bool Value) = 0;
    virtual TDateTime GetDataCancelamento() const = 0;
    virtual void SetDataCancelamento(TDateTime Value) = 0;
    virtual std::string GetProtoCancNFe() const = 0;
    virtual void SetProtoCancNFe(const std::string& Value) = 0;
    // GravarCancelamento's result depends on whether an XML is present. This value is the one
    // GravarXmlCancelamento has to go on when it writes xml_nfe_canc.
    virtual std::string GetXmlCancNfe() const = 0;
    virtual void SetXmlCancNfe(const std::string& Value) = 0;
    virtual std::string GetJustificativaCanc() const = 0;
    virtual void SetJustificativaCanc(const std::string& Value) = 0;
    virtual bool GetDanfeEmitido() const = 0;
    virtual void SetDanfeEmitido(bool Value) = 0;
    virtual bool GetConferida() const = 0;
    virtual void SetConferida(bool Value) = 0;
    virtual bool GetImpPrincAtivo() const = 0;
    virtual void SetImpPrincAtivo(bool Value) = 0;
    virtual int GetTipoDACTE() const = 0;
    virtual void SetTipoDACTE(int Value) = 0;
    // A wide integer. Values beyond the int range used for the document ids fit here.
    virtual int64_t GetNumLanc() const = 0;
    virtual void SetNumLanc(int64_t Value) = 0;
    virtual std::string GetDadosAdicionais() const = 0;
    virtual void SetDadosAdicionais(const std::string& Value) = 0;
    virtual std::string GetInformacoesAdicionaisFisco() const = 0;
    virtual void SetInformacoesAdicionaisFisco(const std::string& Value) = 0;
    // Contingency time and reason. INotaFiscalVendaConsumidor adds a separate justification text
    // of its own.
    virtual TDateTime GetDataHoraContingencia() const = 0;
    virtual void SetDataHoraContingencia(TDateTime Value) = 0;
    virtual std::string GetMotivoContingencia() const = 0;
    virtual void SetMotivoContingencia(const std::string& Value) = 0;
    virtual int GetTipoPagto() const = 0;
    virtual void SetTipoPagto(int Value) = 0;
    // 1 production, 2 homologation; 0 and 9 as read.
    virtual uint8_t GetAmbienteNfe() const = 0;
    // The setter accepts any byte. The 0, 1, 2, 9 range holds only for values read through
    // TMapTypesNotaFiscalEx::AmbienteFromInt.
    virtual void SetAmbienteNfe(uint8_t Value) = 0;
    virtual uint8_t GetTipoDanfe() const = 0;
    virtual void SetTipoDanfe(uint8_t Value) = 0;
    virtual int16_t GetIndPresenca() const = 0;
    virtual void SetIndPresenca(int16_t Value) = 0;
    virtual uint8_t GetTipoEmissao() const = 0;
    virtual void SetTipoEmissao(uint8_t Value) = 0;
    // After a load the value comes from TMapTypesNotaFiscalEx::FreteContaFromStr. The setter
    // accepts any byte, so other values can appear only if set here.
    virtual uint8_t GetFreteConta() const = 0;
    virtual void SetFreteConta(uint8_t Value) = 0;
    // Loaded by TNotaFiscalExDao::GetNotaFiscal together with the manifest below, the items and
    // their lots.
    virtual ICartaCorrecaoPtr GetCartaCorrecao() const = 0;
    virtual void SetCartaCorrecao(const ICartaCorrecaoPtr& Value) = 0;
    virtual IManifestoDestinatarioPtr GetManifestoDestinatario() const = 0;
    virtual void SetManifestoDestinatario(const IManifestoDestinatarioPtr& Value) = 0;
    // The three lists have no setters and are typed only as IBaseListPtr. The typed way to add
    // entries is through AddItem, AddDuplicata and AddNotaRef.
    virtual IBaseListPtr GetItens() const = 0;
    virtual IBaseListPtr GetDuplicatas() const = 0;
    virtual IBaseListPtr GetNotasRef() const = 0;

    // Issuer (the branch, for own documents).
    virtual std::string GetCnpjEmit() const = 0;
    virtual void SetCnpjEmit(const std::string& Value) = 0;
    virtual std::string GetInscrEmit() const = 0;
    virtual void SetInscrEmit(const std::string& Value) = 0;
    virtual std::string GetRazaoEmit() const = 0;
    virtual void SetRazaoEmit(const std::string& Value) = 0;
    // From this getter to the telephone, the issuer's address data has no setter. Only the CNPJ,
    // registration, name, IBGE city and tax regime can be set through this interface.
    virtual int GetIdEmit() const = 0;
    virtual std::string GetEnderEmit() const = 0;
    virtual int GetNumEmit() const = 0;
    virtual std::string GetBairroEmit() const = 0;
    virtual std::string GetCidadeEmit() const = 0;
    virtual std::string GetUfEmit() const = 0;
    virtual std::string GetCepEmit() const = 0;
    virtual std::string GetTelefoneEmit() const = 0;
    virtual ICidadeIBGEPtr GetCodMunIBGEEmit() const = 0;
    virtual void SetCodMunIBGEEmit(const ICidadeIBGEPtr& Value) = 0;
    // Read from an int through TMapTypesNotaFiscalEx::CrtFromInt.
    virtual TCRTNfe GetRegimeTributarioEmit() const = 0;
    virtual void SetRegimeTributarioEmit(TCRTNfe Value) = 0;

    // Recipient: each kind of document reads it its own way.
    virtual std::string GetCnpjDest() const = 0;
    // Only the recipient's CNPJ, registration and name can be set. The address, and unlike the
    // issuer's, the IBGE city, are read-only here.
    virtual void SetCnpjDest(const std::string& Value) = 0;
    virtual std::string GetInscrDest() const = 0;
    virtual void SetInscrDest(const std::string& Value) = 0;
    virtual std::string GetRazaoDest() const = 0;
    virtual void SetRazaoDest(const std::string& Value) = 0;
    virtual int GetIdDest() const = 0;
    virtual std::string GetEnderDest() const = 0;
    virtual int GetNumDest() const = 0;
    virtual std::string GetBairroDest() const = 0;
    // The recipient's IBGE city has no setter, in contrast to SetCodMunIBGEEmit.
    virtual ICidadeIBGEPtr GetCodMunIBGEDest() const = 0;
    virtual std::string GetCidadeDest() const = 0;
    virtual std::string GetUfDest() const = 0;
    virtual std::string GetCepDest() const = 0;
    virtual std::string GetTelefoneDest() const = 0;

    // Transport.
    virtual std::string GetRazaoTransp() const = 0;
    virtual void SetRazaoTransp(const std::string& Value) = 0;
    virtual std::string GetPlacaVeiculo() const = 0;
    virtual void SetPlacaVeiculo(const std::string& Value) = 0;
    virtual std::string GetUfTransp() const = 0;
    virtual void SetUfTransp(const std::string& Value) = 0;
    virtual std::string GetCnpjTransp() const = 0;
    virtual void SetCnpjTransp(const std::string& Value) = 0;
    virtual std::string GetEnderTransp() const = 0;
    virtual void SetEnderTransp(const std::string& Value) = 0;
    virtual std::string GetCidadeTransp() const = 0;
    virtual void SetCidadeTransp(const std::string& Value) = 0;
    virtual std::string GetUfVeiculo() const = 0;
    virtual void SetUfVeiculo(const std::string& Value) = 0;
    virtual std::string GetInscrTransp() const = 0;
    virtual void SetInscrTransp(const std::string& Value) = 0;
    virtual std::string GetUfCidadeTransp() const = 0;
    virtual void SetUfCidadeTransp(const std::string& Value) = 0;
    // Volume count, kind, brand and numbering of the transported goods.
    virtual int GetQuant() const = 0;
    virtual void SetQuant(int Value) = 0;
    virtual std::string GetEspecie() const = 0;
    virtual void SetEspecie(const std::string& Value) = 0;
    virtual std::string GetMarca() const = 0;
    virtual void SetMarca(const std::string& Value) = 0;
    virtual std::string GetNumero() const = 0;
    virtual void SetNumero(const std::string& Value) = 0;
    // The weights are held in the Currency type, as are the money values.
    virtual Currency GetPesoBruto() const = 0;
    virtual void SetPesoBruto(Currency Value) = 0;
    virtual Currency GetPesoLiquido() const = 0;
    virtual void SetPesoLiquido(Currency Value) = 0;
    // Each of freight, insurance and other expenses has a flag and a percentage. The flag and
    // percentage are set separately, so they can disagree.
    virtual bool GetCalcICMSFrete() const = 0;
    virtual void SetCalcICMSFrete(bool Value) = 0;
    virtual bool GetCalcICMSSeguro() const = 0;
    virtual void SetCalcICMSSeguro(bool Value) = 0;
    virtual bool GetCalcICMSOutras() const = 0;
    virtual void SetCalcICMSOutras(bool Value) = 0;
    virtual Currency GetPercICMSFrete() const = 0;
    virtual void SetPercICMSFrete(Currency Value) = 0;
    virtual Currency GetPercICMSSeguro() const = 0;
    virtual void SetPercICMSSeguro(Currency Value) = 0;
    virtual Currency GetPercICMSOutras() const = 0;
    virtual void SetPercICMSOutras(Currency Value) = 0;

    // Totals, summed over the items on every read.
    virtual Currency GetBaseCalcIcms() const = 0;
    virtual Currency GetValorIcms() const = 0;
    virtual Currency GetBaseCalcIcmsSubst() const = 0;
    virtual Currency GetValorIcmsSubst() const = 0;
    virtual Currency GetTotalProdutos() const = 0;
    // The setters keep the document-level values apart; the getters sum the items.
    virtual Currency GetValorFrete() const = 0;
    virtual void SetValorFrete(Currency Value) = 0;
    virtual Currency GetValorSeguro() const = 0;
    virtual void SetValorSeguro(Currency Value) = 0;
    virtual Currency GetValorOutrasDesp() const = 0;
    virtual void SetValorOutrasDesp(Currency Value) = 0;
    virtual Currency GetTotalIpi() const = 0;
    virtual Currency GetTotalPis() const = 0;
    virtual Currency GetTotalCofins() const = 0;
    virtual Currency GetTotalDesconto() const = 0;
    virtual Currency GetBase_Calc_Icms_Sub_Ret() const = 0;
    virtual Currency GetValor_Icms_Sub_Ret() const = 0;
    // These totals have no setters. A change has to be made on the items, since the document
    // answers their sum.
    virtual Currency GetTotTrib() const = 0;
    virtual Currency GetBaseCalcISSQN() const = 0;
    virtual Currency GetValorISSQN() const = 0;
    virtual Currency GetTotalServicos() const = 0;
    virtual Currency GetTotalPisServ() const = 0;
    virtual Currency GetTotalCofinsServ() const = 0;
    virtual Currency GetTotalDeducoesISSQN() const = 0;
    virtual Currency GetTotalPisProd() const = 0;
    virtual Currency GetTotalCofinsProd() const = 0;
    virtual Currency GetTotalValCredICMSSN() const = 0;
    virtual Currency GetBaseCalcCredIcmsSN() const = 0;
    virtual Currency GetTotalNota() const = 0;
    virtual Currency GetPercentualCredSN() const = 0;
    // The delivery fee and payment rounding, unlike the sums above, are set on the document
    // itself.
    virtual Currency GetTotalTaxaEntrega() const = 0;
    virtual void SetTotalTaxaEntrega(Currency Value) = 0;
    virtual Currency GetValorArredondamentoPagamento() const = 0;
    virtual void SetValorArredondamentoPagamento(Currency Value) = 0;

    // Links the item, gives it a CFOP when it has none, appends it; answers its index.
    virtual int AddItem(const INotaFiscalItemExPtr& Item) = 0;
    // Each takes the part as a shared pointer and returns an int, as AddItem does.
    virtual int AddDuplicata(const std::shared_ptr<INotaFiscalDuplicataEx>& Duplicata) = 0;
    virtual int AddNotaRef(const std::shared_ptr<INotaFiscalNfRef>& Ref) = 0;
    // A read-only question with no setter. Its answer follows from the document's other data.
    virtual bool IsForaEstado() const = 0;
};

// An item of a document.
class INotaFiscalItemEx : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{C0B6EB16-CD11-41DF-B4F1-B4526BF78F74}"};
    // The owning document (held weakly: the document owns its items).
    virtual INotaFiscalExPtr GetNotaFiscalEx() const = 0;
    // AddItem links the item to its document. A direct call is needed only for an item that is
    // kept outside the document's list.
    virtual void SetNotaFiscalEx(const INotaFiscalExPtr& Value) = 0;
    virtual int GetNotaFiscalItemId() const = 0;
    virtual void SetNotaFiscalItemId(int Value) = 0;
    // The product object, its id and its code each have their own setter. Setting one does not,
    // through this interface, set the others.
    virtual std::shared_ptr<IProduto> GetProduto() const = 0;
    virtual void SetProduto(const std::shared_ptr<IProduto>& Value) = 0;
    virtual int GetProdutoId() const = 0;
    virtual void SetProdutoId(int Value) = 0;
    virtual std::string GetCodProduto() const = 0;
    virtual void SetCodProduto(const std::string& Value) = 0;
    virtual std::string GetDescricao() const = 0;
    virtual void SetDescricao(const std::string& Value) = 0;
    virtual std::string GetCst() const = 0;
    virtual void SetCst(const std::string& Value) = 0;
    virtual std::string GetUnid() const = 0;
    virtual void SetUnid(const std::string& Value) = 0;
    virtual std::string GetNcm() const = 0;
    virtual void SetNcm(const std::string& Value) = 0;
    virtual std::string GetOrigem() const = 0;
    virtual void SetOrigem(const std::string& Value) = 0;
    // Read-only on the item, unlike the NCM and origin beside it.
    virtual std::string GetGenero() const = 0;
    virtual TListaMedicamento GetLista() const = 0;
    virtual void SetLista(TListaMedicamento Value) = 0;
    // The quantity is an int, so this interface carries no fractional quantities.
    virtual int GetQuant() const = 0;
    virtual void SetQuant(int Value) = 0;
    virtual Currency GetValorUnit() const = 0;
    virtual void SetValorUnit(Currency Value) = 0;
    virtual Currency GetValorTotal() const = 0;
    virtual void SetValorTotal(Currency Value) = 0;
    // Unlike the value fields around it, this total has no setter.
    virtual Currency GetTotal() const = 0;
    virtual Currency GetDescVal() const = 0;
    virtual void SetDescVal(Currency Value) = 0;
    virtual Currency GetValorIpi() const = 0;
    virtual void SetValorIpi(Currency Value) = 0;
    virtual Currency GetValorIcms() const = 0;
    virtual void SetValorIcms(Currency Value) = 0;
    virtual Currency GetValorIcmsSub() const = 0;
    virtual void SetValorIcmsSub(Currency Value) = 0;
    virtual Currency GetValorFrete() const = 0;
    virtual void SetValorFrete(Currency Value) = 0;
    virtual Currency GetValorSeguro() const = 0;
    virtual void SetValorSeguro(Currency Value) = 0;
    virtual Currency GetValorOutras() const = 0;
    virtual void SetValorOutras(Currency Value) = 0;
    virtual Currency GetAliqIcms() const = 0;
    virtual void SetAliqIcms(Currency Value) = 0;
    // Two discount percentages, a general percentage and a discount value are all held side by
    // side, each with its own setter.
    virtual Currency GetDescPer1() const = 0;
    virtual void SetDescPer1(Currency Value) = 0;
    virtual Currency GetDescPer2() const = 0;
    virtual void SetDescPer2(Currency Value) = 0;
    virtual Currency GetBaseCalcIcms() const = 0;
    virtual void SetBaseCalcIcms(Currency Value) = 0;
    virtual Currency GetBaseCalcIcmsSub() const = 0;
    virtual void SetBaseCalcIcmsSub(Currency Value) = 0;
    virtual Currency GetRepasse() const = 0;
    virtual void SetRepasse(Currency Value) = 0;
    virtual Currency GetSubstituicaoTributaria() const = 0;
    virtual void SetSubstituicaoTributaria(Currency Value) = 0;
    virtual Currency GetIva() const = 0;
    virtual void SetIva(Currency Value) = 0;
    virtual Currency GetAliqIcmsSub() const = 0;
    virtual void SetAliqIcmsSub(Currency Value) = 0;
    virtual Currency GetPercReducaoIcms() const = 0;
    virtual void SetPercReducaoIcms(Currency Value) = 0;
    virtual Currency GetPercReducaoIcmsSt() const = 0;
    virtual void SetPercReducaoIcmsSt(Currency Value) = 0;
    virtual Currency GetPercDesc() const = 0;
    virtual void SetPercDesc(Currency Value) = 0;
    virtual Currency GetAliqIpi() const = 0;
    virtual void SetAliqIpi(Currency Value) = 0;
    virtual Currency GetBaseCalcPis() const = 0;
    virtual void SetBaseCalcPis(Currency Value) = 0;
    virtual Currency GetAliqPis() const = 0;
    virtual void SetAliqPis(Currency Value) = 0;
    virtual Currency GetValorPis() const = 0;
    virtual void SetValorPis(Currency Value) = 0;
    virtual Currency GetBaseCalcCofins() const = 0;
    virtual void SetBaseCalcCofins(Currency Value) = 0;
    virtual Currency GetAliqCofins() const = 0;
    virtual void SetAliqCofins(Currency Value) = 0;
    virtual Currency GetValorCofins() const = 0;
    virtual void SetValorCofins(Currency Value) = 0;
    // The retained-substitution base and value that the document's matching totals add up.
    virtual Currency GetBase_Calc_Icms_Sub_Ret() const = 0;
    virtual void SetBase_Calc_Icms_Sub_Ret(Currency Value) = 0;
    virtual Currency GetValor_Icms_Sub_Ret() const = 0;
    virtual void SetValor_Icms_Sub_Ret(Currency Value) = 0;
    virtual Currency GetTotTrib() const = 0;
    virtual void SetTotTrib(Currency Value) = 0;
    // Only the rate has a setter. GetValCredICMSSN further down is read-only, and the document's
    // SN credit total comes from it.
    virtual Currency GetPercCredSN() const = 0;
    virtual void SetPercCredSN(Currency Value) = 0;
    // Deductions, base, rate and value of the municipal service tax. The document sums them in its
    // ISSQN totals.
    virtual Currency GetValorDeducoesISSQN() const = 0;
    virtual void SetValorDeducoesISSQN(Currency Value) = 0;
    virtual Currency GetBaseCalcISSQN() const = 0;
    virtual void SetBaseCalcISSQN(Currency Value) = 0;
    virtual Currency GetAliqISSQN() const = 0;
    virtual void SetAliqISSQN(Currency Value) = 0;
    virtual Currency GetValorISSQN() const = 0;
    virtual void SetValorISSQN(Currency Value) = 0;
    virtual std::string GetCstPis() const = 0;
    virtual void SetCstPis(const std::string& Value) = 0;
    virtual std::string GetCstCofins() const = 0;
    virtual void SetCstCofins(const std::string& Value) = 0;
    virtual std::string GetCsosn() const = 0;
    virtual void SetCsosn(const std::string& Value) = 0;
    virtual Currency GetValCredICMSSN() const = 0;
    // AddItem fills this in when it is empty, so a CFOP set before AddItem is kept.
    virtual std::shared_ptr<ICFOP> GetCfop() const = 0;
    virtual void SetCfop(const std::shared_ptr<ICFOP>& Value) = 0;
    virtual std::string GetGtin14() const = 0;
    virtual void SetGtin14(const std::string& Value) = 0;
    virtual std::string GetMensagem() const = 0;
    virtual void SetMensagem(const std::string& Value) = 0;
    virtual std::string GetCEST() const = 0;
    virtual void SetCEST(const std::string& Value) = 0;
    virtual std::string GetCodigoServicoISSQN() const = 0;
    virtual void SetCodigoServicoISSQN(const std::string& Value) = 0;
    virtual std::string GetCodServicoMunicipioISSQN() const = 0;
    virtual void SetCodServicoMunicipioISSQN(const std::string& Value) = 0;
    // The item's sequence number is set explicitly. It is a separate value from the index that
    // AddItem returns.
    virtual int GetNumItem() const = 0;
    virtual void SetNumItem(int Value) = 0;
    virtual TIndicadorExigibilidadeISSQN GetIndExigibilidadeISSQN() const = 0;
    virtual void SetIndExigibilidadeISSQN(TIndicadorExigibilidadeISSQN Value) = 0;
    virtual bool GetIncentivoFiscalISSQN() const = 0;
    virtual void SetIncentivoFiscalISSQN(bool Value) = 0;
    // The service flag can be set. Whether the item counts for ICMS is only read.
    virtual bool GetServico() const = 0;
    virtual void SetServico(bool Value) = 0;
    virtual bool GetIsItemICMS() const = 0;
    // Municipal service data of the emission path; nothing here uses it.
    virtual IBaseIntfPtr GetServicoABRASF() const = 0;
    virtual void SetServicoABRASF(const IBaseIntfPtr& Value) = 0;
    // A 64-bit id, wider than the item's own int key.
    virtual int64_t GetItemOperacaoID() const = 0;
    virtual void SetItemOperacaoID(int64_t Value) = 0;
    // The lots are listed as a plain IBaseListPtr, like the document's lists.
    virtual IBaseListPtr GetLotes() const = 0;
    // Links the lot to this item and appends it; answers its index.
    virtual int AddLote(const std::shared_ptr<INotaFiscalItemLoteEx>& Lote) = 0;
};

// The item's second identity, answered for the back office's callers; nothing here asks for it.
class INotaFiscalItemExAux : public virtual IBaseIntf {
public:
    // The interface declares nothing beyond IBaseIntf, so this IID is all it adds.
    static constexpr TGUID IID{"{C1EA56C4-CBCC-4042-81A4-3013A53EFB7E}"};
};

class INotaFiscalItemLoteEx : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{51C1C24D-BFB1-4B08-B369-E8024CA1DE13}"};
    // The lot line has its own key. The item it belongs to comes back through GetNotaFiscalItem.
    virtual int GetNotaFiscalItemLoteId() const = 0;
    virtual void SetNotaFiscalItemLoteId(int Value) = 0;
    // The owning item (held weakly).
    virtual INotaFiscalItemExPtr GetNotaFiscalItem() const = 0;
    virtual void SetNotaFiscalItem(const INotaFiscalItemExPtr& Value) = 0;
    // The lot itself is a shared ILoteEx. Several items may refer to the same lot, each with its
    // own quantity.
    virtual std::shared_ptr<ILoteEx> GetLote() const = 0;
    virtual void SetLote(const std::shared_ptr<ILoteEx>& Value) = 0;
    virtual int GetQtde() const = 0;
    virtual void SetQtde(int Value) = 0;
};
using INotaFiscalItemLoteExPtr = std::shared_ptr<INotaFiscalItemLoteEx>;

// An installment of the document, added through INotaFiscalEx::AddDuplicata.
class INotaFiscalDuplicataEx : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{622B7A37-C82A-4DC9-8B45-6FD7A4FE4D36}"};
    // The owning document (held weakly).
    virtual INotaFiscalExPtr GetNotaFiscalEx() const = 0;
    virtual void SetNotaFiscalEx(const INotaFiscalExPtr& Value) = 0;
    // The installment number is a 64-bit integer, not text.
    virtual int64_t GetNumero() const = 0;
    virtual void SetNumero(int64_t Value) = 0;
    virtual TDateTime GetVencimento() const = 0;
    virtual void SetVencimento(TDateTime Value) = 0;
    virtual Currency GetValor() const = 0;
    virtual void SetValor(Currency Value) = 0;
};

// A link to another document, by its branch and id. The referenced document may also be held as an
// object.
class INotaFiscalNfRef : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{6F4C95C2-9D69-45FF-9CCE-A147587C8BE3}"};
    virtual int GetFilialId() const = 0;
    virtual void SetFilialId(int Value) = 0;
    virtual int GetNotaFiscalId() const = 0;
    virtual void SetNotaFiscalId(int Value) = 0;
    virtual int GetFilialRefId() const = 0;
    virtual void SetFilialRefId(int Value) = 0;
    virtual int GetNotaFiscalRefId() const = 0;
    virtual void SetNotaFiscalRefId(int Value) = 0;
    // The object link is separate from the two ids, and each has its own setter.
    virtual INotaFiscalExPtr GetNotaFiscalRef() const = 0;
    virtual void SetNotaFiscalRef(const INotaFiscalExPtr& Value) = 0;
};

// Sale to a registered customer.
class INotaFiscalVenda : public virtual INotaFiscalEx {
public:
    // If one class derives from this and INotaFiscalVendaConsumidor, a single override of
    // GetCliente serves both, because the signatures match.
    static constexpr TGUID IID{"{B0BDD708-69F5-4327-A7E4-5E277D0D5D92}"};
    virtual std::shared_ptr<ICliente> GetCliente() const = 0;
    virtual void SetCliente(const std::shared_ptr<ICliente>& Value) = 0;
};

// Consumer sale (NFC-e).
class INotaFiscalVendaConsumidor : public virtual INotaFiscalEx {
public:
    static constexpr TGUID IID{"{9D46E83B-379C-443E-9E58-868215357591}"};
    // A consumer is identified by a CPF or a foreign id, both held as text. These sit next to the
    // optional customer record.
    virtual std::string GetCPFDest() const = 0;
    virtual void SetCPFDest(const std::string& Value) = 0;
    virtual std::string GetIdEstrangeiroDest() const = 0;
    virtual void SetIdEstrangeiroDest(const std::string& Value) = 0;
    // May be none.
    virtual std::shared_ptr<ICliente> GetCliente() const = 0;
    virtual void SetCliente(const std::shared_ptr<ICliente>& Value) = 0;
    virtual INotaFiscalLocalEntregaPtr GetLocalEntrega() const = 0;
    virtual void SetLocalEntrega(const INotaFiscalLocalEntregaPtr& Value) = 0;
    // How the consumer is identified, as a plain int.
    virtual int GetIdentificacaoDestinatarioNFe() const = 0;
    virtual void SetIdentificacaoDestinatarioNFe(int Value) = 0;
    // Unlike the document's item lists, the payment list has a setter, so the whole list can be
    // replaced.
    virtual IBaseListPtr GetPagamentos() const = 0;
    virtual void SetPagamentos(const IBaseListPtr& Value) = 0;
    // The branch's CSC record of the emission path; nothing here uses it.
    virtual IBaseIntfPtr GetCSCNFCe() const = 0;
    virtual void SetCSCNFCe(const IBaseIntfPtr& Value) = 0;
    virtual std::string GetJustContingencia() const = 0;
    virtual void SetJustContingencia(const std::string& Value) = 0;
    // Both the payment total and the change are read-only. They come from the payments and the
    // document's totals.
    virtual Currency GetTotalTiposPagto() const = 0;
    virtual Currency GetTroco() const = 0;
    // An amount set directly on the sale, not summed from the items.
    virtual Currency GetTotalServicosRemovidos() const = 0;
    virtual void SetTotalServicosRemovidos(Currency Value) = 0;
    // A flag set on the NFC-e itself.
    virtual bool GetNFCePagaComTEFnoECF() const = 0;
    virtual void SetNFCePagaComTEFnoECF(bool Value) = 0;
};

// Entry from a supplier.
class INotaFiscalEntrada : public virtual INotaFiscalEx {
public:
    static constexpr TGUID IID{"{DE8E14E0-CD10-4BDA-AF04-C90A75433E39}"};
    // The supplier of an entry. TMapTypesNotaFiscalEx::TipoNotaFromStr maps an unknown kind letter
    // to a received transfer, not to this kind.
    virtual std::shared_ptr<IFornece> GetFornecedor() const = 0;
    virtual void SetFornecedor(const std::shared_ptr<IFornece>& Value) = 0;
};

} // namespace trondel
