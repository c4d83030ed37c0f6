/*
 * Keeps the per-printer totals in total_diario_pagamento_ecf and its mirror
 * esp_total_diario_pagamento_ecf. GravarTotalImpressora builds a five-column key from the
 * operation and its total. It then adds to an existing row through SomarTotal or creates one
 * through InserirTotal. If the insert hits a duplicate key because another writer created the row
 * first, it falls back to adding. Each addition rereads the row, updates it only while the stored
 * value still equals what was read, and tries again on a miss. The mirror is written only after
 * the main row has changed.
 */
#include <optional>

#include "db/DmGerente.h"
#include "fiscal/BaseDao.h"
#include "fiscal/TotalDiarioClass.h"
#include "framework/Md5Sign.h"
#include "settings/ChavesAssinatura.h"
#include "settings/ConfigSistemaVEK.h"

// Per-printer daily totals (document kinds 1 and 2): the same insert, addition, signature, mirror
// and retry as the daily totals, with the printer among the key columns.
namespace trondel {

namespace {

// One row of either table: filial, printer, date, payment means and kind form the lookup key. Id
// is filled only by a read, and ValorTotal by a read or by the caller of InserirTotal.
struct TTotalEcf {
    int FilialId = 0;
    int Id = 0;
    int ImpressorasId = 0;
    TDateTime DataMov;
    std::string MeioPagamento;
    uint8_t TipoDocumento = 0;
    Currency ValorTotal;
};

std::optional<TTotalEcf> LerTotal(const char* tabela, const TTotalEcf& chave) {
    // The key values go as parameters, and the date is compared by its day only, so a DataMov that
    // carries a time still finds that day's row. tabela is joined into the text and is only ever
    // one of the two literal table names used in this file.
    auto dados = dmGerente().AbrirClientDataSetLocal(
        std::string(" SELECT    filial_id,    total_diario_pagamento_ecf_id,    impressoras_id,    data_mov,"
                    "    meio_pagamento,    tipo_documento,    valor_total  FROM    ") +
            tabela +
            "  WHERE    filial_id = :p1    AND data_mov = :p2    AND impressoras_id = :p3 "
            "   AND meio_pagamento = :p4    AND tipo_documento = :p5 ",
        {Variant(chave.FilialId), Variant(chave.DataMov.DateOf()), Variant(chave.ImpressorasId),
         Variant(chave.MeioPagamento), Variant(int(chave.TipoDocumento))});
    // No row, or a dataset that did not open, gives none; when several rows match, only the first
    // is read.
    if (!dados->Active() || dados->IsEmpty())
        return std::nullopt;
    dados->First();
    TTotalEcf t;
    t.FilialId = dados->FieldByName("filial_id").AsInteger();
    t.Id = dados->FieldByName("total_diario_pagamento_ecf_id").AsInteger();
    t.ImpressorasId = dados->FieldByName("impressoras_id").AsInteger();
    t.DataMov = dados->FieldByName("data_mov").AsDateTime();
    t.MeioPagamento = dados->FieldByName("meio_pagamento").AsString();
    t.TipoDocumento = static_cast<uint8_t>(dados->FieldByName("tipo_documento").AsInteger());
    t.ValorTotal = dados->FieldByName("valor_total").AsCurrency();
    return t;
}

std::string Assinatura(const TTotalEcf& t, Currency valor) {
    // Takes the value separately from the row so a caller can sign the total as it will be after
    // an addition rather than as it was read.
    return TMd5SignTotalDiarioPagamento::Assinar(t.MeioPagamento, t.TipoDocumento, valor, t.DataMov,
                                                 TChavesAssinatura::TotalDiarioPagamento());
}

std::string Guarda(const TTotalEcf& t) {
    // Matches the row by id and by a stored value within 0.009 of the one read. Example: 100.00 is
    // read, another writer adds 5.00, and |105.00 − 100.00| exceeds the bound, so no row changes
    // and the caller's loop reads again.
    return " WHERE filial_id = " + std::to_string(t.FilialId) +
           " AND total_diario_pagamento_ecf_id = " + std::to_string(t.Id) + " AND ABS(valor_total - " +
           ValorSql(t.ValorTotal) + ") <= 0.009";
}

// The mirror of a printer total; the key read again on each attempt.
bool SomarEspelho(const TTotalEcf& chave, Currency valor) {
    // Unlike the main table, the mirror update carries no signature and no audit mark; a missing
    // mirror row ends with false and is not created here.
    TSqlMount mount(TSqlMount::mtUpdate, "esp_total_diario_pagamento_ecf");
    int64_t linhas = 0;
    // Stops at the first attempt that changes a row or after MaxTentativas attempts; false then
    // means every attempt found the value changed.
    for (int tentativa = 1; tentativa <= TTotalDiarioPagamentoDao::MaxTentativas && linhas < 1; ++tentativa) {
        mount.Clear();
        const auto atual = LerTotal("esp_total_diario_pagamento_ecf", chave);
        if (!atual)
            return false;
        mount.AddExpression("valor_total", "valor_total + " + ValorSql(valor));
        mount.AddString("lojas_leram", TConfigSistemaVEK::LojasLeram());
        mount.SetWhere(Guarda(*atual));
        linhas = dmGerente().ExecutarSqlMountLocal(mount);
    }
    return linhas > 0;
}

bool SomarTotal(const TTotalEcf& chave, Currency valor) {
    TSqlMount mount(TSqlMount::mtUpdate, "total_diario_pagamento_ecf");
    int64_t linhas = 0;
    for (int tentativa = 1; tentativa <= TTotalDiarioPagamentoDao::MaxTentativas && linhas < 1; ++tentativa) {
        mount.Clear();
        const auto atual = LerTotal("total_diario_pagamento_ecf", chave);
        if (!atual)
            return false;
        mount.AddExpression("valor_total", "valor_total + " + ValorSql(valor));
        // Signs the value the update will leave when the guard holds. Example: 100.00 is read and
        // 25.50 added, so the signature covers 125.50 while the SQL adds 25.50 to the stored
        // 100.00.
        mount.AddString("md5sign", Assinatura(*atual, atual->ValorTotal + valor));
        mount.AddString("lojas_leram", TConfigSistemaVEK::LojasLeram());
        TBaseDao::MarcarAuditoria(mount);
        mount.SetWhere(Guarda(*atual));
        linhas = dmGerente().ExecutarSqlMountLocal(mount);
        // The mirror is updated only after the main row changed, and its outcome does not affect
        // what SomarTotal returns.
        if (linhas > 0)
            SomarEspelho(chave, valor);
    }
    return linhas > 0;
}

// Any affected count other than exactly one returns false before the mirror is touched. A
// duplicate-key error from this insert is not caught here; it goes up to GravarTotalImpressora.
bool InserirTotal(const TTotalEcf& t) {
    TSqlMount mount(TSqlMount::mtInsert, "total_diario_pagamento_ecf");
    mount.AddInteger("filial_id", t.FilialId);
    mount.AddInteger("impressoras_id", t.ImpressorasId);
    mount.AddDate("data_mov", t.DataMov);
    mount.AddString("meio_pagamento", t.MeioPagamento);
    mount.AddInteger("tipo_documento", t.TipoDocumento);
    mount.AddCurrency("valor_total", t.ValorTotal);
    mount.AddString("md5sign", Assinatura(t, t.ValorTotal));
    mount.AddString("lojas_leram", TConfigSistemaVEK::LojasLeram());
    TBaseDao::MarcarAuditoria(mount);
    if (dmGerente().ExecutarSqlMountLocal(mount) != 1)
        return false;

    TSqlMount espelho(TSqlMount::mtInsert, "esp_total_diario_pagamento_ecf");
    espelho.AddInteger("filial_id", t.FilialId);
    // Read right after the main insert so the mirror row gets the main row's generated id, which
    // Guarda later matches on both tables.
    espelho.AddInteger("total_diario_pagamento_ecf_id", static_cast<int>(dmGerente().UltimoIdInserido()));
    espelho.AddInteger("impressoras_id", t.ImpressorasId);
    espelho.AddDate("data_mov", t.DataMov);
    espelho.AddString("meio_pagamento", t.MeioPagamento);
    espelho.AddInteger("tipo_documento", t.TipoDocumento);
    espelho.AddCurrency("valor_total", t.ValorTotal);
    espelho.AddString("lojas_leram", TConfigSistemaVEK::LojasLeram());
    try {
        dmGerente().ExecutarSqlMountLocal(espelho);
    } catch (const SqlError& e) {
        // If the mirror row already exists, the initial value is added to it instead. Any other
        // error is raised with the main row already written.
        if (!ErroEntradaDuplicada(e))
            throw;
        SomarEspelho(t, t.ValorTotal);
    }
    return true;
}

} // namespace

// Expects an operation whose total is set. Another writer may create the row between the existence
// check and the insert; the insert then fails with a duplicate key and the amount is added to that
// row instead.
void GravarTotalImpressora(const IOperacaoTotalDiarioPagamentoPtr& Operacao) {
    const ITotalDiarioPagamentoPtr total = Operacao->GetTotalDiario();
    TTotalEcf chave;
    chave.FilialId = total->GetFilialId();
    chave.ImpressorasId = Operacao->GetImpressorasId();
    chave.DataMov = total->GetDataMov();
    chave.MeioPagamento = total->GetMeioPagamento();
    chave.TipoDocumento = total->GetTipoDocumento();
    // Only whether a row exists is used here; SomarTotal reads the row again itself before
    // updating.
    if (LerTotal("total_diario_pagamento_ecf", chave)) {
        SomarTotal(chave, Operacao->GetValor());
        return;
    }
    TTotalEcf novo = chave;
    novo.ValorTotal = Operacao->GetValor();
    try {
        InserirTotal(novo);
    } catch (const SqlError& e) {
        if (!ErroEntradaDuplicada(e))
            throw;
        SomarTotal(chave, Operacao->GetValor());
    }
}

} // namespace trondel
