/*
 * Carries a stored cancellation into two back-office records. The storage add-on's row is written
 * only for documents that pass every check. The fiscal-audit copy is always rewritten. Each record
 * is built by registry name and handed to its DAO.
 */
#include "fiscal/PosCancelamento.h"

#include "fiscal/BaseDao.h"
#include "fiscal/NotaFiscalExIntf.h"
#include "fiscal/PafNotaFiscal.h"
#include "fiscal/VolmeraDocumentoFiscal.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

namespace {

int FilialIdDe(const INotaFiscalEx& nota) {
    const IFilialPtr filial = nota.GetFilial();
    return filial ? filial->GetFilialId() : 0;
}

// The model as a number; 0 when it is not one.
int ModeloNumerico(const std::string& modelo) {
    // stoi skips leading spaces and stops at the first non-digit, so " 55" gives 55 and "55A"
    // gives 0. An empty or too large text throws and also gives 0.
    try {
        size_t lidos = 0;
        const int valor = std::stoi(modelo, &lidos);
        return lidos == modelo.size() ? valor : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

void TPosCancelamento::RegistrarVolmeraCancelamento(const INotaFiscalExPtr& NotaFiscal) {
    const int filialId = FilialIdDe(*NotaFiscal);
    // The row read only tells whether the add-on keeps this document at all.
    if (!VolmeraDocumentoFiscalDao::GetDocumento(filialId, NotaFiscal->GetNotaFiscalId()))
        return;
    // Each failed check returns quietly: only models 55 and 65, in one of the three listed
    // statuses, with GetAmbienteNfe equal to 1, get a row.
    const int modelo = ModeloNumerico(NotaFiscal->GetModelo());
    if (modelo != 55 && modelo != 65)
        return;
    const TStatusNfe status = NotaFiscal->GetStatusNfe();
    if (status != snProcessada && status != snInutilizada && status != snDenegada)
        return;
    if (NotaFiscal->GetAmbienteNfe() != 1)
        return;

    auto documento = TBaseDao::Criar<IVolmeraDocumentoFiscal>("VolmeraDocumentoFiscal");
    documento->SetFilialId(filialId);
    documento->SetNotaFiscalId(NotaFiscal->GetNotaFiscalId());
    documento->SetSituacaoAssinatura(1);
    documento->SetSituacaoEnvio(2);
    documento->SetSituacaoManifestacao(-1);
    // A cancelled document or one in snInutilizada gets call type 1, while an snDenegada document
    // that is not cancelled gets 0.
    documento->SetTipoChamada(NotaFiscal->GetCancelada() || status == snInutilizada ? 1 : 0);
    VolmeraDocumentoFiscalDao::Gravar(documento);
}

void TPosCancelamento::AtualizarPafNotaFiscal(const INotaFiscalExPtr& NotaFiscal) {
    auto paf = TBaseDao::Criar<IPafNotaFiscal>("PafNotaFiscal");
    paf->SetNotaFiscalId(NotaFiscal->GetNotaFiscalId());
    paf->SetFilialId(FilialIdDe(*NotaFiscal));
    paf->SetIndCancelamento(NotaFiscal->GetCancelada() ? "S" : "N");
    // Homologacao alone makes it "S". Otherwise the document must be conferida with GetAmbienteNfe
    // other than 2, so a conferida document with 2 gives "N".
    const bool conferida =
        (NotaFiscal->GetConferida() && NotaFiscal->GetAmbienteNfe() != 2) || TConfigSistemaVEK::Homologacao();
    paf->SetConferida(conferida ? "S" : "N");
    // A user id that is not a number makes stoi throw before anything is written.
    paf->SetAltUsuarioId(std::stoi(TConfigSistemaVEK::UsuarioId()));
    paf->SetDtAlteracao(TDateTime::Now());
    TPafNotaFiscalDao::Gravar(paf);
}

} // namespace trondel
