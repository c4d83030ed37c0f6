#include "sefaz/CancelamentoNFe.h"

#include "db/DmGerente.h"
#include "sefaz/ComponenteFiscal.h"
#include "sefaz/NFeUtilHelper.h"

#include <exception>

namespace trondel {

namespace {

// The branch the document row names, for a document whose branch could not be loaded; 0 when the
// row is not there either.
int FilialDaLinha(const INotaFiscalExPtr& Documento) {
    return dmGerente()
        .ExecutarScalarParamsDef("select filial_id from nota_fiscal where nota_fiscal_id = ? and chave = ?",
                                 Variant(0), {Documento->GetNotaFiscalId(), Documento->GetChave().Chave})
        .AsInteger();
}

} // namespace

bool TCancelamentoNFe::ConsultarCancelamento(const INotaFiscalExPtr& Documento, std::string& Protocolo,
                                             std::string& DataHoraEvento, std::string& XmlEvento, int& Status,
                                             std::string& Retorno) {
    XmlEvento.clear();
    const IFilialPtr filial = Documento->GetFilial();
    if (!filial) {
        // A branch row deleted since: nothing to query with.
        const int filialId = FilialDaLinha(Documento);
        Status = 0;
        Retorno = filialId ? "a filial " + std::to_string(filialId) + " da nota não está cadastrada"
                           : "a nota não tem filial cadastrada";
        return false;
    }
    const std::string certificado = TNFeUtilHelper::GetCertificado();
    const IFilialConfigNFePtr config = TFilialConfigNFeDao::GetConfig(filial->GetFilialId(), false);
    const std::string sigla = TNFeUtilHelper::GetSiglaWS(config, twsEmissaoNFe, filial->GetUf());
    const int ambienteConsulta = config->GetAmbienteNFe() & 0x7F;
    // The event must be of the document's own environment; one recorded without it is taken to be
    // of the environment asked.
    const int ambienteDocumento = Documento->GetAmbienteNfe();
    const int ambiente =
        ambienteDocumento == 1 || ambienteDocumento == 2 ? ambienteDocumento : ambienteConsulta;

    // Whatever fails with the service only means the cancellation stays unknown for now; the reason
    // goes back to the caller.
    try {
        std::string dados, resposta, mensagem;
        const int status =
            CriarComponenteFiscal()->ConsultaNFe(sigla, ambienteConsulta, certificado, "3.10", dados,
                                                 resposta, mensagem, Documento->GetChave().Chave, "", "", "");
        return TNFeUtilHelper::LerCancelamento(resposta, status, mensagem, Documento->GetChave().Chave,
                                               ambiente, Protocolo, DataHoraEvento, XmlEvento, Status,
                                               Retorno);
    } catch (const std::exception& e) {
        XmlEvento.clear();
        Status = 0;
        Retorno = e.what();
    }
    return false;
}

} // namespace trondel
