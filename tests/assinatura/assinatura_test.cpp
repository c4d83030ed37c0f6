// Position 17: the signed documents checked by the reference tools (xmlsec1, xmllint) and the
// authority's schemas, not by this code's own reading of them.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ApoioAssinatura.h"
#include "sefaz/ComponenteFiscal.h"
#include "sefaz/ComponenteInterno.h"

namespace trondel::test {
namespace {

// Folder of the authority's XSD files. Valida appends only a schema file name to it, so the
// trailing slash must stay.
const std::string kEsquemas = std::string(TRONDEL_SOURCE_DIR) + "/data/sefaz/xsd/";

// Access key of the emission fixture. The NFC-e test expects the signature's Reference to point at
// "#NFe" followed by this key. chave_test rebuilds the same value from its fields with
// MontaChaveAcesso.
const std::string kChave = "35261211222333000181650010000001231123456783";

// Cancellation event batch whose infEvento Id is "ID", the tpEvento value, the key and "01". It
// has no XML declaration, so it is one of the cases showing that signing adds none.
const std::string kEvento =
    "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>"
    "<evento versao=\"1.00\"><infEvento Id=\"ID110111" +
    kChave + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + kChave +
    "</chNFe><dhEvento>2026-12-01T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
    "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
    "<descEvento>Cancelamento</descEvento><nProt>135260000000001</nProt>"
    "<xJust>Cancelamento de teste por erro de digitacao</xJust></detEvento></infEvento></evento>"
    "</envEvento>";

// Inutilisation request for number 10 alone (nNFIni and nNFFin both 10), also without a
// declaration. After signing it is validated against inutNFe_v4.00.xsd.
const std::string kInutilizacao =
    "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
    "<infInut Id=\"ID35261122233300018165001000000010000000010\"><tpAmb>2</tpAmb>"
    "<xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>26</ano><CNPJ>11222333000181</CNPJ><mod>65</mod>"
    "<serie>1</serie><nNFIni>10</nNFIni><nNFFin>10</nNFFin>"
    "<xJust>Inutilizacao de teste por salto de numeracao</xJust></infInut></inutNFe>";

// Each search starts one past the last match, so overlapping occurrences count: Conta("aaa", "aa")
// is 2.
std::size_t Conta(const std::string& texto, const std::string& parte) {
    std::size_t n = 0;
    for (auto p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1))
        ++n;
    return n;
}

// A wrong status is recorded as a non-fatal expectation carrying the component's message. The test
// goes on with whatever AssinaXml left in assinado, which the failure cases below show is empty.
std::string Assina(const std::string& xml, const std::string& elemento, const std::string& certificado) {
    std::string assinado, msg;
    EXPECT_EQ(componente::AssinaXml(xml, elemento, certificado, assinado, msg), StatusComponente::kAssinado)
        << msg;
    return assinado;
}

// Each test gets its own scratch folder, removed when the fixture is destroyed. Both helpers write
// to a fixed file name in it, so each call overwrites the file of the previous one.
class Assinatura : public ::testing::Test {
protected:
    // The real xmlsec1 checks the signature against the test CA, the Id attribute named for it.
    bool Verifica(const std::string& xml, const std::string& elemento) const {
        const std::string arquivo = FPasta.Grava("verifica.xml", xml);
        // --id-attr:Id makes xmlsec1 treat the Id attribute of elemento as an ID, so the
        // Reference's "#..." URI resolves. Any non-zero status, including Executa's -1 for an
        // abnormal exit, counts as not verified.
        return Executa("xmlsec1 --verify --id-attr:Id " + elemento + " --trusted-pem " +
                       ArquivoPki("ca.pem") + " " + arquivo) == 0;
    }
    bool Valida(const std::string& xml, const std::string& esquema) const {
        const std::string arquivo = FPasta.Grava("valida.xml", xml);
        // --nonet keeps xmllint off the network, so every schema the named one imports must be
        // found under kEsquemas.
        return Executa("xmllint --noout --nonet --schema " + kEsquemas + esquema + " " + arquivo) == 0;
    }

    PastaTemporaria FPasta;
};

TEST_F(Assinatura, NFCeVerificaEValidaComCadaFormaDoCertificado) {
    const std::string nfce = LerFixture("emissao/nfce-4.00.xml");
    // The legacy PKCS#12 is copied to the scratch folder with its password written beside it in
    // "cert.p12.senha". This lets the loop sign with the base64 form of both files and with the
    // "ARQUIVO|path" form.
    const std::string arquivo = FPasta.Grava("cert.p12", LerArquivoBinario(ArquivoPki("cliente-legado.p12")));
    FPasta.Grava("cert.p12.senha", kSenhaCertificado);
    for (const std::string& certificado :
         {CertificadoTeste(), CertificadoTeste("cliente-legado.p12"), "ARQUIVO|" + arquivo}) {
        // Only the first 12 characters are traced ("CERTIFICADO|" or "ARQUIVO|" plus the start of
        // the path), so no password or certificate body reaches failure output.
        SCOPED_TRACE(certificado.substr(0, 12));
        const std::string assinado = Assina(nfce, "infNFe", certificado);
        EXPECT_TRUE(Verifica(assinado, "infNFe"));
        EXPECT_TRUE(Valida(assinado, "nfe_v4.00.xsd"));

        // The document as it was, the signature closing NFe; the declaration kept and no
        // formatting added.
        const auto fimInf = assinado.find("</infNFe>") + 9;
        // 9 is the length of "</infNFe>": everything up to and including the closing tag must
        // match the input byte for byte.
        EXPECT_EQ(assinado.substr(0, fimInf), nfce.substr(0, nfce.find("</infNFe>") + 9));
        // 54 is the length of this Signature start tag with its namespace, so the signature must
        // begin right after </infNFe>.
        EXPECT_EQ(assinado.substr(fimInf, 54), "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">");
        // 19 is the length of "</Signature></NFe>\n": the signature is the last child of NFe and
        // the fixture's trailing newline is kept.
        EXPECT_EQ(assinado.substr(assinado.size() - 19), "</Signature></NFe>\n");
        // Equal newline counts mean the signature was inserted without line breaks of its own.
        EXPECT_EQ(Conta(assinado, "\n"), Conta(nfce, "\n"));
        EXPECT_EQ(Conta(assinado, "<X509Certificate>"), 1u);
        // The reference names the infNFe Id, which is "NFe" followed by the 44-digit key.
        EXPECT_NE(assinado.find("<Reference URI=\"#NFe" + kChave + "\">"), std::string::npos);
    }
}

TEST_F(Assinatura, DocumentoAlteradoDepoisDeAssinadoNaoVerifica) {
    const std::string assinado = Assina(LerFixture("emissao/nfce-4.00.xml"), "infNFe", CertificadoTeste());
    ASSERT_TRUE(Verifica(assinado, "infNFe"));
    std::string alterado = assinado;
    const auto p = alterado.find("<vNF>25.00</vNF>");
    ASSERT_NE(p, std::string::npos);
    // Both tags are 16 characters long, so only the value changes. The digest of infNFe then no
    // longer matches and verification must fail.
    alterado.replace(p, 16, "<vNF>20.00</vNF>");
    EXPECT_FALSE(Verifica(alterado, "infNFe"));
}

TEST_F(Assinatura, EventoEInutilizacaoEModelo55) {
    struct Caso {
        // pai is the closing tag that must directly follow </Signature>: evento for the event,
        // inutNFe itself for the inutilisation, NFe for model 55.
        std::string xml, elemento, esquema, pai;
    };
    for (const Caso& c : {Caso{kEvento, "infEvento", "envEventoCancNFe_v1.00.xsd", "</evento>"},
                          Caso{kInutilizacao, "infInut", "inutNFe_v4.00.xsd", "</inutNFe>"},
                          Caso{LerFixture("emissao/nfe-4.00.xml"), "infNFe", "nfe_v4.00.xsd", "</NFe>"}}) {
        SCOPED_TRACE(c.elemento);
        const std::string assinado = Assina(c.xml, c.elemento, CertificadoTeste());
        EXPECT_TRUE(Verifica(assinado, c.elemento));
        EXPECT_TRUE(Valida(assinado, c.esquema));
        EXPECT_NE(assinado.find("</Signature>" + c.pai), std::string::npos);
        // Without a declaration the document gets none.
        EXPECT_EQ(assinado.rfind("<?xml", 0) == 0, c.xml.rfind("<?xml", 0) == 0);
    }
}

TEST_F(Assinatura, AssinarDeNovoTrocaAAssinatura) {
    const std::string uma = Assina(LerFixture("emissao/nfce-4.00.xml"), "infNFe", CertificadoTeste());
    // Signing an already signed document must leave exactly one Signature, and the result must
    // still verify and validate.
    const std::string duas = Assina(uma, "infNFe", CertificadoTeste());
    EXPECT_EQ(Conta(duas, "<Signature "), 1u);
    EXPECT_TRUE(Verifica(duas, "infNFe"));
    EXPECT_TRUE(Valida(duas, "nfe_v4.00.xsd"));
}

TEST_F(Assinatura, AssinaturasSimultaneasSaoIguais) {
    // PKCS#1 v1.5 is deterministic: threads signing the same document at once agree byte for byte.
    const std::string nfce = LerFixture("emissao/nfce-4.00.xml");
    const std::string certificado = CertificadoTeste();
    // Sized before any thread starts, so each thread's reference to its own element stays valid.
    // Each thread writes only its own string, so no lock is needed.
    std::vector<std::string> assinados(4);
    std::vector<std::thread> threads;
    for (auto& a : assinados)
        threads.emplace_back([&] {
            std::string msg;
            // The status is ignored here. A failed signature leaves its string empty, which fails
            // the verification of assinados[0] or the equality checks below.
            componente::AssinaXml(nfce, "infNFe", certificado, a, msg);
        });
    // Every thread is joined before the results are read.
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(Verifica(assinados[0], "infNFe"));
    for (const auto& a : assinados)
        EXPECT_EQ(a, assinados[0]);
}

TEST_F(Assinatura, ErrosDaoOStatusDoComponente) {
    const std::string nfce = LerFixture("emissao/nfce-4.00.xml");
    // Kept only so the loop can check that no piece of the certificate's base64 appears in an
    // error message.
    const std::string base64 = Base64DeArquivo(ArquivoPki("cliente.p12"));
    // infInut has no Id attribute, which the component must report as kElementoAusente, the same
    // as a missing element.
    const std::string semId =
        "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut><tpAmb>2</tpAmb>"
        "</infInut></inutNFe>";
    struct Caso {
        const char* nome;
        std::string xml, elemento, certificado;
        int status;
    };
    for (const Caso& c : {
             // infNFe is never closed, so the XML is not well formed.
             Caso{"xml quebrado", "<NFe><infNFe Id=\"NFe1\"></NFe>", "infNFe", CertificadoTeste(),
                  StatusComponente::kXmlIlegivel},
             Caso{"vazio", "", "infNFe", CertificadoTeste(), StatusComponente::kXmlIlegivel},
             Caso{"elemento que não há", nfce, "infEvento", CertificadoTeste(),
                  StatusComponente::kElementoAusente},
             Caso{"elemento sem Id", semId, "infInut", CertificadoTeste(),
                  StatusComponente::kElementoAusente},
             Caso{"senha errada", nfce, "infNFe", "CERTIFICADO|" + base64 + "|senha-errada-XYZ",
                  StatusComponente::kCertificadoInutil},
             Caso{"não é PKCS#12", nfce, "infNFe",
                  "CERTIFICADO|bWFpcyBudW0gdGV4dG8=|" + std::string(kSenhaCertificado),
                  StatusComponente::kCertificadoInutil},
             Caso{"Base64 inválido", nfce, "infNFe", "CERTIFICADO|@@@|segredo",
                  StatusComponente::kCertificadoInutil},
             Caso{"arquivo que não há", nfce, "infNFe", "ARQUIVO|/nao/existe.pfx",
                  StatusComponente::kCertificadoInutil},
         }) {
        SCOPED_TRACE(c.nome);
        // assinado starts non-empty, so the check below proves that a failure clears it rather
        // than leaving it untouched.
        std::string assinado = "lixo", msg;
        EXPECT_EQ(componente::AssinaXml(c.xml, c.elemento, c.certificado, assinado, msg), c.status);
        EXPECT_TRUE(assinado.empty());
        EXPECT_FALSE(msg.empty());
        // Messages must echo neither the wrong password, nor the real one, nor the first 20
        // characters of the certificate's base64.
        EXPECT_EQ(msg.find("senha-errada-XYZ"), std::string::npos);
        EXPECT_EQ(msg.find(kSenhaCertificado), std::string::npos);
        EXPECT_EQ(msg.find(base64.substr(0, 20)), std::string::npos);
    }
}

} // namespace
} // namespace trondel::test
