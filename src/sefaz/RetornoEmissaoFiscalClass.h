/*
 * Declares one result class per fiscal emission operation, plus a generic component result. All of
 * them derive through TEntity from TRetornoEmissaoFiscalBase, which holds the code, message,
 * outcome kind, translator and raw return. Each subclass adds read-only fields that only its
 * constructor sets. Criar builds a result and then classifies it. The sending, cancellation,
 * inutilisation and query results override Interpretar so a configured outcome can take precedence
 * over the translator; the others use the base classification, which needs a translator.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "sefaz/RetornoEmissaoFiscal.h"

namespace trondel {

// Reaches IRetornoEmissaoFiscal virtually, so each kind's interface shares it with the base class.
class IRetornoEmissaoFiscalBase : public virtual IRetornoEmissaoFiscal {};

// The result objects behind the interfaces of RetornoEmissaoFiscal.h. Every field is set by the
// constructor; Criar then classifies the object, so Interpretar sees the kind's own fields.
class TRetornoEmissaoFiscalBase
    : public TEntity<TRetornoEmissaoFiscalBase, TBaseClass, IRetornoEmissaoFiscalBase> {
public:
    static constexpr const char* ClassName = "TRetornoEmissaoFiscalBase";
    static void DefineProperties(TPropertyBuilder<TRetornoEmissaoFiscalBase>& p);

    // A default-constructed result has no translator, and FTipoRetorno stays treNaoClassificado
    // until Interpretar runs.
    TRetornoEmissaoFiscalBase() = default;
    // Stores the four values as given; nothing is classified until Interpretar runs.
    TRetornoEmissaoFiscalBase(int Codigo, std::string Mensagem, ITradutorRetornoEmissaoFiscalPtr Tradutor,
                              std::string Retorno);

    // A new T from the kind's values, classified last.
    template <class T, class... A> static std::shared_ptr<T> Criar(A&&... Valores) {
        // Classification cannot run inside the constructor, because a virtual call made there
        // would reach only the base Interpretar and not the kind's override.
        auto retorno = std::make_shared<T>(std::forward<A>(Valores)...);
        // The cast is needed because each kind declares its override protected. Naming Interpretar
        // through the base keeps the access legal, while the call still dispatches to T's
        // override. If Interpretar raises, the exception leaves Criar and the new object is
        // released with retorno.
        static_cast<TRetornoEmissaoFiscalBase&>(*retorno).Interpretar();
        return retorno;
    }

    int GetCodigo() const override { return FCodigo; }
    std::string GetMensagem() const override { return FMensagem; }
    TTipoRetornoEmissaoFiscal GetTipoRetorno() const override { return FTipoRetorno; }
    // Returns the pointer itself, so callers reach the same translator object this result
    // classifies with.
    ITradutorRetornoEmissaoFiscalPtr GetTradutor() const override { return FTradutor; }
    std::string GetRetorno() const override { return FRetorno; }

protected:
    // The translator's classification of Codigo; raises when there is no translator.
    virtual void Interpretar();
    // When Configurado names an outcome, takes it with its code and message (Rejeicao chooses the
    // code of a rejection) and answers true; otherwise changes nothing.
    bool AplicarRetornoForcado(const std::string& Configurado, int (*Rejeicao)());

    // The operation's status code. A forced outcome in AplicarRetornoForcado overwrites it with
    // the configured code.
    int FCodigo = 0;
    std::string FMensagem;
    // Stays treNaoClassificado until Interpretar runs, and also when the translator does not know
    // the code.
    TTipoRetornoEmissaoFiscal FTipoRetorno = treNaoClassificado;
    // Null when the object is default-constructed or when the caller passes none. The base
    // Interpretar then raises instead of classifying.
    ITradutorRetornoEmissaoFiscalPtr FTradutor;
    // Raw return text kept alongside the code and message. The service-status result stores its
    // message here as well.
    std::string FRetorno;
};

// Has no Interpretar override, so only its translator classifies it and no configured outcome
// applies.
class TRetornoEmissaoFiscalComponente
    : public TEntity<TRetornoEmissaoFiscalComponente, TRetornoEmissaoFiscalBase,
                     IRetornoEmissaoFiscalComponente> {
public:
    static constexpr const char* ClassName = "TRetornoEmissaoFiscalComponente";
    TRetornoEmissaoFiscalComponente() = default;
    TRetornoEmissaoFiscalComponente(int Codigo, std::string Mensagem,
                                    ITradutorRetornoEmissaoFiscalPtr Tradutor, std::string Retorno)
        : TEntity(Codigo, std::move(Mensagem), std::move(Tradutor), std::move(Retorno)) {}
};

class TRetornoEmissaoFiscalEnvioDocumento
    : public TEntity<TRetornoEmissaoFiscalEnvioDocumento, TRetornoEmissaoFiscalBase,
                     IRetornoEmissaoFiscalEnvioDocumento> {
public:
    static constexpr const char* ClassName = "TRetornoEmissaoFiscalEnvioDocumento";
    static void DefineProperties(TPropertyBuilder<TRetornoEmissaoFiscalEnvioDocumento>& p);

    TRetornoEmissaoFiscalEnvioDocumento() = default;
    // ChaveAcesso and DigestValue are read from the documents.
    TRetornoEmissaoFiscalEnvioDocumento(int Codigo, std::string Mensagem,
                                        ITradutorRetornoEmissaoFiscalPtr Tradutor, std::string Retorno,
                                        std::string XmlEnviado, std::string XmlRetorno, std::string Protocolo,
                                        std::string DataHoraRecebimento, std::string RetornoWS,
                                        int64_t TempoEnvio);

    std::string GetXmlEnviado() const override { return FXmlEnviado; }
    std::string GetXmlRetorno() const override { return FXmlRetorno; }
    std::string GetChaveAcesso() const override { return FChaveAcesso; }
    std::string GetProtocolo() const override { return FProtocolo; }
    std::string GetDataHoraRecebimento() const override { return FDataHoraRecebimento; }
    std::string GetRetornoWS() const override { return FRetornoWS; }
    std::string GetDigestValue() const override { return FDigestValue; }
    int64_t GetTempoEnvio() const override { return FTempoEnvio; }
    // This kind tracks no receipt, so the getter answers 0 for every object.
    int GetRecibo() const override { return 0; }
    int GetTipoEmissaoChave() const override;
    // Among these classes, only the sending result lets callers replace the outcome kind after
    // Criar has classified it.
    void SetTipoRetorno(TTipoRetornoEmissaoFiscal Value) override { FTipoRetorno = Value; }

protected:
    void Interpretar() override;

private:
    std::string FXmlEnviado;
    std::string FXmlRetorno;
    std::string FChaveAcesso;
    std::string FProtocolo;
    std::string FDataHoraRecebimento;
    std::string FRetornoWS;
    std::string FDigestValue;
    int64_t FTempoEnvio = 0;
};

// Has no Interpretar override, so key generation is classified only by its translator.
class TRetornoEmissaoFiscalGeracaoChaveAcesso
    : public TEntity<TRetornoEmissaoFiscalGeracaoChaveAcesso, TRetornoEmissaoFiscalBase,
                     IRetornoEmissaoFiscalGeracaoChaveAcesso> {
public:
    static constexpr const char* ClassName = "TRetornoEmissaoFiscalGeracaoChaveAcesso";
    static void DefineProperties(TPropertyBuilder<TRetornoEmissaoFiscalGeracaoChaveAcesso>& p);

    TRetornoEmissaoFiscalGeracaoChaveAcesso() = default;
    TRetornoEmissaoFiscalGeracaoChaveAcesso(int Codigo, std::string Mensagem,
                                            ITradutorRetornoEmissaoFiscalPtr Tradutor, std::string Retorno,
                                            int CodigoNumerico, std::string ChaveAcesso)
        : TEntity(Codigo, std::move(Mensagem), std::move(Tradutor), std::move(Retorno)),
          FCodigoNumerico(CodigoNumerico), FChaveAcesso(std::move(ChaveAcesso)) {}

    int GetCodigoNumerico() const override { return FCodigoNumerico; }
    // The key is taken as passed in. The sending result, by contrast, parses its key from the
    // returned XML.
    std::string GetChaveAcesso() const override { return FChaveAcesso; }

private:
    int FCodigoNumerico = 0;
    std::string FChaveAcesso;
};

class TRetornoEmissaoFiscalCancDocumento
    : public TEntity<TRetornoEmissaoFiscalCancDocumento, TRetornoEmissaoFiscalBase,
                     IRetornoEmissaoFiscalCancDocumento> {
public:
    static constexpr const char* ClassName = "TRetornoEmissaoFiscalCancDocumento";
    static void DefineProperties(TPropertyBuilder<TRetornoEmissaoFiscalCancDocumento>& p);

    TRetornoEmissaoFiscalCancDocumento() = default;
    TRetornoEmissaoFiscalCancDocumento(int Codigo, std::string Mensagem,
                                       ITradutorRetornoEmissaoFiscalPtr Tradutor, std::string Retorno,
                                       std::string Protocolo, std::string DataHoraEvento,
                                       std::string XmlEvento)
        : TEntity(Codigo, std::move(Mensagem), std::move(Tradutor), std::move(Retorno)),
          FProtocolo(std::move(Protocolo)), FDataHoraEvento(std::move(DataHoraEvento)),
          FXmlEvento(std::move(XmlEvento)) {}

    std::string GetProtocolo() const override { return FProtocolo; }
    std::string GetDataHoraEvento() const override { return FDataHoraEvento; }
    // Kept as received; nothing is derived from the event XML here.
    std::string GetXmlEvento() const override { return FXmlEvento; }

protected:
    void Interpretar() override;

private:
    std::string FProtocolo;
    std::string FDataHoraEvento;
    std::string FXmlEvento;
};

class TRetornoEmissaoFiscalInutDocumento
    : public TEntity<TRetornoEmissaoFiscalInutDocumento, TRetornoEmissaoFiscalBase,
                     IRetornoEmissaoFiscalInutDocumento> {
public:
    static constexpr const char* ClassName = "TRetornoEmissaoFiscalInutDocumento";
    static void DefineProperties(TPropertyBuilder<TRetornoEmissaoFiscalInutDocumento>& p);

    TRetornoEmissaoFiscalInutDocumento() = default;
    TRetornoEmissaoFiscalInutDocumento(int Codigo, std::string Mensagem,
                                       ITradutorRetornoEmissaoFiscalPtr Tradutor, std::string Retorno,
                                       std::string Protocolo, std::string DataHoraRecebimento)
        : TEntity(Codigo, std::move(Mensagem), std::move(Tradutor), std::move(Retorno)),
          FProtocolo(std::move(Protocolo)), FDataHoraRecebimento(std::move(DataHoraRecebimento)) {}

    std::string GetProtocolo() const override { return FProtocolo; }
    std::string GetDataHoraRecebimento() const override { return FDataHoraRecebimento; }

protected:
    void Interpretar() override;

private:
    std::string FProtocolo;
    std::string FDataHoraRecebimento;
};

class TRetornoEmissaoFiscalConsDocumento
    : public TEntity<TRetornoEmissaoFiscalConsDocumento, TRetornoEmissaoFiscalBase,
                     IRetornoEmissaoFiscalConsDocumento> {
public:
    static constexpr const char* ClassName = "TRetornoEmissaoFiscalConsDocumento";
    static void DefineProperties(TPropertyBuilder<TRetornoEmissaoFiscalConsDocumento>& p);

    TRetornoEmissaoFiscalConsDocumento() = default;
    TRetornoEmissaoFiscalConsDocumento(int Codigo, std::string Mensagem,
                                       ITradutorRetornoEmissaoFiscalPtr Tradutor, std::string Retorno,
                                       std::string ChaveAcesso, std::string Protocolo, std::string DataHora,
                                       std::string DigestValue)
        : TEntity(Codigo, std::move(Mensagem), std::move(Tradutor), std::move(Retorno)),
          FChaveAcesso(std::move(ChaveAcesso)), FProtocolo(std::move(Protocolo)),
          FDataHora(std::move(DataHora)), FDigestValue(std::move(DigestValue)) {}

    // The key and digest come from the caller as plain values; this kind parses no XML.
    std::string GetChaveAcesso() const override { return FChaveAcesso; }
    std::string GetProtocolo() const override { return FProtocolo; }
    std::string GetDataHora() const override { return FDataHora; }
    std::string GetDigestValue() const override { return FDigestValue; }

protected:
    void Interpretar() override;

private:
    std::string FChaveAcesso;
    std::string FProtocolo;
    std::string FDataHora;
    std::string FDigestValue;
};

// Has no Interpretar override, so classification comes only from its translator.
class TRetornoEmissaoFiscalConsStatServ
    : public TEntity<TRetornoEmissaoFiscalConsStatServ, TRetornoEmissaoFiscalBase,
                     IRetornoEmissaoFiscalConsStatServ> {
public:
    static constexpr const char* ClassName = "TRetornoEmissaoFiscalConsStatServ";
    TRetornoEmissaoFiscalConsStatServ() = default;
    TRetornoEmissaoFiscalConsStatServ(int Codigo, const std::string& Mensagem,
                                      ITradutorRetornoEmissaoFiscalPtr Tradutor)
        : TEntity(Codigo, Mensagem, std::move(Tradutor), Mensagem) {}
};

// Classified by its translator alone. Its digest is computed from the signed XML, not from the
// input XML.
class TRetornoEmissaoFiscalContingenciaOffLine
    : public TEntity<TRetornoEmissaoFiscalContingenciaOffLine, TRetornoEmissaoFiscalBase,
                     IRetornoEmissaoFiscalContingenciaOffLine> {
public:
    static constexpr const char* ClassName = "TRetornoEmissaoFiscalContingenciaOffLine";
    static void DefineProperties(TPropertyBuilder<TRetornoEmissaoFiscalContingenciaOffLine>& p);

    TRetornoEmissaoFiscalContingenciaOffLine() = default;
    TRetornoEmissaoFiscalContingenciaOffLine(int Codigo, std::string Mensagem,
                                             ITradutorRetornoEmissaoFiscalPtr Tradutor, std::string Retorno,
                                             std::string XmlEntrada, std::string XmlAssinado)
        : TEntity(Codigo, std::move(Mensagem), std::move(Tradutor), std::move(Retorno)),
          FXmlEntrada(std::move(XmlEntrada)), FXmlAssinado(std::move(XmlAssinado)),
          FDigestValue(trondel::DigestValue(FXmlAssinado)) {}

    std::string GetXmlEntrada() const override { return FXmlEntrada; }
    std::string GetXmlAssinado() const override { return FXmlAssinado; }
    std::string GetDigestValue() const override { return FDigestValue; }

private:
    std::string FXmlEntrada;
    std::string FXmlAssinado;
    // Must stay declared after FXmlAssinado, because the constructor's initialiser list computes
    // this field from it.
    std::string FDigestValue;
};

} // namespace trondel
