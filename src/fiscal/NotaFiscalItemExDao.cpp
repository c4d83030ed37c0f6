/*
 * Reads a fiscal document's items and each item's lots from the database into entity objects.
 * CarregarItens runs SqlItens for the document and branch, turns each row into an item through
 * Montar, loads that item's lots and only then adds the item to the document. Montar picks the
 * item class and the product by the document kind, so the document's kind must already be set.
 * Items point back to their document and lots back to their item.
 */
#include "fiscal/NotaFiscalItemExDao.h"

namespace trondel {

namespace {

// Rows marked apagado "S" are left out. The callers pass the document id first and the branch id
// second, in the order the placeholders appear.
const char* const SqlItens =
    " select \n"
    "   nota_fiscal_item_id, produto_id, cod_produto, st, csosn, origem, unid, quant, \n"
    "   valor_unit, valor_total, aliq_icms, desc_val, desc_per1, desc_per2, \n"
    "   base_calc_icms, base_calc_icms_sub, repasse, substituicao_tributaria, iva, \n"
    "   cfop, aliq_icms_sub, valor_icms, valor_icms_sub, valor_ipi, \n"
    "   perc_reducao_icms, perc_reducao_icms_st, perc_desc, aliq_ipi, \n"
    "   cstcofins, base_calc_cofins, aliq_cofins, valor_cofins, \n"
    "   cstpis, base_calc_pis, aliq_pis, valor_pis, ncm, \n"
    "   base_calc_icms_sub_ret, valor_icms_sub_ret, descricao, gtin14, \n"
    "   valor_frete, valor_seguro, valor_outras, num_item, tot_trib, \n"
    "   perc_aplic_calc_credito, valor_cred_icms, perc_devolucao, \n"
    "   base_calc_issqn, aliq_issqn, valor_issqn, cod_lista_servicos_issqn, \n"
    "   cod_trib_municipio_issqn, ind_exigibilidade_issqn, ind_inc_fiscal_issqn, \n"
    "   cest, deducao_issqn, servico \n"
    " from nota_fiscal_item \n"
    " where nota_fiscal_id = :nota_fiscal_id and filial_id = :filial_id and apagado <> \"S\" ";

// Every lot row of the item is read, with no apagado filter. Values are passed as item id,
// document id, branch id.
const char* const SqlLotes = " select nota_fiscal_item_lote_id, filial_id, lote_novo_id, qtde \n"
                             " from nota_fiscal_item_lote \n"
                             " where nota_fiscal_item_id = :nota_fiscal_item_id and \n"
                             "  nota_fiscal_id = :nota_fiscal_id and \n"
                             "  filial_id = :filial_id ";

// A product with id 0, created under the registered name "Produto", that stands for "no catalogue
// product".
std::shared_ptr<IProduto> ProdutoVazio() {
    auto produto = TBaseDao::Criar<IProduto>("Produto");
    produto->SetProduto_Id(0);
    return produto;
}

// Repair shipments and other operations on goods carry no product of the catalogue.
std::shared_ptr<IProduto> ProdutoDoItem(TTipoNota tipo, int produtoId) {
    // A complementary document falls back to the empty product when the lookup returns nothing.
    // Every other kind not listed returns the lookup result as it is, which may be null. For
    // example, a tnComplementar item with produto_id 0 and no such product gets a product with id
    // 0.
    switch (tipo) {
    case tnRemessaConserto:
    case tnOutrasOperBensEnt:
    case tnOutrasOperBensSai:
        return ProdutoVazio();
    case tnComplementar: {
        auto produto = TProdutoDao::GetProduto(produtoId);
        return produto ? produto : ProdutoVazio();
    }
    default:
        return TProdutoDao::GetProduto(produtoId);
    }
}

} // namespace

// Supplier returns and customer returns have their own item classes. Every other kind, tnVenda
// among them, uses the general class.
std::string TNotaFiscalItemExDao::NomeItem(TTipoNota TipoNota) {
    switch (TipoNota) {
    case tnDevolForn:
        return "NotaFiscalDevolItem";
    case tnDevolCliente:
        return "NotaFiscalDevClienteItem";
    default:
        return "NotaFiscalItemEx";
    }
}

// A document without a branch is read with branch id 0, so only rows stored with filial_id 0
// match.
void TNotaFiscalItemExDao::CarregarItens(const INotaFiscalExPtr& NotaFiscal) {
    const auto filial = NotaFiscal->GetFilial();
    CarregarItens(NotaFiscal, filial ? filial->GetFilialId() : 0);
}

// The document id is read once and used for both the item query and each lot query.
void TNotaFiscalItemExDao::CarregarItens(const INotaFiscalExPtr& NotaFiscal, int FilialId) {
    const int notaId = NotaFiscal->GetNotaFiscalId();
    ParaCada(SqlItens, {notaId, FilialId}, [&](const SqlRowSource& row) {
        auto item = Montar(row, NotaFiscal);
        // Lots are keyed with the same ids the items were read with. The one-argument
        // CarregarLotes would take them from the item's document again and use 0 when that
        // document has no branch.
        TNotaFiscalItemLoteExDao::CarregarLotes(item, notaId, FilialId);
        NotaFiscal->AddItem(item);
    });
}

INotaFiscalItemExPtr TNotaFiscalItemExDao::Montar(const SqlRowSource& Row,
                                                  const INotaFiscalExPtr& NotaFiscal) {
    // Looks columns up by name, so every column read here must appear in SqlItens' select list.
    auto campo = [&Row](const char* nome) { return Row.FieldByName(nome); };
    // The class comes from NomeItem, so return documents get their own item class from the start.
    auto item = Criar<INotaFiscalItemEx>(NomeItem(NotaFiscal->GetTipoNota()));
    item->SetNotaFiscalItemId(campo("nota_fiscal_item_id").AsInteger());
    item->SetCodProduto(campo("cod_produto").AsString());
    item->SetDescricao(campo("descricao").AsString());
    item->SetUnid(campo("unid").AsString());
    item->SetQuant(campo("quant").AsInteger());
    item->SetValorUnit(campo("valor_unit").AsCurrency());
    item->SetValorTotal(campo("valor_total").AsCurrency());
    item->SetAliqIcms(campo("aliq_icms").AsCurrency());
    item->SetDescVal(campo("desc_val").AsCurrency());
    item->SetDescPer1(campo("desc_per1").AsCurrency());
    item->SetDescPer2(campo("desc_per2").AsCurrency());
    item->SetBaseCalcIcms(campo("base_calc_icms").AsCurrency());
    item->SetBaseCalcIcmsSub(campo("base_calc_icms_sub").AsCurrency());
    item->SetRepasse(campo("repasse").AsCurrency());
    item->SetSubstituicaoTributaria(campo("substituicao_tributaria").AsCurrency());
    item->SetIva(campo("iva").AsCurrency());
    item->SetAliqIcmsSub(campo("aliq_icms_sub").AsCurrency());
    item->SetValorIcms(campo("valor_icms").AsCurrency());
    item->SetValorIcmsSub(campo("valor_icms_sub").AsCurrency());
    item->SetValorIpi(campo("valor_ipi").AsCurrency());
    item->SetPercReducaoIcms(campo("perc_reducao_icms").AsCurrency());
    item->SetPercReducaoIcmsSt(campo("perc_reducao_icms_st").AsCurrency());
    item->SetPercDesc(campo("perc_desc").AsCurrency());
    item->SetAliqIpi(campo("aliq_ipi").AsCurrency());
    item->SetCst(campo("st").AsString());
    item->SetCstCofins(campo("cstcofins").AsString());
    item->SetBaseCalcCofins(campo("base_calc_cofins").AsCurrency());
    item->SetAliqCofins(campo("aliq_cofins").AsCurrency());
    item->SetValorCofins(campo("valor_cofins").AsCurrency());
    item->SetCstPis(campo("cstpis").AsString());
    item->SetBaseCalcPis(campo("base_calc_pis").AsCurrency());
    item->SetAliqPis(campo("aliq_pis").AsCurrency());
    item->SetValorPis(campo("valor_pis").AsCurrency());
    item->SetNcm(campo("ncm").AsString());
    item->SetBase_Calc_Icms_Sub_Ret(campo("base_calc_icms_sub_ret").AsCurrency());
    item->SetValor_Icms_Sub_Ret(campo("valor_icms_sub_ret").AsCurrency());
    item->SetCsosn(campo("csosn").AsString());
    item->SetOrigem(campo("origem").AsString());
    // An empty cfop gives a null CFOP with no lookup. Any other code is looked up, and the item
    // takes whatever the lookup returns.
    const std::string cfop = campo("cfop").AsString();
    item->SetCfop(cfop.empty() ? nullptr : TCFOPDao::GetCFOP(cfop));
    // The back-reference is set before the product. The product is chosen by the same document
    // kind that chose the item class.
    item->SetNotaFiscalEx(NotaFiscal);
    item->SetProduto(ProdutoDoItem(NotaFiscal->GetTipoNota(), campo("produto_id").AsInteger()));
    item->SetGtin14(campo("gtin14").AsString());
    item->SetValorFrete(campo("valor_frete").AsCurrency());
    item->SetValorSeguro(campo("valor_seguro").AsCurrency());
    item->SetValorOutras(campo("valor_outras").AsCurrency());
    item->SetNumItem(campo("num_item").AsInteger());
    item->SetTotTrib(campo("tot_trib").AsCurrency());
    item->SetPercCredSN(campo("perc_aplic_calc_credito").AsCurrency());
    item->SetValorDeducoesISSQN(campo("deducao_issqn").AsCurrency());
    item->SetBaseCalcISSQN(campo("base_calc_issqn").AsCurrency());
    item->SetAliqISSQN(campo("aliq_issqn").AsCurrency());
    item->SetValorISSQN(campo("valor_issqn").AsCurrency());
    item->SetCodigoServicoISSQN(campo("cod_lista_servicos_issqn").AsString());
    item->SetCodServicoMunicipioISSQN(campo("cod_trib_municipio_issqn").AsString());
    item->SetIncentivoFiscalISSQN(Flag(campo("ind_inc_fiscal_issqn")));
    item->SetIndExigibilidadeISSQN(campo("ind_exigibilidade_issqn").AsInteger());
    item->SetCEST(campo("cest").AsString());
    item->SetServico(Flag(campo("servico")));
    return item;
}

// Takes the ids from the item's document. With no document both ids are 0, and with no branch the
// branch id is 0.
void TNotaFiscalItemLoteExDao::CarregarLotes(const INotaFiscalItemExPtr& Item) {
    const auto nota = Item->GetNotaFiscalEx();
    const auto filial = nota ? nota->GetFilial() : nullptr;
    CarregarLotes(Item, nota ? nota->GetNotaFiscalId() : 0, filial ? filial->GetFilialId() : 0);
}

void TNotaFiscalItemLoteExDao::CarregarLotes(const INotaFiscalItemExPtr& Item, int NotaFiscalId,
                                             int FilialId) {
    // Each lot is fetched by lote_novo_id together with the lot row's own filial_id rather than
    // the branch id passed in. The lot points back to the item before it is added to it.
    ParaCada(SqlLotes, {Item->GetNotaFiscalItemId(), NotaFiscalId, FilialId}, [&](const SqlRowSource& row) {
        auto lote = Criar<INotaFiscalItemLoteEx>("NotaFiscalItemLoteEx");
        lote->SetNotaFiscalItemLoteId(row.FieldByName("nota_fiscal_item_lote_id").AsInteger());
        lote->SetLote(TLoteExDao::GetLote(row.FieldByName("lote_novo_id").AsInteger(),
                                          row.FieldByName("filial_id").AsInteger()));
        lote->SetQtde(row.FieldByName("qtde").AsInteger());
        lote->SetNotaFiscalItem(Item);
        Item->AddLote(lote);
    });
}

} // namespace trondel
