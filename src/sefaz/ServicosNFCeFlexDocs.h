#pragma once

#include <memory>
#include <semaphore>
#include <string>

#include "sefaz/ComponenteFiscal.h"
#include "sefaz/ConfigEmissaoDigital.h"
#include "sefaz/ServicosNFCe.h"

namespace trondel {

// The NFC-e operations through one component instance that lives as long as the service.
class TServicosNFCeFlexDocs : public TEntity<TServicosNFCeFlexDocs, TBaseClass, IServicosNFCe> {
public:
    static constexpr const char* ClassName = "TServicosNFCeFlexDocs";

    // Both create the component; EComponenteFiscal when it cannot be made.
    TServicosNFCeFlexDocs();
    explicit TServicosNFCeFlexDocs(IConfigEmissaoDigitalFlexDocsPtr Config);

    IConfigEmissaoDigitalFlexDocsPtr GetConfig() const { return FConfig; }
    void SetConfig(const IConfigEmissaoDigitalFlexDocsPtr& Value) { FConfig = Value; }

    // The state of one key (position 6) in that environment as the authority answered it: its
    // cStat, with the reply document and its xMotivo. EComponenteFiscal when no readable answer came,
    // EConsultaAdiada when the query limit held it back.
    int ConsultarChave(int Ambiente, const std::string& Chave, std::string& Resposta, std::string& Mensagem);

    IRetornoEmissaoFiscalGeracaoChaveAcessoPtr
    GerarChaveAcesso(int Modelo, int Serie, int Numero, int TipoEmissao, TDateTime DataEmissao) override;
    IRetornoEmissaoFiscalComponentePtr AssinarXml(const std::string& Xml) override;
    IRetornoEmissaoFiscalComponentePtr RetornoSemAssinatura(int Codigo, const std::string& Mensagem,
                                                            const std::string& Xml) override;
    std::string GerarTextoComToken(const std::string& Xml, int IdToken, const std::string& Csc,
                                   const std::string& VersaoQrCode, const std::string& UrlQrCode,
                                   bool InfNFeSupl) override;
    IRetornoEmissaoFiscalEnvioDocumentoPtr EnviarNFCe(const std::string& Xml) override;
    IRetornoEmissaoFiscalEnvioDocumentoPtr EnviarLoteNFCe(const std::string& Xml) override;
    IRetornoEmissaoFiscalCancDocumentoPtr CancelarNFCe(const std::string& Xml) override;
    IRetornoEmissaoFiscalInutDocumentoPtr InutilizarNumeracao(const std::string& Xml) override;
    IRetornoEmissaoFiscalConsDocumentoPtr ConsultarSituacao(const std::string& Xml) override;
    IRetornoEmissaoFiscalConsStatServPtr ConsultarStatusServico() override;
    IRetornoEmissaoFiscalContingenciaOffLinePtr EmitirContingenciaOffLine(const std::string& Xml) override;
    bool ConsultarCancelamentoNFCe(uint8_t Ambiente, const std::string& Chave, std::string& Protocolo,
                                   std::string& DataHoraEvento, std::string& XmlEvento, int& Status,
                                   std::string& Retorno) override;

private:
    // Both raise, naming what is missing, for a service made by name and never given one.
    const IConfigEmissaoDigitalFlexDocs& Configuracao() const;
    int AmbienteConfigurado() const;
    // Position 128 (one document) or 129 (a batch text), timed.
    IRetornoEmissaoFiscalEnvioDocumentoPtr Enviar(const std::string& Documento, bool Lote);

    IConfigEmissaoDigitalFlexDocsPtr FConfig;
    std::unique_ptr<IComponenteFiscal> FComponente;
    std::binary_semaphore FSemaforo{1};
};

// Holds the configuration and hands out the NFC-e service, made on first demand.
class TServicosEmissaoDigitalFlexDocs
    : public TEntity<TServicosEmissaoDigitalFlexDocs, TBaseClass, IServicosEmissaoDigital> {
public:
    static constexpr const char* ClassName = "TServicosEmissaoDigitalFlexDocs";

    TServicosEmissaoDigitalFlexDocs() = default;
    explicit TServicosEmissaoDigitalFlexDocs(IConfigEmissaoDigitalFlexDocsPtr Config)
        : FConfig(std::move(Config)) {}

    IConfigEmissaoDigitalFlexDocsPtr GetConfig() const { return FConfig; }
    void SetConfig(const IConfigEmissaoDigitalFlexDocsPtr& Value) { FConfig = Value; }

    // Raises when no configuration was given.
    IServicosNFCePtr GetServicosNFCe() override;

private:
    IConfigEmissaoDigitalFlexDocsPtr FConfig;
    IServicosNFCePtr FServicosNFCe;
};

} // namespace trondel
