/*
 * Saves what a cancellation changes in a document's fiscal-audit copy. It runs three statements on
 * the same key, nota_fiscal_id and filial_id: the field update, a re-signing done by the server,
 * and a copy into the esp_paf_nota_fiscal mirror.
 */
#include "fiscal/PafNotaFiscal.h"

#include "db/DmGerente.h"
#include "framework/Md5Sign.h"
#include "settings/ChavesAssinatura.h"

namespace trondel {

void TPafNotaFiscal::DefineProperties(TPropertyBuilder<TPafNotaFiscal>& p) {
    using T = TPafNotaFiscal;
    p.Integer("NotaFiscalId", &T::GetNotaFiscalId, &T::SetNotaFiscalId);
    p.Integer("FilialId", &T::GetFilialId, &T::SetFilialId);
    p.String("IndCancelamento", &T::GetIndCancelamento, &T::SetIndCancelamento);
    p.String("Conferida", &T::GetConferida, &T::SetConferida);
    p.Integer("AltUsuarioId", &T::GetAltUsuarioId, &T::SetAltUsuarioId);
    p.DateTime("DtAlteracao", &T::GetDtAlteracao, &T::SetDtAlteracao);
}

void TPafNotaFiscalDao::Gravar(const IPafNotaFiscalPtr& Paf) {
    // Only the four changeable columns are written; the key goes only in the where clause.
    TSqlMount mount(TSqlMount::mtUpdate, "paf_nota_fiscal");
    mount.AddString("ind_cancelamento", Paf->GetIndCancelamento());
    mount.AddString("conferida", Paf->GetConferida());
    mount.AddInteger("alt_usuario_id", Paf->GetAltUsuarioId());
    mount.AddDateTime("dtalteracao", Paf->GetDtAlteracao());
    mount.SetWhere("where nota_fiscal_id = " + std::to_string(Paf->GetNotaFiscalId()) +
                   " and filial_id = " + std::to_string(Paf->GetFilialId()));
    dmGerente().ExecutarSqlMount(mount);

    // The same two key values bind :nota_fiscal_id and :filial_id in both statements below.
    const std::vector<Variant> chave{Variant(Paf->GetNotaFiscalId()), Variant(Paf->GetFilialId())};
    // The signature must be computed from the row as just updated, so it runs after the update.
    dmGerente().ExecutarSqlParams(
        "UPDATE paf_nota_fiscal    SET md5sign = " +
            TMd5SignPafNotaFiscal::ExpressaoAssinatura(TChavesAssinatura::PafNotaFiscal()) +
            " WHERE nota_fiscal_id = :nota_fiscal_id    AND filial_id = :filial_id ",
        chave);
    // Runs after the signing so the mirror receives the new md5sign; REPLACE INTO overwrites a
    // mirror row with the same unique key or adds one when missing.
    dmGerente().ExecutarSqlParams(
        " REPLACE INTO    esp_paf_nota_fiscal     (nota_fiscal_id, filial_id, data_emissao, apagado, md5sign,"
        " conferida)  SELECT    nota_fiscal_id,    filial_id,    data_emissao,    apagado,    md5sign,"
        "    conferida  FROM    paf_nota_fiscal  WHERE    nota_fiscal_id = :nota_fiscal_id"
        "    AND filial_id = :filial_id ",
        chave);
}

} // namespace trondel
