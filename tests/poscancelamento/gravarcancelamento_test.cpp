// The recording of a cancellation with its follow-ups: what it answers, which totals it touches, and
// what a run cut short leaves for the next one.
#include "ApoioPosCancelamento.h"
#include "db/ModulosAdicionais.h"
#include "fiscal/DiarioPosCancelamento.h"
#include "fiscal/NotaFiscalExDao.h"
#include "fiscal/NotaFiscalPgtosExDao.h"
#include "framework/Md5Sign.h"
#include "settings/ChavesAssinatura.h"

namespace trondel::test {

namespace {

std::string Assinatura(const char* meio, const char* valor) {
    return TMd5SignTotalDiarioPagamento::Assinar(meio, 3, Currency::Parse(valor),
                                                 TDateTime::EncodeDate(2026, 12, 10),
                                                 TChavesAssinatura::TotalDiarioPagamento());
}

} // namespace

// NFC-e 500 of branch 12, authorised in production on 10/12/2026, paid in five ways: two payments in
// cash (type 1), one by cheque (type 2, soft-deleted since), one of a type whose row is gone (9), and one
// already out of the totals. The day's totals of cash and cheque are stored with their mirrors.
class GravarCancelamentoTest : public FiscalDbTest {
protected:
    void SetUp() override {
        FiscalDbTest::SetUp();
        IniciarModuloVolmera();
        Dados();
    }
    void Dados() {
        Sql("DELETE FROM filial; DELETE FROM nota_fiscal; DELETE FROM tipospgto_nfe; DELETE FROM "
            "nota_fiscal_pgtos;"
            "DELETE FROM total_diario_pagamento; DELETE FROM esp_total_diario_pagamento; DELETE FROM "
            "xml_nfe_canc;"
            "INSERT INTO filial (filial_id, nome, uf, cgc) VALUES (12, 'Loja', 'SP', '11.222.333/0001-81');"
            "INSERT INTO nota_fiscal (nota_fiscal_id, filial_id, data_emissao, data_saida_entrada, num_nota,"
            " modelo, tipo_nota, status_nfe, ambiente_nfe, cancelada, apagado) VALUES"
            " (500, 12, '2026-12-10', '2026-12-10', 123, '65', 'F', 'P', 1, 'S', 'N');"
            "INSERT INTO tipospgto_nfe (tipospgto_nfe_id, cod_meio_pgto, descricao, apagado) VALUES"
            " (1, '01', 'DINHEIRO', 'N'), (2, '02', 'CHEQUE', 'S');"
            "INSERT INTO nota_fiscal_pgtos (nota_fiscal_pgtos_id, filial_id, nota_fiscal_id, "
            "tipospgto_nfe_id,"
            " valor, valor_pago, compoe_total_diario) VALUES (1, 12, 500, 1, 50, 50, 'S'),"
            " (2, 12, 500, 1, 30, 30, 'S'), (3, 12, 500, 2, 40, 40, 'S'), (4, 12, 500, 9, 20, 20, 'S'),"
            " (5, 12, 500, 1, 10, 10, 'N');"
            "INSERT INTO total_diario_pagamento (total_diario_pagamento_id, filial_id, data_mov, "
            "meio_pagamento,"
            " tipo_documento, valor_total) VALUES (25, 12, '2026-12-10', 'DINHEIRO', 3, 200),"
            " (26, 12, '2026-12-10', 'CHEQUE', 3, 100);"
            "INSERT INTO esp_total_diario_pagamento (filial_id, total_diario_pagamento_id, data_mov,"
            " meio_pagamento, tipo_documento, valor_total) VALUES (12, 25, '2026-12-10', 'DINHEIRO', 3, 200),"
            " (12, 26, '2026-12-10', 'CHEQUE', 3, 100)");
    }
    INotaFiscalExPtr Nota() {
        auto nota = TNotaFiscalExDao::GetNotaFiscal(500, 12);
        nota->SetProtoCancNFe("135260000000001");
        nota->SetDataCancelamento(TDateTime::EncodeDate(2026, 12, 11));
        nota->SetXmlCancNfe("<procEventoNFe>500</procEventoNFe>");
        return nota;
    }
    // Totals with their mirrors, the payments' flags and the record of open recordings.
    std::string Estado() {
        std::string texto;
        auto linhas = db.Admin().Query(
            "SELECT CONCAT(T.meio_pagamento, '=', CAST(T.valor_total AS DOUBLE), '/',"
            " IFNULL(CAST(E.valor_total AS DOUBLE), '-'),"
            " IF(T.md5sign = '' OR T.md5sign IS NULL, '', '+')) FROM total_diario_pagamento T"
            " LEFT JOIN esp_total_diario_pagamento E ON E.filial_id = T.filial_id"
            "  AND E.total_diario_pagamento_id = T.total_diario_pagamento_id ORDER BY T.meio_pagamento");
        for (; !linhas->Eof(); linhas->Next())
            texto += linhas->Field(0).AsString() + ";";
        return texto + " " +
               Texto("SELECT GROUP_CONCAT(compoe_total_diario ORDER BY nota_fiscal_pgtos_id SEPARATOR '')"
                     " FROM nota_fiscal_pgtos") +
               " " + Texto("SELECT COUNT(*) FROM trondel_pos_cancelamento");
    }
    // What an uninterrupted recording leaves: cash lowered by both cash payments, cheque (its type
    // soft-deleted, its total still named by it) by its own, and the payment without a type counted.
    static constexpr const char* kEsperado = "CHEQUE=60/60+;DINHEIRO=120/120+; NNNSN 0";
};

TEST_F(GravarCancelamentoTest, CadaPagamentoSaiDoTotalQueSeuTipoNomeiaEOSemTipoFicaEDito) {
    std::string pendencias;
    EXPECT_TRUE(TNotaFiscalExDao::GravarCancelamento(Nota(), true, &pendencias));
    EXPECT_EQ(Estado(), kEsperado);
    EXPECT_EQ(pendencias, "pagamento(s) 4 sem tipo de pagamento cadastrado: não retirado(s) do total diário");
    EXPECT_EQ(Texto("SELECT md5sign FROM total_diario_pagamento WHERE total_diario_pagamento_id = 25"),
              Assinatura("DINHEIRO", "120"));
    EXPECT_EQ(Texto("SELECT md5sign FROM total_diario_pagamento WHERE total_diario_pagamento_id = 26"),
              Assinatura("CHEQUE", "60"));
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM total_diario_pagamento WHERE meio_pagamento = ''"), "0");

    // Recorded again (the same answer fetched twice): nothing is taken out twice.
    EXPECT_TRUE(TNotaFiscalExDao::GravarCancelamento(Nota(), true));
    EXPECT_EQ(Estado(), kEsperado);
}

TEST_F(GravarCancelamentoTest, FlagDoPagamentoGravadoSoNaSuaLinha) {
    const auto pagamentos = TNotaFiscalPgtosExDao::GetPagamentos(500, 12);
    ASSERT_EQ(pagamentos->Count(), 5);
    auto segundo = IntfCast<INotaFiscalPagamento>(pagamentos->Get(1));
    ASSERT_EQ(segundo->GetNotaFiscalPgtoId(), 2);
    segundo->SetCompoeTotalDiario(false);
    TNotaFiscalPgtosExDao::GravarCompoeTotalDiario(segundo);
    // The first payment has the same type and keeps its own flag.
    EXPECT_EQ(Texto("SELECT GROUP_CONCAT(compoe_total_diario ORDER BY nota_fiscal_pgtos_id SEPARATOR '')"
                    " FROM nota_fiscal_pgtos"),
              "SNSSN");
}

TEST_F(GravarCancelamentoTest, UmaLinhaDeXmlEmBrancoContaComoFaltandoEOQueNaoGravaRespondeFalso) {
    struct Caso {
        const char* nome;
        const char* antes; // SQL run before the recording
        bool resposta;
        const char* estado;
    };
    const Caso casos[] = {
        {"sem linha", "", true, kEsperado},
        {"linha vazia", "INSERT INTO xml_nfe_canc (filial_id, nota_fiscal_id, xml_canc) VALUES (12, 500, '')",
         true, kEsperado},
        {"linha nula",
         "INSERT INTO xml_nfe_canc (filial_id, nota_fiscal_id, xml_canc) VALUES (12, 500, NULL)", true,
         kEsperado},
        {"linha de brancos",
         "INSERT INTO xml_nfe_canc (filial_id, nota_fiscal_id, xml_canc) VALUES (12, 500, ' \\r\\n')", true,
         kEsperado},
        {"nota que sumiu", "DELETE FROM nota_fiscal", false, "CHEQUE=100/100;DINHEIRO=200/200; SSSSN 0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Dados();
        auto nota = Nota();
        if (*c.antes)
            Sql(c.antes);
        EXPECT_EQ(TNotaFiscalExDao::GravarCancelamento(nota, true), c.resposta);
        EXPECT_EQ(Estado(), c.estado);
        EXPECT_EQ(Texto("SELECT IFNULL(MAX(xml_canc), '-') FROM xml_nfe_canc"),
                  c.resposta ? "<procEventoNFe>500</procEventoNFe>" : "-");
    }

    // A document whose branch could not be read names branch 0: no row is updated, nothing is stored.
    Dados();
    auto nota = Nota();
    nota->SetFilial(nullptr);
    EXPECT_FALSE(TNotaFiscalExDao::GravarCancelamento(nota, true));
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM xml_nfe_canc"), "0");
    EXPECT_EQ(Texto("SELECT IFNULL(proto_canc_nfe, '-') FROM nota_fiscal"), "-");
}

// An SQL error after the XML is stored and before the totals: the record stays open and the next
// export finishes the job as an uninterrupted run would have done it.
TEST_F(GravarCancelamentoTest, GravacaoCortadaPorErroEConcluidaDepois) {
    Sql("RENAME TABLE tipospgto_nfe TO tipospgto_nfe_fora");
    auto nota = Nota();
    try {
        TNotaFiscalExDao::GravarCancelamento(nota, true);
        ADD_FAILURE() << "the missing table did not stop the recording";
    } catch (const SqlError& e) {
        EXPECT_NE(std::string(e.what()).find("tipospgto_nfe"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Estado(), "CHEQUE=100/100;DINHEIRO=200/200; SSSSN 1");
    EXPECT_EQ(Texto("SELECT xml_canc FROM xml_nfe_canc"), "<procEventoNFe>500</procEventoNFe>");

    // Nothing to finish while the error lasts: it raises again and the record stays.
    EXPECT_THROW(ConcluirPosCancelamentosPendentes(), SqlError);
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM trondel_pos_cancelamento"), "1");

    Sql("RENAME TABLE tipospgto_nfe_fora TO tipospgto_nfe");
    const auto concluidos = ConcluirPosCancelamentosPendentes();
    ASSERT_EQ(concluidos.size(), 1u);
    EXPECT_EQ(concluidos[0].NotaFiscalId, 500);
    EXPECT_EQ(concluidos[0].NumNota, 123);
    EXPECT_FALSE(concluidos[0].Concluido); // the payment without a type is told
    EXPECT_NE(concluidos[0].Motivo.find("pagamento(s) 4 "), std::string::npos) << concluidos[0].Motivo;
    EXPECT_EQ(Estado(), kEsperado);
    EXPECT_TRUE(ConcluirPosCancelamentosPendentes().empty());
    EXPECT_EQ(Estado(), kEsperado);
}

// A recording stopped before its XML was stored is not finished here: the XML is not known, and the
// export's recovery will record the document whole.
TEST_F(GravarCancelamentoTest, RegistroAbertoSemXmlGuardadoFicaParaARecuperacao) {
    TDiarioPosCancelamento::Abre(12, 500, true);
    Sql("INSERT INTO xml_nfe_canc (filial_id, nota_fiscal_id, xml_canc) VALUES (12, 500, '\\r\\n')");
    EXPECT_TRUE(ConcluirPosCancelamentosPendentes().empty());
    EXPECT_EQ(Estado(), "CHEQUE=100/100;DINHEIRO=200/200; SSSSN 1");
}

} // namespace trondel::test
