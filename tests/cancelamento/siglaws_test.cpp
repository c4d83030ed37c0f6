/*
 * Checks how TNFeUtilHelper chooses the web service type and code for a state, NF-e version and
 * contingency flags. It drives a table of cases against rows in which each value shows the column
 * it came from. It also checks that a state without a live nfe_util_uf_ws row raises an error that
 * names it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ApoioFiscal.h"
#include "fiscal/FilialConfigNFe.h"
#include "framework/Exceptions.h"
#include "sefaz/NFeUtilHelper.h"

namespace trondel::test {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Every column of a state's row names its column, so the table shows which one was taken.
class SiglaWS : public FiscalDbTest {
protected:
    void SetUp() override {
        FiscalDbTest::SetUp();
        Sql("INSERT INTO nfe_util_uf_ws (uf, ws_emissao_nfe, ws_emissao_nfce, ws_contingencia_scan,"
            " ws_contingencia_svc, ws_emissao_manif_dest, ws_emissao_cce, ws_inutilizacao_numero_nfe) VALUES"
            " ('SP', 'SP', 'SP-NFCE', 'SCAN', 'SVC-AN', 'AN', 'SP-CCE', 'SP'),"
            " ('PR', 'PR', 'PR-NFCE', 'SCAN', 'SVC-RS', 'AN', 'PR', 'PR'),"
            " ('BA', 'BA', 'BA-NFCE', 'SCAN', 'SVC-RS', 'AN', 'BA', 'BA'),"
            " ('RS', 'RS', 'RS-NFCE', 'SCAN', 'SVC-AN', 'AN', 'RS', 'RS'),"
            " ('MG', 'MG', 'MG-NFCE', 'SCAN', 'SP', 'AN', 'MG', 'MG')");
        // AC's row is marked deleted (apagado 'S'), so it counts as missing, just like an unknown
        // UF.
        Sql("INSERT INTO nfe_util_uf_ws (uf, ws_emissao_nfe, apagado) VALUES ('AC', 'AC', 'S')");
    }
    // Builds a branch configuration with only the version and the two contingency flags set.
    static IFilialConfigNFePtr Config(TVersaoNFe versao, bool scan, bool svc) {
        auto c = std::make_shared<TFilialConfigNFe>();
        c->SetVersaoNFe(versao);
        c->SetContingenciaScan(scan);
        c->SetContingenciaSvc(svc);
        return c;
    }
};

TEST_F(SiglaWS, TipoESiglaPorUfVersaoEContingencia) {
    // Reading the table: with 3.10, the NF-e codes of SP, PR and BA gain a '3' while RS does not,
    // and 2.00 never does. SCAN applies when only scan is on, SVC wins when both are on and also
    // covers the addressee manifest, and MG's SVC column holds SP, which then gains its '3'.
    // Inutilization ignores both flags, and NFC-e and CC-e read their own columns as stored.
    const struct {
        const char* uf;
        TVersaoNFe versao;
        bool scan, svc;
        TTipoWSNFe pedido, tipo;
        const char* sigla;
    } casos[] = {
        {"SP", ve310, false, false, twsEmissaoNFe, twsEmissaoNFe, "SP3"},
        {"SP", ve200, false, false, twsEmissaoNFe, twsEmissaoNFe, "SP"},
        {"PR", ve310, false, false, twsEmissaoNFe, twsEmissaoNFe, "PR3"},
        {"BA", ve310, false, false, twsEmissaoNFe, twsEmissaoNFe, "BA3"},
        {"RS", ve310, false, false, twsEmissaoNFe, twsEmissaoNFe, "RS"},
        {"SP", ve310, false, false, twsEmissaoNFCe, twsEmissaoNFCe, "SP-NFCE"},
        {"SP", ve310, false, false, twsCCe, twsCCe, "SP-CCE"},
        {"SP", ve310, true, false, twsEmissaoNFe, twsContingenciaScan, "SCAN"},
        {"SP", ve310, false, true, twsEmissaoNFe, twsContingenciaSvc, "SVC-AN"},
        {"SP", ve310, true, true, twsEmissaoNFe, twsContingenciaSvc, "SVC-AN"},
        {"RS", ve310, true, true, twsManifDest, twsContingenciaSvc, "SVC-AN"},
        {"MG", ve310, false, true, twsEmissaoNFe, twsContingenciaSvc, "SP3"},
        {"SP", ve310, true, true, twsInutilizacaoNFe, twsInutilizacaoNFe, "SP3"},
        {"RS", ve200, true, true, twsInutilizacaoNFe, twsInutilizacaoNFe, "RS"},
    };
    for (const auto& c : casos) {
        // Names each case, so a failure shows which row broke; the requested enum prints as its
        // number.
        SCOPED_TRACE(std::string(c.uf) + " " + std::to_string(c.pedido) + " scan " + std::to_string(c.scan) +
                     " svc " + std::to_string(c.svc));
        const IFilialConfigNFePtr config = Config(c.versao, c.scan, c.svc);
        // Type and sigla are checked separately, so a case can fail on the choice of column or on
        // the suffix alone.
        EXPECT_EQ(TNFeUtilHelper::GetTipoWS(config, c.pedido), c.tipo);
        EXPECT_EQ(TNFeUtilHelper::GetSiglaWS(config, c.pedido, c.uf), c.sigla);
    }
}

TEST_F(SiglaWS, UfSemLinhaVivaLevantaErro) {
    // Covers a deleted row, a state with no row and an empty UF; the message quotes the UF as
    // given, even when it is empty.
    for (const char* uf : {"AC", "XX", ""})
        EXPECT_THAT(
            [&] { TNFeUtilHelper::GetSiglaWS(Config(ve310, false, false), twsEmissaoNFe, uf); },
            ThrowsMessage<Exception>(StrEq(std::string("Não há web services cadastrados para a UF \"") + uf +
                                           "\" (nfe_util_uf_ws).")))
            << uf;
}

} // namespace
} // namespace trondel::test
