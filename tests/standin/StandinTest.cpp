/*
 * Drives ServidorSefaz through Post over TLS with client certificates. It covers canned replies
 * chosen by key and service, with "padrao" as the fallback, and delivered byte for byte. It also
 * checks the tab-separated log of five fields per request, how the service is resolved from the
 * URL or the SOAP action, and the 404, 400 and 500 answers. Large bodies sent after Expect:
 * 100-continue, per-key delays, handshake rejection by CA or expiry, and the file modes of the
 * test PKI are covered too.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "Cliente.h"
#include "ServidorSefaz.h"

using namespace trondel::test;

namespace {

const std::string kChave = "35260111222333000181550010000018971000018970";
const std::string kOutraChave = "35260111222333000181650010000004211000004216";

// The prefix parameter lets a case send the same query under soap12 instead of env. The service
// must then find chNFe by its local name.
std::string Consulta(const std::string& chave, const std::string& prefixo = "env") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><" + prefixo + ":Envelope xmlns:" + prefixo +
           "=\"http://www.w3.org/2003/05/soap-envelope\"><" + prefixo + ":Body><nfeDadosMsg xmlns=\"" +
           "http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\"><consSitNFe versao=\"4.00\" " +
           "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>" +
           chave + "</chNFe></consSitNFe></nfeDadosMsg></" + prefixo + ":Body></" + prefixo + ":Envelope>";
}

// A reply with the quirks the client must take as they come: prefixes, single quotes, CR LF, a
// retConsSitNFe without namespace declaration on procEventoNFe, no final newline.
const std::string kRespostaPeculiar =
    "<?xml version='1.0' encoding='utf-8'?>\r\n<env:Envelope "
    "xmlns:env='http://www.w3.org/2003/05/soap-envelope'>"
    "<env:Body><ns2:nfeResultMsg xmlns:ns2='http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4'>"
    "<retConsSitNFe versao='4.00'><cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado "
    "\xc3\xa9</xMotivo>"
    "<procEventoNFe versao='1.00'><evento/></procEventoNFe></retConsSitNFe></ns2:nfeResultMsg></env:Body>"
    "</env:Envelope>";

// Splits on every tab and keeps empty fields. A line with no tab yields one field, so a line with
// four tabs gives the five fields the log check expects.
std::vector<std::string> Campos(const std::string& linha) {
    std::vector<std::string> c;
    size_t i = 0, j;
    while ((j = linha.find('\t', i)) != std::string::npos) {
        c.push_back(linha.substr(i, j - i));
        i = j + 1;
    }
    c.push_back(linha.substr(i));
    return c;
}

} // namespace

TEST(Standin, ReplyOfTheKeyByteForByteOthersGetTheDefaultAndEachRequestIsLogged) {
    ServidorSefaz s;
    // The key-specific reply and the "padrao" reply coexist. The key picks its own reply, and any
    // other key of the same service gets the default.
    s.Resposta(kChave, "NFeConsultaProtocolo4", kRespostaPeculiar);
    s.Resposta("padrao", "NFeConsultaProtocolo4", "<padrao/>");

    Resposta r = Post(s.Url("NFeConsultaProtocolo4"), Consulta(kChave));
    ASSERT_EQ(r.codigo, CURLE_OK) << curl_easy_strerror(r.codigo);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.corpo, kRespostaPeculiar);
    EXPECT_EQ(r.tipo, "application/soap+xml; charset=utf-8");
    EXPECT_EQ(Post(s.Url("NFeConsultaProtocolo4"), Consulta(kOutraChave)).corpo, "<padrao/>");
    // UltimoPedido must return the request body exactly as sent, envelope included.
    EXPECT_EQ(s.UltimoPedido(kChave, "NFeConsultaProtocolo4"), Consulta(kChave));

    auto linhas = s.LinhasLog();
    ASSERT_EQ(linhas.size(), 2u);
    auto c = Campos(linhas[0]);
    ASSERT_EQ(c.size(), 5u) << linhas[0];
    // The first field is a UTC timestamp with seconds and a trailing Z, which is 20 characters.
    EXPECT_EQ(c[0].size(), 20u) << c[0]; // 2026-12-13T14:55:00Z
    EXPECT_EQ(c[1], "NFeConsultaProtocolo4");
    EXPECT_EQ(c[2], kChave);
    EXPECT_EQ(c[3], kTitularCertificado);
    EXPECT_EQ(c[4], "200");
    EXPECT_EQ(Campos(linhas[1])[2], kOutraChave);
}

// The key is found by its local name whatever the prefixes, and the service by the URL's last segment
// or, when that names none (as some authorities' URLs do), by the action of the Content-Type.
TEST(Standin, ServiceFromUrlOrActionAndKeyUnderAnyPrefix) {
    ServidorSefaz s;
    s.Resposta(kChave, "NFeConsultaProtocolo4", "<da-chave/>");
    s.Resposta("status", "NFeStatusServico4", "<status/>");
    const std::string base = "https://127.0.0.1:" + std::to_string(s.Porta());
    const std::string acao =
        "Content-Type: application/soap+xml; charset=utf-8; "
        "action=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4/nfeConsultaNF\"";
    struct Caso {
        std::string url, corpo, cabecalho, esperado;
    } casos[] = {
        {s.Url("NFeConsultaProtocolo4"), Consulta(kChave, "soap12"), "", "<da-chave/>"},
        {base + "/ws/nfeconsultaprotocolo4.asmx", Consulta(kChave), "", "<da-chave/>"},
        {base + "/NFeConsultaProtocolo4.svc", Consulta(kChave), "", "<da-chave/>"},
        {base + "/ws/Consulta/Servico.asmx", Consulta(kChave), acao, "<da-chave/>"},
        {base + "/ws/NfeConsulta/NfeConsulta4.asmx",
         "<a:b xmlns:a='x'><a:chNFe>" + kChave + "</a:chNFe></a:b>", "", "<da-chave/>"},
        {s.Url("NFeStatusServico4"), "<consStatServ/>", "", "<status/>"},
    };
    for (const auto& caso : casos) {
        Envio e{ArquivoPki("cliente.p12")};
        // Replaces the default Content-Type rather than adding to it, so the action parameter
        // travels on the only Content-Type header.
        if (!caso.cabecalho.empty())
            e.cabecalhos = {caso.cabecalho};
        Resposta r = Post(caso.url, caso.corpo, e);
        EXPECT_EQ(r.status, 200) << caso.url;
        EXPECT_EQ(r.corpo, caso.esperado) << caso.url;
    }
}

// (A query of a key without reply file is answered by the stand-in itself: see AutoridadeTest.)
TEST(Standin, NoReplyIs404AndAKeyThatIsNoFileNameIsRefused) {
    ServidorSefaz s;
    s.Resposta("padrao", "NFeStatusServico4", "<status/>");
    // No reply file exists for CadConsultaCadastro4, neither by key nor "padrao", so the answer is
    // 404 and is still logged.
    EXPECT_EQ(Post(s.Url("CadConsultaCadastro4"), Consulta(kChave)).status, 404);
    // ../ must not lead the lookup out of the replies folder
    s.Resposta("padrao", "NFeConsultaProtocolo4", "<padrao/>");
    // Even with a "padrao" file present, a key containing ../ is refused with 400 instead of being
    // resolved against another file. The same holds for an encoded slash in the service segment.
    EXPECT_EQ(Post(s.Url("NFeConsultaProtocolo4"), Consulta("../padrao")).status, 400);
    EXPECT_EQ(Post(s.Url("..%2Fx"), Consulta(kChave)).status, 400);
    auto linhas = s.LinhasLog();
    // All three requests are logged, the refused ones included.
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(Campos(linhas[0])[4], "404");
}

TEST(Standin, Http500CarriesTheFaultAsItIs) {
    ServidorSefaz s;
    const std::string fault =
        "<soap:Envelope xmlns:soap='http://www.w3.org/2003/05/soap-envelope'><soap:Body>"
        "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
        "<soap:Reason><soap:Text xml:lang='pt'>Erro interno</soap:Text></soap:Reason>"
        "</soap:Fault></soap:Body></soap:Envelope>";
    // Registers the fault for this key and service. The body must come back unchanged with status
    // 500, and the log records 500.
    s.Http500(kChave, "NFeConsultaProtocolo4", fault);
    Resposta r = Post(s.Url("NFeConsultaProtocolo4"), Consulta(kChave));
    ASSERT_EQ(r.codigo, CURLE_OK);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.corpo, fault);
    EXPECT_EQ(Campos(s.LinhasLog().at(0))[4], "500");
}

// libcurl waits for "100 Continue" before a body it announces with Expect; the body may span many
// TLS records.
TEST(Standin, LargeBodyAfterExpectContinue) {
    ServidorSefaz s;
    s.Resposta(kChave, "NFeConsultaProtocolo4", "<ok/>");
    std::string corpo = Consulta(kChave);
    // A 3 MiB comment inside the envelope makes the body span many TLS records.
    corpo.insert(corpo.find("</env:Body>"), "<!--" + std::string(3 * 1024 * 1024, 'x') + "-->");
    Envio e{ArquivoPki("cliente.p12")};
    // Appended to the default headers, so the Content-Type stays.
    e.cabecalhos.push_back("Expect: 100-continue");
    Resposta r = Post(s.Url("NFeConsultaProtocolo4"), corpo, e);
    ASSERT_EQ(r.codigo, CURLE_OK) << curl_easy_strerror(r.codigo);
    EXPECT_EQ(r.corpo, "<ok/>");
    EXPECT_EQ(s.UltimoPedido(kChave, "NFeConsultaProtocolo4"), corpo);
}

TEST(Standin, SlowReplyOutlastsTheClientTimeOutWithoutHoldingOthers) {
    ServidorSefaz s;
    s.Resposta(kChave, "NFeConsultaProtocolo4", "<lenta/>");
    // Puts a delay on this key's reply only. The client's 1000 ms limit must expire first, giving
    // CURLE_OPERATION_TIMEDOUT.
    s.Atraso(kChave, "NFeConsultaProtocolo4", 2);
    s.Resposta("padrao", "NFeConsultaProtocolo4", "<pronta/>");
    Envio e{ArquivoPki("cliente.p12")};
    e.tempoLimiteMs = 1000;
    EXPECT_EQ(Post(s.Url("NFeConsultaProtocolo4"), Consulta(kChave), e).codigo, CURLE_OPERATION_TIMEDOUT);
    // Sent right after the timed-out request, this other key must get the default reply. The
    // pending delayed reply therefore does not block other requests.
    EXPECT_EQ(Post(s.Url("NFeConsultaProtocolo4"), Consulta(kOutraChave)).corpo, "<pronta/>");
}

// The handshake itself fails without a client certificate the server's CA signed, or with an expired one.
TEST(StandinTls, ClientCertificateRequiredFromTheConfiguredCa) {
    ServidorSefaz nossa;
    ServidorSefaz outra(CaClientes::Outra);
    nossa.Resposta("padrao", "NFeStatusServico4", "<status/>");
    outra.Resposta("padrao", "NFeStatusServico4", "<status/>");
    struct Caso {
        const ServidorSefaz* servidor;
        std::string p12;
        bool aceito;
    } casos[] = {
        {&nossa, "", false},
        {&nossa, ArquivoPki("cliente-outra-ca.p12"), false},
        {&nossa, CertificadoCliente(-1), false},
        {&nossa, CertificadoCliente(30), true},
        {&outra, ArquivoPki("cliente.p12"), false},
        {&outra, ArquivoPki("cliente-outra-ca.p12"), true},
    };
    for (const auto& caso : casos) {
        // Envio{caso.p12} keeps the default Content-Type header. An empty p12 sends no client
        // certificate at all.
        Resposta r = Post(caso.servidor->Url("NFeStatusServico4"), "<consStatServ/>", Envio{caso.p12});
        if (caso.aceito) {
            EXPECT_EQ(r.codigo, CURLE_OK) << caso.p12 << ": " << curl_easy_strerror(r.codigo);
            EXPECT_EQ(r.corpo, "<status/>");
        } else {
            // Status 0 means no HTTP exchange took place, so the refusal came during the
            // handshake.
            EXPECT_NE(r.codigo, CURLE_OK) << caso.p12;
            EXPECT_EQ(r.status, 0) << caso.p12;
        }
    }
    // Refused handshakes leave no log line, so each server logs only its one accepted request.
    EXPECT_EQ(nossa.LinhasLog().size(), 1u);
    EXPECT_EQ(outra.LinhasLog().size(), 1u);
}

TEST(StandinTls, PkiIsPrivate) {
    struct stat st {};
    ASSERT_EQ(stat(PkiTeste().c_str(), &st), 0);
    // The PKI folder must be 0700, and each key, p12 and generated client certificate must be
    // 0600, readable and writable by the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const char* f : {"ca.key", "servidor.key", "cliente.key", "cliente.p12", "cliente-legado.p12",
                          "outra-ca.key", "cliente-outra-ca.p12"}) {
        ASSERT_EQ(stat(ArquivoPki(f).c_str(), &st), 0) << f;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    }
    ASSERT_EQ(stat(CertificadoCliente(5).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
