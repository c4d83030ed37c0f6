#include "fiscal/NotaFiscalPgtosExDao.h"

#include "fiscal/TotalDiario.h"
#include "framework/Factory.h"

namespace trondel {

namespace {

// Kind of document of the NFC-e in the daily totals; no fiscal printer is involved.
constexpr uint8_t TipoDocumentoNFCe = 3;
constexpr int SemImpressora = 0;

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

void TNotaFiscalPgtosExDao::EstornarTotalDiario(int NotaFiscalId, int FilialId, TDateTime DataEmissao) {
    const auto pagamentos = GetPagamentos(NotaFiscalId, FilialId);
    for (int i = 0; i < pagamentos->Count(); ++i) {
        const auto pagamento = IntfCast<INotaFiscalPagamento>(pagamentos->Get(i));
        // Payments already taken out of the totals stay out.
        if (!pagamento->GetCompoeTotalDiario())
            continue;
        const auto tipo = pagamento->GetTiposPgtoNFe();
        auto operacao = TOperacaoTotalDiarioPagamentoFactory::GetOperacao(
            pagamento->GetFilialId(), SemImpressora, DataEmissao.DateOf(), tipo ? tipo->GetDescricao() : "",
            TipoDocumentoNFCe);
        operacao = operacao->Subtrair(pagamento->GetValorPago());
        if (TOperacaoTotalDiarioPagamentoDao::Gravar(operacao)) {
            pagamento->SetCompoeTotalDiario(!pagamento->GetCompoeTotalDiario());
            GravarCompoeTotalDiario(pagamento);
        }
    }
}

void TNotaFiscalPgtosExDao::GravarCompoeTotalDiario(const INotaFiscalPagamentoPtr& Pagamento) {
    const auto tipo = Pagamento->GetTiposPgtoNFe();
    TSqlMount mount(TSqlMount::mtUpdate, "nota_fiscal_pgtos");
    mount.AddString("compoe_total_diario", FlagTexto(Pagamento->GetCompoeTotalDiario()));
    mount.SetWhere("where nota_fiscal_id = " + std::to_string(Pagamento->GetNotaFiscalId()) +
                   " and filial_id = " + std::to_string(Pagamento->GetFilialId()) +
                   " and tipospgto_nfe_id = " + std::to_string(tipo ? tipo->GetTiposPgtoNFeId() : 0));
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
