// What the documents write and compare does not depend on the connection's character set: the
// cancellation XML is stored as the bytes it came in, and our own texts are compared in the
// connection's character set.
#include "ApoioNotaFiscal.h"

#include "fiscal/CadastrosIntf.h"
#include "fiscal/NotaFiscalExDao.h"
#include "fiscal/NotaFiscalItemEx.h"

namespace trondel::test {
namespace {

class ConjuntoCaracteres : public NotaFiscalDbTest {
protected:
    void SetUp() override {
        NotaFiscalDbTest::SetUp();
        Nota(1, "V", "status_nfe, modelo", "'P', '55'");
    }
};

TEST_F(ConjuntoCaracteres, CancellationXmlWrittenUnderAnyCharsetReadsBackAsTheSameBytes) {
    // UTF-8 as the authority sends it, with a four-byte character besides the accents.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe><xJust>Devolu"
                            "\xC3\xA7\xC3\xA3o \xF0\x9F\x93\xA6 'a' \\</xJust></procEventoNFe>";
    for (const char* charset : {"utf8mb4", "utf8", "latin1", "cp1252"}) {
        SCOPED_TRACE(charset);
        ReconectarCom(charset);
        Sql("DELETE FROM xml_nfe_canc");
        auto nota = TNotaFiscalExDao::GetNotaFiscal(1, 12);
        ASSERT_TRUE(nota);
        nota->SetXmlCancNfe(xml);
        EXPECT_TRUE(TNotaFiscalExDao::GravarXmlCancelamento(nota));
        // Read on the test's own latin1 connection: the column holds exactly these bytes.
        EXPECT_EQ(Texto("SELECT xml_canc FROM xml_nfe_canc WHERE filial_id = 12 AND nota_fiscal_id = 1"),
                  xml);
    }
}

// The CFOP table is keyed by an operation name with accents, stored in Windows-1252.
TEST_F(ConjuntoCaracteres, CfopOperationWithAccentsIsFoundUnderLatin1AndUtf8) {
    Sql("INSERT INTO cfop (codigo, descricao) VALUES ('5202', 'Devolucao'), ('5409', 'Transferencia');"
        "INSERT INTO cfop_configuracao (sittr, operacao, E_S, cfop_dentro_estado, cfop_fora_estado) VALUES "
        "('60', 'Devolu\xE7\xE3o', 'S', '5202', '6202'), ('60', 'Transfer\xEAncia', 'S', '5409', '6409')");
    struct Caso {
        TTipoNota tipo;
        const char* cfop;
    };
    for (const char* charset : {"latin1", "utf8mb4", "utf8"}) {
        ReconectarCom(charset);
        for (const Caso& c : {Caso{tnDevolForn, "5202"}, Caso{tnTransferencia, "5409"}}) {
            SCOPED_TRACE(std::string(charset) + " " + c.cfop);
            // The consumer-sale class is never out of state: the inside column is read.
            auto nota = Nova<INotaFiscalEx>("NotaFiscalVendaConsumidor");
            nota->SetTipoNota(c.tipo);
            auto item = Nova<INotaFiscalItemEx>("NotaFiscalItemEx");
            item->SetCst("060");
            const auto cfop = TNotaFiscalItemExHelper::ResolverCfop(*nota, *item);
            ASSERT_TRUE(cfop);
            EXPECT_EQ(cfop->GetCodigo(), c.cfop);
        }
    }
}

} // namespace
} // namespace trondel::test
