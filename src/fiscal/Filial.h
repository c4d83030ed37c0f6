/*
 * Declares TFilial, a branch record that implements IFilial with getters and setters over plain
 * fields. The rest of the branch row is kept in fields with no accessors at all. Getters return
 * the stored values and setters overwrite them. GetUf is the one accessor that does more: it takes
 * the state from the IBGE city when one is set. The fields without accessors can only be reached
 * by property name through DefineProperties.
 */
#pragma once

#include <string>

#include "fiscal/FilialIntf.h"
#include "framework/BaseClass.h"

namespace trondel {

// A branch (filial). The properties the tax-authority services and the documents use come through
// IFilial; the rest of the row is published for the XML form.
class TFilial : public TEntity<TFilial, TBaseClass, IFilial> {
public:
    static constexpr const char* ClassName = "TFilial";
    // Registers every field, with or without accessors, under its property name.
    static void DefineProperties(TPropertyBuilder<TFilial>& p);

    int GetFilialId() const override { return FFilialId; }
    void SetFilialId(int Value) override { FFilialId = Value; }
    std::string GetNome() const override { return FNome; }
    void SetNome(const std::string& Value) override { FNome = Value; }
    std::string GetEnder() const override { return FEnder; }
    void SetEnder(const std::string& Value) override { FEnder = Value; }
    int GetNumero() const override { return FNumero; }
    void SetNumero(int Value) override { FNumero = Value; }
    std::string GetBairro() const override { return FBairro; }
    void SetBairro(const std::string& Value) override { FBairro = Value; }
    std::string GetCidade() const override { return FCidade; }
    void SetCidade(const std::string& Value) override { FCidade = Value; }
    // With a city set, FUf is ignored: after SetUf("SP"), GetUf still returns the city's state,
    // which may differ. With a null city pointer, FUf is returned.
    std::string GetUf() const override { return FCidadeIBGE ? FCidadeIBGE->GetUf() : FUf; }
    void SetUf(const std::string& Value) override { FUf = Value; }
    std::string GetCep() const override { return FCep; }
    void SetCep(const std::string& Value) override { FCep = Value; }
    std::string GetCgc() const override { return FCgc; }
    void SetCgc(const std::string& Value) override { FCgc = Value; }
    std::string GetInscr() const override { return FInscr; }
    void SetInscr(const std::string& Value) override { FInscr = Value; }
    std::string GetTelefone() const override { return FTelefone; }
    void SetTelefone(const std::string& Value) override { FTelefone = Value; }
    std::string GetFax() const override { return FFax; }
    void SetFax(const std::string& Value) override { FFax = Value; }
    ICidadeIBGEPtr GetCidadeIBGE() const override { return FCidadeIBGE; }
    // Stores the shared pointer; passing null makes GetUf fall back to FUf.
    void SetCidadeIBGE(const ICidadeIBGEPtr& Value) override { FCidadeIBGE = Value; }
    int GetNFeTipoAmb() const override { return FNFeTipoAmb; }
    void SetNFeTipoAmb(int Value) override { FNFeTipoAmb = Value; }
    int GetRegimeTrib() const override { return FRegimeTrib; }
    void SetRegimeTrib(int Value) override { FRegimeTrib = Value; }
    Currency GetAliqPis() const override { return FAliqPis; }
    void SetAliqPis(Currency Value) override { FAliqPis = Value; }
    Currency GetAliqCofins() const override { return FAliqCofins; }
    void SetAliqCofins(Currency Value) override { FAliqCofins = Value; }
    std::string GetPsiNomEst() const override { return FPsiNomEst; }
    void SetPsiNomEst(const std::string& Value) override { FPsiNomEst = Value; }
    std::string GetVersaoNFe() const override { return FVersaoNFe; }
    void SetVersaoNFe(const std::string& Value) override { FVersaoNFe = Value; }
    std::string GetNFeAmbConting() const override { return FNFeAmbConting; }
    void SetNFeAmbConting(const std::string& Value) override { FNFeAmbConting = Value; }
    std::string GetAguardarRetNFe() const override { return FAguardarRetNFe; }
    void SetAguardarRetNFe(const std::string& Value) override { FAguardarRetNFe = Value; }

private:
    // May be null; among the members shown, only GetUf dereferences it, and it checks first.
    ICidadeIBGEPtr FCidadeIBGE;
    int FFilialId = 0;
    // These four, and every field from FImpTransf on except FPsiNomEst, have no getter or setter;
    // they are read and written only through the published properties.
    std::string FVenderLotes, FVenderLotesCont, FLoteManualmente, FLoteManualmenteCont;
    std::string FNome, FEnder;
    int FNumero = 0;
    // FUf only serves as the fallback of GetUf when no city is set.
    std::string FBairro, FCidade, FUf, FCep, FCgc, FInscr, FTelefone, FFax;
    // Numbers and flags start at 0 or false and strings start empty, so a freshly built TFilial
    // has no city and reads zero, false or empty everywhere.
    int FNFeTipoAmb = 0;
    std::string FVersaoNFe, FNFeAmbConting, FAguardarRetNFe;
    int FRegimeTrib = 0;
    Currency FAliqPis, FAliqCofins;
    std::string FImpTransf;
    int FTempoAguardarRetNFe = 0;
    std::string FImprimirPmcDanfe;
    int FTipoDanfe = 0;
    std::string FInscrMunicipal, FIndPerfil, FReduz;
    std::string FNomeCont, FCpfCont, FCrcCont, FCnpjCont, FCepCont, FEnderCont;
    int FNumeroCont = 0;
    std::string FBairroCont, FTelefoneCont, FFaxCont, FEmailCont, FCidadeCont, FUfCont;
    int FCidadeContId = 0;
    int FTipoFilial = 0;
    std::string FCodigoIms, FCodigoCloseup;
    std::string FEmailNFe, FHostEmailNFe, FSenhaEmailNFe;
    int FPortaEmailNFe = 0;
    bool FUtilizaSslTls = false;
    std::string FEscritorio;
    int FCodIncTrib = 0, FIndAproCred = 0, FIndRegCum = 0;
    bool FFinanceiro = false;
    std::string FRelReceberUnificado;
    int FTipoReceber = 0;
    bool FExtJuros = false;
    int FSalto = 0, FViasRecibo = 0;
    std::string FImpRecibo;
    std::string FPsiNomEst;
};

} // namespace trondel
