/*
 * Declares the in-memory NF-e configuration of a branch, plus the conversions its stored form
 * needs. The entity's getters and setters implement IFilialConfigNFe over private fields that
 * start at the defaults below. The DAO creates it and fills it by published property name through
 * DefineProperties, then sets the version and DANFE layout through their typed setters. On writing
 * it reads every value back through the getters. The free functions convert the version and layout
 * between the enums and the text and numbers in the table. The helper builds a configuration from
 * the older columns when no row exists.
 */
#pragma once

#include <string>

#include "fiscal/FilialIntf.h"
#include "framework/BaseClass.h"

namespace trondel {

// Each getter returns its field and each setter overwrites it with no check, so the ranges the
// interface documents (ambiente 1 or 2, TipoNomeFilial 0 or 1) are not enforced here.
class TFilialConfigNFe : public TEntity<TFilialConfigNFe, TBaseClass, IFilialConfigNFe> {
public:
    static constexpr const char* ClassName = "TFilialConfigNFe";
    // Must publish, with a setter, every property name in the DAO's column table, because
    // PropriedadeGravavel throws for a missing or read-only one. VersaoNFe and TipoDanfe are set
    // through their typed setters instead.
    static void DefineProperties(TPropertyBuilder<TFilialConfigNFe>& p);

    int GetFilialId() const override { return FFilialId; }
    void SetFilialId(int Value) override { FFilialId = Value; }
    uint8_t GetAmbienteNFe() const override { return FAmbienteNFe; }
    void SetAmbienteNFe(uint8_t Value) override { FAmbienteNFe = Value; }
    int GetNumNotaHomolog() const override { return FNumNotaHomolog; }
    void SetNumNotaHomolog(int Value) override { FNumNotaHomolog = Value; }
    TVersaoNFe GetVersaoNFe() const override { return FVersaoNFe; }
    void SetVersaoNFe(TVersaoNFe Value) override { FVersaoNFe = Value; }
    TTipoDanfe GetTipoDanfe() const override { return FTipoDanfe; }
    void SetTipoDanfe(TTipoDanfe Value) override { FTipoDanfe = Value; }
    bool GetAguardarRetNFe() const override { return FAguardarRetNFe; }
    void SetAguardarRetNFe(bool Value) override { FAguardarRetNFe = Value; }
    bool GetImprimirPmcDanfe() const override { return FImprimirPmcDanfe; }
    void SetImprimirPmcDanfe(bool Value) override { FImprimirPmcDanfe = Value; }
    bool GetContingenciaScan() const override { return FContingenciaScan; }
    void SetContingenciaScan(bool Value) override { FContingenciaScan = Value; }
    bool GetContingenciaSvc() const override { return FContingenciaSvc; }
    void SetContingenciaSvc(bool Value) override { FContingenciaSvc = Value; }
    int GetTempoAguardarRetNFe() const override { return FTempoAguardarRetNFe; }
    void SetTempoAguardarRetNFe(int Value) override { FTempoAguardarRetNFe = Value; }
    // Returns a copy of the phrase, so changing the result does not change the entity.
    std::string GetFraseNFe() const override { return FFraseNFe; }
    void SetFraseNFe(const std::string& Value) override { FFraseNFe = Value; }
    bool GetHabilitarManifDest() const override { return FHabilitarManifDest; }
    void SetHabilitarManifDest(bool Value) override { FHabilitarManifDest = Value; }
    int GetTipoNomeFilial() const override { return FTipoNomeFilial; }
    void SetTipoNomeFilial(int Value) override { FTipoNomeFilial = Value; }
    int GetQtdDiasAvisoVencCertif() const override { return FQtdDiasAvisoVencCertif; }
    void SetQtdDiasAvisoVencCertif(int Value) override { FQtdDiasAvisoVencCertif = Value; }
    bool GetEnviarNFeModoSincrono() const override { return FEnviarNFeModoSincrono; }
    void SetEnviarNFeModoSincrono(bool Value) override { FEnviarNFeModoSincrono = Value; }
    bool GetImpDanfeAlfabetica() const override { return FImpDanfeAlfabetica; }
    void SetImpDanfeAlfabetica(bool Value) override { FImpDanfeAlfabetica = Value; }
    bool GetIdentContador() const override { return FIdentContador; }
    void SetIdentContador(bool Value) override { FIdentContador = Value; }
    bool GetEnviarCest() const override { return FEnviarCest; }
    void SetEnviarCest(bool Value) override { FEnviarCest = Value; }
    bool GetBloqVndCnpjRemDestIgual() const override { return FBloqVndCnpjRemDestIgual; }
    void SetBloqVndCnpjRemDestIgual(bool Value) override { FBloqVndCnpjRemDestIgual = Value; }

private:
    // FilialId 0 is what GetConfig takes as having no branch row, and such a configuration is not
    // stored.
    int FFilialId = 0;
    uint8_t FAmbienteNFe = 0;
    int FNumNotaHomolog = 0;
    // These defaults stay when nothing sets them, and they are what Gravar writes as versao_nfe
    // and tipo_danfe in that case.
    TVersaoNFe FVersaoNFe = ve200;
    TTipoDanfe FTipoDanfe = tdRetrato;
    bool FAguardarRetNFe = false;
    bool FImprimirPmcDanfe = false;
    bool FContingenciaScan = false;
    bool FContingenciaSvc = false;
    int FTempoAguardarRetNFe = 0;
    // Empty unless set; Gravar stores it as it stands.
    std::string FFraseNFe;
    bool FHabilitarManifDest = false;
    int FTipoNomeFilial = 0;
    int FQtdDiasAvisoVencCertif = 0;
    bool FEnviarNFeModoSincrono = false;
    bool FImpDanfeAlfabetica = false;
    bool FIdentContador = false;
    bool FEnviarCest = false;
    bool FBloqVndCnpjRemDestIgual = false;
};

class TFilialConfigNFeHelper {
public:
    // The configuration the older columns of filial and filial_config_fiscais give for a branch
    // (0: the installation's, CodLogica). Without a live branch row: the fixed values only, with
    // FilialId 0.
    static IFilialConfigNFePtr GetConfigLegada(int FilialId);
};

// "2.00" and the older "2" are 2.00; "3.10", "3" and anything else (the newer "4.00" too) are 3.10,
// the newest layout the callers name.
TVersaoNFe VersaoNFeDoTexto(const std::string& Texto);
// The text Gravar stores for a version, the reverse of VersaoNFeDoTexto. A row read as "4.00"
// becomes ve310, so it is written back with the ve310 text.
std::string TextoDaVersaoNFe(TVersaoNFe Versao);
// 2 is landscape; 1 and anything else portrait.
TTipoDanfe TipoDanfeDoNumero(int Numero);
// The number Gravar stores for a layout, the reverse of TipoDanfeDoNumero. A stored 0 reads as
// tdRetrato and is written back with tdRetrato's number.
int NumeroDoTipoDanfe(TTipoDanfe Tipo);

} // namespace trondel
