#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ApoioServicos.h"
#include "fiscal/FilialNFCe.h"
#include "framework/Factory.h"
#include "sefaz/ServicosNFCeFlexDocs.h"

namespace trondel::test {
namespace {

class ServicosNFCe : public SefazDbTest {
protected:
    IServicosEmissaoDigitalPtr Criar(int filial = 12) {
        return TServicosEmissaoDigitalFactory::CriarServicos(TFilialNFCeDao::GetFilialNFCe(filial));
    }
    static IConfigEmissaoDigitalFlexDocsPtr Config(const IServicosEmissaoDigitalPtr& servicos) {
        auto s = std::dynamic_pointer_cast<TServicosEmissaoDigitalFlexDocs>(servicos);
        return s ? s->GetConfig() : nullptr;
    }
};

// SP with layout 3.10 keeps the stored NFC-e identifier: the "3" suffix is the NF-e lookup's.
TEST_F(ServicosNFCe, ConfiguracaoDaFilialDaInstalacao) {
    Sql("UPDATE nfe_util_uf_ws SET ws_emissao_nfce = 'SP' WHERE uf = 'SP'");
    const auto config = Config(Criar());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->GetSiglaWS(), "SP");
    EXPECT_EQ(config->GetCodigoUF(), "35");
    EXPECT_EQ(config->GetCNPJ(), "11222333000181");
    EXPECT_EQ(config->GetFraseSeguranca(), "frase da loja");
    ASSERT_TRUE(config->GetConfigNFCe());
    EXPECT_TRUE(config->GetConfigNFCe()->GetEmHomologacao());
    EXPECT_EQ(config->GetConfigNFCe()->GetAmbiente(), 2);

    Sql("UPDATE filial_config_nfce SET ident_ambiente = 1");
    EXPECT_EQ(Config(Criar())->GetConfigNFCe()->GetAmbiente(), 1);
}

// A missing certificate row is accepted when the service is made; asking for the certificate then fails.
TEST_F(ServicosNFCe, CertificadoDaFilialSoQuandoPedido) {
    const auto semCertificado = Config(Criar());
    EXPECT_FALSE(semCertificado->GetFilialCert());
    EXPECT_THROW(semCertificado->GetCertificado(), std::exception);

    CertificadoNoBanco("TUlJQ2VydA==", "senha do pfx");
    EXPECT_EQ(Config(Criar())->GetCertificado(), "CERTIFICADO|TUlJQ2VydA==|senha do pfx");
}

TEST_F(ServicosNFCe, SemConfiguracaoFilialOuLinhaDaUfLevantaErro) {
    EXPECT_THROW(TServicosEmissaoDigitalFactory::CriarServicos(nullptr), std::exception);
    Sql("INSERT INTO filial_config_nfce (filial_id) VALUES (13)");
    EXPECT_THROW(Criar(13), std::exception);
    Sql("INSERT INTO filial (filial_id, nome, uf, cgc) VALUES (13, 'Loja Acre', 'AC', '1')");
    EXPECT_THROW(Criar(13), std::exception);
    Sql("INSERT INTO nfe_util_uf_ws (uf, ws_emissao_nfce) VALUES ('AC', 'SVRS')");
    EXPECT_EQ(Config(Criar(13))->GetSiglaWS(), "SVRS");
}

TEST_F(ServicosNFCe, RegistradosPeloNome) {
    for (const char* nome : {"ConfigEmissaoDigitalFlexDocs", "ConfigEmissaoDigitalNFCe"})
        EXPECT_TRUE(TFactory::CreateEntity(nome)) << nome;
    EXPECT_TRUE(
        Supports<IConfigEmissaoDigitalFlexDocs>(TFactory::CreateEntity("ConfigEmissaoDigitalFlexDocs")));
    EXPECT_TRUE(Supports<IServicosEmissaoDigital>(TFactory::CreateEntity("ServicosEmissaoDigitalFlexDocs")));
}

// The NFC-e service and its component are made once and kept.
TEST_F(ServicosNFCe, DuasChamadasOMesmoServico) {
    const auto servicos = Criar();
    const IServicosNFCePtr primeiro = servicos->GetServicosNFCe();
    ASSERT_TRUE(primeiro);
    EXPECT_EQ(servicos->GetServicosNFCe(), primeiro);
}

} // namespace
} // namespace trondel::test
