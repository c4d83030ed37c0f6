/*
 * Maps esp_total_diario_pagamento rows to TEspTotalDiarioPagamento objects and writes them back.
 * Both reads share one column list and one row mapper, Primeiro, which returns the first matching
 * row through TBaseDao::Primeiro. Inserir writes a new row. SomarValor adds to an existing row
 * with an optimistic check on the amount it just read, rereading and retrying when another writer
 * changed the row first. Both writes stamp lojas_leram from the current settings and go through
 * ExecutarSqlMountLocal.
 */
#include "fiscal/EspTotalDiario.h"

#include "db/DmGerente.h"
#include "fiscal/BaseDao.h"
#include "fiscal/TotalDiario.h"
#include "fiscal/TotalDiarioClass.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

// Publishes the getters as read-only properties, since each setter is nullptr. "TDate" and "Byte"
// name the published types of DataMov and TipoDocumento.
void TEspTotalDiarioPagamento::DefineProperties(TPropertyBuilder<TEspTotalDiarioPagamento>& p) {
    p.Integer("FilialId", &TEspTotalDiarioPagamento::GetFilialId);
    p.Integer("TotalDiarioPagamentoId", &TEspTotalDiarioPagamento::GetTotalDiarioPagamentoId);
    p.DateTime("DataMov", &TEspTotalDiarioPagamento::GetDataMov, nullptr, "TDate");
    p.String("MeioPagamento", &TEspTotalDiarioPagamento::GetMeioPagamento);
    p.Integer("TipoDocumento", &TEspTotalDiarioPagamento::GetTipoDocumento, nullptr, "Byte");
    p.Money("ValorTotal", &TEspTotalDiarioPagamento::GetValorTotal);
}

IEspTotalDiarioPagamentoPtr TEspTotalDiarioPagamentoFactory::Criar(int FilialId, int TotalDiarioPagamentoId,
                                                                   Currency ValorTotal, uint8_t TipoDocumento,
                                                                   const std::string& MeioPagamento,
                                                                   TDateTime DataMov) {
    return std::make_shared<TEspTotalDiarioPagamento>(FilialId, TotalDiarioPagamentoId, ValorTotal,
                                                      TipoDocumento, MeioPagamento, DataMov);
}

namespace {

// Starts and ends with a space, so a WHERE clause can be appended to it directly.
const char* const SelectEspelho = " SELECT    filial_id,    total_diario_pagamento_id,    data_mov,"
                                  "    meio_pagamento,    tipo_documento,    valor_total  FROM"
                                  "    esp_total_diario_pagamento ";

IEspTotalDiarioPagamentoPtr Primeiro(const std::string& sql, const std::vector<Variant>& valores) {
    return TBaseDao::Primeiro<IEspTotalDiarioPagamento>(
        sql, valores, [](const SqlRowSource& r) -> IEspTotalDiarioPagamentoPtr {
            // Fields are looked up by name, so their order in SelectEspelho does not matter;
            // tipo_documento is cast down to uint8_t.
            return TEspTotalDiarioPagamentoFactory::Criar(
                r.FieldByName("filial_id").AsInteger(),
                r.FieldByName("total_diario_pagamento_id").AsInteger(),
                r.FieldByName("valor_total").AsCurrency(),
                static_cast<uint8_t>(r.FieldByName("tipo_documento").AsInteger()),
                r.FieldByName("meio_pagamento").AsString(), r.FieldByName("data_mov").AsDateTime());
        });
}

} // namespace

IEspTotalDiarioPagamentoPtr TEspTotalDiarioPagamentoDao::GetPorId(int FilialId, int TotalDiarioPagamentoId) {
    return Primeiro(std::string(SelectEspelho) +
                        " WHERE    filial_id = :p1    AND total_diario_pagamento_id = :p2 ",
                    {Variant(FilialId), Variant(TotalDiarioPagamentoId)});
}

IEspTotalDiarioPagamentoPtr TEspTotalDiarioPagamentoDao::GetPorChave(int FilialId,
                                                                     const std::string& MeioPagamento,
                                                                     uint8_t TipoDocumento,
                                                                     TDateTime DataMov) {
    // Only the date part of DataMov is bound, so a record stamped in the afternoon still finds the
    // row stored for that day.
    return Primeiro(
        std::string(SelectEspelho) + " WHERE    filial_id = :p1    AND data_mov = :p2 "
                                     "   AND meio_pagamento = :p3    AND tipo_documento = :p4 ",
        {Variant(FilialId), Variant(DataMov.DateOf()), Variant(MeioPagamento), Variant(int(TipoDocumento))});
}

bool TEspTotalDiarioPagamentoDao::Inserir(const IEspTotalDiarioPagamentoPtr& Espelho) {
    TSqlMount mount(TSqlMount::mtInsert, "esp_total_diario_pagamento");
    mount.AddInteger("filial_id", Espelho->GetFilialId());
    mount.AddInteger("total_diario_pagamento_id", Espelho->GetTotalDiarioPagamentoId());
    mount.AddDate("data_mov", Espelho->GetDataMov());
    mount.AddString("meio_pagamento", Espelho->GetMeioPagamento());
    mount.AddInteger("tipo_documento", Espelho->GetTipoDocumento());
    mount.AddCurrency("valor_total", Espelho->GetValorTotal());
    mount.AddString("lojas_leram", TConfigSistemaVEK::LojasLeram());
    // True only when exactly one row was written.
    return dmGerente().ExecutarSqlMountLocal(mount) == 1;
}

bool TEspTotalDiarioPagamentoDao::SomarValor(const IEspTotalDiarioPagamentoPtr& Espelho, Currency Valor) {
    TSqlMount mount(TSqlMount::mtUpdate, "esp_total_diario_pagamento");
    int64_t linhas = 0;
    // linhas stays 0 while no try has matched. That keeps the loop going, and it makes the result
    // false once the tries run out.
    for (int tentativa = 1; tentativa <= TTotalDiarioPagamentoDao::MaxTentativas && linhas < 1; ++tentativa) {
        mount.Clear();
        // An id of 1 or more identifies the row. A record without one (0 or less) is found by
        // branch, date, payment method and document type.
        const IEspTotalDiarioPagamentoPtr atual =
            Espelho->GetTotalDiarioPagamentoId() >= 1
                ? GetPorId(Espelho->GetFilialId(), Espelho->GetTotalDiarioPagamentoId())
                : GetPorChave(Espelho->GetFilialId(), Espelho->GetMeioPagamento(),
                              Espelho->GetTipoDocumento(), Espelho->GetDataMov());
        if (!atual)
            return false;
        // Adds in SQL on top of the stored value. Example: the read shows 100.00 and Valor is
        // 5.50, so the update sets 105.50 only if the row still holds 100.00 within 0.009. If
        // another run made it 103.00 in the meantime, no row matches; the next try rereads 103.00
        // and sets 108.50.
        mount.AddExpression("valor_total", "valor_total + " + ValorSql(Valor));
        mount.AddString("lojas_leram", TConfigSistemaVEK::LojasLeram());
        mount.SetWhere(
            " WHERE filial_id = " + std::to_string(atual->GetFilialId()) +
            " AND total_diario_pagamento_id = " + std::to_string(atual->GetTotalDiarioPagamentoId()) +
            " AND ABS(valor_total - " + ValorSql(atual->GetValorTotal()) + ") <= 0.009");
        linhas = dmGerente().ExecutarSqlMountLocal(mount);
    }
    return linhas > 0;
}

} // namespace trondel
