/*
 * Tests TFilialConfigNFeDao and its neighbours on a test database prepared by FiscalDbTest.
 * GetConfig reads the branch's row of filial_config_nfe. When no live row exists, it builds one
 * from the older columns of filial and filial_config_fiscais and stores it, and from then on the
 * stored row answers. Its second argument chooses between the given branch and the installation's
 * branch, which is 12 in these tests. Other tests cover version texts, the insert, update and
 * failure results of Gravar, filial_cert rows, and the per-state web service names of
 * nfe_util_uf_ws.
 */
#include <gtest/gtest.h>

#include <string>

#include "ApoioFiscal.h"
#include "fiscal/FilialCert.h"
#include "fiscal/FilialConfigNFe.h"
#include "fiscal/NFeUtilUFWS.h"

namespace trondel::test {
namespace {

class ConfigNFeTest : public FiscalDbTest {
protected:
    // Only branch 3 gets a filial_config_fiscais row, so branch 12 shows the values used when that
    // table has nothing. Branch 12 also stores a lower-case 's' flag.
    void SetUp() override {
        FiscalDbTest::SetUp();
        // Branches 3 and 12 (the installation's) with the older NF-e columns.
        Sql("INSERT INTO filial (filial_id, nome, nfe_tp_amb, versao_nfe, tipo_danfe, aguardar_ret_nfe,"
            " imprimir_pmc_danfe, nfe_amb_conting, tempo_aguardar_ret_nfe, frase_nfe, imp_danfe_alfabetica) "
            "VALUES"
            " (3, 'F3', 1, '2', 2, 'S', 'S', 'S', 12, 'frase tr\xEAs', 'S'),"
            " (12, 'F12', 2, '3', 1, 'N', 's', 'N', 0, NULL, 'N');"
            "INSERT INTO filial_config_fiscais (filial_id, num_nota_homolog, habilitar_manif_dest, "
            "nfe_nome_filial)"
            " VALUES (3, 77, 'S', 1)");
    }
    // Counts the branch's rows, which tells an insert apart from an update of the same row.
    int Linhas(int filial) {
        return std::stoi(
            Texto("SELECT COUNT(*) FROM filial_config_nfe WHERE filial_id = " + std::to_string(filial)));
    }
    // Reads one expression from the branch's row. Both the column text and the branch id are
    // pasted straight into the SQL.
    std::string Coluna(const std::string& coluna, int filial) {
        return Texto("SELECT " + coluna +
                     " FROM filial_config_nfe WHERE filial_id = " + std::to_string(filial));
    }
};

TEST_F(ConfigNFeTest, ReadsTheStoredRow) {
    // This insert lists no columns, so the values follow the table's column order.
    Sql("INSERT INTO filial_config_nfe VALUES (3, 1, 15, '2.00', 2, 'S', 's', 'S', 'N', 9, 'frase', 'S', 1, "
        "45,"
        " 'N', 'S', 'S', 'S', 'S', 'N', '*')");
    auto c = TFilialConfigNFeDao::GetConfig(3, true);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetFilialId(), 3);
    EXPECT_EQ(c->GetAmbienteNFe(), 1);
    EXPECT_EQ(c->GetNumNotaHomolog(), 15);
    EXPECT_EQ(c->GetVersaoNFe(), ve200);
    EXPECT_EQ(c->GetTipoDanfe(), tdPaisagem);
    EXPECT_TRUE(c->GetAguardarRetNFe());
    EXPECT_FALSE(c->GetImprimirPmcDanfe()); // "s"
    EXPECT_TRUE(c->GetContingenciaScan());
    EXPECT_FALSE(c->GetContingenciaSvc());
    EXPECT_EQ(c->GetTempoAguardarRetNFe(), 9);
    EXPECT_EQ(c->GetFraseNFe(), "frase");
    EXPECT_TRUE(c->GetHabilitarManifDest());
    EXPECT_EQ(c->GetTipoNomeFilial(), 1);
    // The row's 45 wins over the default of 30.
    EXPECT_EQ(c->GetQtdDiasAvisoVencCertif(), 45);
    EXPECT_FALSE(c->GetEnviarNFeModoSincrono());
    EXPECT_TRUE(c->GetImpDanfeAlfabetica());
    EXPECT_TRUE(c->GetIdentContador());
    EXPECT_TRUE(c->GetEnviarCest());
    EXPECT_TRUE(c->GetBloqVndCnpjRemDestIgual());
    EXPECT_EQ(Linhas(3), 1);
    EXPECT_EQ(Coluna("lojas_leram", 3), "*"); // a read writes nothing
}

TEST_F(ConfigNFeTest, VersionTexts) {
    const struct {
        const char* texto;
        TVersaoNFe versao;
    } casos[] = {{"2.00", ve200}, {"2", ve200}, {"3.10", ve310}, {"3", ve310}, {"4.00", ve310}};
    for (const auto& c : casos) {
        EXPECT_EQ(VersaoNFeDoTexto(c.texto), c.versao) << c.texto;
    }
    // Going back to text always gives two decimals.
    EXPECT_EQ(TextoDaVersaoNFe(ve200), "2.00");
    EXPECT_EQ(TextoDaVersaoNFe(ve310), "3.10");
}

TEST_F(ConfigNFeTest, WithoutRowTheLegacyConfigurationIsStoredOnce) {
    // Branch 3 has no filial_config_nfe row yet, so every value comes from the rows inserted in
    // SetUp.
    auto c = TFilialConfigNFeDao::GetConfig(3, true);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetFilialId(), 3);
    EXPECT_EQ(c->GetAmbienteNFe(), 1);
    // This value comes from num_nota_homolog in filial_config_fiscais.
    EXPECT_EQ(c->GetNumNotaHomolog(), 77);
    EXPECT_EQ(c->GetVersaoNFe(), ve200);
    EXPECT_EQ(c->GetTipoDanfe(), tdPaisagem);
    EXPECT_TRUE(c->GetContingenciaScan());
    EXPECT_FALSE(c->GetContingenciaSvc());
    EXPECT_TRUE(c->GetHabilitarManifDest());
    EXPECT_EQ(c->GetTipoNomeFilial(), 1);
    // No older column supplies this value, so it is the fixed default of 30. Synchronous sending
    // is likewise on by default.
    EXPECT_EQ(c->GetQtdDiasAvisoVencCertif(), 30);
    EXPECT_TRUE(c->GetEnviarNFeModoSincrono());
    EXPECT_EQ(c->GetFraseNFe(), "frase tr\xEAs");

    EXPECT_EQ(Linhas(3), 1);
    // The stored row holds the version '2' rewritten as "2.00", apagado 'N' and lojas_leram 'C'.
    // Its ambiente_nfe 1 is copied from nfe_tp_amb.
    EXPECT_EQ(
        Texto(
            "SELECT CONCAT_WS('|', ambiente_nfe, num_nota_homolog, versao_nfe, tipo_danfe, aguardar_ret_nfe,"
            " imprimir_pmc_danfe, contingencia_scan, contingencia_svc, tempo_aguardar_ret_nfe,"
            " habilitar_manif_dest, tipo_nome_filial, qtd_dias_aviso_venc_certif, enviar_nfe_modo_sincrono,"
            " imp_danfe_alfabetica, ident_contador, apagado, lojas_leram, enviar_cest,"
            " bloq_vnd_cnpj_rem_dest_igual) FROM filial_config_nfe WHERE filial_id = 3"),
        "1|77|2.00|2|S|S|S|N|12|S|1|30|S|S|N|N|C|N|N");

    // The stored row answers from now on, even when the older columns change.
    Sql("UPDATE filial SET nfe_tp_amb = 2 WHERE filial_id = 3");
    // nfe_tp_amb is now 2, but the stored row still gives 1.
    EXPECT_EQ(TFilialConfigNFeDao::GetConfig(3, true)->GetAmbienteNFe(), 1);
    EXPECT_EQ(Linhas(3), 1);
}

TEST_F(ConfigNFeTest, LegacyWithoutOlderFiscalSettingsReadsNAndZero) {
    // Branch 12 has no filial_config_fiscais row.
    auto c = TFilialConfigNFeDao::GetConfig(12, true);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetNumNotaHomolog(), 0);
    EXPECT_FALSE(c->GetHabilitarManifDest());
    EXPECT_EQ(c->GetTipoNomeFilial(), 0);
    EXPECT_EQ(c->GetVersaoNFe(), ve310);
    EXPECT_FALSE(c->GetImprimirPmcDanfe()); // "s"
    // The stored row holds 'N', 0 and "3.10", the last written from the branch's '3'.
    EXPECT_EQ(Coluna("CONCAT(habilitar_manif_dest, tipo_nome_filial, versao_nfe)", 12), "N03.10");
}

TEST_F(ConfigNFeTest, NotTheInformedBranchMeansTheInstallationsBranch) {
    // With false the branch argument is ignored. Only the installation's row is read and stored,
    // and branch 3 gets nothing.
    auto c = TFilialConfigNFeDao::GetConfig(3, false);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetFilialId(), 12);
    EXPECT_EQ(c->GetAmbienteNFe(), 2);
    EXPECT_EQ(Linhas(3), 0);
    EXPECT_EQ(Linhas(12), 1);
}

TEST_F(ConfigNFeTest, DeletedRowIsIgnoredThenRevived) {
    // The deleted row carries values that differ from the legacy ones: ambiente 2 and 5 days.
    Sql("INSERT INTO filial_config_nfe (filial_id, ambiente_nfe, qtd_dias_aviso_venc_certif, apagado, "
        "lojas_leram)"
        " VALUES (3, 2, 5, 'S', '*')");
    auto c = TFilialConfigNFeDao::GetConfig(3, true);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetAmbienteNFe(), 1); // from the branch, not the deleted row
    EXPECT_EQ(c->GetQtdDiasAvisoVencCertif(), 30);
    EXPECT_EQ(Linhas(3), 1); // updated, not a second row
    // The same row is revived with apagado 'N', the legacy values 1 and 30, and lojas_leram 'C'.
    EXPECT_EQ(Coluna("CONCAT(apagado, ambiente_nfe, qtd_dias_aviso_venc_certif, lojas_leram)", 3), "N130C");
}

TEST_F(ConfigNFeTest, UnknownBranchGivesTheFixedValuesAndStoresNothing) {
    // A branch with no filial row gets id 0 and the fixed defaults, and no row is inserted.
    auto c = TFilialConfigNFeDao::GetConfig(99, true);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetFilialId(), 0);
    EXPECT_EQ(c->GetQtdDiasAvisoVencCertif(), 30);
    EXPECT_TRUE(c->GetEnviarNFeModoSincrono());
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM filial_config_nfe"), "0");
}

TEST_F(ConfigNFeTest, GravarInsertsUpdatesAndSwallowsErrors) {
    auto c = TFilialConfigNFeHelper::GetConfigLegada(3);
    // Gravar returns true on success. The second call for the same branch updates the row rather
    // than adding one.
    EXPECT_TRUE(TFilialConfigNFeDao::Gravar(c));
    c->SetContingenciaSvc(true);
    c->SetEnviarCest(true);
    EXPECT_TRUE(TFilialConfigNFeDao::Gravar(c)); // same values but one: still one row written
    EXPECT_EQ(Coluna("CONCAT(contingencia_svc, enviar_cest)", 3), "SS");
    EXPECT_EQ(Linhas(3), 1);

    Sql("DROP TABLE filial_config_nfe");
    // A failing statement is reported as false rather than thrown.
    EXPECT_FALSE(TFilialConfigNFeDao::Gravar(c));
}

TEST_F(ConfigNFeTest, CertificateRow) {
    // Branch 3 has every field set, branch 4 leaves the optional ones NULL, and branch 5 is
    // deleted. Branch 6 has no row at all.
    Sql("INSERT INTO filial_cert (filial_id, cert_base64, cert_pw, cert_validade, cert_nome_arquivo, "
        "cert_cadastro)"
        " VALUES (3, 'TUlJSw==', '0a1b2c', '2027-05-31 23:59:59', 'loja3.pfx', '2026-01-02 10:00:00'),"
        " (4, 'eA==', '00', NULL, NULL, NULL);"
        "INSERT INTO filial_cert (filial_id, cert_base64, apagado) VALUES (5, 'eA==', 'S')");
    auto cert = TFilialCertDao::GetFilialCert(3);
    ASSERT_TRUE(cert);
    EXPECT_EQ(cert->GetFilialId(), 3);
    EXPECT_EQ(cert->GetCertBase64(), "TUlJSw==");
    EXPECT_EQ(cert->GetCertPw(), "0a1b2c"); // still enciphered
    EXPECT_EQ(cert->GetCertValidade().Value(), TDateTime::EncodeDateTime(2027, 5, 31, 23, 59, 59).Value());
    EXPECT_EQ(cert->GetCertNomeArquivo(), "loja3.pfx");
    EXPECT_EQ(cert->GetCertCadastro().Value(), TDateTime::EncodeDateTime(2026, 1, 2, 10, 0, 0).Value());
    auto vazio = TFilialCertDao::GetFilialCert(4);
    ASSERT_TRUE(vazio);
    // A NULL date reads as an empty TDateTime, and a NULL text reads as "".
    EXPECT_TRUE(vazio->GetCertValidade().IsEmpty());
    EXPECT_EQ(vazio->GetCertNomeArquivo(), "");
    // Both a deleted branch and a missing one give a null pointer.
    EXPECT_FALSE(TFilialCertDao::GetFilialCert(5));
    EXPECT_FALSE(TFilialCertDao::GetFilialCert(6));
}

TEST_F(ConfigNFeTest, WebServiceIdentifierByKindInItsFixedOrder) {
    Sql("INSERT INTO nfe_util_uf_ws (uf, ws_emissao_nfe, ws_emissao_nfce, ws_contingencia_scan, "
        "ws_contingencia_svc,"
        " ws_emissao_manif_dest, ws_emissao_cce, ws_inutilizacao_numero_nfe) VALUES"
        " ('SP', 'e-nfe', 'e-nfce', 'scan', 'svc', 'manif', 'cce', 'inut'),"
        " ('RS', 'SVRS', NULL, NULL, NULL, NULL, NULL, NULL);"
        "INSERT INTO nfe_util_uf_ws (uf, ws_emissao_nfe, apagado) VALUES ('MG', 'MG', 'S')");
    auto ws = TNFeUtilUFWSDao::GetPorUf("SP");
    ASSERT_TRUE(ws);
    EXPECT_EQ(ws->GetUf(), "SP");
    const char* esperados[] = {"e-nfe", "e-nfce", "scan", "svc", "manif", "cce", "inut"};
    // The kinds 0 to 6 map in order to emissao NF-e, NFC-e, contingencia SCAN, SVC, manifestacao,
    // CC-e and inutilizacao.
    for (int tipo = 0; tipo <= 6; ++tipo)
        EXPECT_EQ(ws->GetWS(static_cast<TTipoWSNFe>(tipo)), esperados[tipo]) << tipo;
    EXPECT_EQ(ws->GetWsContingenciaSvc(), "svc");
    auto rs = TNFeUtilUFWSDao::GetPorUf("RS");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->GetWS(twsEmissaoNFe), "SVRS");
    // A NULL column reads as an empty name.
    EXPECT_EQ(rs->GetWS(twsEmissaoNFCe), "");
    EXPECT_FALSE(TNFeUtilUFWSDao::GetPorUf("MG"));
    EXPECT_FALSE(TNFeUtilUFWSDao::GetPorUf("AM"));
}

} // namespace
} // namespace trondel::test
