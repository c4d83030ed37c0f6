/*
 * Keeps one signed running total per branch, day, means of payment and document kind, with a copy
 * in a mirror table. The factory wraps the stored total, or a new one with id 0, in an operation.
 * The caller moves that operation's amount with Somar, Subtrair or Zerar, then passes it to
 * TOperacaoTotalDiarioPagamentoDao::Gravar. Gravar inserts the total or adds to it through
 * SomarValor, which updates only a row no other station changed meanwhile. Every write signs the
 * new value again and updates the mirror.
 */
#include "fiscal/TotalDiario.h"

#include <algorithm>
#include <cctype>

#include "db/DmGerente.h"
#include "fiscal/BaseDao.h"
#include "fiscal/EspTotalDiario.h"
#include "fiscal/TotalDiarioClass.h"
#include "framework/Md5Sign.h"
#include "settings/ChavesAssinatura.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

std::string ValorSql(Currency Valor) {
    // Currency formats with a point whatever the locale; the statement must never see a comma.
    return Valor.ToFixed(2);
}

// Decides by message text, lowercased first so any capitalisation of "duplicate entry" matches;
// the callers rethrow any other SqlError.
bool ErroEntradaDuplicada(const SqlError& Erro) {
    std::string texto = Erro.what();
    std::transform(texto.begin(), texto.end(), texto.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return texto.find("duplicate entry") != std::string::npos;
}

// Every setter is null, so the total is read-only once built; DataMov and TipoDocumento carry the
// type names TDate and Byte.
void TTotalDiarioPagamento::DefineProperties(TPropertyBuilder<TTotalDiarioPagamento>& p) {
    p.DateTime("DataMov", &TTotalDiarioPagamento::GetDataMov, nullptr, "TDate");
    p.Integer("FilialId", &TTotalDiarioPagamento::GetFilialId);
    p.String("MeioPagamento", &TTotalDiarioPagamento::GetMeioPagamento);
    p.Integer("TipoDocumento", &TTotalDiarioPagamento::GetTipoDocumento, nullptr, "Byte");
    p.Integer("TotalDiarioPagamentoId", &TTotalDiarioPagamento::GetTotalDiarioPagamentoId);
    p.Money("ValorTotal", &TTotalDiarioPagamento::GetValorTotal);
}

void TOperacaoTotalDiarioPagamento::DefineProperties(TPropertyBuilder<TOperacaoTotalDiarioPagamento>& p) {
    p.Integer("ImpressorasId", &TOperacaoTotalDiarioPagamento::GetImpressorasId,
              &TOperacaoTotalDiarioPagamento::SetImpressorasId);
    p.Interface("TotalDiario", "ITotalDiarioPagamento", &TOperacaoTotalDiarioPagamento::GetTotalDiario,
                &TOperacaoTotalDiarioPagamento::SetTotalDiario);
    p.Money("Valor", &TOperacaoTotalDiarioPagamento::GetValor);
}

// Returns this object as a shared pointer so Somar, Subtrair and Zerar can be chained.
// shared_from_this needs the object to be owned by a shared_ptr already, which GetOperacao
// ensures.
IOperacaoTotalDiarioPagamentoPtr TOperacaoTotalDiarioPagamento::Eu() {
    return std::dynamic_pointer_cast<IOperacaoTotalDiarioPagamento>(shared_from_this());
}

// Moves only the pending amount, never the stored total: from 0, Somar(10) then Subtrair(3) leaves
// 7 for Gravar to add.
IOperacaoTotalDiarioPagamentoPtr TOperacaoTotalDiarioPagamento::Somar(Currency Valor) {
    FValor = FValor + Valor;
    return Eu();
}

IOperacaoTotalDiarioPagamentoPtr TOperacaoTotalDiarioPagamento::Subtrair(Currency Valor) {
    FValor = FValor - Valor;
    return Eu();
}

IOperacaoTotalDiarioPagamentoPtr TOperacaoTotalDiarioPagamento::Zerar() {
    FValor = Currency();
    return Eu();
}

IOperacaoTotalDiarioPagamentoPtr
TOperacaoTotalDiarioPagamentoFactory::GetOperacao(int FilialId, int ImpressorasId, TDateTime DataMov,
                                                  const std::string& MeioPagamento, uint8_t TipoDocumento) {
    // This read can be stale by the time Gravar runs. Gravar relies only on its id to choose
    // between insert and add, and SomarValor reads the row again by key.
    ITotalDiarioPagamentoPtr total =
        TTotalDiarioPagamentoDao::GetTotal(FilialId, MeioPagamento, TipoDocumento, DataMov);
    if (!total)
        total = std::make_shared<TTotalDiarioPagamento>(DataMov, FilialId, MeioPagamento, TipoDocumento, 0,
                                                        Currency());
    auto operacao = std::make_shared<TOperacaoTotalDiarioPagamento>();
    operacao->SetTotalDiario(total);
    operacao->SetImpressorasId(ImpressorasId);
    return operacao;
}

bool TOperacaoTotalDiarioPagamentoDao::Gravar(const IOperacaoTotalDiarioPagamentoPtr& Operacao) {
    const ITotalDiarioPagamentoPtr total = Operacao->GetTotalDiario();
    bool resultado;
    // A stored total (id not 0) is added to. An unstored one is inserted with the operation's
    // amount as its starting value, because the factory built it with 0.
    if (total->GetTotalDiarioPagamentoId() != 0) {
        resultado = TTotalDiarioPagamentoDao::SomarValor(total, Operacao->GetValor());
    } else {
        try {
            resultado = TTotalDiarioPagamentoDao::Inserir(std::make_shared<TTotalDiarioPagamento>(
                total->GetDataMov(), total->GetFilialId(), total->GetMeioPagamento(),
                total->GetTipoDocumento(), 0, Operacao->GetValor()));
        } catch (const SqlError& e) {
            // Another station inserted the same total first: add to it instead.
            if (!ErroEntradaDuplicada(e))
                throw;
            resultado = TTotalDiarioPagamentoDao::SomarValor(total, Operacao->GetValor());
        }
    }
    // Only document kinds 1 and 2 also go to GravarTotalImpressora, with the same operation,
    // whatever resultado holds.
    if (total->GetTipoDocumento() == 1 || total->GetTipoDocumento() == 2)
        GravarTotalImpressora(Operacao);
    return resultado;
}

// Matches on the date only (DataMov.DateOf()), so any time of day finds the same row; callers
// treat a null result as no stored total.
ITotalDiarioPagamentoPtr TTotalDiarioPagamentoDao::GetTotal(int FilialId, const std::string& MeioPagamento,
                                                            uint8_t TipoDocumento, TDateTime DataMov) {
    // No filter on apagado: a deleted total still holds the key.
    return TBaseDao::Primeiro<ITotalDiarioPagamento>(
        " SELECT    T.filial_id,    T.total_diario_pagamento_id,    T.data_mov,    T.meio_pagamento,"
        "    T.tipo_documento,    T.valor_total  FROM    total_diario_pagamento AS T  WHERE "
        "   T.filial_id = :p1    AND T.data_mov = :p2    AND T.meio_pagamento = :p3 "
        "   AND T.tipo_documento = :p4 ",
        {Variant(FilialId), Variant(DataMov.DateOf()), Variant(MeioPagamento), Variant(int(TipoDocumento))},
        [](const SqlRowSource& r) -> ITotalDiarioPagamentoPtr {
            return std::make_shared<TTotalDiarioPagamento>(
                r.FieldByName("data_mov").AsDateTime(), r.FieldByName("filial_id").AsInteger(),
                r.FieldByName("meio_pagamento").AsString(),
                static_cast<uint8_t>(r.FieldByName("tipo_documento").AsInteger()),
                r.FieldByName("total_diario_pagamento_id").AsInteger(),
                r.FieldByName("valor_total").AsCurrency());
        });
}

// Writes the row on the local connection, signed over means, kind, value and date. Returns false
// when the insert did not affect exactly one row, and only otherwise adds the mirror row under the
// new id.
bool TTotalDiarioPagamentoDao::Inserir(const ITotalDiarioPagamentoPtr& Total) {
    TSqlMount mount(TSqlMount::mtInsert, "total_diario_pagamento");
    mount.AddInteger("filial_id", Total->GetFilialId());
    mount.AddDate("data_mov", Total->GetDataMov());
    mount.AddString("meio_pagamento", Total->GetMeioPagamento());
    mount.AddInteger("tipo_documento", Total->GetTipoDocumento());
    mount.AddCurrency("valor_total", Total->GetValorTotal());
    mount.AddString(
        "md5sign", TMd5SignTotalDiarioPagamento::Assinar(Total->GetMeioPagamento(), Total->GetTipoDocumento(),
                                                         Total->GetValorTotal(), Total->GetDataMov(),
                                                         TChavesAssinatura::TotalDiarioPagamento()));
    mount.AddString("lojas_leram", TConfigSistemaVEK::LojasLeram());
    TBaseDao::MarcarAuditoria(mount);
    if (dmGerente().ExecutarSqlMountLocal(mount) != 1)
        return false;

    // Read right after the insert, so it is the id just generated on this connection.
    const int id = static_cast<int>(dmGerente().UltimoIdInserido());
    try {
        TEspTotalDiarioPagamentoDao::Inserir(TEspTotalDiarioPagamentoFactory::Criar(
            Total->GetFilialId(), id, Total->GetValorTotal(), Total->GetTipoDocumento(),
            Total->GetMeioPagamento(), Total->GetDataMov()));
    } catch (const SqlError& e) {
        // A duplicate in the mirror adds this total's value to the existing mirror row when one is
        // found, else does nothing. Any other error is rethrown with the total's own row already
        // stored.
        if (!ErroEntradaDuplicada(e))
            throw;
        if (auto existente = TEspTotalDiarioPagamentoDao::GetPorId(Total->GetFilialId(), id))
            TEspTotalDiarioPagamentoDao::SomarValor(existente, Total->GetValorTotal());
    }
    return true;
}

// Each try reads the row again by key and signs the read value plus Valor, then updates only while
// valor_total is within 0.009 of what was read. For example, it reads 100.00 and adds 25.00,
// signing 125.00. If another station made the row 110.00 meanwhile, no row changes, and the next
// try reads 110.00 and signs 135.00. After 15 tries with no change, or when the row is gone, it
// returns false.
bool TTotalDiarioPagamentoDao::SomarValor(const ITotalDiarioPagamentoPtr& Total, Currency Valor,
                                          const TAposLeitura& AposLeitura) {
    TSqlMount mount(TSqlMount::mtUpdate, "total_diario_pagamento");
    int64_t linhas = 0;
    for (int tentativa = 1; tentativa <= MaxTentativas && linhas < 1; ++tentativa) {
        // Drops the previous try's fields and where clause before they are rebuilt.
        mount.Clear();
        // Always by the key: the id of Total may be 0 when it was inserted by another station.
        const ITotalDiarioPagamentoPtr atual = GetTotal(Total->GetFilialId(), Total->GetMeioPagamento(),
                                                        Total->GetTipoDocumento(), Total->GetDataMov());
        if (!atual)
            return false;
        if (AposLeitura)
            AposLeitura(tentativa);
        // The server adds the increment to the column's current value; the tolerance under one
        // cent makes any cent of difference count as another station's change.
        mount.AddExpression("valor_total", "valor_total + " + ValorSql(Valor));
        mount.AddString("md5sign", TMd5SignTotalDiarioPagamento::Assinar(
                                       atual->GetMeioPagamento(), atual->GetTipoDocumento(),
                                       atual->GetValorTotal() + Valor, atual->GetDataMov(),
                                       TChavesAssinatura::TotalDiarioPagamento()));
        mount.AddString("lojas_leram", TConfigSistemaVEK::LojasLeram());
        TBaseDao::MarcarAuditoria(mount);
        // Only while the row still holds what was read; otherwise another station got there first.
        mount.SetWhere(
            " WHERE filial_id = " + std::to_string(atual->GetFilialId()) +
            " AND total_diario_pagamento_id = " + std::to_string(atual->GetTotalDiarioPagamentoId()) +
            " AND ABS(valor_total - " + ValorSql(atual->GetValorTotal()) + ") <= 0.009");
        linhas = dmGerente().ExecutarSqlMountLocal(mount);
        // The mirror is updated only after a successful try, and only once, since the loop then
        // stops.
        if (linhas > 0)
            TEspTotalDiarioPagamentoDao::SomarValor(
                TEspTotalDiarioPagamentoFactory::Criar(
                    Total->GetFilialId(), Total->GetTotalDiarioPagamentoId(), Total->GetValorTotal(),
                    Total->GetTipoDocumento(), Total->GetMeioPagamento(), Total->GetDataMov()),
                Valor);
    }
    return linhas > 0;
}

} // namespace trondel
