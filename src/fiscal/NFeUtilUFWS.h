/*
 * Declares the kinds of web-service request, the interface and entity that hold one state's
 * identifiers for them, and the lookup by state. The entity's getters and setters read and write
 * string fields directly. GetWS maps a kind to one of those fields, and TNFeUtilUFWSDao::GetPorUf
 * fills them from the database.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/BaseClass.h"

namespace trondel {

// Kinds of request the fiscal component chooses a web service for. Callers pass them as numbers:
// the order is fixed.
enum TTipoWSNFe : uint8_t {
    // The enum has no explicit values, so they run from 0 to 6 in this order: twsEmissaoNFe is 0
    // and twsInutilizacaoNFe is 6. Inserting a kind in the middle shifts every later number.
    twsEmissaoNFe,  // NF-e emission and queries
    twsEmissaoNFCe, // NFC-e emission and queries
    // The two contingency kinds, each with its own field.
    twsContingenciaScan,
    twsContingenciaSvc,
    twsManifDest,      // recipient manifestation
    twsCCe,            // correction letter
    twsInutilizacaoNFe // number inutilisation
};

// The fiscal component's web-service identifiers of one state (nfe_util_uf_ws).
class INFeUtilUFWS : public virtual IBaseIntf {
public:
    // The GUID of this interface; it must stay distinct from IFilialNFCe's and from every other
    // IID.
    static constexpr TGUID IID{"{FC58436E-8A51-42FA-9F94-EBE50C026DA2}"};
    virtual std::string GetUf() const = 0;
    virtual void SetUf(const std::string& Value) = 0;
    virtual std::string GetWsEmissaoNFe() const = 0;
    virtual void SetWsEmissaoNFe(const std::string& Value) = 0;
    virtual std::string GetWsEmissaoNFCe() const = 0;
    virtual void SetWsEmissaoNFCe(const std::string& Value) = 0;
    virtual std::string GetWsContingenciaScan() const = 0;
    virtual void SetWsContingenciaScan(const std::string& Value) = 0;
    virtual std::string GetWsContingenciaSvc() const = 0;
    virtual void SetWsContingenciaSvc(const std::string& Value) = 0;
    virtual std::string GetWsEmissaoManifDest() const = 0;
    virtual void SetWsEmissaoManifDest(const std::string& Value) = 0;
    virtual std::string GetWsEmissaoCCe() const = 0;
    virtual void SetWsEmissaoCCe(const std::string& Value) = 0;
    virtual std::string GetWsInutilizacaoNumeroNFe() const = 0;
    virtual void SetWsInutilizacaoNumeroNFe(const std::string& Value) = 0;
    // The identifier for one kind of request; empty for a number outside the kinds.
    virtual std::string GetWS(TTipoWSNFe Tipo) const = 0;
};
using INFeUtilUFWSPtr = std::shared_ptr<INFeUtilUFWS>;

// DefineProperties names the same eight strings that TNFeUtilUFWSDao fills through kColunas.
class TNFeUtilUFWS : public TEntity<TNFeUtilUFWS, TBaseClass, INFeUtilUFWS> {
public:
    static constexpr const char* ClassName = "TNFeUtilUFWS";
    static void DefineProperties(TPropertyBuilder<TNFeUtilUFWS>& p);

    // Plain field accessors with no checks; an identifier that is never set stays empty.
    std::string GetUf() const override { return FUf; }
    void SetUf(const std::string& Value) override { FUf = Value; }
    std::string GetWsEmissaoNFe() const override { return FWsEmissaoNFe; }
    void SetWsEmissaoNFe(const std::string& Value) override { FWsEmissaoNFe = Value; }
    std::string GetWsEmissaoNFCe() const override { return FWsEmissaoNFCe; }
    void SetWsEmissaoNFCe(const std::string& Value) override { FWsEmissaoNFCe = Value; }
    std::string GetWsContingenciaScan() const override { return FWsContingenciaScan; }
    void SetWsContingenciaScan(const std::string& Value) override { FWsContingenciaScan = Value; }
    std::string GetWsContingenciaSvc() const override { return FWsContingenciaSvc; }
    void SetWsContingenciaSvc(const std::string& Value) override { FWsContingenciaSvc = Value; }
    std::string GetWsEmissaoManifDest() const override { return FWsEmissaoManifDest; }
    void SetWsEmissaoManifDest(const std::string& Value) override { FWsEmissaoManifDest = Value; }
    std::string GetWsEmissaoCCe() const override { return FWsEmissaoCCe; }
    void SetWsEmissaoCCe(const std::string& Value) override { FWsEmissaoCCe = Value; }
    std::string GetWsInutilizacaoNumeroNFe() const override { return FWsInutilizacaoNumeroNFe; }
    void SetWsInutilizacaoNumeroNFe(const std::string& Value) override { FWsInutilizacaoNumeroNFe = Value; }
    // Switches over the kinds and returns the matching field; twsManifDest and twsCCe read the
    // WsEmissao fields.
    std::string GetWS(TTipoWSNFe Tipo) const override;

private:
    std::string FUf;
    std::string FWsEmissaoNFe;
    std::string FWsEmissaoNFCe;
    std::string FWsContingenciaScan;
    std::string FWsContingenciaSvc;
    std::string FWsEmissaoManifDest;
    std::string FWsEmissaoCCe;
    std::string FWsInutilizacaoNumeroNFe;
};

// Has only a static lookup.
class TNFeUtilUFWSDao {
public:
    // None when the state has no live row.
    static INFeUtilUFWSPtr GetPorUf(const std::string& Uf);
};

} // namespace trondel
