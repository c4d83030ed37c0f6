/*
 * Checks how TNotaFiscalExDao::GetNotaFiscal turns rows of nota_fiscal and its child tables into
 * document objects, and how TNotaFiscalPgtosExDao::GetPagamentos reads payments. Each test seeds
 * rows through the fixture's Sql and Nota helpers, reads by document id and branch, and asserts on
 * the interfaces the result supports and the values they return. The type letter picks the class,
 * and coded columns map to enums or defaults. Items, lots, correction letters and recipient
 * manifests hang off the document, and payments feed an NFC-e's totals.
 */
#include "ApoioNotaFiscal.h"

#include <functional>

#include "fiscal/NotaFiscalExDao.h"
#include "fiscal/NotaFiscalPgtosExDao.h"

namespace trondel::test {
namespace {

using NotaFiscalLeitura = NotaFiscalDbTest;

// Row 1 exists, yet asking for it under branch 13 finds nothing, so the branch is part of the
// lookup key; id 2 has no row at all. Both cases give a null pointer rather than an exception.
TEST_F(NotaFiscalLeitura, SemLinhaNaoHaDocumento) {
    Nota(1, "V");
    EXPECT_EQ(TNotaFiscalExDao::GetNotaFiscal(1, 13), nullptr);
    EXPECT_EQ(TNotaFiscalExDao::GetNotaFiscal(2, 12), nullptr);
}

TEST_F(NotaFiscalLeitura, ClasseDoDocumentoPeloTipo) {
    // The client is a natural person ('F') with only a CPF, which the sale later reports as the
    // recipient document, with ISENTO as state registration.
    Sql("INSERT INTO clientes (clientes_id, nome, tipo_pessoa, cpf) VALUES (3, 'MARIA', 'F', '12345678909')");
    Nota(1, "V", "clientes_id", "3");
    // Lowercase 'f' still selects the NFC-e class, so the type letter is matched without regard to
    // case; its hora_saida is what gives the emission date a time.
    Nota(2, "f", "hora_saida, clientes_id", "'14:25:36', 3");
    Nota(3, "A");
    Nota(4, "T");
    Nota(5, "E");

    auto venda = TNotaFiscalExDao::GetNotaFiscal(1, 12);
    ASSERT_TRUE(Supports<INotaFiscalVenda>(venda));
    EXPECT_EQ(venda->GetTipoNota(), tnVenda);
    ASSERT_TRUE(IntfCast<INotaFiscalVenda>(venda)->GetCliente());
    EXPECT_EQ(venda->GetCnpjDest(), "12345678909");
    EXPECT_EQ(venda->GetInscrDest(), "ISENTO");

    auto nfce = TNotaFiscalExDao::GetNotaFiscal(2, 12);
    ASSERT_TRUE(Supports<INotaFiscalVendaConsumidor>(nfce));
    EXPECT_EQ(nfce->GetTipoNota(), tnVendaConsumidor);
    // For an NFC-e the emission date joins the row's date with hora_saida: 2024-03-05 plus
    // 14:25:36.
    EXPECT_EQ(nfce->GetDataEmissao(), TDateTime::EncodeDateTime(2024, 3, 5, 14, 25, 36));
    EXPECT_EQ(nfce->GetHoraSaidaEntrada(), TDateTime::EncodeTime(14, 25, 36));
    // GetIdDest is the row's clientes_id, 3 here.
    EXPECT_EQ(nfce->GetIdDest(), 3);
    // Other kinds keep the emission date as a date.
    EXPECT_EQ(venda->GetDataEmissao(), TDateTime::EncodeDate(2024, 3, 5));

    // Type 'A' has no subclass of its own: it loads as the base TNotaFiscalEx, and only the type
    // enum tells it apart.
    auto sat = TNotaFiscalExDao::GetNotaFiscal(3, 12);
    ASSERT_TRUE(sat);
    EXPECT_EQ(sat->GetClassType().ClassName, "TNotaFiscalEx");
    EXPECT_EQ(sat->GetTipoNota(), tnSATCFe);

    // Type 'T' maps to the entity name NotaFiscalTransf, which the factory does not know, so
    // reading throws EUnregistredEntity and its message must quote that name.
    try {
        TNotaFiscalExDao::GetNotaFiscal(4, 12);
        FAIL() << "a transfer was read";
    } catch (const EUnregistredEntity& e) {
        EXPECT_NE(std::string(e.what()).find("\"NotaFiscalTransf\""), std::string::npos) << e.what();
    }

    auto entrada = TNotaFiscalExDao::GetNotaFiscal(5, 12);
    ASSERT_TRUE(Supports<INotaFiscalEntrada>(entrada));
    // An entry document carries the branch it was read for, and its recipient name comes from the
    // branch record, not from a client.
    EXPECT_EQ(entrada->GetFilial()->GetFilialId(), 12);
    EXPECT_EQ(entrada->GetRazaoDest(), "DROGARIA DOZE");
}

// One column of the row at a time, each on a document of its own.
TEST_F(NotaFiscalLeitura, ColunasCodificadasEConversoes) {
    // Each case writes one column of a fresh 'F' document and checks one getter. Status letters
    // are read without case ('p' is processed), and an empty or NULL status means continuous form.
    // ambiente_nfe keeps 2 and 9 but turns 5 into 0; frete_conta keeps '1' and falls back to 9 for
    // '' and '7'; tipo_pagto falls back to 2 unless the whole text is a number, so '1x' gives 2;
    // conferida is true only for uppercase 'S'; emit_crt 4 reads as not defined.
    struct Caso {
        const char* coluna;
        // An SQL literal, quotes included, so the empty string and NULL are separate cases.
        const char* valor;
        // Receives the loaded document and holds the expectations for that one column.
        std::function<void(const INotaFiscalEx&)> confere;
    } casos[] = {
        {"status_nfe", "''", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetStatusNfe(), snFormContinuo); }},
        {"status_nfe", "NULL", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetStatusNfe(), snFormContinuo); }},
        {"status_nfe", "'p'", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetStatusNfe(), snProcessada); }},
        {"status_nfe", "'D'", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetStatusNfe(), snDenegada); }},
        {"ambiente_nfe", "2", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetAmbienteNfe(), 2); }},
        {"ambiente_nfe", "5", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetAmbienteNfe(), 0); }},
        {"ambiente_nfe", "9", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetAmbienteNfe(), 9); }},
        {"frete_conta", "''", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetFreteConta(), 9); }},
        {"frete_conta", "'1'", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetFreteConta(), 1); }},
        {"frete_conta", "'7'", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetFreteConta(), 9); }},
        {"tipo_pagto", "'abc'", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetTipoPagto(), 2); }},
        {"tipo_pagto", "''", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetTipoPagto(), 2); }},
        {"tipo_pagto", "'1x'", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetTipoPagto(), 2); }},
        {"tipo_pagto", "'0'", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetTipoPagto(), 0); }},
        {"conferida", "'s'", [](const INotaFiscalEx& n) { EXPECT_FALSE(n.GetConferida()); }},
        {"conferida", "'S'", [](const INotaFiscalEx& n) { EXPECT_TRUE(n.GetConferida()); }},
        {"emit_crt", "3",
         [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetRegimeTributarioEmit(), rneRegimeNormal); }},
        {"emit_crt", "4",
         [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetRegimeTributarioEmit(), rneNaoDefinido); }},
        {"tipo_danfe", "258", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetTipoDanfe(), 2); }},
        {"numlanc", "1099511627776",
         [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetNumLanc(), int64_t{1} << 40); }},
        {"tempo_envio", "-5000000000",
         [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetTempoEnvio(), -5000000000); }},
        {"data_protocolo", "NULL",
         [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetDataProtocolo(), TDateTime()); }},
        {"data_protocolo", "'2024-03-05 10:11:12'",
         [](const INotaFiscalEx& n) {
             // A datetime column keeps both date and time, unlike the bare emission date of the
             // non-NFC-e kinds.
             EXPECT_EQ(n.GetDataProtocolo(), TDateTime::EncodeDateTime(2024, 3, 5, 10, 11, 12));
         }},
        {"chave", "'35240311222333000144650010000012341123456789'",
         [](const INotaFiscalEx& n) {
             // The whole 44-character key is kept as read.
             EXPECT_EQ(n.GetChave().Chave, "35240311222333000144650010000012341123456789");
             // The eight characters before the last one form the numeric code, here 12345678.
             EXPECT_EQ(n.GetChave().CodigoNumerico, "12345678");
             // The last character is the check digit, 9.
             EXPECT_EQ(n.GetChave().DigitoVerificador, "9");
             // Reserva stays empty for a key read from the database.
             EXPECT_EQ(n.GetChave().Reserva, "");
         }},
        {"chave", "''", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetChave(), TNFeChave{}); }},
        {"valor_frete", "7.5", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetValorFrete(), Currency()); }},
        {"razao_emit", "''", [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetRazaoEmit(), "DOZE FARMA"); }},
        {"razao_emit", "'OUTRA RAZAO'",
         [](const INotaFiscalEx& n) { EXPECT_EQ(n.GetRazaoEmit(), "OUTRA RAZAO"); }},
    };
    // tipo_danfe 258 comes back as 2, which is 258 modulo 256; numlanc 2^40 and tempo_envio
    // -5000000000 lie outside 32 bits, so those cases show that 64-bit values survive. An empty
    // razao_emit falls back to the branch's name, while a non-empty one wins. Ids count up from
    // 101, one fresh document per case, so no case sees another's column.
    int id = 100;
    for (const Caso& c : casos) {
        // Labels any failure with the column and literal, since the loop runs 28 cases.
        SCOPED_TRACE(std::string(c.coluna) + " = " + c.valor);
        // Nota takes the id, the type letter, a column list and a matching value list; here each
        // list holds one entry.
        Nota(++id, "F", c.coluna, c.valor);
        auto nota = TNotaFiscalExDao::GetNotaFiscal(id, 12);
        // Stops this case if nothing loaded, since confere dereferences the document.
        ASSERT_TRUE(nota);
        c.confere(*nota);
    }
}

TEST_F(NotaFiscalLeitura, SoAHoraDeSaidaIlegivelEPerdoada) {
    // Older databases keep the time as text; one that does not read is taken as no time at all.
    Sql("ALTER TABLE nota_fiscal MODIFY hora_saida VARCHAR(10) NULL");
    // '25h99' is not a valid time: hour 25, minute 99.
    Nota(1, "F", "hora_saida", "'25h99'");
    auto nota = TNotaFiscalExDao::GetNotaFiscal(1, 12);
    ASSERT_TRUE(nota);
    // The unreadable text gives the zero TDateTime instead of an error.
    EXPECT_EQ(nota->GetHoraSaidaEntrada(), TDateTime());
    // With no time, even this 'F' document keeps its emission date as a bare date.
    EXPECT_EQ(nota->GetDataEmissao(), TDateTime::EncodeDate(2024, 3, 5));

    // The 64-bit columns must come as 64-bit integers.
    Sql("ALTER TABLE nota_fiscal MODIFY tempo_envio INT NULL");
    // With tempo_envio narrowed to INT the read fails with SqlError instead of converting, unlike
    // the forgiven time column.
    EXPECT_THROW(TNotaFiscalExDao::GetNotaFiscal(1, 12), SqlError);
}

TEST_F(NotaFiscalLeitura, LinhaComTudoNuloCarrega) {
    // Starts from a normal 'F' row, then nulls every nullable column.
    Nota(7, "F");
    std::string sets;
    // The list comes from the live schema through information_schema, taking every nullable column
    // of nota_fiscal except tipo_nota.
    auto colunas = db.Admin().Query(
        "SELECT column_name FROM information_schema.columns WHERE table_schema = database() AND "
        "table_name = 'nota_fiscal' AND is_nullable = 'YES' AND column_name <> 'tipo_nota'");
    for (; !colunas->Eof(); colunas->Next())
        sets += (sets.empty() ? "" : ", ") + colunas->Field(0).AsString() + " = NULL";
    // An empty list would make "SET  WHERE", which is not valid SQL, so the test stops first.
    ASSERT_FALSE(sets.empty());
    Sql("UPDATE nota_fiscal SET " + sets + " WHERE nota_fiscal_id = 7");

    auto nota = TNotaFiscalExDao::GetNotaFiscal(7, 12);
    ASSERT_TRUE(nota);
    EXPECT_EQ(nota->GetHoraSaidaEntrada(), TDateTime());
    EXPECT_EQ(nota->GetDataEmissao(), TDateTime::EncodeDate(2024, 3, 5));
    // All NULL gives the same defaults as the empty cases of the column table: continuous form,
    // freight 9, payment type 2.
    EXPECT_EQ(nota->GetStatusNfe(), snFormContinuo);
    EXPECT_EQ(nota->GetFreteConta(), 9);
    EXPECT_EQ(nota->GetTipoPagto(), 2);
    // Missing numbers become 0 and missing links (CFOP, correction letter, manifest) null
    // pointers; the item list exists but is empty.
    EXPECT_EQ(nota->GetNumLanc(), 0);
    EXPECT_EQ(nota->GetCfop(), nullptr);
    EXPECT_EQ(nota->GetCartaCorrecao(), nullptr);
    EXPECT_EQ(nota->GetManifestoDestinatario(), nullptr);
    EXPECT_TRUE(nota->GetItens()->IsEmpty());
}

TEST_F(NotaFiscalLeitura, ItensNaOrdemDoBancoComLotesECfopDaSerieQuandoFalta) {
    // Seeds two CFOP codes, series 8 whose rule maps Cst 000 to 5102, product 40 with tax
    // situation 000, and lot 900 of branch 12.
    Sql("INSERT INTO cfop (codigo) VALUES ('5102'), ('5405');"
        "INSERT INTO series (series_id, operacao_nota, serie) VALUES (8, 'V', '2');"
        "INSERT INTO serie_st_cfop (serie_id, st, cfop) VALUES (8, '000', '5102');"
        "INSERT INTO produto (produto_id, descricao, sittr) VALUES (40, 'AAS 100MG', '000');"
        "INSERT INTO lote_novo (lote_novo_id, fillogica_id, produto_id, lote) VALUES (900, 12, 40, 'L900');");
    Nota(1, "V");
    // Four items of document 1: 30 with the unknown CFOP 9999, 10 with 5405, 20 with neither Cst
    // nor CFOP, and 40, then marked deleted. Item 50 and lot 3 belong to document 2; lot 3 even
    // names item 10, so lots must be matched by document as well. Lot 2 points at lote_novo 901,
    // which has no row.
    Sql("INSERT INTO nota_fiscal_item (nota_fiscal_item_id, filial_id, nota_fiscal_id, produto_id, st, cfop, "
        "quant, valor_unit) VALUES "
        "(30, 12, 1, 40, '000', '9999', 1, 1.0000), (10, 12, 1, 40, '060', '5405', 2, 2.0000), "
        "(20, 12, 1, 40, '', NULL, 3, 3.0000), (40, 12, 1, 40, '000', '5405', 4, 4.0000);"
        "UPDATE nota_fiscal_item SET apagado = 'S' WHERE nota_fiscal_item_id = 40;"
        "INSERT INTO nota_fiscal_item (nota_fiscal_item_id, filial_id, nota_fiscal_id, st) VALUES (50, 12, "
        "2, "
        "'000');"
        "INSERT INTO nota_fiscal_item_lote (nota_fiscal_item_lote_id, filial_id, nota_fiscal_id, "
        "nota_fiscal_item_id, lote_novo_id, qtde) VALUES (1, 12, 1, 10, 900, 2), (2, 12, 1, 10, 901, 5), "
        "(3, 12, 2, 10, 900, 9)");

    // What the server gives for the same condition is the order the document keeps.
    std::vector<int> esperado;
    // Deleted item 40 is excluded, leaving 30, 10 and 20 in whatever order the server returns for
    // this query without ORDER BY.
    auto linhas =
        db.Admin().Query("SELECT nota_fiscal_item_id FROM nota_fiscal_item WHERE nota_fiscal_id = 1 "
                         "AND filial_id = 12 AND apagado <> \"S\"");
    for (; !linhas->Eof(); linhas->Next())
        esperado.push_back(linhas->Field(0).AsInteger());
    // Three: item 40 is deleted and item 50 belongs to another document.
    ASSERT_EQ(esperado.size(), 3u);

    auto nota = TNotaFiscalExDao::GetNotaFiscal(1, 12);
    ASSERT_TRUE(nota);
    ASSERT_EQ(nota->GetItens()->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        auto item = IntfCast<INotaFiscalItemEx>(nota->GetItens()->Get(i));
        SCOPED_TRACE(item->GetNotaFiscalItemId());
        EXPECT_EQ(item->GetNotaFiscalItemId(), esperado[static_cast<size_t>(i)]);
        // Each item points back to the very document object that holds it.
        EXPECT_EQ(item->GetNotaFiscalEx(), nota);
        ASSERT_TRUE(item->GetProduto());
        EXPECT_EQ(item->GetProduto()->GetProduto_Id(), 40);
        ASSERT_TRUE(item->GetCfop());
        switch (item->GetNotaFiscalItemId()) {
        case 30: // code 9999 is not in the CFOP table: the series rule of Cst 000 gives 5102
            EXPECT_EQ(item->GetCfop()->GetCodigo(), "5102");
            EXPECT_TRUE(item->GetLotes()->IsEmpty());
            break;
        case 20: // no Cst: the product's 000
            EXPECT_EQ(item->GetCst(), "000");
            EXPECT_EQ(item->GetCfop()->GetCodigo(), "5102");
            break;
        // Item 10 gets both of its lots on document 1 but not lot 3, which is on document 2.
        case 10: {
            EXPECT_EQ(item->GetCfop()->GetCodigo(), "5405");
            ASSERT_EQ(item->GetLotes()->Count(), 2);
            auto lote = IntfCast<INotaFiscalItemLoteEx>(item->GetLotes()->Get(0));
            EXPECT_EQ(lote->GetNotaFiscalItemLoteId(), 1);
            EXPECT_EQ(lote->GetQtde(), 2);
            // Each lot points back to its item.
            EXPECT_EQ(lote->GetNotaFiscalItem(), item);
            ASSERT_TRUE(lote->GetLote());
            EXPECT_EQ(lote->GetLote()->GetLote(), "L900");
            // A lot missing from lote_novo is still a lot of the item, without its record.
            EXPECT_EQ(IntfCast<INotaFiscalItemLoteEx>(item->GetLotes()->Get(1))->GetLote(), nullptr);
            break;
        }
        }
    }
    // The product total sums quantity times unit price of the live items: 1×1 + 2×2 + 3×3 = 14,
    // raw 140000 at four decimal places; item 40's 4×4 is left out.
    EXPECT_EQ(nota->GetTotalProdutos(), Currency::FromRaw((1 * 1 + 2 * 2 + 3 * 3) * 10000));
}

TEST_F(NotaFiscalLeitura, DocumentoLidoSeLiberaSozinhoEPublicaSoOQueDeve) {
    // Child rows go in before the document row; nothing is read until GetNotaFiscal. The lot's
    // lote_novo_id 0 names no inserted lot.
    Sql("INSERT INTO nota_fiscal_item (nota_fiscal_item_id, filial_id, nota_fiscal_id, st, cfop) VALUES "
        "(1, 12, 3, '000', '5102');"
        "INSERT INTO nota_fiscal_item_lote (nota_fiscal_item_lote_id, filial_id, nota_fiscal_id, "
        "nota_fiscal_item_id, lote_novo_id, qtde) VALUES (1, 12, 3, 1, 0, 1)");
    Nota(3, "F", "ambiente_nfe, num_nota", "2, 345");
    auto nota = TNotaFiscalExDao::GetNotaFiscal(3, 12);
    ASSERT_TRUE(nota);
    ASSERT_EQ(nota->GetItens()->Count(), 1);
    // ToXML writes published properties with their type names, so NumNota shows as an Integer and
    // the items as a TBaseList.
    const std::string xml = nota->ToXML();
    EXPECT_NE(xml.find("<NumNota Type=\"Integer\">345</NumNota>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Itens Type=\"TBaseList\">"), std::string::npos) << xml;
    // GetProperties lists what is published: Pagamentos is, the transmission settings below are
    // not.
    const TPropertyTable& publicadas = dynamic_cast<const TBaseClass&>(*nota).GetProperties();
    EXPECT_TRUE(publicadas.Find("Pagamentos"));
    for (const char* oculta : {"AmbienteNfe", "TipoDanfe", "IndPresenca", "TipoEmissao", "FreteConta"})
        EXPECT_FALSE(publicadas.Find(oculta)) << oculta;

    // Items and lots point back without holding the document alive.
    std::weak_ptr<INotaFiscalEx> documento = nota;
    // The lot is reached through item 0 only; after the reset nothing else holds it.
    std::weak_ptr<IInterface> lote =
        IntfCast<INotaFiscalItemEx>(nota->GetItens()->Get(0))->GetLotes()->Get(0);
    // Dropping the only strong reference must free document, items and lots, which the weak
    // pointers confirm; back pointers that owned their parent would form a cycle and keep all of
    // them alive.
    nota.reset();
    EXPECT_TRUE(documento.expired());
    EXPECT_TRUE(lote.expired());
}

TEST_F(NotaFiscalLeitura, CartaDeCorrecaoEManifestoMaisRecente) {
    // An entry document, type 'E'.
    Nota(1, "E");
    // Correction letter 1 is deleted, so 2 is the one read; its xml holds a non-ASCII byte that
    // must come back unchanged. Manifest 6 has both the highest id and the latest event time, and
    // manifest 4 has no time at all.
    Sql("INSERT INTO nota_fiscal_cce (nota_fiscal_cce_id, filial_id, nota_fiscal_id, texto_correcao, xml, "
        "num_correcao, apagado) VALUES (1, 12, 1, 'apagada', '<x/>', 1, 'S'), (2, 12, 1, 'valida', "
        "'<evento>\xE7</evento>', 2, 'N');"
        "INSERT INTO nota_fiscal_manif_dest (nota_fiscal_manif_dest_id, filial_id, nota_fiscal_id, "
        "tipo_manifesto, tipo_retorno_manifesto, num_protocolo, data_hora_evento) VALUES "
        "(5, 12, 1, 0, 0, 'P5', '2024-03-06 10:00:00'), (6, 12, 1, 7, 1, 'P6', '2024-03-07 11:00:00'), "
        "(4, 12, 1, 2, 0, 'P4', NULL)");
    auto nota = TNotaFiscalExDao::GetNotaFiscal(1, 12);
    ASSERT_TRUE(nota);
    ASSERT_TRUE(nota->GetCartaCorrecao());
    EXPECT_EQ(nota->GetCartaCorrecao()->GetTextoCorrecao(), "valida");
    EXPECT_EQ(nota->GetCartaCorrecao()->GetXml(), "<evento>\xE7</evento>");
    EXPECT_EQ(nota->GetCartaCorrecao()->GetNumCorrecao(), 2);
    ASSERT_TRUE(nota->GetManifestoDestinatario());
    // 6 is picked whether the order is by id or by event time.
    EXPECT_EQ(nota->GetManifestoDestinatario()->GetManifDestID(), 6);
    EXPECT_EQ(nota->GetManifestoDestinatario()->GetNumProtocolo(), "P6");
    EXPECT_EQ(nota->GetManifestoDestinatario()->GetTipoManifesto(), tmConfirmacaoOperacao); // 7 is unknown
    // Return code 1 reads as not linked.
    EXPECT_EQ(nota->GetManifestoDestinatario()->GetTipoRetornoManifesto(), trmNaoVinculado);
    EXPECT_EQ(nota->GetManifestoDestinatario()->GetDataHoraEvento(),
              TDateTime::EncodeDateTime(2024, 3, 7, 11, 0, 0));
}

TEST_F(NotaFiscalLeitura, PagamentosComDadosDeCartao) {
    // Payments of document 9: 1 is cash paying 50 for 30, 2 is a card with a lowercase 's' flag, 3
    // is deleted and 4 belongs to document 8. Only payment 2 has card data.
    Sql("INSERT INTO tipospgto_nfe (tipospgto_nfe_id, cod_meio_pgto, descricao) VALUES (1, '01', "
        "'DINHEIRO'), "
        "(3, '03', 'CARTAO CREDITO');"
        "INSERT INTO nota_fiscal_pgtos (nota_fiscal_pgtos_id, filial_id, nota_fiscal_id, tipospgto_nfe_id, "
        "valor, valor_pago, compoe_total_diario, apagado) VALUES (1, 12, 9, 1, 30.0000, 50.0000, 'S', 'N'), "
        "(2, 12, 9, 3, 70.0000, 70.0000, 's', 'N'), (3, 12, 9, 1, 1.0000, 1.0000, 'S', 'S'), "
        "(4, 12, 8, 1, 1.0000, 1.0000, 'S', 'N');"
        "INSERT INTO nota_fiscal_pgtos_cartao (filial_id, nota_fiscal_id, nota_fiscal_pgtos_id, "
        "tipospgto_nfe_id, tipo_integracao, nsu, bandeira, cnpj_credenciadora, solucao_tef_id, "
        "credenc_tef_id, status_credenc_tef) VALUES (12, 9, 2, 3, 1, '000123', 2, '01027058000191', 2, 15, "
        "1)");
    auto pagamentos = TNotaFiscalPgtosExDao::GetPagamentos(9, 12);
    // The deleted and the foreign payment are left out.
    ASSERT_EQ(pagamentos->Count(), 2);
    auto dinheiro = IntfCast<INotaFiscalPagamento>(pagamentos->Get(0));
    auto cartao = IntfCast<INotaFiscalPagamento>(pagamentos->Get(1));
    // The test does not rely on list order: it swaps the pair when payment 1 came second.
    if (dinheiro->GetNotaFiscalPgtoId() != 1)
        std::swap(dinheiro, cartao);
    EXPECT_TRUE(dinheiro->GetCompoeTotalDiario());
    EXPECT_EQ(dinheiro->GetCartao(), nullptr);
    ASSERT_TRUE(dinheiro->GetTiposPgtoNFe());
    EXPECT_EQ(dinheiro->GetTiposPgtoNFe()->GetDescricao(), "DINHEIRO");
    EXPECT_FALSE(cartao->GetCompoeTotalDiario()); // "s" is not a flag
    ASSERT_TRUE(cartao->GetCartao());
    // The NSU stays text, leading zeros included.
    EXPECT_EQ(cartao->GetCartao()->GetNsu(), "000123");
    EXPECT_EQ(cartao->GetCartao()->GetBandeira(), 2);
    ASSERT_TRUE(cartao->GetCartao()->GetCredenciadora());
    // solucao_tef_id 2 and status_credenc_tef 1 map to these enum values, and the CNPJ comes from
    // the card row.
    EXPECT_EQ(cartao->GetCartao()->GetCredenciadora()->GetSolucaoTef(), stSitef);
    EXPECT_EQ(cartao->GetCartao()->GetCredenciadora()->GetStatus(), sctMapeada);
    EXPECT_EQ(cartao->GetCartao()->GetCredenciadora()->GetCNPJ(), "01027058000191");

    // A new NFC-e from the factory totals whatever payments it is given.
    auto nfce = IntfCast<INotaFiscalVendaConsumidor>(TFactory::CreateEntity("NotaFiscalVendaConsumidor"));
    nfce->GetPagamentos()->AddAll(pagamentos);
    // The total 100 is 30 + 70 from the valor column; the change 20 is the cash paid, 50, less its
    // 30.
    EXPECT_EQ(nfce->GetTotalTiposPagto(), Currency::FromRaw(1000000));
    EXPECT_EQ(nfce->GetTroco(), Currency::FromRaw(200000));
}

} // namespace
} // namespace trondel::test
