#include <gtest/gtest.h>

#include <string>

#include "ApoioJanela.h"
#include "fiscal/RegistroFiscal.h"

namespace trondel::test {
namespace {

// The window reads the installation branch's NFC-e configuration after the branch list.
class JanelaFilialNFCe : public JanelaTeste {
protected:
    void SetUp() override {
        JanelaTeste::SetUp();
        RegistrarEntidadesFiscais();
        Filial(2, "Centro");
        Filial(3, "Sul");
    }
};

TEST_F(JanelaFilialNFCe, InstallationBranchConfigurationIsLoaded) {
    db.Admin().ExecuteScript(
        "INSERT INTO filial_config_nfce (filial_id, ident_ambiente, caminho_copia_seguranca)"
        " VALUES (3, 1, 'D:\\\\Outra'), (2, 1, 'c:nfce')");
    TFTrondel& j = AbreJanela();
    ASSERT_TRUE(j.FilialNFCe());
    EXPECT_EQ(j.FilialNFCe()->GetFilialId(), 2);
    EXPECT_EQ(j.FilialNFCe()->GetCaminhoCopiaSeguranca(), "C:\\NFCe");
    EXPECT_TRUE(caixas->caixas.empty()) << caixas->caixas.front().texto;
}

TEST_F(JanelaFilialNFCe, NoConfigurationIsNoError) {
    TFTrondel& j = AbreJanela();
    EXPECT_FALSE(j.FilialNFCe());
    EXPECT_TRUE(caixas->caixas.empty()) << caixas->caixas.front().texto;
}

TEST_F(JanelaFilialNFCe, AFailedReadIsShownAndTheWindowStillOpens) {
    // A stored contingency password, but no cipher key in sistema_vek.ini.
    db.Admin().ExecuteScript(
        "INSERT INTO filial_config_nfce (filial_id, senha_contingencia) VALUES (2, '1025')");
    TFTrondel& j = AbreJanela();
    EXPECT_FALSE(j.FilialNFCe());
    ASSERT_EQ(caixas->caixas.size(), 1u);
    EXPECT_EQ(caixas->caixas[0].titulo, "Erro");
    EXPECT_NE(caixas->caixas[0].texto.find("[cifra] chave"), std::string::npos) << caixas->caixas[0].texto;
    EXPECT_EQ(caixas->caixas[0].texto.find("1025"), std::string::npos);
    EXPECT_TRUE(j.isVisible());
    EXPECT_EQ(j.DBFilial->count(), 2);
}

} // namespace
} // namespace trondel::test
