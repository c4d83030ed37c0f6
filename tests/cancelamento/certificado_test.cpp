#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "ApoioServicos.h"
#include "ServidorSefaz.h"
#include "sefaz/NFeUtilHelper.h"

namespace trondel::test {
namespace {

const std::string kAviso =
    "Atenção!\r\nCertificado digital próximo da data de vencimento.\r\nData de vencimento: ";

class CertificadoNFe : public SefazDbTest {
protected:
    // The branch's certificate valid for `dias` more days; returns its expiry as the component reads it.
    TDateTime CertificadoValidoPor(int dias) {
        CertificadoNoBanco(Base64DeArquivo(CertificadoCliente(dias)), kSenhaCertificado);
        const TDateTime validade =
            TNFeUtilHelper::GetValidadeCertificado(TNFeUtilHelper::GetCertificadoBanco());
        EXPECT_LT(std::fabs(validade.Value() - TDateTime::Now().Value() - dias), 1.0) << dias;
        return validade;
    }
    size_t Avisos() const {
        size_t n = 0;
        for (const auto& s : user->shown)
            n += s.title == "Atenção...";
        return n;
    }
};

// 30 days of warning: a certificate ending in 10 days warns, one ending in 40 does not, and a
// configuration of 0 days never warns. The certificate is handed back either way.
TEST_F(CertificadoNFe, AvisoDeVencimentoPelosDiasConfigurados) {
    const struct {
        int validoPor, diasAviso;
        bool avisa;
    } casos[] = {{10, 30, true}, {40, 30, false}, {10, 0, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.validoPor) + " dias, aviso " + std::to_string(c.diasAviso));
        Sql("UPDATE filial_config_nfe SET qtd_dias_aviso_venc_certif = " + std::to_string(c.diasAviso));
        const TDateTime validade = CertificadoValidoPor(c.validoPor);
        user->shown.clear();
        const std::string certificado = TNFeUtilHelper::GetCertificado();
        EXPECT_EQ(certificado.rfind("CERTIFICADO|", 0), 0u);
        ASSERT_EQ(user->shown.size(), c.avisa ? 1u : 0u);
        if (c.avisa) {
            EXPECT_EQ(user->shown[0].title, "Atenção...");
            EXPECT_EQ(user->shown[0].icon, MessageIcon::Warning);
            EXPECT_EQ(user->shown[0].text, kAviso + validade.Format("dd/mm/yyyy"));
        }
    }
}

// With no certificate row the component's own certificate is taken; with neither, the lookup
// cannot start.
TEST_F(CertificadoNFe, SemCertificadoDoBancoNemDoComponente) {
    try {
        TNFeUtilHelper::GetCertificado();
        ADD_FAILURE() << "sem exceção";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Não foi possível obter o certificado digital.");
    }

    const std::filesystem::path pasta = folder / "certificados";
    std::filesystem::create_directories(pasta);
    std::filesystem::copy_file(CertificadoCliente(400), pasta / "loja.pfx");
    std::ofstream(pasta / "loja.pfx.senha") << kSenhaCertificado << "\n";
    EscreverIni("[sefaz]\r\npasta_certificados=" + pasta.string() + "\r\n");
    EXPECT_EQ(TNFeUtilHelper::GetCertificado(), "ARQUIVO|" + (pasta / "loja.pfx").string());
    EXPECT_EQ(Avisos(), 0u);
}

// A failing expiry check is shown and the certificate still returned.
TEST_F(CertificadoNFe, ErroNaVerificacaoDaValidadeEMostrado) {
    CertificadoValidoPor(10);
    Sql("DROP TABLE filial_config_nfe");
    user->shown.clear();
    EXPECT_EQ(TNFeUtilHelper::GetCertificado().rfind("CERTIFICADO|", 0), 0u);
    ASSERT_EQ(user->shown.size(), 1u);
    EXPECT_EQ(user->shown[0].title, "Erro...");
    EXPECT_EQ(
        user->shown[0].text.rfind("Erro ao verificar a data do certificado digital.\r\nErro original: ", 0),
        0u);
    EXPECT_EQ(user->shown[0].text.find(kSenhaCertificado), std::string::npos);
}

} // namespace
} // namespace trondel::test
