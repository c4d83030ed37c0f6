// Position 169: the NFC-e QR code of versions 2 and 3, each expected text rebuilt here from the
// published formula with OpenSSL, and the infNFeSupl checked against the authority's schema.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include "ApoioAssinatura.h"
#include "sefaz/ChaveAcesso.h"
#include "sefaz/ComponenteFiscal.h"
#include "sefaz/ComponenteInterno.h"
#include "settings/ProgramDir.h"

namespace trondel::test {
namespace {

// QR and key-lookup addresses that the built-in table is expected to give for the fixture's state.
const std::string kUrlSP = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode";
const std::string kChaveSP = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
const std::string kCsc = "CSC-TESTE-0123456789ABCDEFGHIJKLMNOP"; // 36 characters, as issued
const std::string kEsquemas = std::string(TRONDEL_SOURCE_DIR) + "/data/sefaz/xsd/";

// The 20-byte SHA-1 as 40 uppercase hex digits, the form the version 2 hash takes.
std::string Sha1HexMaiusculo(const std::string& texto) {
    unsigned char md[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), md);
    std::string hex;
    char par[3];
    for (unsigned char b : md) {
        std::snprintf(par, sizeof par, "%02X", b);
        hex += par;
    }
    return hex;
}

// Each character of the text as two lowercase hex digits. It is applied to the DigestValue text
// itself, not to its decoded bytes, so 28 characters become 56 digits.
std::string HexMinusculo(const std::string& texto) {
    std::string hex;
    char par[3];
    for (unsigned char b : texto) {
        std::snprintf(par, sizeof par, "%02x", b);
        hex += par;
    }
    return hex;
}

// Returns the text between the first antes and the next depois after it. It is empty when antes is
// missing; when depois is missing, b is npos and substr takes the rest.
std::string Entre(const std::string& texto, const std::string& antes, const std::string& depois) {
    const auto a = texto.find(antes);
    if (a == std::string::npos)
        return {};
    const auto b = texto.find(depois, a + antes.size());
    return texto.substr(a + antes.size(), b - a - antes.size());
}

// Replaces only the first occurrence. A missing pattern is a non-fatal failure, and the text comes
// back unchanged.
std::string Troca(std::string texto, const std::string& de, const std::string& para) {
    const auto p = texto.find(de);
    EXPECT_NE(p, std::string::npos) << de;
    if (p != std::string::npos)
        texto.replace(p, de.size(), para);
    return texto;
}

std::string Assina(const std::string& xml) {
    std::string assinado, msg;
    EXPECT_EQ(componente::AssinaXml(xml, "infNFe", CertificadoTeste(), assinado, msg),
              StatusComponente::kAssinado)
        << msg;
    return assinado;
}

// The fixture issued in off-line contingency (tpEmis 9, its own key), optionally with a consumer.
std::string NFCeOffline(const std::string& dest = "") {
    // Same fields as the fixture's key except emission type 9. The check digit is taken from
    // position 43, the key's last character.
    const std::string chave =
        MontaChaveAcesso("35", "2612", "11222333000181", "65", "1", "123", "9", "12345678");
    std::string xml = LerFixture("emissao/nfce-4.00.xml");
    xml = Troca(xml, "NFe35261211222333000181650010000001231123456783", "NFe" + chave);
    xml =
        Troca(xml, "<tpEmis>1</tpEmis><cDV>3</cDV>", "<tpEmis>9</tpEmis><cDV>" + chave.substr(43) + "</cDV>");
    // The contingency time and reason are inserted right after verProc, so the result still passes
    // the schema checks in the tests.
    xml = Troca(xml, "<verProc>Trondel 1.0</verProc>",
                "<verProc>Trondel 1.0</verProc><dhCont>2026-12-01T10:00:00-03:00</dhCont>"
                "<xJust>Sem comunicacao com a SEFAZ autorizadora</xJust>");
    if (!dest.empty())
        xml = Troca(xml, "</emit>", "</emit>" + dest);
    return xml;
}

std::string ChaveDe(const std::string& xml) {
    // The key is the infNFe Id without its "NFe" prefix.
    return Entre(xml, "Id=\"NFe", "\"");
}

struct Resultado {
    int status;
    std::string texto, msg;
};

// Defaults: plain text ("0" rather than the infNFeSupl element), the table's address, the test
// certificate, CSC id "000001" and kCsc. Tests override them from the right, so a later default
// needs every earlier one spelled out.
Resultado Gera(const std::string& xml, const std::string& versao, const std::string& supl = "0",
               const std::string& url = "", const std::string& certificado = CertificadoTeste(),
               const std::string& idToken = "000001", const std::string& csc = kCsc) {
    Resultado r;
    r.status =
        componente::GeraTextoComToken(xml, certificado, idToken, csc, versao, url, supl, r.texto, r.msg);
    return r;
}

// True when base64 is the RSA-SHA1 signature of texto by the test client certificate.
bool AssinaturaConfere(const std::string& texto, const std::string& base64) {
    // Decoded data is always shorter than its base64 text, so this buffer is large enough.
    std::string der(base64.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(der.data()),
                                  reinterpret_cast<const unsigned char*>(base64.data()),
                                  static_cast<int>(base64.size()));
    if (n <= 0)
        return false;
    // EVP_DecodeBlock counts a zero byte for each trailing '=', so those are subtracted. A
    // 344-character text ending in one '=' reports 258 bytes, of which 257 are real.
    der.resize(static_cast<size_t>(n - (base64.size() > 1 && base64.end()[-1] == '=' ? 1 : 0) -
                                   (base64.size() > 2 && base64.end()[-2] == '=' ? 1 : 0)));
    // The certificate as the signed NFC-e carries it.
    PastaTemporaria pasta;
    const std::string p12 = pasta.Grava("c.p12", LerArquivoBinario(ArquivoPki("cliente.p12")));
    const std::string certPem = pasta.Caminho() + "/c.pem";
    // The certificate is extracted from the PKCS#12 to PEM with the openssl command-line tool,
    // then read back below.
    if (Executa("openssl pkcs12 -in " + p12 + " -passin pass:" + kSenhaCertificado +
                " -clcerts -nokeys -out " + certPem) != 0)
        return false;
    BIO* bio = BIO_new_file(certPem.c_str(), "r");
    X509* cert = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    EVP_PKEY* chave = cert ? X509_get_pubkey(cert) : nullptr;
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    // ok needs every step to succeed: a loaded certificate, its key, and an RSA verification of
    // the SHA-1 of texto. The free calls below accept null pointers, so each cleanup runs whatever
    // failed.
    const bool ok = chave && EVP_DigestVerifyInit(md, nullptr, EVP_sha1(), nullptr, chave) == 1 &&
                    EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(der.data()), der.size(),
                                     reinterpret_cast<const unsigned char*>(texto.data()), texto.size()) == 1;
    EVP_MD_CTX_free(md);
    EVP_PKEY_free(chave);
    X509_free(cert);
    return ok;
}

class QrCode : public ::testing::Test {
protected:
    // The signed document with the infNFeSupl where the layout puts it, checked by xmllint.
    bool ValidaComSupl(const std::string& assinado, const std::string& supl) const {
        // infNFeSupl is placed right before Signature, and the whole document is validated against
        // the NFe schema.
        const std::string xml = Troca(assinado, "<Signature ", supl + "<Signature ");
        return Executa("xmllint --noout --nonet --schema " + kEsquemas + "nfe_v4.00.xsd " +
                       FPasta.Grava("supl.xml", xml)) == 0;
    }
    PastaTemporaria FPasta;
};

TEST_F(QrCode, Versao2OnLine) {
    const std::string xml = Assina(LerFixture("emissao/nfce-4.00.xml"));
    const std::string chave = ChaveDe(xml);
    // The CSC id without leading zeros; the hash of the parameters followed by the CSC.
    const std::string parametros = chave + "|2|2|1";
    // The hash of the parameters plus the CSC follows the parameters after a '|'.
    const std::string esperado = kUrlSP + "?p=" + parametros + "|" + Sha1HexMaiusculo(parametros + kCsc);

    const Resultado r = Gera(xml, "2");
    ASSERT_EQ(r.status, StatusComponente::kTextoGerado) << r.msg;
    EXPECT_EQ(r.texto, esperado);

    // supl "1" wraps the text in infNFeSupl with the state's key-lookup address.
    const Resultado supl = Gera(xml, "2", "1");
    ASSERT_EQ(supl.status, StatusComponente::kTextoGerado) << supl.msg;
    EXPECT_EQ(supl.texto, "<infNFeSupl><qrCode>" + esperado + "</qrCode><urlChave>" + kChaveSP +
                              "</urlChave></infNFeSupl>");
    EXPECT_TRUE(ValidaComSupl(xml, supl.texto));

    // No version named: the table's for the state.
    EXPECT_EQ(Gera(xml, "").texto, esperado);
}

TEST_F(QrCode, Versao2OffLineLevaDiaValorEDigestEmHexadecimal) {
    const std::string xml = Assina(NFCeOffline());
    const std::string digest = Entre(xml, "<DigestValue>", "</DigestValue>");
    // 28 characters is the base64 length of a 20-byte SHA-1 digest.
    ASSERT_EQ(digest.size(), 28u);
    // Off-line, day "01" and total "25.00" come before the digest's hex and the CSC id.
    const std::string parametros = ChaveDe(xml) + "|2|2|01|25.00|" + HexMinusculo(digest) + "|1";
    const std::string esperado = kUrlSP + "?p=" + parametros + "|" + Sha1HexMaiusculo(parametros + kCsc);

    const Resultado r = Gera(xml, "2");
    ASSERT_EQ(r.status, StatusComponente::kTextoGerado) << r.msg;
    EXPECT_EQ(r.texto, esperado);
    const Resultado supl = Gera(xml, "2", "1");
    EXPECT_TRUE(ValidaComSupl(xml, supl.texto)) << supl.texto;
}

TEST_F(QrCode, Versao3SemCscOnLineEAssinadaOffLine) {
    const std::string online = Assina(LerFixture("emissao/nfce-4.00.xml"));
    // Version 3 is given no CSC id or CSC. On-line the text is just the key, "3" and "2", with no
    // hash.
    const Resultado r = Gera(online, "3", "0", "", CertificadoTeste(), "", "");
    ASSERT_EQ(r.status, StatusComponente::kTextoGerado) << r.msg;
    EXPECT_EQ(r.texto, kUrlSP + "?p=" + ChaveDe(online) + "|3|2");
    EXPECT_TRUE(ValidaComSupl(online, Gera(online, "3", "1", "", CertificadoTeste(), "", "").texto));

    struct Caso {
        std::string dest, identificacao;
    };
    // Consumer identification: none as "||", a CPF as "|2|" plus the number, a CNPJ as "|1|" plus
    // the number.
    for (const Caso& c :
         {Caso{"", "||"},
          Caso{"<dest><CPF>12345678909</CPF><indIEDest>9</indIEDest></dest>", "|2|12345678909"},
          Caso{"<dest><CNPJ>99999999000191</CNPJ><indIEDest>9</indIEDest></dest>", "|1|99999999000191"}}) {
        SCOPED_TRACE(c.identificacao);
        const std::string offline = Assina(NFCeOffline(c.dest));
        const Resultado o = Gera(offline, "3", "0", "", CertificadoTeste(), "", "");
        ASSERT_EQ(o.status, StatusComponente::kTextoGerado) << o.msg;
        const std::string parametros = ChaveDe(offline) + "|3|2|01|25.00" + c.identificacao;
        ASSERT_EQ(o.texto.rfind(kUrlSP + "?p=" + parametros + "|", 0), 0u) << o.texto;
        // The signature starts after the address, "?p=" (3 characters), the parameters and one
        // '|'.
        const std::string assinatura = o.texto.substr(kUrlSP.size() + 3 + parametros.size() + 1);
        EXPECT_TRUE(AssinaturaConfere(parametros, assinatura)) << assinatura;
        // Appending one character must break the check, so a passing check means something.
        EXPECT_FALSE(AssinaturaConfere(parametros + "0", assinatura));
        EXPECT_TRUE(ValidaComSupl(offline, Gera(offline, "3", "1", "", CertificadoTeste(), "", "").texto));
    }
}

TEST_F(QrCode, EnderecoDoArgumentoOuDoArquivoDeConfiguracao) {
    const std::string xml = Assina(LerFixture("emissao/nfce-4.00.xml"));
    const std::string chave = ChaveDe(xml);
    // The address given as argument is used verbatim as the prefix, "?p=" included.
    const Resultado r = Gera(xml, "3", "0", "https://qrcode.exemplo.gov.br/nfce?p=");
    EXPECT_EQ(r.texto, "https://qrcode.exemplo.gov.br/nfce?p=" + chave + "|3|2");

    // The table file is reached through the ini in the program folder, whose lines end in CRLF.
    FPasta.Grava("qrcode.tsv",
                 "# own table\nSP\t2\t3\thttps://outro.sp.gov.br/qr\twww.outro.sp.gov.br/nfce/consulta\n");
    FPasta.Grava("sistema_vek.ini", "[sefaz]\r\nqrcode=qrcode.tsv\r\n");
    // SetProgramDir is global. It is reset before any ASSERT can leave the test early, so no other
    // test reads the scratch folder, which is removed with the fixture.
    SetProgramDir(FPasta.Caminho() + "/");
    const Resultado doArquivo = Gera(xml, "", "1");
    FPasta.Grava("qrcode.tsv",
                 "SP\t2\tquatro\thttps://outro.sp.gov.br/qr\twww.outro.sp.gov.br/nfce/consulta\n");
    const Resultado malFeito = Gera(xml, "2");
    SetProgramDir("");
    ASSERT_EQ(doArquivo.status, StatusComponente::kTextoGerado) << doArquivo.msg;
    // The file's line replaces the built-in one, its version included.
    EXPECT_EQ(doArquivo.texto,
              "<infNFeSupl><qrCode>https://outro.sp.gov.br/qr?p=" + chave +
                  "|3|2</qrCode><urlChave>www.outro.sp.gov.br/nfce/consulta</urlChave></infNFeSupl>");
    EXPECT_EQ(malFeito.status, StatusComponente::kTextoNaoGerado);
    EXPECT_NE(malFeito.msg.find("Linha 1"), std::string::npos) << malFeito.msg;
}

TEST_F(QrCode, ErrosNaoGeramTextoENemCitamOCsc) {
    const std::string online = Assina(LerFixture("emissao/nfce-4.00.xml"));
    const std::string offlineSemAssinatura = NFCeOffline();
    const std::string offline = Assina(offlineSemAssinatura);
    const std::string senhaErrada =
        "CERTIFICADO|" + Base64DeArquivo(ArquivoPki("cliente.p12")) + "|" + std::string("errada");
    struct Caso {
        const char* nome;
        Resultado r;
        int status;
    };
    for (const Caso& c : {
             // A model 55 NF-e gets no NFC-e QR code.
             Caso{"NF-e modelo 55", Gera(Assina(LerFixture("emissao/nfe-4.00.xml")), "2"),
                  StatusComponente::kTextoNaoGerado},
             Caso{"XML quebrado", Gera("<NFe><infNFe", "2"), StatusComponente::kTextoNaoGerado},
             Caso{"sem CSC", Gera(online, "2", "0", "", CertificadoTeste(), "000001", ""),
                  StatusComponente::kTextoNaoGerado},
             Caso{"id do CSC com letras", Gera(online, "2", "0", "", CertificadoTeste(), "00000A"),
                  StatusComponente::kTextoNaoGerado},
             Caso{"id do CSC longo", Gera(online, "2", "0", "", CertificadoTeste(), "1234567"),
                  StatusComponente::kTextoNaoGerado},
             Caso{"versão desconhecida", Gera(online, "4"), StatusComponente::kTextoNaoGerado},
             Caso{"contingência sem assinatura", Gera(offlineSemAssinatura, "2"),
                  StatusComponente::kTextoNaoGerado},
             Caso{"certificado que não abre", Gera(offline, "3", "0", "", senhaErrada),
                  StatusComponente::kCertificadoInutil},
         }) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(c.r.status, c.status) << c.r.msg;
        EXPECT_TRUE(c.r.texto.empty());
        EXPECT_FALSE(c.r.msg.empty());
        // No message may contain the CSC or the wrong password.
        EXPECT_EQ(c.r.msg.find(kCsc), std::string::npos);
        EXPECT_EQ(c.r.msg.find("errada"), std::string::npos);
    }
}

} // namespace
} // namespace trondel::test
