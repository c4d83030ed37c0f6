/*
 * Exercises the fiscal component's certificate handling inside a PastaSefaz settings folder.
 * ValidadeCertificado returns 6001 for a valid certificate, 6003 for an expired one and 6002 for
 * one it cannot read. It fills seven outputs: [0] holds the holder, [1] the issuer, [4] a message
 * that is non-empty on failure, and [6] the expiry in local time. No output may echo the password.
 * SelecionaCertificado picks a certificate from the folder named by [sefaz] pasta_certificados and
 * returns 5400 when none qualifies.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "ApoioSefaz.h"
#include "ServidorSefaz.h"
#include "sefaz/ComponenteFiscal.h"

namespace trondel::test {
namespace {

// A reference in the CERTIFICADO form: the file's bytes as Base64, then the password, separated by
// bars.
std::string Referencia(const std::string& p12, const std::string& senha = kSenhaCertificado) {
    return "CERTIFICADO|" + Base64DeArquivo(p12) + "|" + senha;
}

// "dd/mm/yyyy hh:nn:ss" read back as local time.
std::time_t LidoComoLocal(const std::string& texto) {
    std::tm tm{};
    // Text that cannot be parsed gives 0, which lies far outside the one-hour tolerance, so the
    // case fails instead of passing by accident.
    if (!strptime(texto.c_str(), "%d/%m/%Y %H:%M:%S", &tm))
        return 0;
    // Lets mktime decide daylight saving for that date instead of assuming none.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// A zone three hours behind UTC, so an expiry written in UTC would be caught.
class FusoBrasilia {
public:
    FusoBrasilia() {
        const char* tz = std::getenv("TZ");
        FAnterior = tz ? tz : "";
        FHavia = tz != nullptr;
        // "BRT3" is a POSIX zone three hours west of UTC with no daylight saving; tzset makes
        // mktime use it.
        setenv("TZ", "BRT3", 1);
        tzset();
    }
    ~FusoBrasilia() {
        FHavia ? setenv("TZ", FAnterior.c_str(), 1) : unsetenv("TZ");
        tzset();
    }

private:
    std::string FAnterior;
    // Kept apart from FAnterior so that an unset TZ is unset again rather than set to an empty
    // string.
    bool FHavia = false;
};

TEST(Certificado, ExpiryStatusAndLocalTime) {
    PastaSefaz pasta;
    FusoBrasilia fuso;
    const auto componente = CriarComponenteFiscal();
    const std::time_t agora = std::time(nullptr);
    const struct {
        const char* nome;
        std::string certificado;
        int status;
        long dias; // expiry from now; the PKI makes its certificates as the test process starts
    } casos[] = {
        {"valid 10 days", Referencia(CertificadoCliente(10)), 6001, 10},
        {"expired 5 days ago", Referencia(CertificadoCliente(-5)), 6003, -5},
        {"legacy PKCS#12 encryption", Referencia(ArquivoPki("cliente-legado.p12")), 6001, 3650},
    };
    for (const auto& c : casos) {
        std::array<std::string, 7> saidas;
        EXPECT_EQ(componente->ValidadeCertificado(c.certificado, saidas), c.status) << c.nome;
        const std::time_t validade = LidoComoLocal(saidas[6]);
        // One hour of tolerance absorbs the time between making the certificates and this check.
        // An expiry given in UTC would be three hours off and fail. For 10 days the target is
        // agora plus 864000 seconds.
        EXPECT_LT(std::abs(std::difftime(validade, agora + c.dias * 86400)), 3600.0)
            << c.nome << ": " << saidas[6];
        EXPECT_EQ(saidas[0], kTitularCertificado) << c.nome;
        EXPECT_EQ(saidas[1], "AC Teste Trondel") << c.nome;
        for (const auto& s : saidas)
            EXPECT_EQ(s.find(kSenhaCertificado), std::string::npos) << c.nome << ": " << s;
    }
}

TEST(Certificado, UnreadableCertificates) {
    PastaSefaz pasta;
    const auto componente = CriarComponenteFiscal();
    const std::string p12 = CertificadoCliente(10);
    // The ARQUIVO form takes its password from the same file name with .senha appended, which here
    // holds a wrong password.
    const std::string arquivo = pasta.Grava("filial.pfx", LerArquivoBinario(p12));
    pasta.Grava("filial.pfx.senha", "senha-errada-123\n");
    const struct {
        const char* nome;
        std::string certificado;
    } casos[] = {
        {"wrong password", Referencia(p12, "senha-errada-123")},
        {"wrong password beside the file", "ARQUIVO|" + arquivo},
        {"no PKCS#12", "CERTIFICADO|" + std::string("c2VuaGEtZXJyYWRhLTEyMw==") + "|senha-errada-123"},
        {"not Base64", "CERTIFICADO|***|senha-errada-123"},
        {"no such file", "ARQUIVO|" + pasta.Caminho() + "/falta.pfx"},
        {"unknown form", "senha-errada-123"},
    };
    for (const auto& c : casos) {
        std::array<std::string, 7> saidas;
        // Every unreadable form gives 6002, no expiry and a non-empty message. The wrong password
        // appears in no output, even in the last row, where it is the whole reference.
        EXPECT_EQ(componente->ValidadeCertificado(c.certificado, saidas), 6002) << c.nome;
        EXPECT_TRUE(saidas[6].empty()) << c.nome;
        EXPECT_FALSE(saidas[4].empty()) << c.nome;
        for (const auto& s : saidas)
            EXPECT_EQ(s.find("senha-errada-123"), std::string::npos) << c.nome << ": " << s;
    }
}

// Only c.P12 and d.pfx have a .senha file that opens them: a.p12 has no password file, b.pfx has a
// wrong one, and 0.txt lacks a certificate extension. Picking c.P12 shows that the extension's
// case is ignored, that the trailing CRLF after the password is dropped, and that d.pfx is not
// taken ahead of it.
TEST(Certificado, ChosenFromTheFolderByName) {
    PastaSefaz pasta;
    const auto componente = CriarComponenteFiscal();
    const std::string bytes = LerArquivoBinario(CertificadoCliente(10));
    pasta.Grava("certs/a.p12", bytes); // no password file
    pasta.Grava("certs/b.pfx", bytes);
    pasta.Grava("certs/b.pfx.senha", "outra\n");
    pasta.Grava("certs/c.P12", bytes);
    pasta.Grava("certs/c.P12.senha", std::string(kSenhaCertificado) + "\r\n");
    pasta.Grava("certs/d.pfx", bytes);
    pasta.Grava("certs/d.pfx.senha", kSenhaCertificado);
    pasta.Grava("certs/0.txt", bytes);
    // A relative folder resolves against the program folder, as the expected ARQUIVO path shows.
    pasta.Ini("pasta_certificados=certs\r\n");

    std::string certificado, msg;
    EXPECT_EQ(componente->SelecionaCertificado(certificado, msg), 0) << msg;
    EXPECT_EQ(certificado, "ARQUIVO|" + pasta.Caminho() + "/certs/c.P12");
    std::array<std::string, 7> saidas;
    EXPECT_EQ(componente->ValidadeCertificado(certificado, saidas), 6001) << saidas[4];
}

TEST(Certificado, NoneToChoose) {
    PastaSefaz pasta;
    const auto componente = CriarComponenteFiscal();
    std::string certificado, msg;
    // With no pasta_certificados key the result is 5400, and the message names the missing key.
    EXPECT_EQ(componente->SelecionaCertificado(certificado, msg), 5400);
    EXPECT_NE(msg.find("[sefaz] pasta_certificados"), std::string::npos) << msg;
    EXPECT_TRUE(certificado.empty());

    pasta.Grava("certs/a.pfx", LerArquivoBinario(CertificadoCliente(10)));
    pasta.Ini("pasta_certificados=" + pasta.Caminho() + "/certs\r\n");
    // An absolute folder is taken as given. A certificate there with no password file still leaves
    // nothing to choose, and the message names the folder.
    EXPECT_EQ(componente->SelecionaCertificado(certificado, msg), 5400);
    EXPECT_NE(msg.find(pasta.Caminho() + "/certs"), std::string::npos) << msg;
    EXPECT_TRUE(certificado.empty());
}

} // namespace
} // namespace trondel::test
