/*
 * Checks how the emission-services factory builds the FlexDocs NFC-e services for a branch from
 * its database rows. It covers the web service code, state code, CNPJ, security phrase and
 * environment that the configuration exposes. It also covers the order in which missing rows are
 * reported, creating the types by their registered names, and that the NFC-e service is kept by
 * its services object. Each test edits rows through Sql and then calls Criar again, so each check
 * sees the database as it stands at that call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ApoioServicos.h"
#include "fiscal/FilialCert.h"
#include "fiscal/FilialNFCe.h"
#include "framework/Exceptions.h"
#include "framework/Factory.h"
#include "sefaz/ServicosNFCeFlexDocs.h"

namespace trondel::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

class ServicosNFCe : public SefazDbTest {
protected:
    // Builds the services from the branch's NFC-e configuration row, branch 12 by default. Each
    // call reads the database again, which the tests rely on after each Sql update.
    IServicosEmissaoDigitalPtr Criar(int filial = 12) {
        return TServicosEmissaoDigitalFactory::CriarServicos(TFilialNFCeDao::GetFilialNFCe(filial));
    }
    // Returns the FlexDocs configuration, or null when the factory made another implementation, so
    // ASSERT_TRUE on the result is what catches a wrong type.
    static IConfigEmissaoDigitalFlexDocsPtr Config(const IServicosEmissaoDigitalPtr& servicos) {
        auto s = std::dynamic_pointer_cast<TServicosEmissaoDigitalFlexDocs>(servicos);
        return s ? s->GetConfig() : nullptr;
    }
};

// SP with layout 3.10 keeps the stored NFC-e identifier: the "3" suffix is the NF-e lookup's.
TEST_F(ServicosNFCe, ConfiguracaoDaFilialDaInstalacao) {
    // Points SP's NFC-e column at 'SP', so the sigla read back is that column's value as stored.
    Sql("UPDATE nfe_util_uf_ws SET ws_emissao_nfce = 'SP' WHERE uf = 'SP'");
    const auto config = Config(Criar());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->GetSiglaWS(), "SP");
    EXPECT_EQ(config->GetCodigoUF(), "35");
    EXPECT_EQ(config->GetCNPJ(), "11222333000181");
    EXPECT_EQ(config->GetFraseSeguranca(), "frase da loja");
    ASSERT_TRUE(config->GetConfigNFCe());
    // Homologation and environment 2 go together, 2 being the test environment in the NF-e
    // standard.
    EXPECT_TRUE(config->GetConfigNFCe()->GetEmHomologacao());
    EXPECT_EQ(config->GetConfigNFCe()->GetAmbiente(), 2);

    // Read back through a new Criar, the changed ident_ambiente becomes the environment.
    Sql("UPDATE filial_config_nfce SET ident_ambiente = 1");
    EXPECT_EQ(Config(Criar())->GetConfigNFCe()->GetAmbiente(), 1);
}

// A missing certificate row is accepted when the service is made; asking for the certificate then fails.
TEST_F(ServicosNFCe, CertificadoDaFilialSoQuandoPedido) {
    const auto semCertificado = Config(Criar());
    // Without the certificate row the configuration is still built, with a null branch
    // certificate; only GetCertificado throws.
    EXPECT_FALSE(semCertificado->GetFilialCert());
    EXPECT_THAT([&] { semCertificado->GetCertificado(); },
                ThrowsMessage<Exception>(StrEq("Certificado digital da filial não cadastrado.")));

    // Once the row exists, the certificate comes back as the CERTIFICADO prefix, the stored
    // content and its password, joined by '|'.
    CertificadoNoBanco("TUlJQ2VydA==", "senha do pfx");
    EXPECT_EQ(Config(Criar())->GetCertificado(), "CERTIFICADO|TUlJQ2VydA==|senha do pfx");
}

TEST_F(ServicosNFCe, SemConfiguracaoFilialOuLinhaDaUfLevantaErro) {
    // Errors arrive in lookup order: a null configuration first, then a configuration whose branch
    // row is missing, then a branch whose UF has no web service row.
    EXPECT_THAT([] { TServicosEmissaoDigitalFactory::CriarServicos(nullptr); },
                ThrowsMessage<Exception>(StrEq("Configuração da NFC-e da filial não encontrada.")));
    // Branch 13 gets an NFC-e configuration row but no filial row yet.
    Sql("INSERT INTO filial_config_nfce (filial_id) VALUES (13)");
    EXPECT_THAT([&] { Criar(13); },
                ThrowsMessage<Exception>(StrEq("Filial 13 da configuração da NFC-e não encontrada.")));
    // Now the branch exists, in AC, which has no nfe_util_uf_ws row.
    Sql("INSERT INTO filial (filial_id, nome, uf, cgc) VALUES (13, 'Loja Acre', 'AC', '1')");
    EXPECT_THAT([&] { Criar(13); },
                ThrowsMessage<Exception>(
                    StrEq("Não há web services cadastrados para a UF \"AC\" (nfe_util_uf_ws).")));
    // With AC's row present the build succeeds, and the sigla is that row's NFC-e column.
    Sql("INSERT INTO nfe_util_uf_ws (uf, ws_emissao_nfce) VALUES ('AC', 'SVRS')");
    EXPECT_EQ(Config(Criar(13))->GetSiglaWS(), "SVRS");
}

TEST_F(ServicosNFCe, RegistradosPeloNome) {
    // Each name must give an entity from TFactory; the streamed name labels a failure.
    for (const char* nome : {"ConfigEmissaoDigitalFlexDocs", "ConfigEmissaoDigitalNFCe"})
        EXPECT_TRUE(TFactory::CreateEntity(nome)) << nome;
    EXPECT_TRUE(
        Supports<IConfigEmissaoDigitalFlexDocs>(TFactory::CreateEntity("ConfigEmissaoDigitalFlexDocs")));
    EXPECT_TRUE(Supports<IServicosEmissaoDigital>(TFactory::CreateEntity("ServicosEmissaoDigitalFlexDocs")));
}

// Services made by name have no configuration until one is given: using them says what is missing.
TEST_F(ServicosNFCe, FeitosPeloNomeSemConfiguracaoDizemOQueFalta) {
    // Made by name, the services have no configuration, so GetServicosNFCe fails naming the
    // missing interface.
    const auto emissao =
        IntfCast<IServicosEmissaoDigital>(TFactory::CreateEntity("ServicosEmissaoDigitalFlexDocs"));
    ASSERT_TRUE(emissao);
    EXPECT_THAT([&] { emissao->GetServicosNFCe(); },
                ThrowsMessage<Exception>(HasSubstr("falta a IConfigEmissaoDigitalFlexDocs")));

    const auto nfce = IntfCast<IServicosNFCe>(TFactory::CreateEntity("ServicosNFCeFlexDocs"));
    ASSERT_TRUE(nfce);
    std::string protocolo, dataHora, xml, retorno;
    int status = 0;
    EXPECT_THAT(
        [&] {
            // The arguments never matter here: the call fails on the missing configuration.
            nfce->ConsultarCancelamentoNFCe(2, "31220907400075000109650000000005981136581160", protocolo,
                                            dataHora, xml, status, retorno);
        },
        ThrowsMessage<Exception>(HasSubstr("falta a IConfigEmissaoDigitalFlexDocs")));
    EXPECT_THAT([&] { nfce->GerarChaveAcesso(65, 1, 1, 1, TDateTime::EncodeDate(2026, 1, 1)); },
                ThrowsMessage<Exception>(HasSubstr("falta a IConfigEmissaoDigitalFlexDocs")));

    // A configuration without its NFC-e part: the operations that need the environment say so.
    CertificadoNoBanco("TUlJQ2VydA==", "senha do pfx");
    auto config =
        IntfCast<IConfigEmissaoDigitalFlexDocs>(TFactory::CreateEntity("ConfigEmissaoDigitalFlexDocs"));
    // A configuration with only the branch certificate set: the FlexDocs part is present, the
    // NFC-e part is not.
    config->SetFilialCert(TFilialCertDao::GetFilialCert(12));
    // SetConfig is reached through the concrete class, hence the downcast.
    std::dynamic_pointer_cast<TServicosNFCeFlexDocs>(nfce)->SetConfig(config);
    EXPECT_THAT([&] { nfce->ConsultarStatusServico(); },
                ThrowsMessage<Exception>(HasSubstr("falta a IConfigEmissaoDigitalNFCe")));
}

// The NFC-e service and its component are made once and kept.
TEST_F(ServicosNFCe, DuasChamadasOMesmoServico) {
    // Shared pointers compare by the object they hold, so equality means the second call returned
    // the kept service, not a new one.
    const auto servicos = Criar();
    const IServicosNFCePtr primeiro = servicos->GetServicosNFCe();
    ASSERT_TRUE(primeiro);
    EXPECT_EQ(servicos->GetServicosNFCe(), primeiro);
}

} // namespace
} // namespace trondel::test
