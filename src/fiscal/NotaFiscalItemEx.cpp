/*
 * Models an invoice line item whose tax and product readings fall back from values set on the item
 * to its product, the invoice's branch or the invoice itself. It also defines the property maps of
 * the item and its lot, and a helper that finds an item's CFOP. Amounts are kept as set and
 * rounded half-to-even to cents only when read, except the unit price on a return to the supplier.
 * Property reads by name go through these getters, so they see the same fallbacks and rounding.
 * ResolverCfop asks the series rule first and the CFOP table second, binding values as parameters.
 */
#include "fiscal/NotaFiscalItemEx.h"

#include "db/DmGerente.h"
#include "framework/Factory.h"
#include "framework/UserInteraction.h"

namespace trondel {

// Works on the raw integer in ten-thousandths, whose last two digits fall below a cent; moving a
// negative remainder into 0..99 turns truncation into floor, so both signs round alike. Example:
// raw 12350 gives 123 and 50, 123 is odd so 124, raw 12400; raw -12350 gives -123 and -50,
// normalised to -124 and 50, -124 is even so it stays at -1.24.
Currency ArredondarDuasCasas(Currency Valor) {
    int64_t centavos = Valor.Raw() / 100;
    int64_t resto = Valor.Raw() % 100;
    if (resto < 0) {
        resto += 100;
        --centavos;
    }
    if (resto > 50 || (resto == 50 && (centavos % 2 != 0)))
        ++centavos;
    return Currency::FromRaw(centavos * 100);
}

// The lot list is made once here; AddLote adds to it and GetLotes returns this same list.
TNotaFiscalItemEx::TNotaFiscalItemEx() : FLotes(TFactory::NewList()) {}

// Null when the item has no invoice, the weakly held invoice is gone, or the invoice gives no
// branch.
IFilialPtr TNotaFiscalItemEx::FilialDaNota() const {
    const auto nota = GetNotaFiscalEx();
    return nota ? nota->GetFilial() : nullptr;
}

// Zero means unset: a set id wins, else the product's id, else zero.
int TNotaFiscalItemEx::GetProdutoId() const {
    if (FProdutoId != 0 || !FProduto)
        return FProdutoId;
    return FProduto->GetProduto_Id();
}

std::string TNotaFiscalItemEx::GetDescricao() const {
    // An empty string counts as unset, so setting "" cannot hide the product's value; with no
    // product the stored text, possibly empty, comes back. Cst, Unid, Ncm and Gtin14 follow the
    // same rule.
    return !FDescricao.empty() || !FProduto ? FDescricao : FProduto->GetDescricao();
}

std::string TNotaFiscalItemEx::GetCst() const {
    return !FCst.empty() || !FProduto ? FCst : FProduto->GetSitTr();
}

std::string TNotaFiscalItemEx::GetUnid() const {
    return !FUnid.empty() || !FProduto ? FUnid : FProduto->GetUnidade();
}

std::string TNotaFiscalItemEx::GetNcm() const {
    return !FNcm.empty() || !FProduto ? FNcm : FProduto->GetNcm();
}

std::string TNotaFiscalItemEx::GetOrigem() const {
    if (!FOrigem.empty() || !FProduto)
        return FOrigem;
    // The first character of the product's tax situation; an empty situation gives an empty
    // origin.
    return FProduto->GetSitTr().substr(0, 1);
}

std::string TNotaFiscalItemEx::GetGenero() const {
    // Never stored: the first two characters of the product's NCM, fewer if it is shorter, empty
    // with no product.
    return FProduto ? FProduto->GetNcm().substr(0, 2) : std::string();
}

TListaMedicamento TNotaFiscalItemEx::GetLista() const {
    // An enum has no empty value, so the flag set by SetLista marks an explicit choice, even one
    // equal to the default.
    return FListaDefinida || !FProduto ? FLista : FProduto->GetLista();
}

void TNotaFiscalItemEx::SetLista(TListaMedicamento Value) {
    FLista = Value;
    FListaDefinida = true;
}

std::string TNotaFiscalItemEx::GetCstPis() const {
    // A stored code wins; with no invoice or no product the result is empty; an output takes the
    // product's code; an entry is decided by the branch's regime, taken as 0 without a branch.
    // Example: an entry under regime 3 gives the product's entry code; regime 1 or no branch gives
    // "99".
    if (!FCstPis.empty())
        return FCstPis;
    const auto nota = GetNotaFiscalEx();
    if (!nota || !FProduto)
        return FCstPis;
    if (nota->GetTipoOperacao() == tpSaida)
        return FProduto->GetCstPis();
    const auto filial = nota->GetFilial();
    const int regime = filial ? filial->GetRegimeTrib() : 0;
    if (regime == 2)
        return "70";
    return regime > 2 ? FProduto->GetCstPisEnt() : "99";
}

std::string TNotaFiscalItemEx::GetCstCofins() const {
    // Same order as GetCstPis; an output takes the product's COFINS code.
    if (!FCstCofins.empty())
        return FCstCofins;
    const auto nota = GetNotaFiscalEx();
    if (!nota || !FProduto)
        return FCstCofins;
    if (nota->GetTipoOperacao() == tpSaida)
        return FProduto->GetCstCofins();
    const auto filial = nota->GetFilial();
    const int regime = filial ? filial->GetRegimeTrib() : 0;
    if (regime == 2)
        return "70";
    // The entry code of PIS serves COFINS as well.
    return regime > 2 ? FProduto->GetCstPisEnt() : "99";
}

std::string TNotaFiscalItemEx::GetCsosn() const {
    // A branch regime above 1 yields an empty code even when one was set; with no branch the
    // stored or product code applies.
    const auto filial = FilialDaNota();
    if (filial && filial->GetRegimeTrib() > 1)
        return "";
    return !FCsosn.empty() || !FProduto ? FCsosn : FProduto->GetCsosn();
}

std::string TNotaFiscalItemEx::GetGtin14() const {
    return !FGtin14.empty() || !FProduto ? FGtin14 : FProduto->GetGtin14();
}

Currency TNotaFiscalItemEx::GetValCredICMSSN() const {
    // PercCredSN / 100 x ValorTotal: both in ten-thousandths, so the product is 10^6 times too big.
    const __int128 produto = static_cast<__int128>(FPercCredSN.Raw()) * FValorTotal.Raw();
    constexpr __int128 escala = 1000000;
    // The 128-bit product keeps two large raw values from overflowing; then floor division and
    // ties to even, as in ArredondarDuasCasas. Example: 2.5% (raw 25000) of 100.00 (raw 1000000)
    // is 2.5e10, over 10^6 is raw 25000, that is 2.50.
    __int128 q = produto / escala;
    __int128 r = produto % escala;
    if (r < 0) {
        r += escala;
        --q;
    }
    if (r * 2 > escala || (r * 2 == escala && q % 2 != 0))
        ++q;
    return Currency::FromRaw(static_cast<int64_t>(q));
}

bool TNotaFiscalItemEx::GetIsItemICMS() const {
    // Only a product of service type is outside ICMS; an item with no product counts as ICMS.
    return !FProduto || FProduto->GetTipo() != tpServico;
}

Currency TNotaFiscalItemEx::GetValorUnit() const {
    const auto nota = GetNotaFiscalEx();
    // A return to the supplier keeps the full-precision unit price; other kinds, and an item with
    // no invoice, read it rounded to cents.
    if (nota && nota->GetTipoNota() == tnDevolForn)
        return FValorUnit;
    return ArredondarDuasCasas(FValorUnit);
}

int TNotaFiscalItemEx::AddLote(const std::shared_ptr<INotaFiscalItemLoteEx>& Lote) {
    // The lot gets its weak back-reference to this item before it joins the list; the result is
    // whatever the list's Add returns.
    Lote->SetNotaFiscalItem(std::dynamic_pointer_cast<INotaFiscalItemEx>(shared_from_this()));
    return FLotes->Add(Lote);
}

void TNotaFiscalItemEx::DefineProperties(TPropertyBuilder<TNotaFiscalItemEx>& p) {
    using T = TNotaFiscalItemEx;
    // Each name is bound to its getter and, where writable, its setter; Genero, Total,
    // ValCredICMSSN and IsItemICMS have only a getter, so they are read-only.
    p.Integer("NotaFiscalItemId", &T::GetNotaFiscalItemId, &T::SetNotaFiscalItemId);
    p.Interface("Produto", "IProduto", &T::GetProduto, &T::SetProduto);
    p.Integer("ProdutoId", &T::GetProdutoId, &T::SetProdutoId);
    p.String("CodProduto", &T::GetCodProduto, &T::SetCodProduto);
    p.String("Descricao", &T::GetDescricao, &T::SetDescricao);
    p.String("Cst", &T::GetCst, &T::SetCst);
    p.String("Unid", &T::GetUnid, &T::SetUnid);
    p.String("Ncm", &T::GetNcm, &T::SetNcm);
    p.String("Origem", &T::GetOrigem, &T::SetOrigem);
    p.String("Genero", &T::GetGenero);
    p.Integer("Lista", &T::GetLista, &T::SetLista, "TListaMedicamento");
    p.Integer("Quant", &T::GetQuant, &T::SetQuant);
    p.Money("ValorUnit", &T::GetValorUnit, &T::SetValorUnit);
    p.Money("ValorTotal", &T::GetValorTotal, &T::SetValorTotal);
    p.Money("Total", &T::GetTotal);
    p.Money("DescVal", &T::GetDescVal, &T::SetDescVal);
    p.Money("ValorIpi", &T::GetValorIpi, &T::SetValorIpi);
    p.Money("ValorIcms", &T::GetValorIcms, &T::SetValorIcms);
    p.Money("ValorIcmsSub", &T::GetValorIcmsSub, &T::SetValorIcmsSub);
    p.Money("ValorFrete", &T::GetValorFrete, &T::SetValorFrete);
    p.Money("ValorSeguro", &T::GetValorSeguro, &T::SetValorSeguro);
    p.Money("ValorOutras", &T::GetValorOutras, &T::SetValorOutras);
    p.Money("AliqIcms", &T::GetAliqIcms, &T::SetAliqIcms);
    p.Money("DescPer1", &T::GetDescPer1, &T::SetDescPer1);
    p.Money("DescPer2", &T::GetDescPer2, &T::SetDescPer2);
    p.Money("BaseCalcIcms", &T::GetBaseCalcIcms, &T::SetBaseCalcIcms);
    p.Money("BaseCalcIcmsSub", &T::GetBaseCalcIcmsSub, &T::SetBaseCalcIcmsSub);
    p.Money("Repasse", &T::GetRepasse, &T::SetRepasse);
    p.Money("SubstituicaoTributaria", &T::GetSubstituicaoTributaria, &T::SetSubstituicaoTributaria);
    p.Money("Iva", &T::GetIva, &T::SetIva);
    p.Money("AliqIcmsSub", &T::GetAliqIcmsSub, &T::SetAliqIcmsSub);
    p.Money("PercReducaoIcms", &T::GetPercReducaoIcms, &T::SetPercReducaoIcms);
    p.Money("PercReducaoIcmsSt", &T::GetPercReducaoIcmsSt, &T::SetPercReducaoIcmsSt);
    p.Money("PercDesc", &T::GetPercDesc, &T::SetPercDesc);
    p.Money("AliqIpi", &T::GetAliqIpi, &T::SetAliqIpi);
    p.Money("BaseCalcPis", &T::GetBaseCalcPis, &T::SetBaseCalcPis);
    p.Money("AliqPis", &T::GetAliqPis, &T::SetAliqPis);
    p.Money("ValorPis", &T::GetValorPis, &T::SetValorPis);
    p.Money("BaseCalcCofins", &T::GetBaseCalcCofins, &T::SetBaseCalcCofins);
    p.Money("AliqCofins", &T::GetAliqCofins, &T::SetAliqCofins);
    p.Money("ValorCofins", &T::GetValorCofins, &T::SetValorCofins);
    p.Money("Base_Calc_Icms_Sub_Ret", &T::GetBase_Calc_Icms_Sub_Ret, &T::SetBase_Calc_Icms_Sub_Ret);
    p.Money("Valor_Icms_Sub_Ret", &T::GetValor_Icms_Sub_Ret, &T::SetValor_Icms_Sub_Ret);
    p.Money("TotTrib", &T::GetTotTrib, &T::SetTotTrib);
    p.Money("PercCredSN", &T::GetPercCredSN, &T::SetPercCredSN);
    p.Money("ValorDeducoesISSQN", &T::GetValorDeducoesISSQN, &T::SetValorDeducoesISSQN);
    p.Money("BaseCalcISSQN", &T::GetBaseCalcISSQN, &T::SetBaseCalcISSQN);
    p.Money("AliqISSQN", &T::GetAliqISSQN, &T::SetAliqISSQN);
    p.Money("ValorISSQN", &T::GetValorISSQN, &T::SetValorISSQN);
    p.String("CstPis", &T::GetCstPis, &T::SetCstPis);
    p.String("CstCofins", &T::GetCstCofins, &T::SetCstCofins);
    p.String("Csosn", &T::GetCsosn, &T::SetCsosn);
    p.Money("ValCredICMSSN", &T::GetValCredICMSSN);
    p.Interface("Cfop", "ICFOP", &T::GetCfop, &T::SetCfop);
    p.String("Gtin14", &T::GetGtin14, &T::SetGtin14);
    p.String("Mensagem", &T::GetMensagem, &T::SetMensagem);
    p.String("CEST", &T::GetCEST, &T::SetCEST);
    p.String("CodigoServicoISSQN", &T::GetCodigoServicoISSQN, &T::SetCodigoServicoISSQN);
    p.String("CodServicoMunicipioISSQN", &T::GetCodServicoMunicipioISSQN, &T::SetCodServicoMunicipioISSQN);
    p.Integer("NumItem", &T::GetNumItem, &T::SetNumItem);
    p.Integer("IndExigibilidadeISSQN", &T::GetIndExigibilidadeISSQN, &T::SetIndExigibilidadeISSQN,
              "TIndicadorExigibilidadeISSQN");
    p.Boolean("IncentivoFiscalISSQN", &T::GetIncentivoFiscalISSQN, &T::SetIncentivoFiscalISSQN);
    p.Boolean("Servico", &T::GetServico, &T::SetServico);
    p.Boolean("IsItemICMS", &T::GetIsItemICMS);
    p.Int64("ItemOperacaoID", &T::GetItemOperacaoID, &T::SetItemOperacaoID);
    p.List("Lotes", &T::GetLotes);
}

void TNotaFiscalItemLoteEx::DefineProperties(TPropertyBuilder<TNotaFiscalItemLoteEx>& p) {
    using T = TNotaFiscalItemLoteEx;
    p.Integer("NotaFiscalItemLoteId", &T::GetNotaFiscalItemLoteId, &T::SetNotaFiscalItemLoteId);
    p.Interface("Lote", "ILoteEx", &T::GetLote, &T::SetLote);
    p.Integer("Qtde", &T::GetQtde, &T::SetQtde);
}

std::string TNotaFiscalItemExHelper::OperacaoCfop(TTipoNota TipoNota) {
    // The table's text in its code page (Windows-1252); bound in the connection's (FromCp1252).
    switch (TipoNota) {
    // Both kinds of return share one operation name; any kind not listed gives an empty name.
    case tnDevolForn:
    case tnDevolCliente:
        return "Devolu\xE7\xE3o";
    case tnVendaEmpresa:
    case tnVenda:
        return "Venda";
    case tnTransferencia:
        return "Transfer\xEAncia";
    default:
        return "";
    }
}

namespace {

// The first column of the first row, "" without one. Values are bound, never spliced: a Cst is
// data from the database.
std::string CodigoCfop(const std::string& sql, const std::vector<Variant>& valores) {
    // No row yields the empty default text. A failure is shown with the SQL text and rethrown, so
    // ResolverCfop never reaches its fallback query after an error.
    try {
        return dmGerente().ExecutarScalarParamsDef(sql, Variant(""), valores).AsString();
    } catch (const std::exception& e) {
        ExibeErro(std::string("Erro no método executescalar, erro: ") + e.what() + "\r\nComando: " + sql);
        throw;
    }
}

} // namespace

std::shared_ptr<ICFOP> TNotaFiscalItemExHelper::ResolverCfop(const INotaFiscalEx& NotaFiscal,
                                                             const INotaFiscalItemEx& Item) {
    const std::string cst = Item.GetCst();
    std::string codigo;
    // Tried only when the invoice has a series; the series id is an integer turned into text, and
    // the Cst is bound.
    if (const auto serie = NotaFiscal.GetSerieOp())
        codigo = CodigoCfop(" select cfop from serie_st_cfop  where serie_id = " +
                                std::to_string(serie->GetSeriesId()) + " and st = ? and apagado <> \"S\" ",
                            {cst});
    if (codigo.empty()) {
        // The column is one of two names of ours, never data.
        const std::string coluna = NotaFiscal.IsForaEstado() ? "cfop_fora_estado" : "cfop_dentro_estado";
        // Characters 1 and 2 of the Cst, so "060" gives "60"; a Cst of one character or none gives
        // an empty situation.
        const std::string situacao = cst.size() > 1 ? cst.substr(1, 2) : std::string();
        // Anything that is not an entry counts as an output.
        const std::string direcao = NotaFiscal.GetTipoOperacao() == tpEntrada ? "E" : "S";
        codigo = CodigoCfop(
            " select " + coluna + " from cfop_configuracao  where sittr = ? and operacao = ? and E_S = ? ",
            {situacao, dmGerente().BancodeDados().FromCp1252(OperacaoCfop(NotaFiscal.GetTipoNota())),
             direcao});
    }
    // When both queries give an empty code the result is null and no lookup is made.
    return codigo.empty() ? nullptr : TCFOPDao::GetCFOP(codigo);
}

} // namespace trondel
