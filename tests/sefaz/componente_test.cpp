/*
 * Runs the fiscal component against a local ServidorSefaz. The fixture writes an address table
 * that points the RS homologation lines at that server, plus settings naming that table and the
 * trusted CA chain. Each test registers the server's answer for a key and service before calling
 * ConsultaNFe or StatusServico. It then checks the returned status, the reply document, the reason
 * and the request the server recorded. The failure cases also check each exception's code and
 * text, and whether TLimiteConsultas counted the key. One test drives a key up to its hourly
 * limit.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "ApoioSefaz.h"
#include "ServidorSefaz.h"
#include "sefaz/ComponenteFiscal.h"
#include "sefaz/LimiteConsultas.h"

namespace trondel::test {
namespace {

// Service names used twice: as the service column of the address lines and as the name under which
// the server files its replies and requests.
const char* const kConsulta = "NFeConsultaProtocolo4";
const char* const kStatus = "NFeStatusServico4";
// Keys named for models 55 and 65. The component chooses the address line from the key, so these
// two reach different lines of the table.
const std::string kChave55 = "43261211222333000181550010000012341000012345";
const std::string kChave65 = "43261211222333000181650010000043211000043210";

// The stand-in as authority RS (homologation) for both models; settings trusting its CA.
class ComponenteFiscal : public ::testing::Test {
protected:
    // Addresses and settings must both exist before any query. By default, both models' queries
    // and the model 55 status service go to the local server.
    ComponenteFiscal() {
        Endereco(Linha("55", kConsulta) + Linha("65", kConsulta) + Linha("55", kStatus));
        Config("");
    }
    // Builds the whole settings text afresh on each call, so an option from one failure case, such
    // as tempo_limite_s=1 passed in mais, is not carried into the text of the next.
    void Config(const std::string& mais, const std::string& cadeia = ArquivoPki("ca.pem")) {
        pasta.Ini("enderecos=enderecos.tsv\r\ncadeia_ca=" + cadeia + "\r\n" + mais);
    }
    // The certificate argument has the shape CERTIFICADO|Base64 of a PKCS#12 file|password. The
    // failure cases keep that shape and swap in another file, another password or bytes that are
    // not PKCS#12.
    static std::string Certificado(const std::string& p12 = ArquivoPki("cliente.p12")) {
        return "CERTIFICADO|" + Base64DeArquivo(p12) + "|" + kSenhaCertificado;
    }
    void Endereco(const std::string& linhas) { pasta.Grava("enderecos.tsv", linhas); }
    // Builds one tab-separated line: authority RS, model, environment 2, service and URL. An empty
    // url means the local server's address for that service, so Linha("55", kStatus) gives RS, 55,
    // 2, NFeStatusServico4 and the server's status URL.
    std::string Linha(const std::string& modelo, const std::string& servico, std::string url = "") const {
        return "RS\t" + modelo + "\t2\t" + servico + "\t" + (url.empty() ? servidor.Url(servico) : url) +
               "\n";
    }

    // Queries RS in environment 2 and returns the status. The request is left in dados, the reply
    // document in retorno and the reason in msg.
    int Consulta(const std::string& chave, const std::string& certificado = Certificado()) {
        return componente->ConsultaNFe("RS", 2, certificado, "3.10", dados, retorno, msg, chave, "", "", "");
    }
    // Gives the path of a file in the test data's sefaz folder, for the server to read.
    // test::Fixture, used in the checks and for Http500 bodies, yields contents instead.
    std::string Fixture(const std::string& nome) const {
        return (std::filesystem::path(TRONDEL_TEST_DATA) / "sefaz" / nome).string();
    }

    // Members are destroyed in reverse order, so the component goes before the folder and the
    // server.
    ServidorSefaz servidor;
    PastaSefaz pasta;
    std::unique_ptr<IComponenteFiscal> componente = CriarComponenteFiscal();
    // Outputs shared by every call in a test. Loop cases read them right after their own call.
    std::string dados, retorno, msg;
};

// Replies with the quirks of real servers come back as the authority's document, byte for byte.
TEST_F(ComponenteFiscal, QueryByKeyGivesTheReplyDocument) {
    // Each case gives a reply fixture, the key it is served for, and the status and reason
    // expected. The third reason keeps closing-tag text inside the message.
    const struct {
        const char* resposta;
        std::string chave;
        int status;
        const char* motivo;
    } casos[] = {
        {"consSit-env-ns2-aspas-simples", kChave55, 100, "Autorizado o uso da NF-e"},
        {"consSit-ns-padrao-no-envelope", "43261211222333000181550010000012351000012351", 101,
         "Cancelamento de NF-e homologado"},
        {"consSit-prefixo-no-body", kChave65, 217,
         "Rejeição: NF-e não consta na base de dados da SEFAZ </nfe:retConsSitNFe>"},
    };
    for (const auto& c : casos) {
        // Replies are registered per key, so each case's answer is not served to the other keys.
        servidor.RespostaDeArquivo(c.chave, kConsulta, Fixture(std::string(c.resposta) + ".xml"));
        EXPECT_EQ(Consulta(c.chave), c.status) << c.resposta;
        // The reply is compared with an .esperado.xml file, not with the raw reply the server
        // sent.
        EXPECT_EQ(retorno, test::Fixture(std::string("sefaz/") + c.resposta + ".esperado.xml")) << c.resposta;
        EXPECT_EQ(msg, c.motivo);
        // The request body depends only on the key. It carries version 4.00 even though the call
        // passes 3.10.
        EXPECT_EQ(dados,
                  "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                  "<xServ>CONSULTAR</xServ><chNFe>" +
                      c.chave + "</chNFe></consSitNFe>");
        // The body must also be found inside what the server actually received, so the check
        // covers what was sent, not just what was returned.
        EXPECT_NE(servidor.UltimoPedido(c.chave, kConsulta).find(dados), std::string::npos) << c.resposta;
    }
}

// The model of the key chooses the address: only the NFC-e line reaches the stand-in here.
TEST_F(ComponenteFiscal, ModelComesFromTheKey) {
    // The model 55 line points at port 1 on localhost, which the failure cases show refuses
    // connections. The "padrao" reply then answers kChave65, which has no reply of its own.
    Endereco(Linha("55", kConsulta, "https://127.0.0.1:1/ws/x.asmx") + Linha("65", kConsulta));
    servidor.RespostaDeArquivo("padrao", kConsulta, Fixture("consSit-env-ns2-aspas-simples.xml"));
    EXPECT_EQ(Consulta(kChave65), 100);
    // The model 55 key goes to its own line, which cannot connect, so the call throws.
    EXPECT_THROW(Consulta(kChave55), EComponenteFiscal);
}

TEST_F(ComponenteFiscal, ServiceStatus) {
    // The status request carries no key, so its reply is registered under "status" and its request
    // is read back under "-".
    servidor.RespostaDeArquivo("status", kStatus, Fixture("status-em-operacao-107.xml"));
    // "43" becomes the cUF of the request checked below, and "55" selects the address line.
    EXPECT_EQ(componente->StatusServico("RS", 2, Certificado(), "3.10", "43", "55", dados, retorno, msg),
              107);
    EXPECT_EQ(msg, "Servico em Operacao");
    // rfind at position 0 is a prefix test: retorno must start with retConsStatServ itself, not
    // with any wrapper around it.
    EXPECT_EQ(
        retorno.rfind("<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">", 0),
        0u)
        << retorno;
    EXPECT_NE(servidor.UltimoPedido("-", kStatus).find("<tpAmb>2</tpAmb><cUF>43</cUF><xServ>STATUS</xServ>"),
              std::string::npos);
}

// Every failure names the address and what happened, never the password, and carries its code.
// A query counts against the key's limit only when it may have reached the authority.
TEST_F(ComponenteFiscal, FailuresAreErrorsNamingTheAuthority) {
    servidor.RespostaDeArquivo("padrao", kConsulta, Fixture("consSit-env-ns2-aspas-simples.xml"));
    // A cut-off reply for kChave65 feeds the malformed-reply case.
    servidor.RespostaDeArquivo(kChave65, kConsulta, Fixture("consSit-cortada.xml"));
    const std::string chaveFalha = "43261211222333000181550010000099991000099990";
    servidor.Http500(chaveFalha, kConsulta, test::Fixture("sefaz/fault-servidor-sobrecarregado.xml"));
    const std::string chaveLenta = "43261211222333000181550010000088881000088880";
    servidor.RespostaDeArquivo(chaveLenta, kConsulta, Fixture("consSit-env-ns2-aspas-simples.xml"));
    // A 3-second delay against the 1-second limit that the time-out case sets.
    servidor.Atraso(chaveLenta, kConsulta, 3);
    // A redirect whose body is a plausible answer (authorised, 100): the body must not be taken.
    const std::string chaveDesviada = "43261211222333000181550010000066661000066660";
    const std::string destino = "https://sefaz.outra.invalid/ws/NFeConsultaProtocolo4.asmx";
    // The 302 body is a valid authorised reply. The expected message shows the redirect is
    // reported, not followed, and the body is ignored.
    servidor.Http302(chaveDesviada, kConsulta, test::Fixture("sefaz/consSit-env-ns2-aspas-simples.xml"),
                     destino);
    const std::string chaveQuebrada = "43261211222333000181550010000055551000055550";
    servidor.ChunkQuebrado(chaveQuebrada, kConsulta,
                           test::Fixture("sefaz/consSit-env-ns2-aspas-simples.xml"));
    const std::string url = servidor.Url(kConsulta);
    // Port 1 on localhost refuses connections, and the .invalid name below never resolves.
    const std::string recusada = "https://127.0.0.1:1/ws/NFeConsultaProtocolo4.asmx";
    const std::string semNome = "https://sefaz.nao-existe.invalid/ws/NFeConsultaProtocolo4.asmx";
    // Base64 bytes that are not a PKCS#12 file, with the usual password.
    const std::string naoPkcs12 =
        "CERTIFICADO|" + std::string("bsOjbyDDqSB1bSBwZng=") + "|" + kSenhaCertificado;

    // config holds extra settings and cadeia the trusted chain. endereco replaces only the model
    // 55 line, and empty means the local server. mensagem is a substring the error must contain,
    // and conta says whether the query counts against the key.
    const struct {
        const char* nome;
        std::string config, cadeia, endereco, chave, certificado, mensagem;
        int codigo;
        bool conta;
    } casos[] = {
        {"connection refused", "", ArquivoPki("ca.pem"), recusada, kChave55, Certificado(),
         "conexão recusada por 127.0.0.1:1 (" + recusada + ")", EComponenteFiscal::kNaoEnviado, false},
        {"unknown host", "", ArquivoPki("ca.pem"), semNome, kChave55, Certificado(),
         "Endereço da SEFAZ não encontrado: nome sefaz.nao-existe.invalid desconhecido (" + semNome + ")",
         EComponenteFiscal::kNaoEnviado, false},
        {"client certificate of another CA", "", ArquivoPki("ca.pem"), "", kChave55,
         Certificado(ArquivoPki("cliente-outra-ca.p12")),
         "A SEFAZ recusou a conexão segura ou o certificado digital da filial (" + url + ")",
         EComponenteFiscal::kNaoEnviado, false},
        {"client certificate password wrong", "", ArquivoPki("ca.pem"), "", kChave55,
         "CERTIFICADO|" + Base64DeArquivo(ArquivoPki("cliente.p12")) + "|segredo-errado",
         "O certificado digital da filial não pôde ser usado: senha do certificado inválida (" + url + ")",
         EComponenteFiscal::kNaoEnviado, false},
        {"client certificate no PKCS#12", "", ArquivoPki("ca.pem"), "", kChave55, naoPkcs12,
         "O certificado digital da filial não pôde ser usado: o arquivo não é PKCS#12",
         EComponenteFiscal::kNaoEnviado, false},
        {"server of an untrusted CA", "", ArquivoPki("outra-ca.pem"), "", kChave55, Certificado(),
         "O certificado do servidor da SEFAZ não é confiável (" + url + ")", EComponenteFiscal::kNaoEnviado,
         false},
        {"trusted chain missing", "", pasta.Caminho() + "/falta.pem", "", kChave55, Certificado(),
         "Não foi possível ler a cadeia de certificados " + pasta.Caminho() + "/falta.pem ([sefaz] cadeia_ca",
         EComponenteFiscal::kNaoEnviado, false},
        {"time-out", "tempo_limite_s=1\r\n", ArquivoPki("ca.pem"), "", chaveLenta, Certificado(),
         "Tempo esgotado esperando a SEFAZ (" + url + ")", EComponenteFiscal::kTempoEsgotado, true},
        {"HTTP 500 SOAP fault", "", ArquivoPki("ca.pem"), "", chaveFalha, Certificado(),
         "HTTP 500 (" + url + "): Servidor sobrecarregado, tente mais tarde", EComponenteFiscal::kSemResposta,
         true},
        {"redirect with a plausible body", "", ArquivoPki("ca.pem"), "", chaveDesviada, Certificado(),
         "A SEFAZ respondeu com HTTP 302 em vez da resposta do serviço (" + url +
             "): redirecionamento para " + destino + ", não seguido",
         EComponenteFiscal::kSemResposta, true},
        {"chunked encoding broken halfway", "", ArquivoPki("ca.pem"), "", chaveQuebrada, Certificado(),
         "A resposta da SEFAZ chegou quebrada ou interrompida (" + url + ")", EComponenteFiscal::kSemResposta,
         true},
        {"malformed reply", "", ArquivoPki("ca.pem"), "", kChave65, Certificado(), "não é XML válido",
         EComponenteFiscal::kRespostaIlegivel, true},
    };
    for (const auto& c : casos) {
        // Settings and addresses are rewritten per case, so one case's chain, timeout or address
        // cannot reach the next. The model 65 line always points at the server.
        Config(c.config, c.cadeia);
        Endereco(Linha("55", kConsulta, c.endereco) + Linha("65", kConsulta));
        int ultimo = -1;
        // Consultas returns the key's count and sets ultimo to the last status. Reading it before
        // and after gives the queries this case added: 1 for time-out, 0 for connection refused.
        const int antes = TLimiteConsultas::Consultas(c.chave, ultimo);
        // FalhaDe runs the call and yields the caught exception's code and text.
        const auto [codigo, erro] = FalhaDe([&] { Consulta(c.chave, c.certificado); });
        EXPECT_NE(erro.find(c.mensagem), std::string::npos) << c.nome << ": " << erro;
        EXPECT_EQ(codigo, c.codigo) << c.nome << ": " << erro;
        // The wrong-password case sends segredo-errado, so finding "segredo" would mean a password
        // reached the text.
        EXPECT_EQ(erro.find("segredo"), std::string::npos) << c.nome << ": " << erro;
        // Only failures where the request may have reached the authority count, for example a 500
        // or a time-out. Failures before sending count nothing.
        EXPECT_EQ(TLimiteConsultas::Consultas(c.chave, ultimo) - antes, c.conta ? 1 : 0) << c.nome;
        if (c.conta) {
            EXPECT_EQ(ultimo, 0) << c.nome; // no status came back
        }
    }
}

// A reply beyond any real one's size or depth is refused as unreadable while it is read, and the
// query still counts: it reached the authority.
TEST_F(ComponenteFiscal, OversizedOrEndlesslyNestedRepliesAreRefused) {
    // An envelope in the shape of a real reply, so the size and depth limits are what trip the
    // parser and not a missing wrapper.
    const std::string inicio =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
        "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\">";
    const std::string fim = "</nfeResultMsg></soap:Body></soap:Envelope>";
    const std::string consulta =
        "<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
        "<cStat>101</cStat><xMotivo>x</xMotivo>";
    std::string abre, fecha;
    // 100000 nested elements, far past the 200-level limit the message names.
    for (int i = 0; i < 100000; ++i) {
        abre += "<a>";
        fecha += "</a>";
    }
    const struct {
        const char* nome;
        std::string chave, resposta, mensagem;
    } casos[] = {
        {"5 MiB", "43261211222333000181550010000077771000077770",
         inicio + consulta + "<xObs>" + std::string(5 << 20, 'x') + "</xObs></retConsSitNFe>" + fim,
         "passa de 4 MiB"},
        {"nested inside nfeResultMsg", "43261211222333000181550010000077781000077781",
         inicio + abre + fecha + fim, "mais de 200 níveis"},
        {"nested inside retConsSitNFe", "43261211222333000181550010000077791000077792",
         inicio + consulta + abre + fecha + "</retConsSitNFe>" + fim, "mais de 200 níveis"},
    };
    for (const auto& c : casos) {
        // Resposta serves the given text itself, not a file path.
        servidor.Resposta(c.chave, kConsulta, c.resposta);
        const auto [codigo, erro] = FalhaDe([&] { Consulta(c.chave); });
        EXPECT_EQ(codigo, EComponenteFiscal::kRespostaIlegivel) << c.nome << ": " << erro;
        EXPECT_NE(erro.find(c.mensagem), std::string::npos) << c.nome << ": " << erro;
        // Each case has its own key, so a count of 1 is exactly this refused reply.
        int ultimo = -1;
        EXPECT_EQ(TLimiteConsultas::Consultas(c.chave, ultimo), 1) << c.nome;
    }
}

// Ten queries of one key in an hour, answered or not, and the eleventh is not sent.
TEST_F(ComponenteFiscal, EleventhQueryOfAKeyIsNotSent) {
    // The first query gets HTTP 500 and still counts against the key.
    servidor.Http500(kChave55, kConsulta, test::Fixture("sefaz/fault-servidor-sobrecarregado.xml"));
    EXPECT_THROW(Consulta(kChave55), EComponenteFiscal);
    servidor.RespostaDeArquivo(kChave55, kConsulta, Fixture("consSit-env-ns2-aspas-simples.xml"));
    // Removing the server's .http500 file for this key and service lets the registered reply
    // answer from then on.
    std::remove((servidor.Respostas() + "/" + kChave55 + "/" + kConsulta + ".http500").c_str());
    // Starting at 1 because the failed query already counted. With a limit of ten, this loop adds
    // nine answered queries.
    for (int i = 1; i < TLimiteConsultas::MaximoPorHora; ++i)
        EXPECT_EQ(Consulta(kChave55), 100) << i;
    // The query over the limit is refused with its own exception type.
    EXPECT_THROW(Consulta(kChave55), EConsultaAdiada);
    // The server logged exactly MaximoPorHora requests, so the refused query never left.
    EXPECT_EQ(servidor.LinhasLog().size(), static_cast<size_t>(TLimiteConsultas::MaximoPorHora));
    servidor.RespostaDeArquivo(kChave65, kConsulta, Fixture("consSit-env-ns2-aspas-simples.xml"));
    // The limit is per key, so another key still goes through.
    EXPECT_EQ(Consulta(kChave65), 100); // another key still goes
}

} // namespace
} // namespace trondel::test
