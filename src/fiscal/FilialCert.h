/*
 * Declares the branch certificate as an interface of get/set pairs over six fields, with the value
 * class TFilialCert storing them as plain members. TFilialCertDao has a single static method that
 * loads the certificate for one branch. Callers hold it as a shared pointer to the interface.
 * Nothing here validates, parses or decodes the certificate text, the password or the dates.
 */
#pragma once

#include <memory>
#include <string>

#include "framework/BaseClass.h"
#include "framework/DateTime.h"

namespace trondel {

// A branch's A1 certificate (filial_cert). The password stays enciphered here; it is deciphered
// only when the certificate reference is formed.
class IFilialCert : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{930A23CF-8B38-435E-ABB7-837D29382C60}"};
    virtual int GetFilialId() const = 0;
    virtual void SetFilialId(int Value) = 0;
    virtual std::string GetCertBase64() const = 0;
    virtual void SetCertBase64(const std::string& Value) = 0;
    virtual std::string GetCertPw() const = 0;
    virtual void SetCertPw(const std::string& Value) = 0;
    virtual TDateTime GetCertValidade() const = 0;
    virtual void SetCertValidade(TDateTime Value) = 0;
    virtual std::string GetCertNomeArquivo() const = 0;
    virtual void SetCertNomeArquivo(const std::string& Value) = 0;
    virtual TDateTime GetCertCadastro() const = 0;
    virtual void SetCertCadastro(TDateTime Value) = 0;
};
using IFilialCertPtr = std::shared_ptr<IFilialCert>;

// Each getter returns its field and each setter overwrites it; no setter checks its value.
class TFilialCert : public TEntity<TFilialCert, TBaseClass, IFilialCert> {
public:
    static constexpr const char* ClassName = "TFilialCert";
    static void DefineProperties(TPropertyBuilder<TFilialCert>& p);

    int GetFilialId() const override { return FFilialId; }
    void SetFilialId(int Value) override { FFilialId = Value; }
    std::string GetCertBase64() const override { return FCertBase64; }
    void SetCertBase64(const std::string& Value) override { FCertBase64 = Value; }
    std::string GetCertPw() const override { return FCertPw; }
    void SetCertPw(const std::string& Value) override { FCertPw = Value; }
    TDateTime GetCertValidade() const override { return FCertValidade; }
    void SetCertValidade(TDateTime Value) override { FCertValidade = Value; }
    std::string GetCertNomeArquivo() const override { return FCertNomeArquivo; }
    void SetCertNomeArquivo(const std::string& Value) override { FCertNomeArquivo = Value; }
    TDateTime GetCertCadastro() const override { return FCertCadastro; }
    void SetCertCadastro(TDateTime Value) override { FCertCadastro = Value; }

private:
    // 0 until set; the DAO sets it from filial_id.
    int FFilialId = 0;
    // Holds the certificate text exactly as read from cert_base64.
    std::string FCertBase64;
    std::string FCertPw;
    // Holds a default-constructed TDateTime until loaded; the DAO fills both dates from the row.
    TDateTime FCertValidade;
    std::string FCertNomeArquivo;
    TDateTime FCertCadastro;
};

class TFilialCertDao {
public:
    // None when the branch has no live certificate row.
    static IFilialCertPtr GetFilialCert(int FilialId);
};

} // namespace trondel
