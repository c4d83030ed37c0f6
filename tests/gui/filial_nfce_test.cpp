#include <gtest/gtest.h>

#include <string>

#include "ApoioJanela.h"
#include "fiscal/RegistroFiscal.h"

namespace trondel::test {
namespace {

// The window reads the installation branch's NFC-e configuration after the branch list and builds its
// NFC-e service from it.
class JanelaFilialNFCe : public JanelaTeste {
protected:
    void SetUp() override {
        JanelaTeste::SetUp();
        RegistrarEntidadesFiscais();
        Filial(2, "Centro");
        Filial(3, "Sul");
    }
};

// A stored contingency password without the cipher key in sistema_vek.ini does not stop the start:
// only emission in contingency needs it.
TEST_F(JanelaFilialNFCe, InstallationBranchConfigurationIsLoaded) {
    db.Admin().ExecuteScript(
        "INSERT INTO filial_config_nfce (filial_id, ident_ambiente, caminho_copia_seguranca, "
        "senha_contingencia) VALUES (3, 1, 'D:\\\\Outra', NULL), (2, 1, 'c:nfce', '1025')");
    TFTrondel& j = AbreJanela();
    ASSERT_TRUE(j.FilialNFCe());
    EXPECT_TRUE(j.ServicosEmissao());
    EXPECT_EQ(j.FilialNFCe()->GetFilialId(), 2);
    EXPECT_EQ(j.FilialNFCe()->GetCaminhoCopiaSeguranca(), "C:\\NFCe");
    EXPECT_TRUE(caixas->caixas.empty()) << caixas->caixas.front().texto;
}

// Without the service the lookups cannot be made: the start ends as for a connection failure.
TEST_F(JanelaFilialNFCe, WhatTheServiceNeedsMissingEndsTheStartWithTheConnectionMessage) {
    struct Caso {
        const char* nome;
        const char* sql;
        const char* trecho; // of the error's own message
    };
    const Caso casos[] = {
        {"no configuration", "DELETE FROM filial_config_nfce", "NFC-e"},
        {"state without web services", "DELETE FROM nfe_util_uf_ws", "nfe_util_uf_ws"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        FilialInstalacao();
        db.Admin().Execute("UPDATE filial_config_nfce SET senha_contingencia = NULL");
        db.Admin().ExecuteScript(c.sql);
        caixas->caixas.clear();
        TFTrondel j;
        EXPECT_FALSE(j.FormCreate());
        EXPECT_FALSE(j.FilialNFCe());
        EXPECT_FALSE(j.ServicosEmissao());
        ASSERT_EQ(caixas->caixas.size(), 1u);
        const std::string& texto = caixas->caixas[0].texto;
        EXPECT_EQ(caixas->caixas[0].titulo, "Erro");
        EXPECT_EQ(texto.rfind("Erro ao conectar ao banco de dados.\r\n", 0), 0u) << texto;
        EXPECT_NE(texto.find(c.trecho), std::string::npos) << texto;
        EXPECT_EQ(texto.find("1025"), std::string::npos);
    }
}

TEST_F(JanelaFilialNFCe, ClosingReleasesTheConfigurationAndTheService) {
    TFTrondel& j = AbreJanela();
    ASSERT_TRUE(j.ServicosEmissao());
    EXPECT_TRUE(j.close());
    EXPECT_FALSE(j.FilialNFCe());
    EXPECT_FALSE(j.ServicosEmissao());
}

} // namespace
} // namespace trondel::test
