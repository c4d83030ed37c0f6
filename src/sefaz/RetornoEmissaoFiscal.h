/*
 * Declares the result types of tax-authority emission operations. TTipoRetornoEmissaoFiscal names
 * the outcomes. Translators, one per operation family, classify status codes and come from a
 * single provider. The result interfaces all derive virtually from IRetornoEmissaoFiscal and add
 * the fields of their operation. TRetornoEmissaoFiscalFactory builds each result with its family's
 * translator. DigestValue pulls the signature digest out of a document by plain text search.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/BaseClass.h"

namespace trondel {

// How an emission operation ended. The names are those sistema_vek.ini [venda] uses to force one.
enum TTipoRetornoEmissaoFiscal : uint8_t {
    // The values are explicit and stored in one byte. treNaoClassificado is what FromStr returns
    // for any text it does not know.
    treNaoClassificado = 0,
    treSucesso = 1,
    treSolicitacaoNaoEncaminhada = 2,
    treSolicitacaoNaoAtendida = 3,
    treSolicitacaoSemRespostaDoProcessamento = 4,
    // treSemNome has no text in FromStr, so sistema_vek.ini cannot force it.
    treSemNome = 5,
    treProblemaNaResposta = 6,
    treFalhaNoTratamentoDaResposta = 7,
    treRejeicao = 8,
    treDenegada = 9,
};

class TMapTipoRetornoEmissaoFiscal {
public:
    // Upper-cased first; an unknown or empty text gives treNaoClassificado.
    static TTipoRetornoEmissaoFiscal FromStr(const std::string& Texto);
};

// Classifies the status codes of one family of operations.
class ITradutorRetornoEmissaoFiscal : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{3C1C7C52-86A4-4C8B-9C55-0D6B1E0F4A11}"};
    // Maps one status code of its family to an outcome.
    virtual TTipoRetornoEmissaoFiscal Classificar(int Codigo) const = 0;
};
using ITradutorRetornoEmissaoFiscalPtr = std::shared_ptr<ITradutorRetornoEmissaoFiscal>;

// One per process, registered as "RetornoEmissaoFiscalProviderFlexDocsService".
class IRetornoEmissaoFiscalProvider : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{B0B4E0F1-2E57-4E0B-8C1D-6A3F2B9E7D21}"};
    virtual ITradutorRetornoEmissaoFiscalPtr GetTradutorEnvio() const = 0;      // sending, query, status
    virtual ITradutorRetornoEmissaoFiscalPtr GetTradutorAssinatura() const = 0; // signing, offline
    // Used by the results of key generation, cancellation and disablement respectively.
    virtual ITradutorRetornoEmissaoFiscalPtr GetTradutorGeracaoChave() const = 0;
    virtual ITradutorRetornoEmissaoFiscalPtr GetTradutorCancelamento() const = 0;
    virtual ITradutorRetornoEmissaoFiscalPtr GetTradutorInutilizacao() const = 0;
};
using IRetornoEmissaoFiscalProviderPtr = std::shared_ptr<IRetornoEmissaoFiscalProvider>;

// The outcome of one emission operation; fields are set once, at construction.
class IRetornoEmissaoFiscal : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{E7A2D5C4-1B3F-4F6A-9D8E-5C2B1A0F3E31}"};
    // Codigo and Mensagem are exactly what the factory received.
    virtual int GetCodigo() const = 0;
    virtual std::string GetMensagem() const = 0;
    virtual TTipoRetornoEmissaoFiscal GetTipoRetorno() const = 0;
    virtual ITradutorRetornoEmissaoFiscalPtr GetTradutor() const = 0;
    // Its meaning depends on the operation; for signing it is the signed document.
    virtual std::string GetRetorno() const = 0;
};
using IRetornoEmissaoFiscalPtr = std::shared_ptr<IRetornoEmissaoFiscal>;

// Signing: Retorno is the signed document.
class IRetornoEmissaoFiscalComponente : public virtual IRetornoEmissaoFiscal {
public:
    static constexpr TGUID IID{"{9F1E3D2C-4B5A-4C6D-8E7F-0A1B2C3D4E41}"};
};
using IRetornoEmissaoFiscalComponentePtr = std::shared_ptr<IRetornoEmissaoFiscalComponente>;

class IRetornoEmissaoFiscalEnvioDocumento : public virtual IRetornoEmissaoFiscal {
public:
    static constexpr TGUID IID{"{5A6B7C8D-9E0F-4A1B-8C2D-3E4F5A6B7C51}"};
    virtual std::string GetXmlEnviado() const = 0;
    virtual std::string GetXmlRetorno() const = 0;
    // ChaveAcesso, DigestValue and TipoEmissaoChave are not among the arguments of
    // CriarRetornoEnvioDocumento.
    virtual std::string GetChaveAcesso() const = 0;
    virtual std::string GetProtocolo() const = 0;
    virtual std::string GetDataHoraRecebimento() const = 0;
    virtual std::string GetRetornoWS() const = 0; // the authority's reply document as received
    virtual std::string GetDigestValue() const = 0;
    virtual int64_t GetTempoEnvio() const = 0; // milliseconds, at least 1
    virtual int GetRecibo() const = 0;         // always 0: synchronous sending has no receipt
    virtual int GetTipoEmissaoChave() const = 0;
    // The only setter in these interfaces: it lets the outcome of a sending be replaced after
    // construction.
    virtual void SetTipoRetorno(TTipoRetornoEmissaoFiscal Value) = 0;
};
using IRetornoEmissaoFiscalEnvioDocumentoPtr = std::shared_ptr<IRetornoEmissaoFiscalEnvioDocumento>;

class IRetornoEmissaoFiscalGeracaoChaveAcesso : public virtual IRetornoEmissaoFiscal {
public:
    static constexpr TGUID IID{"{1D2E3F4A-5B6C-4D7E-8F9A-0B1C2D3E4F61}"};
    virtual int GetCodigoNumerico() const = 0;
    virtual std::string GetChaveAcesso() const = 0;
};
using IRetornoEmissaoFiscalGeracaoChaveAcessoPtr = std::shared_ptr<IRetornoEmissaoFiscalGeracaoChaveAcesso>;

class IRetornoEmissaoFiscalCancDocumento : public virtual IRetornoEmissaoFiscal {
public:
    static constexpr TGUID IID{"{7E8F9A0B-1C2D-4E3F-9A4B-5C6D7E8F9A71}"};
    // The same three values that TNFeUtilHelper::LerCancelamento yields for a cancellation:
    // protocol, registration time and event document.
    virtual std::string GetProtocolo() const = 0;
    virtual std::string GetDataHoraEvento() const = 0;
    virtual std::string GetXmlEvento() const = 0;
};
using IRetornoEmissaoFiscalCancDocumentoPtr = std::shared_ptr<IRetornoEmissaoFiscalCancDocumento>;

class IRetornoEmissaoFiscalInutDocumento : public virtual IRetornoEmissaoFiscal {
public:
    static constexpr TGUID IID{"{2B3C4D5E-6F7A-4B8C-9D0E-1F2A3B4C5D81}"};
    virtual std::string GetProtocolo() const = 0;
    virtual std::string GetDataHoraRecebimento() const = 0;
};
using IRetornoEmissaoFiscalInutDocumentoPtr = std::shared_ptr<IRetornoEmissaoFiscalInutDocumento>;

class IRetornoEmissaoFiscalConsDocumento : public virtual IRetornoEmissaoFiscal {
public:
    static constexpr TGUID IID{"{8C9D0E1F-2A3B-4C4D-8E5F-6A7B8C9D0E91}"};
    virtual std::string GetChaveAcesso() const = 0;
    virtual std::string GetProtocolo() const = 0;
    virtual std::string GetDataHora() const = 0;
    // Passed in by the caller, unlike the sending result's digest.
    virtual std::string GetDigestValue() const = 0;
};
using IRetornoEmissaoFiscalConsDocumentoPtr = std::shared_ptr<IRetornoEmissaoFiscalConsDocumento>;

// Service status: Mensagem and Retorno hold the same text.
class IRetornoEmissaoFiscalConsStatServ : public virtual IRetornoEmissaoFiscal {
public:
    static constexpr TGUID IID{"{4F5A6B7C-8D9E-4F0A-9B1C-2D3E4F5A6BA1}"};
};
using IRetornoEmissaoFiscalConsStatServPtr = std::shared_ptr<IRetornoEmissaoFiscalConsStatServ>;

class IRetornoEmissaoFiscalContingenciaOffLine : public virtual IRetornoEmissaoFiscal {
public:
    static constexpr TGUID IID{"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3CB1}"};
    virtual std::string GetXmlEntrada() const = 0;
    virtual std::string GetXmlAssinado() const = 0; // empty when signing failed
    virtual std::string GetDigestValue() const = 0; // of XmlAssinado
};
using IRetornoEmissaoFiscalContingenciaOffLinePtr = std::shared_ptr<IRetornoEmissaoFiscalContingenciaOffLine>;

// Builds every result. SemProvedor is the flag that suppresses the provider (always false here);
// false obtains the process's provider, creating it by its registered name on first use.
class TRetornoEmissaoFiscalFactory {
public:
    // Each method replaces Resultado with a new object whose translator is taken before
    // construction. SemProvedor decides only whether a missing provider may be created.
    static void CriarRetornoComponente(int Codigo, const std::string& Mensagem, const std::string& Retorno,
                                       bool SemProvedor, IRetornoEmissaoFiscalComponentePtr& Resultado);
    static void CriarRetornoEnvioDocumento(int Codigo, const std::string& Mensagem,
                                           const std::string& Retorno, const std::string& XmlEnviado,
                                           const std::string& XmlRetorno, const std::string& Protocolo,
                                           const std::string& DataHoraRecebimento,
                                           const std::string& RetornoWS, int64_t TempoEnvio, bool SemProvedor,
                                           IRetornoEmissaoFiscalEnvioDocumentoPtr& Resultado);
    static void CriarRetornoGeracaoChaveAcesso(int Codigo, const std::string& Mensagem,
                                               const std::string& Retorno, int CodigoNumerico,
                                               const std::string& ChaveAcesso, bool SemProvedor,
                                               IRetornoEmissaoFiscalGeracaoChaveAcessoPtr& Resultado);
    static void CriarRetornoCancDocumento(int Codigo, const std::string& Mensagem, const std::string& Retorno,
                                          const std::string& Protocolo, const std::string& DataHoraEvento,
                                          const std::string& XmlEvento, bool SemProvedor,
                                          IRetornoEmissaoFiscalCancDocumentoPtr& Resultado);
    static void CriarRetornoInutDocumento(int Codigo, const std::string& Mensagem, const std::string& Retorno,
                                          const std::string& Protocolo,
                                          const std::string& DataHoraRecebimento, bool SemProvedor,
                                          IRetornoEmissaoFiscalInutDocumentoPtr& Resultado);
    static void CriarRetornoConsDocumento(int Codigo, const std::string& Mensagem, const std::string& Retorno,
                                          const std::string& ChaveAcesso, const std::string& Protocolo,
                                          const std::string& DataHora, const std::string& DigestValue,
                                          bool SemProvedor, IRetornoEmissaoFiscalConsDocumentoPtr& Resultado);
    // The only one without Retorno; the object holds Mensagem in both fields, as the class comment
    // states.
    static void CriarRetornoConsStatServ(int Codigo, const std::string& Mensagem, bool SemProvedor,
                                         IRetornoEmissaoFiscalConsStatServPtr& Resultado);
    static void CriarRetornoContingenciaOffLine(int Codigo, const std::string& Mensagem,
                                                const std::string& Retorno, const std::string& XmlEntrada,
                                                const std::string& XmlAssinado, bool SemProvedor,
                                                IRetornoEmissaoFiscalContingenciaOffLinePtr& Resultado);
};

// The text between the first "<DigestValue>" and the following "</DigestValue>"; empty when none.
std::string DigestValue(const std::string& Xml);

} // namespace trondel
