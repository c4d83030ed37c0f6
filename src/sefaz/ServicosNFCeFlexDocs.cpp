/*
 * Runs the NFC-e operations that work on a shared FlexDocs configuration. Configuracao and
 * AmbienteConfigurado guard every use of that configuration and raise when it is missing. Each
 * operation calls one method of the component created in the constructor, passing the
 * configuration's sigla, certificate and the 3.10 layout. It then turns the component's status and
 * message into a result through TRetornoEmissaoFiscalFactory. Only the status query holds the
 * one-slot semaphore. The holder class makes its single service lazily from the configuration it
 * was given.
 */
#include "sefaz/ServicosNFCeFlexDocs.h"

#include <cstdio>

#include "framework/Exceptions.h"
#include "framework/TextHelpers.h"
#include "sefaz/NFeUtilHelper.h"
#include "settings/ConfigSistemaVEK.h"

// The operations that talk to the authority are in ServicosNFCeOperacoes.cpp.

namespace trondel {

namespace {

// Holds the semaphore for the life of a scope. The constructor blocks until the slot is free, and
// the destructor releases it on a normal return and on an exception alike, so a throw during a
// status query never leaves later queries waiting. Copying is deleted so that one acquisition is
// never released twice.
class TSemaforoOcupado {
public:
    explicit TSemaforoOcupado(std::binary_semaphore& Semaforo) : FSemaforo(Semaforo) { FSemaforo.acquire(); }
    ~TSemaforoOcupado() { FSemaforo.release(); }
    TSemaforoOcupado(const TSemaforoOcupado&) = delete;
    TSemaforoOcupado& operator=(const TSemaforoOcupado&) = delete;

private:
    std::binary_semaphore& FSemaforo;
};

// The layout version given to every component call in this file.
const char* const kLeiaute = "3.10";

} // namespace

// FConfig starts empty here, so every operation raises in Configuracao until SetConfig is called.
TServicosNFCeFlexDocs::TServicosNFCeFlexDocs() : FComponente(CriarComponenteFiscal()) {}

TServicosNFCeFlexDocs::TServicosNFCeFlexDocs(IConfigEmissaoDigitalFlexDocsPtr Config)
    : FConfig(std::move(Config)), FComponente(CriarComponenteFiscal()) {}

const IConfigEmissaoDigitalFlexDocs& TServicosNFCeFlexDocs::Configuracao() const {
    if (!FConfig)
        throw Exception("Serviço de NFC-e sem configuração: falta a IConfigEmissaoDigitalFlexDocs "
                        "(SetConfig).");
    return *FConfig;
}

// Only the status query and the sends take the environment from the configuration; cancellation,
// voiding and the situation query read tpAmb from the request instead.
int TServicosNFCeFlexDocs::AmbienteConfigurado() const {
    const IConfigEmissaoDigitalNFCePtr nfce = Configuracao().GetConfigNFCe();
    if (!nfce)
        throw Exception("Configuração do serviço de NFC-e sem o ambiente: falta a IConfigEmissaoDigitalNFCe "
                        "(SetConfigNFCe).");
    return nfce->GetAmbiente();
}

// Nothing is caught, so component exceptions reach the caller. The return value is the component's
// status, and Resposta and Mensagem are whatever ConsultaNFe wrote into them.
int TServicosNFCeFlexDocs::ConsultarChave(int Ambiente, const std::string& Chave, std::string& Resposta,
                                          std::string& Mensagem) {
    std::string dados;
    return FComponente->ConsultaNFe(Configuracao().GetSiglaWS(), Ambiente, Configuracao().GetCertificado(),
                                    kLeiaute, dados, Resposta, Mensagem, Chave, "", "", "");
}

// Unlike the NF-e lookup nothing is caught here: the export reports the failure itself.
bool TServicosNFCeFlexDocs::ConsultarCancelamentoNFCe(uint8_t Ambiente, const std::string& Chave,
                                                      std::string& Protocolo, std::string& DataHoraEvento,
                                                      std::string& XmlEvento, int& Status,
                                                      std::string& Retorno) {
    std::string resposta, mensagem;
    // The status and message go to LerCancelamento along with the reply, so that function alone
    // decides between proof, refusal and error.
    const int status = ConsultarChave(Ambiente, Chave, resposta, mensagem);
    return TNFeUtilHelper::LerCancelamento(resposta, status, mensagem, Chave, Ambiente, Protocolo,
                                           DataHoraEvento, XmlEvento, Status, Retorno);
}

IRetornoEmissaoFiscalGeracaoChaveAcessoPtr TServicosNFCeFlexDocs::GerarChaveAcesso(int Modelo, int Serie,
                                                                                   int Numero,
                                                                                   int TipoEmissao,
                                                                                   TDateTime DataEmissao) {
    // The component returns the numeric code as text; StrToIntDef turns unreadable text into 0 in
    // the result.
    std::string codigoNumerico, chave, mensagem;
    const int status = FComponente->GeraChave(
        Configuracao().GetCodigoUF(), DataEmissao.Format("yy"), DataEmissao.Format("mm"),
        Configuracao().GetCNPJ(), std::to_string(Modelo), std::to_string(Serie), std::to_string(Numero),
        std::to_string(TipoEmissao), Configuracao().GetFraseSeguranca(), codigoNumerico, chave, mensagem);
    IRetornoEmissaoFiscalGeracaoChaveAcessoPtr r;
    // The key is passed twice, once in each of the two places the factory accepts it.
    TRetornoEmissaoFiscalFactory::CriarRetornoGeracaoChaveAcesso(
        status, mensagem, chave, StrToIntDef(codigoNumerico, 0), chave, false, r);
    return r;
}

IRetornoEmissaoFiscalComponentePtr TServicosNFCeFlexDocs::AssinarXml(const std::string& Xml) {
    std::string assinado, mensagem;
    // AssinaXml is called outside any try, so its exceptions reach the caller instead of becoming
    // a result.
    const int status =
        FComponente->AssinaXml(Xml, "infNFe", Configuracao().GetCertificado(), assinado, mensagem);
    IRetornoEmissaoFiscalComponentePtr r;
    TRetornoEmissaoFiscalFactory::CriarRetornoComponente(status, mensagem, assinado, false, r);
    return r;
}

IRetornoEmissaoFiscalComponentePtr
TServicosNFCeFlexDocs::RetornoSemAssinatura(int Codigo, const std::string& Mensagem, const std::string& Xml) {
    IRetornoEmissaoFiscalComponentePtr r;
    // Wraps the given code, message and XML as if they were a component result, without calling
    // the component; EmitirContingenciaOffLine uses this to pass the XML on unsigned.
    TRetornoEmissaoFiscalFactory::CriarRetornoComponente(Codigo, Mensagem, Xml, false, r);
    return r;
}

std::string TServicosNFCeFlexDocs::GerarTextoComToken(const std::string& Xml, int IdToken,
                                                      const std::string& Csc, const std::string& VersaoQrCode,
                                                      const std::string& UrlQrCode, bool InfNFeSupl) {
    char idToken[16];
    // The token id is zero-padded to six digits, so IdToken 7 becomes "000007". Sixteen bytes hold
    // any int, including "-2147483648" (11 characters) and its terminator.
    std::snprintf(idToken, sizeof idToken, "%06d", IdToken);
    std::string texto, mensagem;
    const int status =
        FComponente->GeraTextoComToken(Xml, Configuracao().GetCertificado(), idToken, Csc, VersaoQrCode,
                                       UrlQrCode, InfNFeSupl ? "1" : "0", texto, mensagem);
    // kTextoGerado is the only status accepted; any other status raises instead of returning a
    // result.
    if (status != StatusComponente::kTextoGerado) {
        // The CSC is a secret: whatever the message says, it never quotes it.
        for (size_t p; !Csc.empty() && (p = mensagem.find(Csc)) != std::string::npos;)
            mensagem.replace(p, Csc.size(), "***");
        // When the component gives no message, the exception names the status instead.
        throw Exception(mensagem.empty() ? "Não foi possível gerar o QR Code da NFC-e (status " +
                                               std::to_string(status) + ")."
                                         : mensagem);
    }
    return texto;
}

IRetornoEmissaoFiscalConsStatServPtr TServicosNFCeFlexDocs::ConsultarStatusServico() {
    // Held until the function returns, so a second caller blocks here until the first one's query
    // and its result are done.
    TSemaforoOcupado ocupado(FSemaforo);
    const std::string certificado = Configuracao().GetCertificado();
    int status = 0;
    std::string dados, resposta, mensagem;
    try {
        // The model goes in as "65", the same model code that LoteNFCe maps to the NFC-e lot
        // prefix.
        status = FComponente->StatusServico(Configuracao().GetSiglaWS(), AmbienteConfigurado(), certificado,
                                            kLeiaute, Configuracao().GetCodigoUF(), "65", dados, resposta,
                                            mensagem);
    } catch (const EComponenteFiscal& e) {
        // Only EComponenteFiscal becomes a result code and message; any other exception
        // propagates.
        status = e.Codigo();
        mensagem = e.what();
    }
    IRetornoEmissaoFiscalConsStatServPtr r;
    TRetornoEmissaoFiscalFactory::CriarRetornoConsStatServ(status, mensagem, false, r);
    return r;
}

IRetornoEmissaoFiscalContingenciaOffLinePtr
TServicosNFCeFlexDocs::EmitirContingenciaOffLine(const std::string& Xml) {
    // Once the technical note 2015.002 is in force the offline NFC-e goes out as it is.
    const IRetornoEmissaoFiscalComponentePtr assinatura =
        TConfigSistemaVEK::NT2015002Vigente()
            ? RetornoSemAssinatura(StatusComponente::kAssinado, "XML da NFC-e em contingência sem assinatura",
                                   Xml)
            : AssinarXml(Xml);
    // Success is judged by the result's type, not by its code.
    const bool assinado = assinatura->GetTipoRetorno() == treSucesso;
    IRetornoEmissaoFiscalContingenciaOffLinePtr r;
    // A success is reported as code 100 with the signed (or passed-through) XML as the last
    // argument. Otherwise the signing result's own code and message go through and that argument
    // is empty.
    TRetornoEmissaoFiscalFactory::CriarRetornoContingenciaOffLine(
        assinado ? 100 : assinatura->GetCodigo(), assinatura->GetMensagem(), assinatura->GetRetorno(), Xml,
        assinado ? assinatura->GetRetorno() : "", false, r);
    return r;
}

IServicosNFCePtr TServicosEmissaoDigitalFlexDocs::GetServicosNFCe() {
    if (!FConfig)
        throw Exception("Serviços de emissão digital sem configuração: falta a IConfigEmissaoDigitalFlexDocs "
                        "(SetConfig).");
    // The service is made once with the FConfig held at that moment. A later SetConfig on this
    // holder does not reach a service already made.
    if (!FServicosNFCe)
        FServicosNFCe = std::make_shared<TServicosNFCeFlexDocs>(FConfig);
    return FServicosNFCe;
}

} // namespace trondel
