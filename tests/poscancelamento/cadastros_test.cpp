/*
 * Checks the registry lookups against rows that Sql writes. Each lookup returns the live row with
 * its columns, and reads NULL columns as empty strings, zeros or an empty date. It returns nothing
 * for a row with apagado = 'S' or a key with no row. Series are checked per note type through the
 * operacao_nota letter. Clients, suppliers and companies are checked on which document and which
 * city they report.
 */
#include "ApoioFiscal.h"
#include "fiscal/CadastrosIntf.h"
#include "fiscal/FilialIntf.h"

namespace trondel::test {

// It has no members of its own; it only names the fixture for these tests.
class CadastrosTest : public FiscalDbTest {};

TEST_F(CadastrosTest, CadaLeituraDaLinhaVivaComNulosENenhumaSemLinha) {
    // Each table gets a live row, rows with NULL columns whose defaults are read, and a row with
    // apagado = 'S' that must not be found. lote_novo 5 exists for branches 12 and 13, so a lot is
    // found by the pair.
    Sql("INSERT INTO cfop (codigo, descricao, apagado) VALUES ('5102','Venda','N'),('5405',NULL,'N'),"
        "('6102','Apagado','S');"
        "INSERT INTO produto (produto_id, descricao, unidade, sittr, ncm, gtin14, cstpis, cstcofins, "
        "cstpis_ent,"
        " csosn, lista, tipo, apagado) VALUES (7,'Dipirona','CX','F','30049099','07891234567890','01','01',"
        " '50','102',2,2,'N'),(8,'Nulo',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,9,'N'),"
        " (9,'Apagado','UN','F','1','1','1','1','1','1',0,0,'S');"
        "INSERT INTO lote_novo (lote_novo_id, fillogica_id, produto_id, lote, fabricacao, validade, apagado)"
        " VALUES (5,12,7,'L-01','2025-01-10','2027-01-31','N'),(5,13,7,'OUTRA','2025-01-10',NULL,'N'),"
        " (6,12,7,'APAG',NULL,NULL,'S');"
        "INSERT INTO tipospgto_nfe (tipospgto_nfe_id, cod_meio_pgto, descricao, apagado) VALUES"
        " (3,'03','Cartao de Credito','N'),(4,'01','Apagado','S');"
        "INSERT INTO operacoes_fiscais (operacoes_fiscais_id, descricao, entrada_saida, apagado) VALUES"
        " (2,'Bonificacao','S','N'),(3,'Apagada','E','S');");

    auto cfop = TCFOPDao::GetCFOP("5102");
    ASSERT_TRUE(cfop);
    EXPECT_EQ(cfop->GetCodigo(), "5102");
    EXPECT_EQ(cfop->GetDescricao(), "Venda");
    // 5405 has a NULL description, which reads as an empty string.
    ASSERT_TRUE(TCFOPDao::GetCFOP("5405"));
    EXPECT_EQ(TCFOPDao::GetCFOP("5405")->GetDescricao(), "");
    // 6102 exists but is deleted; 9999 has no row.
    EXPECT_FALSE(TCFOPDao::GetCFOP("6102"));
    EXPECT_FALSE(TCFOPDao::GetCFOP("9999"));
    // The code is a value, never part of the statement.
    EXPECT_FALSE(TCFOPDao::GetCFOP("x\" or \"1\"=\"1"));

    auto p = TProdutoDao::GetProduto(7);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetProduto_Id(), 7);
    EXPECT_EQ(p->GetDescricao(), "Dipirona");
    EXPECT_EQ(p->GetUnidade(), "CX");
    EXPECT_EQ(p->GetSitTr(), "F");
    EXPECT_EQ(p->GetNcm(), "30049099");
    EXPECT_EQ(p->GetGtin14(), "07891234567890");
    EXPECT_EQ(p->GetCstPis(), "01");
    EXPECT_EQ(p->GetCstCofins(), "01");
    EXPECT_EQ(p->GetCstPisEnt(), "50");
    EXPECT_EQ(p->GetCsosn(), "102");
    EXPECT_EQ(p->GetLista(), 2);
    // tipo 2 reads as tpServico.
    EXPECT_EQ(p->GetTipo(), tpServico);
    // Product 8 has NULL in every column read below.
    auto nulo = TProdutoDao::GetProduto(8);
    ASSERT_TRUE(nulo);
    EXPECT_EQ(nulo->GetUnidade(), "");
    // A NULL lista reads as 0.
    EXPECT_EQ(nulo->GetLista(), 0);
    EXPECT_EQ(nulo->GetTipo(), tpProduto); // a code outside the enumeration
    // Product 9 is deleted.
    EXPECT_FALSE(TProdutoDao::GetProduto(9));

    // Lot 5 is asked for branch 12; the branch 13 row has the same id but another lote.
    auto lote = TLoteExDao::GetLote(5, 12);
    ASSERT_TRUE(lote);
    EXPECT_EQ(lote->GetLote(), "L-01");
    EXPECT_EQ(lote->GetFilLogicaId(), 12);
    EXPECT_EQ(lote->GetProdutoId(), 7);
    EXPECT_EQ(lote->GetFabricacao(), TDateTime::EncodeDate(2025, 1, 10));
    EXPECT_EQ(lote->GetValidade(), TDateTime::EncodeDate(2027, 1, 31));
    // A NULL validade gives a default TDateTime.
    EXPECT_EQ(TLoteExDao::GetLote(5, 13)->GetValidade(), TDateTime());
    // Lot 6 is deleted, and branch 14 has no lot 5.
    EXPECT_FALSE(TLoteExDao::GetLote(6, 12));
    EXPECT_FALSE(TLoteExDao::GetLote(5, 14));

    auto tipo = TTiposPgtoNFeDao::GetTipoPgto(3);
    ASSERT_TRUE(tipo);
    EXPECT_EQ(tipo->GetTiposPgtoNFeId(), 3);
    EXPECT_EQ(tipo->GetCodMeioPgto(), "03");
    EXPECT_EQ(tipo->GetDescricao(), "Cartao de Credito");
    // Payment type 4 is deleted.
    EXPECT_FALSE(TTiposPgtoNFeDao::GetTipoPgto(4));

    auto op = TOperacaoFiscalDao::GetOperacaoFiscal(2);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->GetOperacoesFiscaisId(), 2);
    EXPECT_EQ(op->GetDescricao(), "Bonificacao");
    EXPECT_EQ(op->GetEntradaSaida(), "S");
    EXPECT_FALSE(TOperacaoFiscalDao::GetOperacaoFiscal(3));
}

TEST_F(CadastrosTest, SerieDoTipoPelaLetraEmQueELida) {
    // Series 1 is deleted, so letter E leaves only series 2, whose utilizar_nfe is a lowercase
    // 's'. Letter O serves the four other-operation types, V the sale and F, with NULL
    // utilizar_nfe, the consumer sale. No row serves tnEntrada or tnDevolForn.
    Sql("INSERT INTO series (series_id, operacao_nota, serie, modelo, utilizar_nfe, apagado) VALUES"
        " (1,'E','2','55','S','S'),(2,'E','3','55','s','N'),(3,'O','9','55','S','N'),"
        " (4,'V','1','55','S','N'),(5,'F','1','65',NULL,'N');");
    struct Caso {
        TTipoNota tipo;
        int serieId; // 0: none
    };
    const Caso casos[] = {{tnEntrada, 0},
                          {tnVendaEmpresa, 2},
                          {tnOutrasOperProdEnt, 3},
                          {tnOutrasOperProdSai, 3},
                          {tnOutrasOperBensEnt, 3},
                          {tnOutrasOperBensSai, 3},
                          {tnVenda, 4},
                          {tnVendaConsumidor, 5},
                          {tnDevolForn, 0}};
    for (const Caso& c : casos) {
        auto s = TSerieDao::GetSerie(c.tipo);
        // A missing series counts as id 0; the type is printed when a case fails.
        EXPECT_EQ(s ? s->GetSeriesId() : 0, c.serieId) << int(c.tipo);
    }
    auto venda = TSerieDao::GetSerie(tnVenda);
    EXPECT_EQ(venda->GetSerie(), "1");
    EXPECT_EQ(venda->GetModelo(), "55");
    EXPECT_EQ(venda->GetOperacaoNota(), "V");
    EXPECT_TRUE(venda->GetUtilizarNfe());
    EXPECT_FALSE(TSerieDao::GetSerie(tnVendaEmpresa)->GetUtilizarNfe()); // "s" is not "S"
    // A NULL utilizar_nfe reads as false.
    EXPECT_FALSE(TSerieDao::GetSerie(tnVendaConsumidor)->GetUtilizarNfe());
}

TEST_F(CadastrosTest, ContrapartesComDocumentoPeloTipoDePessoa) {
    // Ana (F) and the shop (J) both hold a CPF and a CNPJ, so the document returned shows which
    // one tipo_pessoa picks. The supplier links live city 40, and the company links deleted city
    // 41.
    Sql("INSERT INTO clientes (clientes_id, nome, tipo_pessoa, cpf, cnpj, inscr, ender, numero, bairro,"
        " cidade, cidade_id, uf, cep, telefone, apagado) VALUES"
        " (1,'Ana','F','12345678909','11222333000181','ISENTO','Rua A',10,'Centro','Recife',0,'PE',"
        "  '50000000','8133330000','N'),"
        " (2,'Loja "
        "Ltda','J','12345678909','11222333000181',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,'N'),"
        " (3,'Apagado','F','1',NULL,NULL,NULL,0,NULL,NULL,0,NULL,NULL,NULL,'S');"
        "INSERT INTO cidade (cidade_id, nome_cidade, cod_cidade_ibge, uf, apagado) VALUES"
        " (40,'Olinda','2609600','PE','N'),(41,'Apagada','1','PE','S');"
        "INSERT INTO fornece (fornece_id, razao, fantasia, cnpj, ender, numero, cidade, uf, apagado) VALUES"
        " (4,'Distribuidora SA','Dist','44555666000199','Av B',200,'Olinda','PE','N'),"
        " (5,'Apagado',NULL,NULL,NULL,0,NULL,NULL,'S');"
        "UPDATE fornece SET cidade_id = 40 WHERE fornece_id = 4;"
        "INSERT INTO empresa (empresa_id, razao, cnpj, inscr, numero, apagado) VALUES"
        " (6,'Hospital X','77888999000155','123',NULL,'N'),(7,'Apagada',NULL,NULL,0,'S');"
        "UPDATE empresa SET cidade_id = 41 WHERE empresa_id = 6;");

    auto ana = TClienteDao::GetCliente(1);
    ASSERT_TRUE(ana);
    EXPECT_EQ(ana->GetId(), 1);
    EXPECT_EQ(ana->GetNome(), "Ana");
    EXPECT_EQ(ana->GetTipoPessoa(), "F");
    // tipo_pessoa F gives the CPF.
    EXPECT_EQ(ana->GetCnpjCpf(), "12345678909");
    EXPECT_EQ(ana->GetInscr(), "ISENTO");
    EXPECT_EQ(ana->GetEnder(), "Rua A");
    EXPECT_EQ(ana->GetNumero(), 10);
    EXPECT_EQ(ana->GetBairro(), "Centro");
    EXPECT_EQ(ana->GetCidade(), "Recife");
    EXPECT_EQ(ana->GetUf(), "PE");
    EXPECT_EQ(ana->GetCep(), "50000000");
    EXPECT_EQ(ana->GetTelefone(), "8133330000");
    EXPECT_FALSE(ana->GetCidadeIBGE()); // cidade_id 0
    auto loja = TClienteDao::GetCliente(2);
    ASSERT_TRUE(loja);
    // tipo_pessoa J gives the CNPJ; NULL numero and ender read as 0 and an empty string.
    EXPECT_EQ(loja->GetCnpjCpf(), "11222333000181");
    EXPECT_EQ(loja->GetNumero(), 0);
    EXPECT_EQ(loja->GetEnder(), "");
    EXPECT_FALSE(TClienteDao::GetCliente(3));

    auto f = TForneceDao::GetFornece(4);
    ASSERT_TRUE(f);
    // The name comes from razao, not from fantasia.
    EXPECT_EQ(f->GetNome(), "Distribuidora SA");
    EXPECT_EQ(f->GetCnpjCpf(), "44555666000199");
    EXPECT_EQ(f->GetNumero(), 200);
    EXPECT_EQ(f->GetCidade(), "Olinda");
    ASSERT_TRUE(f->GetCidadeIBGE());
    // The IBGE code is read through cidade_id 40 from the cidade table.
    EXPECT_EQ(f->GetCidadeIBGE()->GetCodCidadeIbge(), "2609600");
    EXPECT_FALSE(TForneceDao::GetFornece(5));

    auto e = TEmpresaDao::GetEmpresa(6);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetNome(), "Hospital X");
    EXPECT_EQ(e->GetCnpjCpf(), "77888999000155");
    EXPECT_EQ(e->GetInscr(), "123");
    // A NULL numero reads as 0.
    EXPECT_EQ(e->GetNumero(), 0);
    EXPECT_FALSE(e->GetCidadeIBGE()); // its city row is deleted
    // Company 7 is deleted, and 99 has no row.
    EXPECT_FALSE(TEmpresaDao::GetEmpresa(7));
    EXPECT_FALSE(TEmpresaDao::GetEmpresa(99));
}

} // namespace trondel::test
