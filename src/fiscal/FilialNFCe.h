/*
 * Declares the NFC-e configuration of one branch as an interface, its concrete entity carrying the
 * back office's default values, a lookup by branch, and two helpers that turn stored column texts
 * into the values the entity keeps. Apart from the contingency password, every accessor of
 * TFilialNFCe reads or writes its field directly, with no checks. The password lives in one of two
 * fields, plain or enciphered, and each of its setters empties the other, so the entity never
 * holds both at once.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/BaseClass.h"
#include "framework/Currency.h"

namespace trondel {

// The NFC-e configuration of a branch (filial_config_nfce). The contingency password is held as
// stored and deciphered when it is used (only emission in contingency needs it), so an installation
// without the cipher key reads the configuration; it and the CSC tokens are secrets.
class IFilialNFCe : public virtual IBaseIntf {
public:
    // The interface's GUID; it must stay unchanged and distinct from every other interface's IID,
    // such as INFeUtilUFWS's.
    static constexpr TGUID IID{"{11EBBE8E-A821-410E-9BC7-BAA1FB9FD933}"};
    virtual int GetFilialId() const = 0;
    virtual void SetFilialId(int Value) = 0;
    virtual bool GetUfPermDanfePorMsgEletr() const = 0;
    virtual void SetUfPermDanfePorMsgEletr(bool Value) = 0;
    virtual bool GetUfPermDanfeSemDetVenda() const = 0;
    virtual void SetUfPermDanfeSemDetVenda(bool Value) = 0;
    // A small code rather than a flag; the entity starts it at 1.
    virtual uint8_t GetOpcoesImpressaoDanfe() const = 0;
    virtual void SetOpcoesImpressaoDanfe(uint8_t Value) = 0;
    // Unlike most flags here, this one starts true in the entity.
    virtual bool GetVisualizarDanfe() const = 0;
    virtual void SetVisualizarDanfe(bool Value) = 0;
    virtual bool GetPermiteEmisNFCeConjugada() const = 0;
    virtual void SetPermiteEmisNFCeConjugada(bool Value) = 0;
    // Two separate Currency ceilings, one for documents without an identified consumer and one for
    // any document; the entity's defaults are 10,000 and 200,000.
    virtual Currency GetValorMaximoNFCeSemIdCons() const = 0;
    virtual void SetValorMaximoNFCeSemIdCons(Currency Value) = 0;
    virtual Currency GetValorMaximoNFCe() const = 0;
    virtual void SetValorMaximoNFCe(Currency Value) = 0;
    // Starts true in the entity, so a null column leaves the payment form required.
    virtual bool GetUfExigeEnvFormaPagamento() const = 0;
    virtual void SetUfExigeEnvFormaPagamento(bool Value) = 0;
    // Starts at 2 in the entity; nothing here limits its range.
    virtual uint8_t GetIdentAmbiente() const = 0;
    virtual void SetIdentAmbiente(uint8_t Value) = 0;
    // The CSC comes as two identifier/token pairs, one plain and one Homolog. Nothing here chooses
    // between them, so each caller reads the pair it needs.
    virtual int GetIdentCsc() const = 0;
    virtual void SetIdentCsc(int Value) = 0;
    virtual std::string GetCsc() const = 0;
    virtual void SetCsc(const std::string& Value) = 0;
    virtual int GetIdentCscHomolog() const = 0;
    virtual void SetIdentCscHomolog(int Value) = 0;
    virtual std::string GetCscHomolog() const = 0;
    virtual void SetCscHomolog(const std::string& Value) = 0;
    // Gives the password in clear. For TFilialNFCe this can mean deciphering, which can raise, so
    // read it only where contingency emission needs it.
    virtual std::string GetSenhaContingencia() const = 0;
    virtual void SetSenhaContingencia(const std::string& Value) = 0;
    // Holds the 0, 1 or 2 that ValidacaoVendaBalcao makes of the stored code.
    virtual uint8_t GetValidacaoVendaBalcao() const = 0;
    virtual void SetValidacaoVendaBalcao(uint8_t Value) = 0;
    virtual int GetQuantidadeDiasNotificacao() const = 0;
    virtual void SetQuantidadeDiasNotificacao(int Value) = 0;
    // Holds the folder as CaminhoCopiaSeguranca normalised it.
    virtual std::string GetCaminhoCopiaSeguranca() const = 0;
    virtual void SetCaminhoCopiaSeguranca(const std::string& Value) = 0;
    virtual std::string GetFraseSeguranca() const = 0;
    virtual void SetFraseSeguranca(const std::string& Value) = 0;
    // Each switch below is paired with the count after it: seconds for the time limit and minutes
    // for going back online. Both counts start at 0 in the entity.
    virtual bool GetContingPorTempoLimite() const = 0;
    virtual void SetContingPorTempoLimite(bool Value) = 0;
    virtual int GetSegundosLimiteConting() const = 0;
    virtual void SetSegundosLimiteConting(int Value) = 0;
    virtual bool GetRestaurarOnlineAutomatic() const = 0;
    virtual void SetRestaurarOnlineAutomatic(bool Value) = 0;
    virtual int GetMinutosRestaurarOnline() const = 0;
    virtual void SetMinutosRestaurarOnline(int Value) = 0;
    virtual bool GetReimpressaoVinculado() const = 0;
    virtual void SetReimpressaoVinculado(bool Value) = 0;
    virtual bool GetUfAceitaCsosn400() const = 0;
    virtual void SetUfAceitaCsosn400(bool Value) = 0;
    virtual bool GetUfAceitaCsosn900() const = 0;
    virtual void SetUfAceitaCsosn900(bool Value) = 0;
    virtual bool GetImpDescontoNFCe() const = 0;
    virtual void SetImpDescontoNFCe(bool Value) = 0;
    // Whether a typed text is the contingency password (letter case ignored); never for an empty
    // text or when no password is set.
    virtual bool SenhaContingenciaConfere(const std::string& Digitada) const = 0;
};
using IFilialNFCePtr = std::shared_ptr<IFilialNFCe>;

// The values before reading are the back office's defaults; a null column keeps them.
class TFilialNFCe : public TEntity<TFilialNFCe, TBaseClass, IFilialNFCe> {
public:
    static constexpr const char* ClassName = "TFilialNFCe";
    static void DefineProperties(TPropertyBuilder<TFilialNFCe>& p);

    // Plain field accessors with no range checks, so a negative day count or an unknown code
    // passes through unchanged.
    int GetFilialId() const override { return FFilialId; }
    void SetFilialId(int Value) override { FFilialId = Value; }
    bool GetUfPermDanfePorMsgEletr() const override { return FUfPermDanfePorMsgEletr; }
    void SetUfPermDanfePorMsgEletr(bool Value) override { FUfPermDanfePorMsgEletr = Value; }
    bool GetUfPermDanfeSemDetVenda() const override { return FUfPermDanfeSemDetVenda; }
    void SetUfPermDanfeSemDetVenda(bool Value) override { FUfPermDanfeSemDetVenda = Value; }
    uint8_t GetOpcoesImpressaoDanfe() const override { return FOpcoesImpressaoDanfe; }
    void SetOpcoesImpressaoDanfe(uint8_t Value) override { FOpcoesImpressaoDanfe = Value; }
    bool GetVisualizarDanfe() const override { return FVisualizarDanfe; }
    void SetVisualizarDanfe(bool Value) override { FVisualizarDanfe = Value; }
    bool GetPermiteEmisNFCeConjugada() const override { return FPermiteEmisNFCeConjugada; }
    void SetPermiteEmisNFCeConjugada(bool Value) override { FPermiteEmisNFCeConjugada = Value; }
    Currency GetValorMaximoNFCeSemIdCons() const override { return FValorMaximoNFCeSemIdCons; }
    void SetValorMaximoNFCeSemIdCons(Currency Value) override { FValorMaximoNFCeSemIdCons = Value; }
    Currency GetValorMaximoNFCe() const override { return FValorMaximoNFCe; }
    void SetValorMaximoNFCe(Currency Value) override { FValorMaximoNFCe = Value; }
    bool GetUfExigeEnvFormaPagamento() const override { return FUfExigeEnvFormaPagamento; }
    void SetUfExigeEnvFormaPagamento(bool Value) override { FUfExigeEnvFormaPagamento = Value; }
    uint8_t GetIdentAmbiente() const override { return FIdentAmbiente; }
    void SetIdentAmbiente(uint8_t Value) override { FIdentAmbiente = Value; }
    int GetIdentCsc() const override { return FIdentCsc; }
    void SetIdentCsc(int Value) override { FIdentCsc = Value; }
    std::string GetCsc() const override { return FCsc; }
    void SetCsc(const std::string& Value) override { FCsc = Value; }
    int GetIdentCscHomolog() const override { return FIdentCscHomolog; }
    void SetIdentCscHomolog(int Value) override { FIdentCscHomolog = Value; }
    std::string GetCscHomolog() const override { return FCscHomolog; }
    void SetCscHomolog(const std::string& Value) override { FCscHomolog = Value; }
    // Deciphers the stored password with the installation's key; raises naming [cifra] chave when
    // it is not set.
    std::string GetSenhaContingencia() const override;
    // Clearing the enciphered copy stops the getter from deciphering an older stored value instead
    // of this one.
    void SetSenhaContingencia(const std::string& Value) override {
        FSenhaContingencia = Value;
        FSenhaContingenciaCifrada.clear();
    }
    // The password as the back office stores it, enciphered.
    void SetSenhaContingenciaCifrada(const std::string& Value) {
        // Used when loading from the back office. Clearing the plain copy leaves this value as the
        // only source for the getter, which deciphers it.
        FSenhaContingenciaCifrada = Value;
        FSenhaContingencia.clear();
    }
    uint8_t GetValidacaoVendaBalcao() const override { return FValidacaoVendaBalcao; }
    void SetValidacaoVendaBalcao(uint8_t Value) override { FValidacaoVendaBalcao = Value; }
    int GetQuantidadeDiasNotificacao() const override { return FQuantidadeDiasNotificacao; }
    void SetQuantidadeDiasNotificacao(int Value) override { FQuantidadeDiasNotificacao = Value; }
    std::string GetCaminhoCopiaSeguranca() const override { return FCaminhoCopiaSeguranca; }
    void SetCaminhoCopiaSeguranca(const std::string& Value) override { FCaminhoCopiaSeguranca = Value; }
    std::string GetFraseSeguranca() const override { return FFraseSeguranca; }
    void SetFraseSeguranca(const std::string& Value) override { FFraseSeguranca = Value; }
    bool GetContingPorTempoLimite() const override { return FContingPorTempoLimite; }
    void SetContingPorTempoLimite(bool Value) override { FContingPorTempoLimite = Value; }
    int GetSegundosLimiteConting() const override { return FSegundosLimiteConting; }
    void SetSegundosLimiteConting(int Value) override { FSegundosLimiteConting = Value; }
    bool GetRestaurarOnlineAutomatic() const override { return FRestaurarOnlineAutomatic; }
    void SetRestaurarOnlineAutomatic(bool Value) override { FRestaurarOnlineAutomatic = Value; }
    int GetMinutosRestaurarOnline() const override { return FMinutosRestaurarOnline; }
    void SetMinutosRestaurarOnline(int Value) override { FMinutosRestaurarOnline = Value; }
    bool GetReimpressaoVinculado() const override { return FReimpressaoVinculado; }
    void SetReimpressaoVinculado(bool Value) override { FReimpressaoVinculado = Value; }
    bool GetUfAceitaCsosn400() const override { return FUfAceitaCsosn400; }
    void SetUfAceitaCsosn400(bool Value) override { FUfAceitaCsosn400 = Value; }
    bool GetUfAceitaCsosn900() const override { return FUfAceitaCsosn900; }
    void SetUfAceitaCsosn900(bool Value) override { FUfAceitaCsosn900 = Value; }
    bool GetImpDescontoNFCe() const override { return FImpDescontoNFCe; }
    void SetImpDescontoNFCe(bool Value) override { FImpDescontoNFCe = Value; }
    bool SenhaContingenciaConfere(const std::string& Digitada) const override;

private:
    // Zero until a row or a caller sets it.
    int FFilialId = 0;
    bool FUfPermDanfePorMsgEletr = false;
    bool FUfPermDanfeSemDetVenda = false;
    uint8_t FOpcoesImpressaoDanfe = 1;
    bool FVisualizarDanfe = true;
    bool FPermiteEmisNFCeConjugada = false;
    // Currency raw values are the amount times 10000, so these are 10,000 and 200,000 in whole
    // units.
    Currency FValorMaximoNFCeSemIdCons = Currency::FromRaw(10000LL * 10000);
    Currency FValorMaximoNFCe = Currency::FromRaw(200000LL * 10000);
    bool FUfExigeEnvFormaPagamento = true;
    uint8_t FIdentAmbiente = 2;
    int FIdentCsc = 0;
    // Both CSC tokens start empty, as does the password below.
    std::string FCsc;
    int FIdentCscHomolog = 0;
    std::string FCscHomolog;
    // The plain password; it is empty whenever FSenhaContingenciaCifrada holds a value.
    std::string FSenhaContingencia;
    std::string FSenhaContingenciaCifrada; // when set, FSenhaContingencia is not
    uint8_t FValidacaoVendaBalcao = 0;
    int FQuantidadeDiasNotificacao = 0;
    std::string FCaminhoCopiaSeguranca;
    std::string FFraseSeguranca;
    bool FContingPorTempoLimite = false;
    int FSegundosLimiteConting = 0;
    bool FRestaurarOnlineAutomatic = false;
    int FMinutosRestaurarOnline = 0;
    bool FReimpressaoVinculado = false;
    bool FUfAceitaCsosn400 = false;
    bool FUfAceitaCsosn900 = false;
    bool FImpDescontoNFCe = false;
};

// Has only a static lookup and no instance state.
class TFilialNFCeDao {
public:
    // None when the branch has no live row.
    static IFilialNFCePtr GetFilialNFCe(int FilialId);
};

// validacao_venda_balcao: "N" 2, "B" 1 (any letter case), anything else 0.
uint8_t ValidacaoVendaBalcao(const std::string& Codigo);
// The backup folder: empty or "C:NFCe" (any letter case) is "C:\NFCe"; anything else as stored.
std::string CaminhoCopiaSeguranca(const std::string& Caminho);

} // namespace trondel
