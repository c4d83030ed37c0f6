/*
 * These tests check what TNotaFiscalExDao::GravarCancelamento writes, by reading the tables back
 * after each call. It sets the cancellation columns of nota_fiscal, stores the XML in
 * xml_nfe_canc, and, for an authorised NFC-e when its second argument is true, takes the counted
 * payments out of total_diario_pagamento and esp_total_diario_pagamento and sets their
 * compoe_total_diario to 'N'. Cancelada prepares a loaded document. Coluna, Contar, Totais and
 * Flags turn table state into strings that each test compares with an expected value.
 */
#include "ApoioNotaFiscal.h"

#include "fiscal/NotaFiscalExDao.h"
#include "settings/ConfigSistemaVEK.h"

namespace trondel::test {
namespace {

// An NF-e (1) and an NFC-e (2) of branch 12, both authorised; the NFC-e paid in cash (counted in a
// daily total of 200.00), by card (counted, no total yet) and by PIX (already taken out).
class NotaFiscalCancelamento : public NotaFiscalDbTest {
protected:
    void SetUp() override {
        NotaFiscalDbTest::SetUp();
        IniciarModuloVolmera(); // started with the program; the cancellation's follow-ups use it
        // Document 1 is model 55 (NF-e) and document 2 is model 65 (NFC-e), both with status 'P',
        // which these tests treat as authorised.
        Nota(1, "V", "status_nfe, modelo", "'P', '55'");
        Nota(2, "F", "status_nfe, modelo, hora_saida", "'P', '65', '14:00:00'");
        // Payment 1 is cash, 150 and counted. Payment 2 is card, 150 and counted. Payment 3 is
        // PIX, 20 and not counted. The only daily total is cash, with id 25 and 200.00, mirrored
        // in the esp_ table.
        Sql("INSERT INTO tipospgto_nfe (tipospgto_nfe_id, cod_meio_pgto, descricao) VALUES (1, '01', "
            "'DINHEIRO'), (3, '03', 'CARTAO CREDITO'), (4, '17', 'PIX');"
            "INSERT INTO nota_fiscal_pgtos (nota_fiscal_pgtos_id, filial_id, nota_fiscal_id, "
            "tipospgto_nfe_id, "
            "valor, valor_pago, compoe_total_diario) VALUES (1, 12, 2, 1, 150.0000, 150.0000, 'S'), "
            "(2, 12, 2, 3, 150.0000, 150.0000, 'S'), (3, 12, 2, 4, 20.0000, 20.0000, 'N');"
            "INSERT INTO total_diario_pagamento (total_diario_pagamento_id, filial_id, data_mov, "
            "meio_pagamento, "
            "tipo_documento, valor_total) VALUES (25, 12, '2024-03-05', 'DINHEIRO', 3, 200.0000);"
            "INSERT INTO esp_total_diario_pagamento (filial_id, total_diario_pagamento_id, data_mov, "
            "meio_pagamento, tipo_documento, valor_total) VALUES (12, 25, '2024-03-05', 'DINHEIRO', 3, "
            "200.0000)");
    }

    // Fixed protocol and date, so later column reads can be compared with these exact values.
    INotaFiscalExPtr Cancelada(int id, const std::string& xml) {
        auto nota = TNotaFiscalExDao::GetNotaFiscal(id, 12);
        EXPECT_TRUE(nota);
        nota->SetProtoCancNFe("135240000000123");
        nota->SetDataCancelamento(TDateTime::EncodeDateTime(2024, 3, 6, 15, 45, 10));
        nota->SetXmlCancNfe(xml);
        return nota;
    }
    std::string Coluna(const std::string& coluna, int id) {
        return Texto("SELECT " + coluna +
                     " FROM nota_fiscal WHERE filial_id = 12 AND nota_fiscal_id = " + std::to_string(id));
    }
    int Contar(const std::string& tabela) { return std::stoi(Texto("SELECT COUNT(*) FROM " + tabela)); }
    // Daily totals as "meio=valor;" in order of name, so the fixture gives "DINHEIRO=200;".
    std::string Totais() {
        std::string texto;
        auto linhas = db.Admin().Query(
            "SELECT meio_pagamento, valor_total FROM total_diario_pagamento ORDER BY meio_pagamento");
        for (; !linhas->Eof(); linhas->Next())
            texto += linhas->Field(0).AsString() + "=" + linhas->Field(1).AsCurrency().ToString() + ";";
        return texto;
    }
    // compoe_total_diario of document 2's payments in id order. The fixture gives "SSN": cash and
    // card counted, PIX not.
    std::string Flags() {
        std::string texto;
        auto linhas =
            db.Admin().Query("SELECT compoe_total_diario FROM nota_fiscal_pgtos WHERE nota_fiscal_id "
                             "= 2 ORDER BY nota_fiscal_pgtos_id");
        for (; !linhas->Eof(); linhas->Next())
            texto += linhas->Field(0).AsString();
        return texto;
    }
};

// With an id that matches no row, the update changes nothing. The call then returns false and does
// none of the follow-up writes, even with totals asked for.
TEST_F(NotaFiscalCancelamento, SemLinhaAtualizadaNadaMais) {
    auto nota = Cancelada(2, "<procEventoNFe/>");
    nota->SetNotaFiscalId(99); // no such row
    EXPECT_FALSE(TNotaFiscalExDao::GravarCancelamento(nota, true));
    EXPECT_FALSE(nota->GetCancelada());
    EXPECT_EQ(Contar("xml_nfe_canc"), 0);
    EXPECT_EQ(Coluna("cancelada", 2), "N");
    EXPECT_EQ(Totais(), "DINHEIRO=200;");
    EXPECT_EQ(Flags(), "SSN");
}

// An empty XML writes no xml_nfe_canc row, yet the document is still marked as cancelled. Document
// 2 stays untouched.
TEST_F(NotaFiscalCancelamento, SemXmlMarcaODocumentoEPronto) {
    auto nota = Cancelada(1, "");
    EXPECT_TRUE(TNotaFiscalExDao::GravarCancelamento(nota, false));
    EXPECT_TRUE(nota->GetCancelada());
    EXPECT_EQ(Contar("xml_nfe_canc"), 0);
    EXPECT_EQ(Coluna("cancelada", 1), "S");
    // Bound as a date: the time of day is not written.
    EXPECT_EQ(Coluna("DATE_FORMAT(data_cancelamento, '%Y-%m-%d %H:%i:%s')", 1), "2024-03-06 00:00:00");
    EXPECT_EQ(Coluna("proto_canc_nfe", 1), "135240000000123");
    EXPECT_EQ(Coluna("cance_usuario_id", 1), "0");
    EXPECT_EQ(Coluna("lojas_leram", 1), TConfigSistemaVEK::LojasLeram());
    EXPECT_EQ(Coluna("cancelada", 2), "N");
}

// The triggers log the connection behind each write. The nota_fiscal update must come from DBLocal
// and the XML insert from BancodeDados. The ASSERT_NE matters because if both handles shared one
// connection, the test would prove nothing.
TEST_F(NotaFiscalCancelamento, DocumentoNaSegundaConexaoEXmlNaPrincipalByteAByte) {
    Sql("CREATE TABLE log_conexao (tabela VARCHAR(20), conexao BIGINT);"
        "CREATE TRIGGER nf_canc AFTER UPDATE ON nota_fiscal FOR EACH ROW "
        "INSERT INTO log_conexao VALUES ('nota_fiscal', CONNECTION_ID());"
        "CREATE TRIGGER xml_canc AFTER INSERT ON xml_nfe_canc FOR EACH ROW "
        "INSERT INTO log_conexao VALUES ('xml_nfe_canc', CONNECTION_ID())");
    const std::string principal = dmGerente().BancodeDados().Scalar("SELECT CONNECTION_ID()").AsString();
    const std::string segunda = dmGerente().DBLocal().Scalar("SELECT CONNECTION_ID()").AsString();
    ASSERT_NE(principal, segunda);

    // UTF-8 as the authority sends it, a Windows-1252 byte, CR LF, quotes and a backslash.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<procEventoNFe>"
                            "<xJust>Devolu\xC3\xA7\xC3\xA3o 'a' \\ \xE7</xJust></procEventoNFe>";
    auto nota = Cancelada(1, xml);
    EXPECT_TRUE(TNotaFiscalExDao::GravarCancelamento(nota, false));
    EXPECT_EQ(Texto("SELECT xml_canc FROM xml_nfe_canc WHERE filial_id = 12 AND nota_fiscal_id = 1"), xml);
    EXPECT_EQ(Texto("SELECT lojas_leram FROM xml_nfe_canc"), TConfigSistemaVEK::LojasLeram());
    EXPECT_EQ(Texto("SELECT conexao FROM log_conexao WHERE tabela = 'nota_fiscal'"), segunda);
    EXPECT_EQ(Texto("SELECT conexao FROM log_conexao WHERE tabela = 'xml_nfe_canc'"), principal);
}

// A second XML for the same document replaces the first, and the payment totals are still
// reversed.
TEST_F(NotaFiscalCancelamento, XmlJaGravadoESubstituidoEOsTotaisSeguem) {
    Sql("INSERT INTO xml_nfe_canc (filial_id, nota_fiscal_id, xml_canc) VALUES (12, 2, '<antigo/>')");
    auto nota = Cancelada(2, "<novo/>");
    // The replace overwrites the row (the server counts two rows): the XML is stored all the same.
    EXPECT_TRUE(TNotaFiscalExDao::GravarCancelamento(nota, true));
    EXPECT_TRUE(nota->GetCancelada());
    EXPECT_EQ(Coluna("cancelada", 2), "S");
    EXPECT_EQ(Texto("SELECT xml_canc FROM xml_nfe_canc WHERE nota_fiscal_id = 2"), "<novo/>");
    EXPECT_EQ(Totais(), "CARTAO CREDITO=-150;DINHEIRO=50;");
    EXPECT_EQ(Flags(), "NNN");
}

// Three cases leave the totals and flags as the fixture set them: totals not asked for, an NFC-e
// not authorised, and an NF-e.
TEST_F(NotaFiscalCancelamento, TotaisSoQuandoPedidoEmNFCeAutorizada) {
    // Not asked for.
    EXPECT_TRUE(TNotaFiscalExDao::GravarCancelamento(Cancelada(2, "<a/>"), false));
    EXPECT_EQ(Totais(), "DINHEIRO=200;");
    EXPECT_EQ(Flags(), "SSN");

    // Asked for, but the NFC-e was never authorised.
    Sql("DELETE FROM xml_nfe_canc; UPDATE nota_fiscal SET status_nfe = 'E', cancelada = 'N' WHERE "
        "nota_fiscal_id = 2");
    // Status 'E' with cancelada reset to 'N' makes document 2 an NFC-e that was never authorised.
    EXPECT_TRUE(TNotaFiscalExDao::GravarCancelamento(Cancelada(2, "<a/>"), true));
    EXPECT_EQ(Totais(), "DINHEIRO=200;");
    EXPECT_EQ(Flags(), "SSN");

    // An NF-e has no daily totals.
    EXPECT_TRUE(TNotaFiscalExDao::GravarCancelamento(Cancelada(1, "<a/>"), true));
    EXPECT_EQ(Totais(), "DINHEIRO=200;");
}

// Cash: 200.00 − 150.00 = 50.00. The card had no row, so it gets one of −150.00. PIX is skipped
// because its flag was already 'N'. The movement date stays that of the document (2024-03-05), not
// that of the cancellation.
TEST_F(NotaFiscalCancelamento, NFCeAutorizadaSaiDosTotaisDoDia) {
    EXPECT_TRUE(TNotaFiscalExDao::GravarCancelamento(Cancelada(2, "<a/>"), true));
    // Cash 150.00 out of 200.00; the card had no total yet; PIX was already out.
    EXPECT_EQ(Totais(), "CARTAO CREDITO=-150;DINHEIRO=50;");
    // The esp_ mirror follows the main total: raw 500000 is 50.0000.
    EXPECT_EQ(
        db.Admin()
            .Scalar("SELECT valor_total FROM esp_total_diario_pagamento WHERE total_diario_pagamento_id = 25")
            .AsCurrency(),
        Currency::FromRaw(500000));
    EXPECT_EQ(Flags(), "NNN");
    EXPECT_EQ(Texto("SELECT DATE_FORMAT(MIN(data_mov), '%Y-%m-%d') FROM total_diario_pagamento"),
              "2024-03-05");

    // A second cancellation finds nothing counted any more.
    Sql("DELETE FROM xml_nfe_canc");
    // All flags are now 'N', so nothing more is subtracted.
    EXPECT_TRUE(TNotaFiscalExDao::GravarCancelamento(Cancelada(2, "<a/>"), true));
    EXPECT_EQ(Totais(), "CARTAO CREDITO=-150;DINHEIRO=50;");
}

} // namespace
} // namespace trondel::test
