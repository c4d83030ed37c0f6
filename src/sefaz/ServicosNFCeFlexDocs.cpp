#include "sefaz/ServicosNFCeFlexDocs.h"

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

int TServicosNFCeFlexDocs::ConsultarStatusServico(std::string& MsgRetWS, std::string& Msg) {
    TSemaforoOcupado ocupado(FSemaforo);
    std::string dados;
    return FComponente->StatusServico(FConfig->GetSiglaWS(), FConfig->GetConfigNFCe()->GetAmbiente(),
                                      FConfig->GetCertificado(), "3.10", FConfig->GetCodigoUF(), "65", dados,
                                      MsgRetWS, Msg);
}

IServicosNFCePtr TServicosEmissaoDigitalFlexDocs::GetServicosNFCe() {
    if (!FServicosNFCe)
        FServicosNFCe = std::make_shared<TServicosNFCeFlexDocs>(FConfig);
    return FServicosNFCe;
}

} // namespace trondel
