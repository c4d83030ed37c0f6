/*
 * These tests build documents and items through the factory, mostly without database rows, and
 * check the results of their getters. They cover each class's defaults, contingency read from the
 * configuration tables, item totals and rounding, and fields that fall back to the product. They
 * also cover recipient access per class, PIS/COFINS CSTs and CSOSN by direction and the branch's
 * regime, the emitter's name, the Simples Nacional credit, and the choice of CFOP. Money values
 * use C, in raw ten-thousandths. NotaFiscalCfopItem fills the CFOP tables, and CfopDe reads the
 * CFOP that AddItem chose for a bare item.
 */
#include "ApoioNotaFiscal.h"

#include "fiscal/CadastrosClass.h"
#include "fiscal/CadastrosIntf.h"
#include "fiscal/NotaFiscalItemEx.h"

namespace trondel::test {
namespace {

// Raw units are ten-thousandths: C(12500) is 1.25 and C(100000) is 10.00.
Currency C(int64_t dezMilesimos) {
    return Currency::FromRaw(dezMilesimos);
}

using NotaFiscalEntidade = NotaFiscalDbTest;

// Of the four classes, only the base NotaFiscalEx starts as tnDevolForn with no description. Sales
// use presence indicator 999, and the others use 9.
TEST_F(NotaFiscalEntidade, NovosDocumentosTrazemOsPadroesDeCadaClasse) {
    struct Caso {
        const char* nome;
        TTipoNota tipo;
        const char* descricao;
        int indPresenca;
    } casos[] = {
        {"NotaFiscalEx", tnDevolForn, "", 9},
        {"NotaFiscalVenda", tnVenda, "Venda", 999},
        {"NotaFiscalVendaConsumidor", tnVendaConsumidor, "Venda a consumidor final", 999},
        {"NotaFiscalEntrada", tnEntrada, "Entrada", 9},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto nota = Nova<INotaFiscalEx>(c.nome);
        EXPECT_EQ(nota->GetTipoNota(), c.tipo);
        EXPECT_EQ(nota->GetDescrOperacao(), c.descricao);
        EXPECT_EQ(nota->GetIndPresenca(), c.indPresenca);
        EXPECT_EQ(nota->GetStatusNfe(), snEmProcessamento);
        EXPECT_EQ(nota->GetTipoEmissao(), 0);
        EXPECT_FALSE(nota->GetDanfeEmitido());
        EXPECT_FALSE(nota->GetImpPrincAtivo());
        EXPECT_EQ(nota->GetTotalNota(), Currency());
        EXPECT_TRUE(nota->GetItens()->IsEmpty());
        EXPECT_TRUE(nota->GetDuplicatas()->IsEmpty());
        EXPECT_TRUE(nota->GetNotasRef()->IsEmpty());
        EXPECT_EQ(nota->GetDataHoraContingencia(), TDateTime());
        EXPECT_EQ(nota->GetMotivoContingencia(), "");
    }
    // Only the consumer class has a payment list. It starts non-null and empty.
    auto consumidor = Nova<INotaFiscalVendaConsumidor>("NotaFiscalVendaConsumidor");
    ASSERT_TRUE(consumidor->GetPagamentos());
    EXPECT_TRUE(consumidor->GetPagamentos()->IsEmpty());
    EXPECT_EQ(consumidor->GetTipoOperacao(), tpSaida);
    EXPECT_EQ(Nova<INotaFiscalEx>("NotaFiscalEntrada")->GetTipoOperacao(), tpEntrada);
}

// Contingency applies only when one of the two switches is on and a period is still open. The
// extra closed period from 2015 must be ignored.
TEST_F(NotaFiscalEntidade, ContingenciaDaSefazValeSoComOPeriodoAbertoEAChaveLigada) {
    const TDateTime inicio = TDateTime::EncodeDateTime(2016, 5, 10, 8, 30, 0);
    struct Caso {
        const char* svc;
        const char* scan;
        const char* finalizado;
        bool emContingencia;
    } casos[] = {
        {"S", "N", "N", true},
        {"N", "S", "N", true},
        {"S", "N", "S", false}, // the only period is closed
        {"N", "N", "N", false}, // switches off: an open period does not count
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.svc) + c.scan + c.finalizado);
        // Both tables are emptied for each case so earlier cases leave nothing behind.
        Sql("DELETE FROM filial_config_nfe; DELETE FROM nfe_periodo_conting;"
            "INSERT INTO filial_config_nfe (filial_id, contingencia_svc, contingencia_scan) VALUES (12, '" +
            std::string(c.svc) + "', '" + c.scan +
            "');"
            "INSERT INTO nfe_periodo_conting (inicio, finalizado) VALUES ('2016-05-10 08:30:00', '" +
            c.finalizado + "'), ('2015-01-01 00:00:00', 'S')");
        auto nota = Nova<INotaFiscalEx>("NotaFiscalVendaConsumidor");
        if (c.emContingencia) {
            EXPECT_EQ(nota->GetDataHoraContingencia(), inicio);
            EXPECT_EQ(nota->GetMotivoContingencia(), "Conting\xEAncia estabelecida pela SEFAZ");
        } else {
            EXPECT_EQ(nota->GetDataHoraContingencia(), TDateTime());
            EXPECT_EQ(nota->GetMotivoContingencia(), "");
        }
    }
}

// An item with a CFOP of its own, so adding it asks nothing of the database.
INotaFiscalItemExPtr ItemComCfop() {
    // A CFOP set on the item keeps AddItem from resolving one.
    auto item = IntfCast<INotaFiscalItemEx>(TFactory::CreateEntity("NotaFiscalItemEx"));
    auto cfop = std::make_shared<TCFOP>();
    cfop->SetCodigo("5102");
    item->SetCfop(cfop);
    return item;
}

// 2 × 10.00 + IPI 1.50 − discount 0.50 = 21.00. AddItem returns the index 0 and links the item
// back to the document.
TEST_F(NotaFiscalEntidade, TotaisSomamOsItensEOFreteDoDocumentoNaoVolta) {
    auto nota = Nova<INotaFiscalEx>("NotaFiscalVenda");
    auto item = ItemComCfop();
    item->SetQuant(2);
    item->SetValorUnit(C(100000));
    item->SetValorIpi(C(15000));
    item->SetDescVal(C(5000));
    EXPECT_EQ(nota->AddItem(item), 0);
    EXPECT_EQ(item->GetNotaFiscalEx(), nota);
    EXPECT_EQ(nota->GetTotalNota(), C(210000));

    // Freight set on the document is not kept. Its freight is read from the items, and the total
    // stays 21.00.
    nota->SetValorFrete(C(50000));
    EXPECT_EQ(nota->GetValorFrete(), Currency());
    EXPECT_EQ(nota->GetTotalNota(), C(210000));

    // Freight, insurance and other costs of the items do count; the second item is a service.
    auto servico = ItemComCfop();
    auto produto = std::make_shared<TProduto>();
    produto->SetTipo(tpServico);
    servico->SetProduto(produto);
    servico->SetQuant(1);
    servico->SetValorUnit(C(30000));
    servico->SetValorFrete(C(10000));
    servico->SetValorPis(C(1234));
    nota->AddItem(servico);
    // Adding the service (3.00 + freight 1.00) gives 21.00 + 4.00 = 25.00. Its PIS counts under
    // services only.
    EXPECT_EQ(nota->GetValorFrete(), C(10000));
    EXPECT_EQ(nota->GetTotalServicos(), C(30000));
    EXPECT_EQ(nota->GetTotalPisServ(), C(1234));
    EXPECT_EQ(nota->GetTotalPisProd(), Currency());
    EXPECT_EQ(nota->GetTotalNota(), C(250000));
}

// Rounding to two places, with ties to the even digit: 1.2350 gives 1.24, 1.2250 gives 1.22 and
// 1.2251 gives 1.23. Negative values mirror this.
TEST_F(NotaFiscalEntidade, ValoresDoItemArredondamEmDuasCasasPeloParMaisProximo) {
    auto venda = Nova<INotaFiscalEx>("NotaFiscalVenda");
    auto devolucao = Nova<INotaFiscalEx>("NotaFiscalEx"); // tnDevolForn
    struct Caso {
        int64_t guardado, lido;
    } casos[] = {
        {12345, 12300}, {12350, 12400}, {12250, 12200}, {12251, 12300}, {-12350, -12400}, {-12250, -12200},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.guardado);
        auto item = ItemComCfop();
        item->SetValorUnit(C(c.guardado));
        item->SetDescVal(C(c.guardado));
        item->SetValorIcms(C(c.guardado));
        item->SetAliqIcms(C(c.guardado));
        EXPECT_EQ(item->GetValorUnit(), C(c.lido)); // no document yet: rounded
        item->SetNotaFiscalEx(venda);
        EXPECT_EQ(item->GetValorUnit(), C(c.lido));
        EXPECT_EQ(item->GetDescVal(), C(c.lido));
        EXPECT_EQ(item->GetValorIcms(), C(c.lido));
        EXPECT_EQ(item->GetAliqIcms(), C(c.guardado)); // rates are not rounded
        // Under a tnDevolForn document the unit value comes back unrounded, while the discount is
        // still rounded.
        item->SetNotaFiscalEx(devolucao);
        EXPECT_EQ(item->GetValorUnit(), C(c.guardado));
        EXPECT_EQ(item->GetDescVal(), C(c.lido));
    }
}

// With nothing set on the item, the CST is the product's SitTr ("260"), the origin is its first
// character ("2") and the genus is the first two digits of the NCM ("30"). Values set on the item
// take priority.
TEST_F(NotaFiscalEntidade, ItemSemTextosLeOsDoProduto) {
    auto item = ItemComCfop();
    auto produto = std::make_shared<TProduto>();
    produto->SetProduto_Id(77);
    produto->SetSitTr("260");
    produto->SetDescricao("DIPIRONA 500MG");
    produto->SetNcm("30049099");
    produto->SetUnidade("CX");
    item->SetProduto(produto);
    EXPECT_EQ(item->GetCst(), "260");
    EXPECT_EQ(item->GetOrigem(), "2");
    EXPECT_EQ(item->GetDescricao(), "DIPIRONA 500MG");
    EXPECT_EQ(item->GetGenero(), "30");
    EXPECT_EQ(item->GetProdutoId(), 77);
    item->SetCst("040");
    item->SetOrigem("0");
    EXPECT_EQ(item->GetCst(), "040");
    EXPECT_EQ(item->GetOrigem(), "0");
}

// The consumer class throws Exception with this message for recipient getters, yet reports
// recipient id 0 and is never out of state. The base class throws EAbstractError even after the
// matching setter is called.
TEST_F(NotaFiscalEntidade, ConsumidorNaoLeODestinatarioEOBaseNaoSabeLer) {
    auto consumidor = Nova<INotaFiscalEx>("NotaFiscalVendaConsumidor");
    try {
        consumidor->GetUfDest();
        FAIL() << "GetUfDest read";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Método GetUfDest não implementado em TNotaFiscalVendaConsumidor");
    }
    EXPECT_THROW(consumidor->GetCnpjDest(), Exception);
    EXPECT_EQ(consumidor->GetIdDest(), 0);
    EXPECT_FALSE(consumidor->IsForaEstado());

    auto base = Nova<INotaFiscalEx>("NotaFiscalEx");
    EXPECT_THROW(base->GetUfDest(), EAbstractError);
    base->SetCnpjDest("1");
    EXPECT_THROW(base->GetCnpjDest(), EAbstractError);
}

// Sales use the product's output CSTs and give a CSOSN only under regime 1. Purchases give 99 with
// CSOSN 102 under regimes 0 and 1, 70 under regime 2, and the product's input CST 50 under regime
// 3. An explicit value overrides all of these.
TEST_F(NotaFiscalEntidade, CstsDePisCofinsECsosnPeloSentidoEPeloRegimeDaFilial) {
    auto produto = std::make_shared<TProduto>();
    produto->SetCstPis("01");
    produto->SetCstCofins("02");
    produto->SetCstPisEnt("50");
    produto->SetCsosn("102");
    struct Caso {
        const char* classe;
        int regime;
        const char* pis;
        const char* cofins;
        const char* csosn;
    } casos[] = {
        {"NotaFiscalVenda", 1, "01", "02", "102"},   {"NotaFiscalVenda", 3, "01", "02", ""},
        {"NotaFiscalEntrada", 0, "99", "99", "102"}, {"NotaFiscalEntrada", 1, "99", "99", "102"},
        {"NotaFiscalEntrada", 2, "70", "70", ""},    {"NotaFiscalEntrada", 3, "50", "50", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.classe) + " " + std::to_string(c.regime));
        // The regime changes before the branch is loaded, so each document sees it.
        Sql("UPDATE filial SET cod_regime_tribut = " + std::to_string(c.regime));
        auto nota = Nova<INotaFiscalEx>(c.classe);
        nota->SetFilial(TFilialDao::GetFilial(12));
        ASSERT_TRUE(nota->GetFilial());
        auto item = ItemComCfop();
        item->SetProduto(produto);
        nota->AddItem(item);
        EXPECT_EQ(item->GetCstPis(), c.pis);
        EXPECT_EQ(item->GetCstCofins(), c.cofins);
        EXPECT_EQ(item->GetCsosn(), c.csosn);
        item->SetCstPis("08");
        EXPECT_EQ(item->GetCstPis(), "08");
    }
}

// Without a series, the emitter's name is the branch's nome. With a series and tipo_nome_filial 1,
// it is psi_nomest. The setting is read again on each call, and a name set explicitly wins.
TEST_F(NotaFiscalEntidade, RazaoDoEmitentePelaSerieEPelaConfiguracaoDaFilial) {
    Sql("INSERT INTO series (series_id, operacao_nota, serie, utilizar_nfe) VALUES (1, 'V', '1', 'S');"
        "INSERT INTO filial_config_nfe (filial_id, tipo_nome_filial) VALUES (12, 1)");
    auto venda = Nova<INotaFiscalEx>("NotaFiscalVenda");
    venda->SetFilial(TFilialDao::GetFilial(12));
    EXPECT_EQ(venda->GetRazaoEmit(), "DROGARIA DOZE"); // no series
    venda->SetSerieOp(TSerieDao::GetSerie(tnVenda));
    ASSERT_TRUE(venda->GetSerieOp());
    EXPECT_EQ(venda->GetRazaoEmit(), "DOZE FARMA");
    Sql("UPDATE filial_config_nfe SET tipo_nome_filial = 0");
    EXPECT_EQ(venda->GetRazaoEmit(), "DROGARIA DOZE");
    venda->SetRazaoEmit("RAZAO GRAVADA");
    EXPECT_EQ(venda->GetRazaoEmit(), "RAZAO GRAVADA");
    EXPECT_EQ(venda->GetCnpjEmit(), "11222333000144");
}

// The base counts only the items with a rate (33.34, not 43.34), and the document's rate is the
// item's 1.25.
TEST_F(NotaFiscalEntidade, CreditoDoSimplesNacionalPorItem) {
    auto nota = Nova<INotaFiscalEx>("NotaFiscalVenda");
    auto comCredito = ItemComCfop();
    comCredito->SetPercCredSN(C(12500)); // 1.25%
    comCredito->SetValorTotal(C(333400));
    auto semCredito = ItemComCfop();
    semCredito->SetValorTotal(C(100000));
    EXPECT_EQ(nota->GetPercentualCredSN(), Currency());
    nota->AddItem(comCredito);
    nota->AddItem(semCredito);
    // 1.25 / 100 x 33.34 = 0.41675: a tie at four places, kept on the even 0.4168.
    EXPECT_EQ(comCredito->GetValCredICMSSN(), C(4168));
    EXPECT_EQ(nota->GetTotalValCredICMSSN(), C(4168));
    EXPECT_EQ(nota->GetBaseCalcCredIcmsSN(), C(333400));
    EXPECT_EQ(nota->GetPercentualCredSN(), C(12500));
}

// The CFOP of an item without one: the series rule for its Cst first, then the CFOP table by tax
// situation (characters 2-3 of the Cst), operation and direction.
class NotaFiscalCfopItem : public NotaFiscalDbTest {
protected:
    void SetUp() override {
        NotaFiscalDbTest::SetUp();
        // For tax situation 60 there is a general outgoing rule, a 'Venda' outgoing rule and an
        // incoming rule. No row exists for situation 00.
        Sql("INSERT INTO cfop (codigo, descricao) VALUES ('5405', 'ST'), ('6404', 'ST fora'), ('6102', "
            "'Venda fora'), ('5102', "
            "'Venda'), ('5929', 'Serie'), ('5656', 'Aspas');"
            "INSERT INTO cfop_configuracao (sittr, operacao, E_S, cfop_dentro_estado, cfop_fora_estado) "
            "VALUES "
            "('60', '', 'S', '5405', '6404'), ('60', 'Venda', 'S', '5102', '6102'), ('60', '', 'E', '1403', "
            "'2403');");
    }
    // "(nenhum)" stands for an item left with no CFOP.
    std::string CfopDe(const INotaFiscalExPtr& nota, const std::string& cst) {
        auto item = Nova<INotaFiscalItemEx>("NotaFiscalItemEx");
        item->SetCst(cst);
        nota->AddItem(item);
        return item->GetCfop() ? item->GetCfop()->GetCodigo() : "(nenhum)";
    }
};

TEST_F(NotaFiscalCfopItem, NFCeSemRegraDeSerieUsaATabelaDentroDoEstadoNaSaida) {
    auto nfce = Nova<INotaFiscalEx>("NotaFiscalVendaConsumidor");
    // "060" gives situation "60", matched by the general outgoing row, and the inside column gives
    // 5405. "000" gives situation "00", which has no row.
    EXPECT_EQ(CfopDe(nfce, "060"), "5405");
    // Without a match the document's own CFOP (here none) is taken.
    EXPECT_EQ(CfopDe(nfce, "000"), "(nenhum)");
    auto cfopNota = std::make_shared<TCFOP>();
    cfopNota->SetCodigo("5929");
    nfce->SetCfop(cfopNota);
    EXPECT_EQ(CfopDe(nfce, "000"), "5929");
}

// Series 4 (operation 'F') is the one GetSerie returns for tnVendaConsumidor. Its rule for 060
// gives 5929 ahead of the table's 5405.
TEST_F(NotaFiscalCfopItem, RegraDaSerieVemAntesEOCstViajaComoValor) {
    Sql("INSERT INTO series (series_id, operacao_nota, serie) VALUES (4, 'F', '1');"
        "INSERT INTO serie_st_cfop (serie_id, st, cfop) VALUES (4, '060', '5929'), (4, '0\"6\\\\', '5656'), "
        "(4, 'x', '5102');"
        "UPDATE serie_st_cfop SET apagado = 'S' WHERE st = 'x'");
    auto nfce = Nova<INotaFiscalEx>("NotaFiscalVendaConsumidor");
    nfce->SetSerieOp(TSerieDao::GetSerie(tnVendaConsumidor));
    ASSERT_TRUE(nfce->GetSerieOp());
    EXPECT_EQ(CfopDe(nfce, "060"), "5929");
    // A double quote or a backslash in the Cst is matched as written, not read as SQL.
    EXPECT_EQ(CfopDe(nfce, "0\"6\\"), "5656");
    // A Cst shaped like an SQL condition matches no rule and no table row.
    EXPECT_EQ(CfopDe(nfce, "\" or \"1\"=\"1"), "(nenhum)");
    // A deleted rule does not count.
    EXPECT_EQ(CfopDe(nfce, "x"), "(nenhum)");
    // No message reached the user during these lookups.
    EXPECT_TRUE(user->shown.empty());
}

// The RJ client puts the sale out of state, so the 'Venda' row's outside column gives 6102. With
// the SP client the inside column gives 5102.
TEST_F(NotaFiscalCfopItem, VendaForaDoEstadoUsaAColunaDeFora) {
    Sql("INSERT INTO clientes (clientes_id, nome, uf) VALUES (5, 'CLIENTE RJ', 'rj'), (6, 'CLIENTE SP', "
        "'sp')");
    auto venda = Nova<INotaFiscalVenda>("NotaFiscalVenda");
    venda->SetFilial(TFilialDao::GetFilial(12));
    venda->SetCliente(TClienteDao::GetCliente(5));
    ASSERT_TRUE(venda->GetCliente());
    EXPECT_TRUE(venda->IsForaEstado());
    EXPECT_EQ(CfopDe(venda, "060"), "6102");
    venda->SetCliente(TClienteDao::GetCliente(6));
    EXPECT_FALSE(venda->IsForaEstado()); // "sp" and "SP" are the same state
    EXPECT_EQ(CfopDe(venda, "060"), "5102");
}

} // namespace
} // namespace trondel::test
