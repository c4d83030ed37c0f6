/*
 * Tests the follow-ups of a cancellation done by TPosCancelamento. One rewrites the
 * document-storage add-on's row in volmera_doc_fiscal. The other marks the fiscal copy in
 * paf_nota_fiscal as cancelled, signs it again and mirrors it. PosCancelamentoTest starts the
 * add-on module. Documento stores document 500 of branch 12 with its XML and the row a rejection
 * left, and Volmera reads that row back as one pipe-joined string. PafTest stores two fiscal
 * copies with note id 500, one for branch 12 and one for branch 13, and Linha reads the columns
 * that must match between a table and its esp_ mirror.
 */
#include "ApoioPosCancelamento.h"
#include "db/ModulosAdicionais.h"
#include "fiscal/PosCancelamento.h"
#include "fiscal/VolmeraDocumentoFiscal.h"
#include "framework/Md5Sign.h"
#include "settings/ChavesAssinatura.h"

namespace trondel::test {

class PosCancelamentoTest : public FiscalDbTest {
protected:
    void SetUp() override {
        FiscalDbTest::SetUp();
        // Without the module, registering raises an error, as SemModuloDoArmazenamentoOErroSobe
        // shows.
        IniciarModuloVolmera();
    }
    // The document with its XML and the add-on's row, as the add-on left them after a rejection.
    void Documento(const char* modelo = "65") {
        // Deletes before inserting, so each call starts from the same three rows; only the model
        // column varies.
        Sql("DELETE FROM nota_fiscal; DELETE FROM xml_nfe; DELETE FROM volmera_doc_fiscal;"
            "INSERT INTO nota_fiscal (nota_fiscal_id, filial_id, data_emissao, data_saida_entrada, num_nota,"
            " modelo, serie, cnpj_emit, cnpj_dest, razao_dest, chave, total_nota, apagado) VALUES"
            " (500, 12, '2026-12-10', '2026-12-10', 123, '" +
            std::string(modelo) +
            "', '1', '11222333000181', NULL, 'Consumidor', '26261211222333000181650010000001231000001230',"
            " 87.35, 'N');"
            "INSERT INTO xml_nfe (filial_id, nota_fiscal_id, xml, apagado) VALUES (12, 500, '<NFe/>', 'N');"
            "INSERT INTO volmera_doc_fiscal (filial_id, nota_fiscal_id, situacao_assinatura, situacao_envio,"
            " situacao_manifestacao, tipo_chamada, ws_codigo_retorno, ws_msg_retorno, dt_envio, apagado)"
            " VALUES (12, 500, 0, 5, 3, 0, '999', 'Rejeicao: falha', '2026-12-10 10:00:00', 'N')");
    }
    // IFNULL keeps the field count fixed, because CONCAT_WS drops NULL arguments instead of
    // joining them.
    std::string Volmera() {
        return Texto("SELECT CONCAT_WS('|', situacao_assinatura, situacao_envio, situacao_manifestacao,"
                     " tipo_chamada, ws_codigo_retorno, ws_msg_retorno, IFNULL(lojas_leram, 'null'))"
                     " FROM volmera_doc_fiscal WHERE filial_id = 12 AND nota_fiscal_id = 500");
    }
};

TEST_F(PosCancelamentoTest, DocumentoDoArmazenamentoLidoComSeuXml) {
    Documento();
    auto doc = VolmeraDocumentoFiscalDao::GetDocumento(12, 500);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetFilialId(), 12);
    EXPECT_EQ(doc->GetNotaFiscalId(), 500);
    EXPECT_EQ(doc->GetDataEmissao(), TDateTime::EncodeDate(2026, 12, 10));
    EXPECT_EQ(doc->GetChave(), "26261211222333000181650010000001231000001230");
    EXPECT_EQ(doc->GetCnpjEmit(), "11222333000181");
    // A NULL destination CNPJ is read as an empty string.
    EXPECT_EQ(doc->GetCnpjDest(), ""); // null
    EXPECT_EQ(doc->GetRazaoDest(), "Consumidor");
    EXPECT_EQ(doc->GetNumNota(), 123);
    EXPECT_EQ(doc->GetSerie(), "1");
    // The model comes back as a number, not as the stored text.
    EXPECT_EQ(doc->GetModelo(), 65);
    EXPECT_EQ(doc->GetTotalNota(), Currency::Parse("87.35"));
    EXPECT_EQ(doc->GetSituacaoEnvio(), 5);
    EXPECT_EQ(doc->GetSituacaoManifestacao(), 3);
    EXPECT_EQ(doc->GetWsCodigoRetorno(), "999");
    EXPECT_EQ(doc->GetWsMsgRetorno(), "Rejeicao: falha");
    EXPECT_EQ(doc->GetXml(), "<NFe/>");
    // An unknown note id yields an empty pointer.
    EXPECT_FALSE(VolmeraDocumentoFiscalDao::GetDocumento(12, 501));

    Documento("59");
    // With model "59" the document is still read, but its model is 0.
    EXPECT_EQ(VolmeraDocumentoFiscalDao::GetDocumento(12, 500)->GetModelo(), 0);
}

TEST_F(PosCancelamentoTest, ArmazenamentoReescritoSoComLinhaVivaEDocumentoAutorizadoEmProducao) {
    const std::string intocado = "0|5|3|0|999|Rejeicao: falha|null";
    // After a rewrite, the signing, sending and manifestation states are reset, the two return
    // fields are empty, and lojas_leram carries the system's value.
    const std::string reescrito = "1|2|-1|1|||" + TConfigSistemaVEK::LojasLeram();
    struct Caso {
        const char* nome;
        const char* antes; // SQL run after the rows are made
        const char* modelo;
        TStatusNfe status;
        uint8_t ambiente;
        bool escreve;
    };
    const Caso casos[] = {
        {"NFC-e autorizada", "", "65", snProcessada, 1, true},
        {"NF-e denegada", "", "55", snDenegada, 1, true},
        {"inutilizada", "", "65", snInutilizada, 1, true},
        {"sem linha do armazenamento", "DELETE FROM volmera_doc_fiscal", "65", snProcessada, 1, false},
        {"linha do armazenamento apagada", "UPDATE volmera_doc_fiscal SET apagado = 'S'", "65", snProcessada,
         1, false},
        {"nota apagada", "UPDATE nota_fiscal SET apagado = 'S'", "65", snProcessada, 1, false},
        {"xml apagado", "UPDATE xml_nfe SET apagado = 'S'", "65", snProcessada, 1, false},
        {"sem xml", "DELETE FROM xml_nfe", "65", snProcessada, 1, false},
        {"CF-e SAT", "", "59", snProcessada, 1, false},
        {"modelo que nao e numero", "", "6x", snProcessada, 1, false},
        {"rejeitada", "", "65", snRejeitada, 1, false},
        {"homologacao", "", "65", snProcessada, 2, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Documento();
        if (*c.antes)
            Sql(c.antes);
        // Taken before the call, so an untouched row can be told apart from a row that was never
        // there.
        const bool tinhaLinha = Texto("SELECT COUNT(*) FROM volmera_doc_fiscal") == "1";
        // The document passed is built from the case's model, status and environment; the stored
        // rows only decide whether there is something to rewrite.
        TPosCancelamento::RegistrarVolmeraCancelamento(NotaCancelada(c.modelo, c.status, c.ambiente));
        if (c.escreve) {
            EXPECT_EQ(Volmera(), reescrito);
            // Written anew: what the statement does not name takes the table's default.
            EXPECT_EQ(Texto("SELECT IFNULL(dt_envio, 'null') FROM volmera_doc_fiscal"), "null");
        } else if (tinhaLinha) {
            // An untouched row still shows the sending state 5 from the rejection.
            EXPECT_EQ(Texto("SELECT situacao_envio FROM volmera_doc_fiscal"), "5");
        } else {
            // When no row existed, none is created.
            EXPECT_EQ(Texto("SELECT COUNT(*) FROM volmera_doc_fiscal"), "0");
        }
    }
}

TEST_F(PosCancelamentoTest, SemModuloDoArmazenamentoOErroSobe) {
    Documento();
    DestruirModulos();
    // The error propagates to the caller; it is not swallowed.
    EsperaErro<Exception>(
        [] { TPosCancelamento::RegistrarVolmeraCancelamento(NotaCancelada("65", snProcessada, 1)); },
        "O módulo de armazenamento de documentos não foi iniciado.");
}

class PafTest : public FiscalDbTest {
protected:
    // Branch 12's row is signed "velha", so a new signature shows; branch 13's minimal row must
    // keep "N" and "outra".
    void Paf() {
        Sql("DELETE FROM paf_nota_fiscal; DELETE FROM esp_paf_nota_fiscal;"
            "INSERT INTO paf_nota_fiscal (filial_id, nota_fiscal_id, cnpj_emitente, data_emissao, "
            "subtotal_doc,"
            " total_liquido, num_nota, serie, chave, tipo_documento, ind_cancelamento, conferida, md5sign)"
            " VALUES (12, 500, '11222333000181', '2026-12-10', 87.35, 87.35, 123, '1', 'K', 3, 'N', 'N', "
            "'velha');"
            "INSERT INTO paf_nota_fiscal (filial_id, nota_fiscal_id, num_nota, ind_cancelamento, md5sign)"
            " VALUES (13, 500, 9, 'N', 'outra')");
    }
    std::string Linha(const char* tabela) {
        // Appended piece by piece: GCC 12 sees a false overflow in the concatenation.
        std::string sql = "SELECT CONCAT_WS('|', data_emissao, apagado, md5sign, conferida) FROM ";
        // The table name is the only part that varies; the filter always selects branch 12, note
        // 500.
        sql.append(tabela);
        sql.append(" WHERE filial_id = 12 AND nota_fiscal_id = 500");
        return Texto(sql);
    }
};

TEST_F(PafTest, CopiaFiscalMarcadaCanceladaAssinadaPeloServidorEEspelhada) {
    struct Caso {
        bool conferida;
        uint8_t ambiente;
        bool homologacao; // [venda] homologacao
        const char* esperado;
    };
    // The cases show the rule: with [venda] homologacao set, conferida is always "S"; otherwise it
    // stays as given unless the environment is 2, which makes it "N". For example, (true, 2,
    // false) gives "N" and (true, 0, false) gives "S".
    const Caso casos[] = {
        {true, 1, false, "S"},  {true, 2, false, "N"}, {true, 2, true, "S"},  {true, 0, false, "S"},
        {false, 1, false, "N"}, {false, 1, true, "S"}, {false, 2, true, "S"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.conferida << " " << int(c.ambiente) << " " << c.homologacao);
        WriteIni(std::string("[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=12\r\n") +
                 (c.homologacao ? "[venda]\r\nhomologacao=1\r\n" : ""));
        Paf();
        TPosCancelamento::AtualizarPafNotaFiscal(NotaCancelada("65", snProcessada, c.ambiente, c.conferida));
        EXPECT_EQ(
            Texto("SELECT CONCAT_WS('|', ind_cancelamento, conferida, alt_usuario_id) FROM paf_nota_fiscal"
                  " WHERE filial_id = 12"),
            std::string("S|") + c.esperado + "|0");
        EXPECT_EQ(Texto("SELECT dtalteracao IS NOT NULL FROM paf_nota_fiscal WHERE filial_id = 12"), "1");
        // Signed from the row as it ends up, and the mirror holds the same.
        const std::string assinatura =
            Texto("SELECT " + TMd5SignPafNotaFiscal::ExpressaoAssinatura(TChavesAssinatura::PafNotaFiscal()) +
                  " FROM paf_nota_fiscal WHERE filial_id = 12");
        // The expected signature is computed in SQL from the row as it ended up, so it covers the
        // conferida value that was just written.
        EXPECT_EQ(Texto("SELECT md5sign FROM paf_nota_fiscal WHERE filial_id = 12"), assinatura);
        // The mirror, emptied by Paf, ends up with a row equal to the main row in the compared
        // columns.
        EXPECT_EQ(Linha("esp_paf_nota_fiscal"), Linha("paf_nota_fiscal"));
        // Another branch's copy of the same number is left alone.
        EXPECT_EQ(Texto("SELECT CONCAT(ind_cancelamento, md5sign) FROM paf_nota_fiscal WHERE filial_id = 13"),
                  "Noutra");
    }
}

TEST_F(PafTest, DocumentoSemCopiaFiscalNaoMudaNadaNemFalha) {
    // A document with no fiscal copy raises nothing and creates no row in either table.
    EXPECT_NO_THROW(TPosCancelamento::AtualizarPafNotaFiscal(NotaCancelada("65", snProcessada, 1, true)));
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM paf_nota_fiscal"), "0");
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM esp_paf_nota_fiscal"), "0");
}

} // namespace trondel::test
