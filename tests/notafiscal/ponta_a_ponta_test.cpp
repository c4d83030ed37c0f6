/*
 * Runs the cancellation of a stored NF-e and NFC-e end to end: a document is read with
 * TNotaFiscalExDao::GetNotaFiscal, given its cancellation protocol, date and event XML, and saved
 * through GravarCancelamento. The fixture seeds both documents with their XML, storage row,
 * fiscal-audit copy and, for the NFC-e, payments and daily totals. Each test then checks every
 * table the save touches and that the other document is left alone, reading straight from the
 * database after Cancelar.
 */
#include "ApoioNotaFiscal.h"

#include "fiscal/NotaFiscalExDao.h"
#include "framework/Md5Sign.h"
#include "settings/ChavesAssinatura.h"

namespace trondel::test {
namespace {

// A cancelled NFC-e (2) and NF-e (1) of branch 12 in production, each with its stored XML, its
// document-storage row and its fiscal-audit copy; the NFC-e paid in cash (in a daily total of
// 200.00) and by card (no total yet).
class NotaFiscalPontaAPonta : public NotaFiscalDbTest {
protected:
    void SetUp() override {
        NotaFiscalDbTest::SetUp();
        IniciarModuloVolmera();
        // Document 1 is a sale of model 55; document 2 an 'F' of model 65 with an exit time; both
        // processed, environment 1 and checked.
        Nota(1, "V", "status_nfe, modelo, ambiente_nfe, conferida", "'P', '55', 1, 'S'");
        Nota(2, "F", "status_nfe, modelo, ambiente_nfe, conferida, hora_saida",
             "'P', '65', 1, 'S', '19:40:00'");
        // For each id: stored XML, a storage row with both situations 0, and an audit copy with a
        // placeholder signature that the cancellation must replace.
        for (const char* id : {"1", "2"})
            Sql(std::string("INSERT INTO xml_nfe (filial_id, nota_fiscal_id, xml) VALUES (12, ") + id +
                ", '<nfeProc/>');"
                "INSERT INTO volmera_doc_fiscal (filial_id, nota_fiscal_id, situacao_assinatura, "
                "situacao_envio) "
                "VALUES (12, " +
                id +
                ", 0, 0);"
                "INSERT INTO paf_nota_fiscal (filial_id, nota_fiscal_id, data_emissao, num_nota, md5sign) "
                "VALUES "
                "(12, " +
                id + ", '2024-03-05', " + id + ", 'assinatura antiga')");
        // Both NFC-e payments count toward the daily total; cash already has a 200.00 total of
        // document type 3, mirrored in esp_total_diario_pagamento, and card has none.
        Sql("INSERT INTO tipospgto_nfe (tipospgto_nfe_id, cod_meio_pgto, descricao) VALUES (1, '01', "
            "'DINHEIRO'), (3, '03', 'CARTAO CREDITO');"
            "INSERT INTO nota_fiscal_pgtos (nota_fiscal_pgtos_id, filial_id, nota_fiscal_id, "
            "tipospgto_nfe_id, "
            "valor, valor_pago, compoe_total_diario) VALUES (1, 12, 2, 1, 150.0000, 150.0000, 'S'), "
            "(2, 12, 2, 3, 150.0000, 150.0000, 'S');"
            "INSERT INTO total_diario_pagamento (total_diario_pagamento_id, filial_id, data_mov, "
            "meio_pagamento, "
            "tipo_documento, valor_total) VALUES (25, 12, '2024-03-05', 'DINHEIRO', 3, 200.0000);"
            "INSERT INTO esp_total_diario_pagamento (filial_id, total_diario_pagamento_id, data_mov, "
            "meio_pagamento, tipo_documento, valor_total) VALUES (12, 25, '2024-03-05', 'DINHEIRO', 3, "
            "200.0000)");
    }

    // What the export does with a lookup's result: fills the three properties and stores them.
    bool Cancelar(int id, bool atualizarTotalDiario) {
        auto nota = TNotaFiscalExDao::GetNotaFiscal(id, 12);
        EXPECT_TRUE(nota);
        // Protocol and XML end in the id, so the checks can tell the two documents' rows apart.
        nota->SetProtoCancNFe("13524000000099" + std::to_string(id));
        nota->SetDataCancelamento(TDateTime::EncodeDateTime(2024, 3, 6, 9, 0, 0));
        nota->SetXmlCancNfe("<procEventoNFe>" + std::to_string(id) + "</procEventoNFe>");
        // atualizarTotalDiario decides whether the payments are taken out of the daily totals.
        const bool gravou = TNotaFiscalExDao::GravarCancelamento(nota, atualizarTotalDiario);
        // The object in memory must be marked cancelled too, not only the rows.
        EXPECT_TRUE(nota->GetCancelada());
        return gravou;
    }

    std::string Valor(const std::string& sql) { return Texto(sql); }

    void ConfereDocumentoEFollowUps(int id) {
        SCOPED_TRACE(id);
        // Every lookup below filters by branch 12 and this document's id.
        const std::string chave = " WHERE filial_id = 12 AND nota_fiscal_id = " + std::to_string(id);
        EXPECT_EQ(Valor("SELECT cancelada FROM nota_fiscal" + chave), "S");
        EXPECT_EQ(Valor("SELECT proto_canc_nfe FROM nota_fiscal" + chave),
                  "13524000000099" + std::to_string(id));
        EXPECT_EQ(Valor("SELECT xml_canc FROM xml_nfe_canc" + chave),
                  "<procEventoNFe>" + std::to_string(id) + "</procEventoNFe>");
        // The storage add-on is told to send the document again as a cancelled one.
        EXPECT_EQ(
            Valor("SELECT CONCAT(situacao_assinatura, situacao_envio, tipo_chamada) FROM volmera_doc_fiscal" +
                  chave),
            "121");
        // The audit copy is marked, signed anew from its updated row, and mirrored.
        EXPECT_EQ(Valor("SELECT ind_cancelamento FROM paf_nota_fiscal" + chave), "S");
        // Rather than a fixed digest, the server computes the signature expression over the row as
        // it now stands, with the audit-table keys, and the stored value must equal it.
        const std::string assinatura = Valor("SELECT md5sign FROM paf_nota_fiscal" + chave);
        EXPECT_EQ(assinatura,
                  Valor("SELECT " +
                        TMd5SignPafNotaFiscal::ExpressaoAssinatura(TChavesAssinatura::PafNotaFiscal()) +
                        " FROM paf_nota_fiscal" + chave));
        EXPECT_NE(assinatura, "assinatura antiga");
        // The esp_ mirror must carry the same new signature.
        EXPECT_EQ(Valor("SELECT md5sign FROM esp_paf_nota_fiscal" + chave), assinatura);
    }
    // Renders the totals as "means=value;" sorted by means of payment, so one string compares the
    // whole table.
    std::string Totais() {
        std::string texto;
        auto linhas = db.Admin().Query(
            "SELECT meio_pagamento, valor_total FROM total_diario_pagamento ORDER BY meio_pagamento");
        for (; !linhas->Eof(); linhas->Next())
            texto += linhas->Field(0).AsString() + "=" + linhas->Field(1).AsCurrency().ToString() + ";";
        return texto;
    }
};

TEST_F(NotaFiscalPontaAPonta, NFCeCanceladaComTodosOsRegistrosQueSeguem) {
    EXPECT_TRUE(Cancelar(2, true));
    ConfereDocumentoEFollowUps(2);
    // Cash 200 loses this NFC-e's 150 and becomes 50; card had no total, so a row of -150 appears.
    // Both payments then stop counting toward the daily total.
    EXPECT_EQ(Totais(), "CARTAO CREDITO=-150;DINHEIRO=50;");
    EXPECT_EQ(
        Valor("SELECT GROUP_CONCAT(compoe_total_diario ORDER BY nota_fiscal_pgtos_id SEPARATOR '') FROM "
              "nota_fiscal_pgtos"),
        "NN");
    // Document 1 is untouched by cancelling 2.
    EXPECT_EQ(Valor("SELECT cancelada FROM nota_fiscal WHERE nota_fiscal_id = 1"), "N");
}

TEST_F(NotaFiscalPontaAPonta, NFeCanceladaSemTotaisDoDia) {
    EXPECT_TRUE(Cancelar(1, false));
    ConfereDocumentoEFollowUps(1);
    // Without the daily update the totals and the NFC-e's payment flags stay as seeded; NF-e 1 has
    // no payments of its own.
    EXPECT_EQ(Totais(), "DINHEIRO=200;");
    EXPECT_EQ(Valor("SELECT GROUP_CONCAT(compoe_total_diario SEPARATOR '') FROM nota_fiscal_pgtos"), "SS");
    // The other document's audit copy stays unmarked.
    EXPECT_EQ(Valor("SELECT ind_cancelamento FROM paf_nota_fiscal WHERE nota_fiscal_id = 2"), "N");
}

} // namespace
} // namespace trondel::test
