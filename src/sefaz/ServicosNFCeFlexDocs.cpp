#include "sefaz/ServicosNFCeFlexDocs.h"

#include <stdexcept>

#include "sefaz/NFeUtilHelper.h"

namespace trondel {

namespace {

class TSemaforoOcupado {
public:
    explicit TSemaforoOcupado(std::binary_semaphore& Semaforo) : FSemaforo(Semaforo) { FSemaforo.acquire(); }
    ~TSemaforoOcupado() { FSemaforo.release(); }
    TSemaforoOcupado(const TSemaforoOcupado&) = delete;
    TSemaforoOcupado& operator=(const TSemaforoOcupado&) = delete;

private:
    std::binary_semaphore& FSemaforo;
};

} // namespace

TServicosNFCeFlexDocs::TServicosNFCeFlexDocs() : FComponente(CriarComponenteFiscal()) {}

TServicosNFCeFlexDocs::TServicosNFCeFlexDocs(IConfigEmissaoDigitalFlexDocsPtr Config)
    : FConfig(std::move(Config)), FComponente(CriarComponenteFiscal()) {}

// Unlike the NF-e lookup nothing is caught here: the export reports the failure itself.
bool TServicosNFCeFlexDocs::ConsultarCancelamentoNFCe(uint8_t Ambiente, const std::string& Chave,
                                                      std::string& Protocolo, std::string& DataHoraEvento,
                                                      std::string& XmlEvento, int& Status,
                                                      std::string& Retorno) {
    std::string dados, resposta, mensagem;
    const int status = FComponente->ConsultaNFe(FConfig->GetSiglaWS(), Ambiente, FConfig->GetCertificado(),
                                                "3.10", dados, resposta, mensagem, Chave, "", "", "");
    std::string xml, nProt, dhRegEvento;
    if (!TNFeUtilHelper::ExtrairEventoCancelamento(resposta, xml, nProt, dhRegEvento)) {
        XmlEvento.clear();
        return false;
    }
    Protocolo = nProt;
    DataHoraEvento = dhRegEvento;
    Status = status;
    Retorno = mensagem;
    XmlEvento = xml;
    return true;
}

namespace {
[[noreturn]] void AindaNao() {
    throw std::logic_error("Operação da NFC-e ainda não disponível");
}
} // namespace

IRetornoEmissaoFiscalGeracaoChaveAcessoPtr TServicosNFCeFlexDocs::GerarChaveAcesso(int, int, int, int,
                                                                                   TDateTime) {
    AindaNao();
}
IRetornoEmissaoFiscalComponentePtr TServicosNFCeFlexDocs::AssinarXml(const std::string&) {
    AindaNao();
}
IRetornoEmissaoFiscalComponentePtr TServicosNFCeFlexDocs::RetornoSemAssinatura(int, const std::string&,
                                                                               const std::string&) {
    AindaNao();
}
std::string TServicosNFCeFlexDocs::GerarTextoComToken(const std::string&, int, const std::string&,
                                                      const std::string&, const std::string&, bool) {
    AindaNao();
}
IRetornoEmissaoFiscalEnvioDocumentoPtr TServicosNFCeFlexDocs::EnviarNFCe(const std::string&) {
    AindaNao();
}
IRetornoEmissaoFiscalEnvioDocumentoPtr TServicosNFCeFlexDocs::EnviarLoteNFCe(const std::string&) {
    AindaNao();
}
IRetornoEmissaoFiscalCancDocumentoPtr TServicosNFCeFlexDocs::CancelarNFCe(const std::string&) {
    AindaNao();
}
IRetornoEmissaoFiscalInutDocumentoPtr TServicosNFCeFlexDocs::InutilizarNumeracao(const std::string&) {
    AindaNao();
}
IRetornoEmissaoFiscalConsDocumentoPtr TServicosNFCeFlexDocs::ConsultarSituacao(const std::string&) {
    AindaNao();
}
IRetornoEmissaoFiscalConsStatServPtr TServicosNFCeFlexDocs::ConsultarStatusServico() {
    TSemaforoOcupado ocupado(FSemaforo);
    AindaNao();
}
IRetornoEmissaoFiscalContingenciaOffLinePtr
TServicosNFCeFlexDocs::EmitirContingenciaOffLine(const std::string&) {
    AindaNao();
}

IServicosNFCePtr TServicosEmissaoDigitalFlexDocs::GetServicosNFCe() {
    if (!FServicosNFCe)
        FServicosNFCe = std::make_shared<TServicosNFCeFlexDocs>(FConfig);
    return FServicosNFCe;
}

} // namespace trondel
