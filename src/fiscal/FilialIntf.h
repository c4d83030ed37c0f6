#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/BaseIntf.h"
#include "framework/Currency.h"

namespace trondel {

// A city with its IBGE municipality code.
class ICidadeIBGE : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{7F06F876-314B-4DD3-A3A9-23A584815F7D}"};
    virtual int GetCidadeId() const = 0;
    virtual void SetCidadeId(int Value) = 0;
    virtual std::string GetNomeCidade() const = 0;
    virtual void SetNomeCidade(const std::string& Value) = 0;
    virtual std::string GetCodCidadeIbge() const = 0;
    virtual void SetCodCidadeIbge(const std::string& Value) = 0;
    virtual std::string GetUf() const = 0;
    virtual void SetUf(const std::string& Value) = 0;
};
using ICidadeIBGEPtr = std::shared_ptr<ICidadeIBGE>;

// A branch of the back office: who it is and where. Texts are as the Parts read them
// (Nome, Ender, Bairro, Cidade and PsiNomEst without "<" and ">").
class IFilial : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{17C4659E-B66C-42AB-B01B-7929777ED307}"};
    virtual int GetFilialId() const = 0;
    virtual void SetFilialId(int Value) = 0;
    virtual std::string GetNome() const = 0;
    virtual void SetNome(const std::string& Value) = 0;
    virtual std::string GetEnder() const = 0;
    virtual void SetEnder(const std::string& Value) = 0;
    virtual int GetNumero() const = 0;
    virtual void SetNumero(int Value) = 0;
    virtual std::string GetBairro() const = 0;
    virtual void SetBairro(const std::string& Value) = 0;
    virtual std::string GetCidade() const = 0;
    virtual void SetCidade(const std::string& Value) = 0;
    // The linked city's state when a city is linked, else the stored uf.
    virtual std::string GetUf() const = 0;
    virtual void SetUf(const std::string& Value) = 0;
    virtual std::string GetCep() const = 0;
    virtual void SetCep(const std::string& Value) = 0;
    virtual std::string GetCgc() const = 0;
    virtual void SetCgc(const std::string& Value) = 0;
    virtual std::string GetInscr() const = 0;
    virtual void SetInscr(const std::string& Value) = 0;
    virtual std::string GetTelefone() const = 0;
    virtual void SetTelefone(const std::string& Value) = 0;
    virtual std::string GetFax() const = 0;
    virtual void SetFax(const std::string& Value) = 0;
    virtual ICidadeIBGEPtr GetCidadeIBGE() const = 0;
    virtual void SetCidadeIBGE(const ICidadeIBGEPtr& Value) = 0;
    virtual int GetNFeTipoAmb() const = 0;
    virtual void SetNFeTipoAmb(int Value) = 0;
    // cod_regime_tribut
    virtual int GetRegimeTrib() const = 0;
    virtual void SetRegimeTrib(int Value) = 0;
    virtual Currency GetAliqPis() const = 0;
    virtual void SetAliqPis(Currency Value) = 0;
    virtual Currency GetAliqCofins() const = 0;
    virtual void SetAliqCofins(Currency Value) = 0;
    virtual std::string GetPsiNomEst() const = 0;
    virtual void SetPsiNomEst(const std::string& Value) = 0;
    virtual std::string GetVersaoNFe() const = 0;
    virtual void SetVersaoNFe(const std::string& Value) = 0;
    virtual std::string GetNFeAmbConting() const = 0;
    virtual void SetNFeAmbConting(const std::string& Value) = 0;
    virtual std::string GetAguardarRetNFe() const = 0;
    virtual void SetAguardarRetNFe(const std::string& Value) = 0;
};
using IFilialPtr = std::shared_ptr<IFilial>;

// NF-e layout version of a branch's configuration, stored as "2.00" or "3.10".
enum TVersaoNFe : uint8_t { ve200, ve310 };
// DANFE layout, stored as 1 (portrait) or 2 (landscape).
enum TTipoDanfe : uint8_t { tdRetrato, tdPaisagem };

// The NF-e configuration of a branch (filial_config_nfe).
class IFilialConfigNFe : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{211D3C70-F5ED-4A9A-A05F-A094E2C2CE95}"};
    virtual int GetFilialId() const = 0;
    virtual void SetFilialId(int Value) = 0;
    virtual bool GetContingenciaScan() const = 0;
    virtual void SetContingenciaScan(bool Value) = 0;
    virtual bool GetContingenciaSvc() const = 0;
    virtual void SetContingenciaSvc(bool Value) = 0;
    // 0 or 1 (1: the issuer is named by the branch's PsiNomEst).
    virtual int GetTipoNomeFilial() const = 0;
    virtual void SetTipoNomeFilial(int Value) = 0;
    // 1 production, 2 homologation.
    virtual uint8_t GetAmbienteNFe() const = 0;
    virtual void SetAmbienteNFe(uint8_t Value) = 0;
    virtual int GetNumNotaHomolog() const = 0;
    virtual void SetNumNotaHomolog(int Value) = 0;
    virtual TVersaoNFe GetVersaoNFe() const = 0;
    virtual void SetVersaoNFe(TVersaoNFe Value) = 0;
    virtual TTipoDanfe GetTipoDanfe() const = 0;
    virtual void SetTipoDanfe(TTipoDanfe Value) = 0;
    virtual bool GetAguardarRetNFe() const = 0;
    virtual void SetAguardarRetNFe(bool Value) = 0;
    virtual bool GetImprimirPmcDanfe() const = 0;
    virtual void SetImprimirPmcDanfe(bool Value) = 0;
    virtual int GetTempoAguardarRetNFe() const = 0;
    virtual void SetTempoAguardarRetNFe(int Value) = 0;
    virtual std::string GetFraseNFe() const = 0;
    virtual void SetFraseNFe(const std::string& Value) = 0;
    virtual bool GetHabilitarManifDest() const = 0;
    virtual void SetHabilitarManifDest(bool Value) = 0;
    // Days of warning before the certificate expires.
    virtual int GetQtdDiasAvisoVencCertif() const = 0;
    virtual void SetQtdDiasAvisoVencCertif(int Value) = 0;
    virtual bool GetEnviarNFeModoSincrono() const = 0;
    virtual void SetEnviarNFeModoSincrono(bool Value) = 0;
    virtual bool GetImpDanfeAlfabetica() const = 0;
    virtual void SetImpDanfeAlfabetica(bool Value) = 0;
    virtual bool GetIdentContador() const = 0;
    virtual void SetIdentContador(bool Value) = 0;
    virtual bool GetEnviarCest() const = 0;
    virtual void SetEnviarCest(bool Value) = 0;
    virtual bool GetBloqVndCnpjRemDestIgual() const = 0;
    virtual void SetBloqVndCnpjRemDestIgual(bool Value) = 0;
};
using IFilialConfigNFePtr = std::shared_ptr<IFilialConfigNFe>;

class TFilialDao {
public:
    // None when no live row has the id.
    static IFilialPtr GetFilial(int FilialId);
};

class TFilialConfigNFeDao {
public:
    // Always a configuration: without a live row one is built from the older columns and stored.
    static IFilialConfigNFePtr GetConfig(int FilialId, bool usarFilialInformada);
    static bool Gravar(const IFilialConfigNFePtr& Config);
};

} // namespace trondel
