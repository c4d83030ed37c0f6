/*
 * Declares the interfaces and entity classes that hold what emission needs of a branch: authority
 * code, state code, CNPJ, security phrase, a nested NFC-e setting and the certificate row. The
 * NFC-e part keeps a single flag and derives the environment number from it on every call. The
 * branch part keeps plain fields behind getters and setters, and its certificate text is produced
 * only by GetCertificado from the attached certificate row. Each interface is passed around
 * through a std::shared_ptr alias, so holders of one share a single object.
 */
#pragma once

#include <memory>
#include <string>

#include "fiscal/FilialCert.h"
#include "framework/BaseClass.h"

namespace trondel {

// Whether the NFC-e of the configured branch go to homologation.
class IConfigEmissaoDigitalNFCe : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{8BF0F131-5D29-43D3-996E-2499DB56DC9F}"};
    virtual bool GetEmHomologacao() const = 0;
    virtual void SetEmHomologacao(bool Value) = 0;
    // 2 in homologation, else 1.
    virtual int GetAmbiente() const = 0;
};
using IConfigEmissaoDigitalNFCePtr = std::shared_ptr<IConfigEmissaoDigitalNFCe>;

// What the NFC-e service needs of the installation's branch.
class IConfigEmissaoDigitalFlexDocs : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{6FFD23FA-5A08-4940-A5B2-6FE9FAB7D16A}"};
    // The certificate reference, formed anew on every call; raises when the branch has no
    // certificate row or its password cannot be deciphered.
    virtual std::string GetCertificado() const = 0;
    virtual std::string GetSiglaWS() const = 0;
    virtual std::string GetCodigoUF() const = 0;
    virtual std::string GetCNPJ() const = 0;
    virtual std::string GetFraseSeguranca() const = 0;
    virtual IConfigEmissaoDigitalNFCePtr GetConfigNFCe() const = 0;
    virtual IFilialCertPtr GetFilialCert() const = 0;
    virtual void SetConfigNFCe(const IConfigEmissaoDigitalNFCePtr& Value) = 0;
    virtual void SetFilialCert(const IFilialCertPtr& Value) = 0;
    virtual void SetSiglaWS(const std::string& Value) = 0;
    virtual void SetCodigoUF(const std::string& Value) = 0;
    virtual void SetCNPJ(const std::string& Value) = 0;
    virtual void SetFraseSeguranca(const std::string& Value) = 0;
};
using IConfigEmissaoDigitalFlexDocsPtr = std::shared_ptr<IConfigEmissaoDigitalFlexDocs>;

class TConfigEmissaoDigitalNFCe
    : public TEntity<TConfigEmissaoDigitalNFCe, TBaseClass, IConfigEmissaoDigitalNFCe> {
public:
    static constexpr const char* ClassName = "TConfigEmissaoDigitalNFCe";
    static void DefineProperties(TPropertyBuilder<TConfigEmissaoDigitalNFCe>& p);

    bool GetEmHomologacao() const override { return FEmHomologacao; }
    void SetEmHomologacao(bool Value) override { FEmHomologacao = Value; }
    int GetAmbiente() const override { return FEmHomologacao ? 2 : 1; }

private:
    // Defaults to false, so a new entity answers GetAmbiente with 1 until SetEmHomologacao(true)
    // is called.
    bool FEmHomologacao = false;
};

class TConfigEmissaoDigitalFlexDocs
    : public TEntity<TConfigEmissaoDigitalFlexDocs, TBaseClass, IConfigEmissaoDigitalFlexDocs> {
public:
    static constexpr const char* ClassName = "TConfigEmissaoDigitalFlexDocs";
    static void DefineProperties(TPropertyBuilder<TConfigEmissaoDigitalFlexDocs>& p);

    // Declared out of line because, unlike the other getters, it can raise instead of returning a
    // field.
    std::string GetCertificado() const override;
    std::string GetSiglaWS() const override { return FSiglaWS; }
    std::string GetCodigoUF() const override { return FCodigoUF; }
    std::string GetCNPJ() const override { return FCNPJ; }
    std::string GetFraseSeguranca() const override { return FFraseSeguranca; }
    IConfigEmissaoDigitalNFCePtr GetConfigNFCe() const override { return FConfigNFCe; }
    IFilialCertPtr GetFilialCert() const override { return FFilialCert; }
    void SetConfigNFCe(const IConfigEmissaoDigitalNFCePtr& Value) override { FConfigNFCe = Value; }
    void SetFilialCert(const IFilialCertPtr& Value) override { FFilialCert = Value; }
    void SetSiglaWS(const std::string& Value) override { FSiglaWS = Value; }
    void SetCodigoUF(const std::string& Value) override { FCodigoUF = Value; }
    void SetCNPJ(const std::string& Value) override { FCNPJ = Value; }
    void SetFraseSeguranca(const std::string& Value) override { FFraseSeguranca = Value; }

private:
    // Kept as set: no setter trims, checks or normalises these values.
    std::string FSiglaWS;
    std::string FCodigoUF;
    std::string FCNPJ;
    std::string FFraseSeguranca;
    // A shared pointer, so GetConfigNFCe hands out the same object and changes made through it are
    // seen here.
    IConfigEmissaoDigitalNFCePtr FConfigNFCe;
    // Empty until SetFilialCert is called; while it is empty GetCertificado raises.
    IFilialCertPtr FFilialCert;
};

} // namespace trondel
