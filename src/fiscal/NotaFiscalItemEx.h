/*
 * Declares the invoice line item, its lot and a helper for the item's CFOP. The item stores values
 * exactly as set and works out its readings on demand: an empty string, a zero product id or an
 * unset flag marks a field as unset, so the product's value shows instead. Item and lot link
 * weakly up to their owner and strongly down to their children, so invoice, items and lots form no
 * ownership cycle.
 */
#pragma once

#include <memory>
#include <string>

#include "fiscal/NotaFiscalExIntf.h"
#include "fiscal/NotaFiscalPropriedades.h"
#include "framework/BaseClass.h"

namespace trondel {

// Two decimals, ties to even, on the exact value (1.2350 -> 1.24, 1.2250 -> 1.22).
Currency ArredondarDuasCasas(Currency Valor);

// Setters store exactly what is given, and all fallback and rounding happens in the getters, so a
// value written and read back may differ.
class TNotaFiscalItemEx
    : public TEntity<TNotaFiscalItemEx, TBaseClass, INotaFiscalItemEx, INotaFiscalItemExAux> {
public:
    static constexpr const char* ClassName = "TNotaFiscalItemEx";
    TNotaFiscalItemEx();
    static void DefineProperties(TPropertyBuilder<TNotaFiscalItemEx>& p);

    // Weak: the document owns its items.
    INotaFiscalExPtr GetNotaFiscalEx() const override { return FNotaFiscalEx.lock(); }
    void SetNotaFiscalEx(const INotaFiscalExPtr& Value) override { FNotaFiscalEx = Value; }

    // Readings that fall back on the product, the branch or the document.
    int GetProdutoId() const override;
    void SetProdutoId(int Value) override { FProdutoId = Value; }
    std::string GetDescricao() const override;
    void SetDescricao(const std::string& Value) override { FDescricao = Value; }
    std::string GetCst() const override;
    void SetCst(const std::string& Value) override { FCst = Value; }
    std::string GetUnid() const override;
    void SetUnid(const std::string& Value) override { FUnid = Value; }
    std::string GetNcm() const override;
    void SetNcm(const std::string& Value) override { FNcm = Value; }
    std::string GetOrigem() const override;
    void SetOrigem(const std::string& Value) override { FOrigem = Value; }
    std::string GetGenero() const override;
    TListaMedicamento GetLista() const override;
    void SetLista(TListaMedicamento Value) override;
    std::string GetCstPis() const override;
    void SetCstPis(const std::string& Value) override { FCstPis = Value; }
    std::string GetCstCofins() const override;
    void SetCstCofins(const std::string& Value) override { FCstCofins = Value; }
    std::string GetCsosn() const override;
    void SetCsosn(const std::string& Value) override { FCsosn = Value; }
    std::string GetGtin14() const override;
    void SetGtin14(const std::string& Value) override { FGtin14 = Value; }
    Currency GetValCredICMSSN() const override;
    bool GetIsItemICMS() const override;

    // Read rounded to two decimals; ValorUnit as stored on a return to the supplier.
    Currency GetValorUnit() const override;
    void SetValorUnit(Currency Value) override { FValorUnit = Value; }
    // Kept at full precision and rounded only on read, so a sum of the raw fields can differ from
    // a sum of the values read.
    Currency GetDescVal() const override { return ArredondarDuasCasas(FDescVal); }
    void SetDescVal(Currency Value) override { FDescVal = Value; }
    Currency GetValorIpi() const override { return ArredondarDuasCasas(FValorIpi); }
    void SetValorIpi(Currency Value) override { FValorIpi = Value; }
    Currency GetValorIcms() const override { return ArredondarDuasCasas(FValorIcms); }
    void SetValorIcms(Currency Value) override { FValorIcms = Value; }
    Currency GetValorIcmsSub() const override { return ArredondarDuasCasas(FValorIcmsSub); }
    void SetValorIcmsSub(Currency Value) override { FValorIcmsSub = Value; }
    Currency GetValorFrete() const override { return ArredondarDuasCasas(FValorFrete); }
    void SetValorFrete(Currency Value) override { FValorFrete = Value; }
    Currency GetValorSeguro() const override { return ArredondarDuasCasas(FValorSeguro); }
    void SetValorSeguro(Currency Value) override { FValorSeguro = Value; }
    Currency GetValorOutras() const override { return ArredondarDuasCasas(FValorOutras); }
    void SetValorOutras(Currency Value) override { FValorOutras = Value; }
    // The stored total with no rounding, and read-only.
    Currency GetTotal() const override { return FValorTotal; }

    // Returns the list the item holds; AddLote is the way in that also sets each lot's link back.
    IBaseListPtr GetLotes() const override { return FLotes; }
    int AddLote(const std::shared_ptr<INotaFiscalItemLoteEx>& Lote) override;

    NF_VALOR(int, NotaFiscalItemId)
    NF_REF(std::shared_ptr<IProduto>, Produto)
    NF_TEXTO(CodProduto)
    NF_VALOR(int, Quant)
    NF_VALOR(Currency, ValorTotal)
    NF_VALOR(Currency, AliqIcms)
    NF_VALOR(Currency, DescPer1)
    NF_VALOR(Currency, DescPer2)
    NF_VALOR(Currency, BaseCalcIcms)
    NF_VALOR(Currency, BaseCalcIcmsSub)
    NF_VALOR(Currency, Repasse)
    NF_VALOR(Currency, SubstituicaoTributaria)
    NF_VALOR(Currency, Iva)
    NF_VALOR(Currency, AliqIcmsSub)
    NF_VALOR(Currency, PercReducaoIcms)
    NF_VALOR(Currency, PercReducaoIcmsSt)
    NF_VALOR(Currency, PercDesc)
    NF_VALOR(Currency, AliqIpi)
    NF_VALOR(Currency, BaseCalcPis)
    NF_VALOR(Currency, AliqPis)
    NF_VALOR(Currency, ValorPis)
    NF_VALOR(Currency, BaseCalcCofins)
    NF_VALOR(Currency, AliqCofins)
    NF_VALOR(Currency, ValorCofins)
    NF_VALOR(Currency, Base_Calc_Icms_Sub_Ret)
    NF_VALOR(Currency, Valor_Icms_Sub_Ret)
    NF_VALOR(Currency, TotTrib)
    NF_VALOR(Currency, PercCredSN)
    NF_VALOR(Currency, ValorDeducoesISSQN)
    NF_VALOR(Currency, BaseCalcISSQN)
    NF_VALOR(Currency, AliqISSQN)
    NF_VALOR(Currency, ValorISSQN)
    NF_REF(std::shared_ptr<ICFOP>, Cfop)
    NF_TEXTO(Mensagem)
    NF_TEXTO(CEST)
    NF_TEXTO(CodigoServicoISSQN)
    NF_TEXTO(CodServicoMunicipioISSQN)
    NF_VALOR(int, NumItem)
    NF_VALOR(TIndicadorExigibilidadeISSQN, IndExigibilidadeISSQN)
    NF_VALOR(bool, IncentivoFiscalISSQN)
    NF_VALOR(bool, Servico)
    NF_REF(IBaseIntfPtr, ServicoABRASF)
    NF_VALOR(int64_t, ItemOperacaoID)

private:
    IFilialPtr FilialDaNota() const;

    // Locking gives null once the invoice is released, and every reading that needs the invoice
    // then takes its fallback.
    std::weak_ptr<INotaFiscalEx> FNotaFiscalEx;
    IBaseListPtr FLotes;
    // 0 means unset; GetProdutoId then reads the product's id.
    int FProdutoId = 0;
    // Empty means unset for each of these strings.
    std::string FDescricao, FCst, FUnid, FNcm, FOrigem, FCstPis, FCstCofins, FCsosn, FGtin14;
    TListaMedicamento FLista{};
    // True after any SetLista call, so FLista wins even when it holds the default value.
    bool FListaDefinida = false;
    // Held unrounded; their getters round to cents.
    Currency FValorUnit, FDescVal, FValorIpi, FValorIcms, FValorIcmsSub, FValorFrete, FValorSeguro,
        FValorOutras;
};

// A lot line of an item: which lot and how many units, with a weak link back to the item that
// AddLote sets.
class TNotaFiscalItemLoteEx : public TEntity<TNotaFiscalItemLoteEx, TBaseClass, INotaFiscalItemLoteEx> {
public:
    static constexpr const char* ClassName = "TNotaFiscalItemLoteEx";
    static void DefineProperties(TPropertyBuilder<TNotaFiscalItemLoteEx>& p);

    // Weak: the item owns its lots.
    INotaFiscalItemExPtr GetNotaFiscalItem() const override { return FNotaFiscalItem.lock(); }
    void SetNotaFiscalItem(const INotaFiscalItemExPtr& Value) override { FNotaFiscalItem = Value; }

    NF_VALOR(int, NotaFiscalItemLoteId)
    NF_REF(std::shared_ptr<ILoteEx>, Lote)
    NF_VALOR(int, Qtde)

private:
    // Null until AddLote sets it, and again once the item is released.
    std::weak_ptr<INotaFiscalItemEx> FNotaFiscalItem;
};

class TNotaFiscalItemExHelper {
public:
    // The item's CFOP from the series rule of its Cst, else from the CFOP table by tax situation,
    // operation and direction; none when neither gives a code.
    static std::shared_ptr<ICFOP> ResolverCfop(const INotaFiscalEx& NotaFiscal,
                                               const INotaFiscalItemEx& Item);
    // The operation name cfop_configuracao is keyed by, for the document's kind.
    static std::string OperacaoCfop(TTipoNota TipoNota);
};

} // namespace trondel
