#include "fiscal/NotaFiscalPgtosExDao.h"

#include "fiscal/EspTotalDiario.h"
#include "fiscal/TotalDiario.h"
#include "fiscal/TotalDiarioClass.h"
#include "framework/Factory.h"
#include "framework/Md5Sign.h"
#include "settings/ChavesAssinatura.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel {

namespace {

// Kind of document of the NFC-e in the daily totals (no fiscal printer is involved).
constexpr uint8_t TipoDocumentoNFCe = 3;

} // namespace

TTipoSolucaoTef TTipoSolucaoTefMapper::FromInt(int Value) {
    switch (Value) {
    case 1:
        return stDTef;
    case 2:
        return stSitef;
    case 3:
        return stPayGo;
    default:
        return stOutros;
    }
}

IBaseListPtr TNotaFiscalPgtosExDao::GetPagamentos(int NotaFiscalId, int FilialId) {
    auto lista = TFactory::NewList();
    auto query = dmGerente().AbrirQueryLocalParams(
        " select nota_fiscal_id, filial_id, nota_fiscal_pgtos_id, tipospgto_nfe_id, valor, valor_pago, \n"
        "   compoe_total_diario \n"
        " from nota_fiscal_pgtos \n"
        " where nota_fiscal_id = :nota_fiscal_id and \n"
        "  filial_id = :filial_id and apagado <> \"S\" ",
        {NotaFiscalId, FilialId});
    for (query->First(); !query->Eof(); query->Next()) {
        auto pagamento = Criar<INotaFiscalPagamento>("NotaFiscalPagamento");
        pagamento->SetNotaFiscalId(query->FieldByName("nota_fiscal_id").AsInteger());
        pagamento->SetFilialId(query->FieldByName("filial_id").AsInteger());
        pagamento->SetNotaFiscalPgtoId(query->FieldByName("nota_fiscal_pgtos_id").AsInteger());
        pagamento->SetTiposPgtoNFe(
            TTiposPgtoNFeDao::GetTipoPgto(query->FieldByName("tipospgto_nfe_id").AsInteger()));
        pagamento->SetValor(query->FieldByName("valor").AsCurrency());
        pagamento->SetValorPago(query->FieldByName("valor_pago").AsCurrency());
        pagamento->SetCompoeTotalDiario(Flag(query->FieldByName("compoe_total_diario")));
        pagamento->SetCartao(TNotaFiscalPgtosCartaoExDao::GetCartao(
            pagamento->GetFilialId(), pagamento->GetNotaFiscalId(), pagamento->GetNotaFiscalPgtoId()));
        lista->Add(pagamento);
    }
    return lista;
}

namespace {

// The description of the payment's type, soft-deleted or not: the sale was added to the total of that
// description, whatever became of the type since. Empty when the type row is gone.
std::string DescricaoTipo(int FilialId, int NotaFiscalPgtoId) {
    const Variant v =
        dmGerente().BancodeDados().Scalar(" select t.descricao from nota_fiscal_pgtos p "
                                          " join tipospgto_nfe t on t.tipospgto_nfe_id = p.tipospgto_nfe_id "
                                          " where p.filial_id = :fid and p.nota_fiscal_pgtos_id = :pid ",
                                          {Variant(FilialId), Variant(NotaFiscalPgtoId)});
    return v.IsString() ? v.AsString() : std::string();
}

bool AindaCompoe(int FilialId, int NotaFiscalPgtoId) {
    const Variant v =
        dmGerente().BancodeDados().Scalar(" select compoe_total_diario from nota_fiscal_pgtos "
                                          " where filial_id = :fid and nota_fiscal_pgtos_id = :pid ",
                                          {Variant(FilialId), Variant(NotaFiscalPgtoId)});
    return v.IsString() && v.AsString() == "S";
}

// The day's total of that description, stored with 0 when there is none yet (then, like any other,
// it is lowered below), and its mirror, made from it when missing. Both steps may be repeated.
ITotalDiarioPagamentoPtr TotalGuardado(int FilialId, TDateTime Dia, const std::string& Descricao) {
    auto total = TTotalDiarioPagamentoDao::GetTotal(FilialId, Descricao, TipoDocumentoNFCe, Dia);
    if (!total) {
        try {
            TTotalDiarioPagamentoDao::Inserir(std::make_shared<TTotalDiarioPagamento>(
                Dia, FilialId, Descricao, TipoDocumentoNFCe, 0, Currency()));
        } catch (const SqlError& e) {
            // Another station stored it first.
            if (!ErroEntradaDuplicada(e))
                throw;
        }
        total = TTotalDiarioPagamentoDao::GetTotal(FilialId, Descricao, TipoDocumentoNFCe, Dia);
        if (!total)
            return nullptr;
    }
    if (!TEspTotalDiarioPagamentoDao::GetPorId(FilialId, total->GetTotalDiarioPagamentoId())) {
        try {
            TEspTotalDiarioPagamentoDao::Inserir(TEspTotalDiarioPagamentoFactory::Criar(
                FilialId, total->GetTotalDiarioPagamentoId(), total->GetValorTotal(),
                total->GetTipoDocumento(), total->GetMeioPagamento(), total->GetDataMov()));
        } catch (const SqlError& e) {
            if (!ErroEntradaDuplicada(e))
                throw;
        }
    }
    return total;
}

// The payment's paid value out of its total and the total's mirror, and its flag to "N", in one
// statement: a single statement is carried out whole even when its client dies meanwhile, so the
// flag always tells whether the other two were changed.
bool EstornarPagamento(const INotaFiscalPagamentoPtr& Pagamento, TDateTime Dia,
                       const std::string& Descricao) {
    const int filialId = Pagamento->GetFilialId();
    const int pgtoId = Pagamento->GetNotaFiscalPgtoId();
    const Currency valor = Currency() - Pagamento->GetValorPago();
    for (int tentativa = 1; tentativa <= TTotalDiarioPagamentoDao::MaxTentativas; ++tentativa) {
        if (!AindaCompoe(filialId, pgtoId))
            return true; // an earlier run got this far
        const auto total = TotalGuardado(filialId, Dia, Descricao);
        if (!total)
            return false;
        // Only while the total still holds what was read: the signature is computed from it.
        const std::string sql =
            " UPDATE total_diario_pagamento T "
            "   JOIN nota_fiscal_pgtos P "
            "     ON P.filial_id = " +
            std::to_string(filialId) + "    AND P.nota_fiscal_pgtos_id = " + std::to_string(pgtoId) +
            "    AND P.compoe_total_diario = 'S' "
            "   LEFT JOIN esp_total_diario_pagamento E "
            "     ON E.filial_id = T.filial_id "
            "    AND E.total_diario_pagamento_id = T.total_diario_pagamento_id "
            " SET T.valor_total = T.valor_total + " +
            ValorSql(valor) +
            ",    T.md5sign = :md5sign, T.lojas_leram = :lojas_leram, T.dtalteracao = :dtalteracao, "
            "     T.alt_usuario_id = :alt_usuario_id, "
            "     E.valor_total = E.valor_total + " +
            ValorSql(valor) +
            ",    E.lojas_leram = :esp_lojas_leram, "
            "     P.compoe_total_diario = 'N' "
            " WHERE T.filial_id = " +
            std::to_string(filialId) +
            "   AND T.total_diario_pagamento_id = " + std::to_string(total->GetTotalDiarioPagamentoId()) +
            "   AND ABS(T.valor_total - " + ValorSql(total->GetValorTotal()) + ") <= 0.009";
        const std::string assinatura = TMd5SignTotalDiarioPagamento::Assinar(
            total->GetMeioPagamento(), total->GetTipoDocumento(), total->GetValorTotal() + valor,
            total->GetDataMov(), TChavesAssinatura::TotalDiarioPagamento());
        const std::string lojas = TConfigSistemaVEK::LojasLeram();
        if (dmGerente().ExecutarSqlParams(
                sql, {Variant(assinatura), Variant(lojas), Variant(TDateTime::Now()),
                      Variant(std::stoi(TConfigSistemaVEK::UsuarioId())), Variant(lojas)}) > 0)
            return true;
    }
    return !AindaCompoe(filialId, pgtoId);
}

} // namespace

TEstornoTotalDiario TNotaFiscalPgtosExDao::EstornarTotalDiario(int NotaFiscalId, int FilialId,
                                                               TDateTime DataEmissao) {
    TEstornoTotalDiario resultado;
    const auto pagamentos = GetPagamentos(NotaFiscalId, FilialId);
    for (int i = 0; i < pagamentos->Count(); ++i) {
        const auto pagamento = IntfCast<INotaFiscalPagamento>(pagamentos->Get(i));
        // Payments already taken out of the totals stay out.
        if (!pagamento->GetCompoeTotalDiario())
            continue;
        // Never a total that no payment type names: such a payment stays counted and is told.
        const std::string descricao =
            DescricaoTipo(pagamento->GetFilialId(), pagamento->GetNotaFiscalPgtoId());
        if (descricao.empty()) {
            resultado.SemTipo.push_back(pagamento->GetNotaFiscalPgtoId());
            continue;
        }
        if (!EstornarPagamento(pagamento, DataEmissao.DateOf(), descricao))
            resultado.NaoEstornados.push_back(pagamento->GetNotaFiscalPgtoId());
    }
    return resultado;
}

void TNotaFiscalPgtosExDao::GravarCompoeTotalDiario(const INotaFiscalPagamentoPtr& Pagamento) {
    TSqlMount mount(TSqlMount::mtUpdate, "nota_fiscal_pgtos");
    mount.AddString("compoe_total_diario", FlagTexto(Pagamento->GetCompoeTotalDiario()));
    // The payment's own row: another payment of the same type keeps its own flag.
    mount.SetWhere("where nota_fiscal_id = " + std::to_string(Pagamento->GetNotaFiscalId()) +
                   " and filial_id = " + std::to_string(Pagamento->GetFilialId()) +
                   " and nota_fiscal_pgtos_id = " + std::to_string(Pagamento->GetNotaFiscalPgtoId()));
    dmGerente().ExecutarSqlMountLocal(mount);
}

INotaFiscalPagamentoCartaoPtr TNotaFiscalPgtosCartaoExDao::GetCartao(int FilialId, int NotaFiscalId,
                                                                     int NotaFiscalPgtoId) {
    // Only numbers of ours go into the text.
    auto query = dmGerente().AbrirQuery(
        "SELECT  filial_id,  nota_fiscal_id,  nota_fiscal_pgtos_id,  tipospgto_nfe_id,  tipo_integracao,  "
        "nsu, "
        " bandeira,  cnpj_credenciadora,  solucao_tef_id,  credenc_tef_id,  status_credenc_tef FROM "
        " nota_fiscal_pgtos_cartao WHERE  apagado = \"N\" " +
        std::string(" AND filial_id = ") + std::to_string(FilialId) + " AND nota_fiscal_id = " +
        std::to_string(NotaFiscalId) + " AND nota_fiscal_pgtos_id = " + std::to_string(NotaFiscalPgtoId));
    if (!query->Active() || query->IsEmpty())
        return nullptr;
    query->First();
    auto cartao = Criar<INotaFiscalPagamentoCartao>("NotaFiscalPagamentoCartao");
    cartao->SetFilialId(query->FieldByName("filial_id").AsInteger());
    cartao->SetNotaFiscalId(query->FieldByName("nota_fiscal_id").AsInteger());
    cartao->SetNotaFiscalPgtoId(query->FieldByName("nota_fiscal_pgtos_id").AsInteger());
    cartao->SetTiposPgtoNfeId(query->FieldByName("tipospgto_nfe_id").AsInteger());
    cartao->SetTipoIntegracao(query->FieldByName("tipo_integracao").AsInteger());
    cartao->SetBandeira(query->FieldByName("bandeira").AsInteger());
    cartao->SetNsu(query->FieldByName("nsu").AsString());
    auto credenciadora = Criar<ICredenciadoraTEF>("CredenciadoraTEF");
    credenciadora->SetSolucaoTef(
        TTipoSolucaoTefMapper::FromInt(query->FieldByName("solucao_tef_id").AsInteger()));
    credenciadora->SetCredencTefId(query->FieldByName("credenc_tef_id").AsInteger());
    credenciadora->SetCNPJ(query->FieldByName("cnpj_credenciadora").AsString());
    credenciadora->SetStatus(
        static_cast<TStatusCredenciadoraTEF>(query->FieldByName("status_credenc_tef").AsInteger()));
    cartao->SetCredenciadora(credenciadora);
    return cartao;
}

} // namespace trondel
