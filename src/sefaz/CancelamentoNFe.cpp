#include "sefaz/CancelamentoNFe.h"

#include "sefaz/ComponenteFiscal.h"
#include "sefaz/NFeUtilHelper.h"

#include <exception>

namespace trondel {

bool TCancelamentoNFe::ConsultarCancelamento(const INotaFiscalExPtr& Documento, std::string& Protocolo,
                                             std::string& DataHoraEvento, std::string& XmlEvento, int& Status,
                                             std::string& Retorno) {
    const std::string certificado = TNFeUtilHelper::GetCertificado();
    const IFilialPtr filial = Documento->GetFilial();
    const IFilialConfigNFePtr config = TFilialConfigNFeDao::GetConfig(filial->GetFilialId(), false);
    const std::string sigla = TNFeUtilHelper::GetSiglaWS(config, twsEmissaoNFe, filial->GetUf());

    // Whatever fails with the service only means the cancellation stays unknown for now.
    try {
        std::string dados, resposta, mensagem;
        const int status = CriarComponenteFiscal()->ConsultaNFe(
            sigla, config->GetAmbienteNFe() & 0x7F, certificado, "3.10", dados, resposta, mensagem,
            Documento->GetChave().Chave, "", "", "");
        std::string xml, nProt, dhRegEvento;
        if (TNFeUtilHelper::ExtrairEventoCancelamento(resposta, xml, nProt, dhRegEvento)) {
            Protocolo = nProt;
            DataHoraEvento = dhRegEvento;
            Status = status;
            Retorno = mensagem;
            XmlEvento = xml;
            return true;
        }
    } catch (const std::exception&) {
    }
    XmlEvento.clear();
    return false;
}

} // namespace trondel
