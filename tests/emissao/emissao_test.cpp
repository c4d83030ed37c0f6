/*
 * Exercises the fiscal component's sending operations against a local SEFAZ server
 * (ServidorSefaz): authorising one NFC-e or a batch, cancelling, inutilising and querying a
 * protocol. The server either returns canned reply envelopes or checks and answers requests
 * itself. The fixture writes an address table pointing each SP homologation service of models 55
 * and 65 at that server, plus settings that trust the test CA. Each test queues replies with
 * Resposta and calls the component through the helper methods. It then checks the request the
 * server received, the output fields, schema validity and signatures. Failures must arrive as
 * EComponenteFiscal with the expected code.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "ApoioEmissao.h"
#include "sefaz/Enderecos.h"

namespace trondel::test {
namespace {

// The key of tests/fixtures/emissao/nfce-4.00.xml (SP, homologation, emitter of the test certificate).
const std::string kChave = "35261211222333000181650010000001231123456783";
// The Id the inutilisation request must carry. The server files that request under it, so Pedido
// searches for it.
const std::string kIdInutilizacao = "ID35261122233300018165001000000124000000130";
// Declared only on the envelope, so replies that use the nfe: prefix find their namespace there.
const std::string kPrefixoNFe = " xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\"";

// Builds a protocol element with p before every tag. digest goes into digVal, and the rejection
// cases pass an empty one.
std::string ProtNFe(const std::string& p, int cStat, const std::string& motivo, const std::string& digest) {
    return "<" + p + "protNFe versao=\"4.00\"><" + p + "infProt><" + p + "tpAmb>2</" + p + "tpAmb><" + p +
           "verAplic>SP_NFCE_PL_009_V400</" + p + "verAplic><" + p + "chNFe>" + kChave + "</" + p +
           "chNFe><" + p + "dhRecbto>2026-12-01T10:16:02-03:00</" + p + "dhRecbto><" + p +
           "nProt>135260000012345</" + p + "nProt><" + p + "digVal>" + digest + "</" + p + "digVal><" + p +
           "cStat>" + std::to_string(cStat) + "</" + p + "cStat><" + p + "xMotivo>" + motivo + "</" + p +
           "xMotivo></" + p + "infProt></" + p + "protNFe>";
}

// retEnviNFe with prefix p ("" or "nfe:", the latter declared only on the envelope).
std::string RetEnviNFe(const std::string& p, int cStat, const std::string& motivo, const std::string& prot) {
    // An unprefixed reply declares the NF-e namespace on its root. A prefixed one relies on
    // kPrefixoNFe in the envelope.
    return "<" + p + "retEnviNFe versao=\"4.00\"" +
           (p.empty() ? " xmlns=\"" + std::string(kNsNFe) + "\"" : "") + "><" + p + "tpAmb>2</" + p +
           "tpAmb><" + p + "verAplic>SP_NFCE_PL_009_V400</" + p + "verAplic><" + p + "cStat>" +
           std::to_string(cStat) + "</" + p + "cStat><" + p + "xMotivo>" + motivo + "</" + p + "xMotivo><" +
           p + "cUF>35</" + p + "cUF><" + p + "dhRecbto>2026-12-01T10:16:02-03:00</" + p + "dhRecbto>" +
           prot + "</" + p + "retEnviNFe>";
}

// cStat 0 leaves out retEvento, giving a batch-level answer with no event result.
std::string RetEnvEvento(int cStatLote, const std::string& motivoLote, int cStat, const std::string& motivo) {
    const std::string retEvento =
        cStat == 0
            ? ""
            : "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>"
              "<cOrgao>35</cOrgao><cStat>" +
                  std::to_string(cStat) + "</cStat><xMotivo>" + motivo + "</xMotivo><chNFe>" + kChave +
                  "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento>"
                  "<nSeqEvento>1</nSeqEvento><dhRegEvento>2026-12-01T10:30:00-03:00</dhRegEvento>"
                  "<nProt>135260000012399</nProt></infEvento></retEvento>";
    return "<retEnvEvento xmlns=\"" + std::string(kNsNFe) +
           "\" versao=\"1.00\"><idLote>1</idLote><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>"
           "<cOrgao>35</cOrgao><cStat>" +
           std::to_string(cStatLote) + "</cStat><xMotivo>" + motivoLote + "</xMotivo>" + retEvento +
           "</retEnvEvento>";
}

// The reply always covers series 1, numbers 124 to 130, model 65, whatever was requested.
std::string RetInutNFe(int cStat, const std::string& motivo) {
    return "<retInutNFe xmlns=\"" + std::string(kNsNFe) +
           "\" versao=\"4.00\"><infInut><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>" + motivo +
           "</xMotivo><cUF>35</cUF><ano>26</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie>"
           "<nNFIni>124</nNFIni><nNFFin>130</nNFFin><dhRecbto>2026-12-01T10:40:00-03:00</dhRecbto>"
           "<nProt>135260000012400</nProt></infInut></retInutNFe>";
}

// The stand-in as authority SP (homologation) for both models; settings trusting its CA.
class Emissao : public ::testing::Test {
protected:
    // Builds ten address lines, five services for each of the two models. Each line is
    // tab-separated: authority, model, environment 2, service, and the server's URL for that
    // service.
    Emissao() {
        std::string linhas;
        for (const char* modelo : {"55", "65"})
            for (const char* servico :
                 {kAutorizacao, kEvento, kInutilizacao, kStatus, "NFeConsultaProtocolo4"})
                linhas +=
                    std::string("SP\t") + modelo + "\t2\t" + servico + "\t" + servidor.Url(servico) + "\n";
        pasta.Grava("enderecos.tsv", linhas);
        Config("");
    }
    // Each call rewrites the whole ini with CRLF line ends, so settings from an earlier call are
    // dropped.
    void Config(const std::string& mais, const std::string& cadeia = ArquivoPki("ca.pem")) {
        pasta.Ini("enderecos=enderecos.tsv\r\ncadeia_ca=" + cadeia + "\r\n" + mais);
    }
    // The certificate argument is "CERTIFICADO", the PKCS#12 file in base64 and its password,
    // joined by '|'.
    static std::string Certificado() {
        return "CERTIFICADO|" + Base64DeArquivo(ArquivoPki("cliente.p12")) + "|" + kSenhaCertificado;
    }
    // The NFC-e fixture signed at infNFe, from its "<NFe" on.
    std::string NFCeAssinada() {
        std::string assinado, m;
        EXPECT_EQ(
            componente->AssinaXml(Fixture("emissao/nfce-4.00.xml"), "infNFe", Certificado(), assinado, m),
            StatusComponente::kAssinado)
            << m;
        // min makes a missing "<NFe" start at the end of the text. A missing "</NFe>" gives an
        // empty string. +6 keeps the six characters of "</NFe>".
        const auto inicio = std::min(assinado.find("<NFe"), assinado.size());
        const auto fim = assinado.rfind("</NFe>");
        return fim == std::string::npos ? std::string() : assinado.substr(inicio, fim + 6 - inicio);
    }
    // The last request the stand-in received for the service, under the key it files it by.
    std::string Pedido(const char* servico) const {
        // The server files a request under "-", the access key or the inutilisation Id. The first
        // folder holding a request for the service wins.
        for (const std::string& pasta : {std::string("-"), kChave, kIdInutilizacao})
            if (auto p = servidor.UltimoPedido(pasta, servico); !p.empty())
                return p;
        return {};
    }

    int Envia(const std::string& xml) {
        // Every helper passes SP, environment 2 and layout 3.10. The outputs land in the fixture's
        // fields, which keep whatever the last call left.
        return componente->EnviaNFe("SP", 2, Certificado(), "3.10", xml, dados, retorno, msg, protocolo,
                                    dataHora, xmlProc);
    }
    int EnviaLote(const std::string& lote) {
        return componente->EnviaLoteNFe("SP", 2, Certificado(), "3.10", lote, dados, retorno, msg, protocolo,
                                        dataHora, xmlProc);
    }
    int Cancela(const std::string& justificativa, const std::string& chave = kChave) {
        return componente->CancelaNFe("SP", 2, Certificado(), "3.10", chave, "135260000012345", justificativa,
                                      "2026-12-01T10:29:00-03:00", dados, retorno, msg, protocolo, dataHora,
                                      xmlProc);
    }
    int Inutiliza(const std::string& serie, const std::string& inicial, const std::string& final) {
        return componente->InutilizaNumeracao(
            "SP", 2, Certificado(), "3.10", "35", "26", "11222333000181", "65", serie, inicial, final,
            "Numeracao pulada por falha do sistema", dados, retorno, msg, xmlProc);
    }

    // Members are built in declaration order before the constructor body, which already uses
    // servidor.Url and pasta.
    ServidorSefaz servidor;
    PastaSefaz pasta;
    std::unique_ptr<IComponenteFiscal> componente = CriarComponenteFiscal();
    std::string dados, retorno, msg, protocolo, dataHora, xmlProc;
};

// An authorised NFC-e: the enviNFe 4.00 sent holds the signed NFe byte for byte, and the nfeProc
// (the reply's prefix borrowed from the envelope) is valid and its signature still verifies.
TEST_F(Emissao, AuthorisedNFCeGivesAVerifyingNfeProc) {
    const std::string nfe = NFCeAssinada();
    // The signed NFe's digest is echoed back in digVal, and the nfeProc must carry that same
    // value.
    const std::string digest = Texto(nfe, "DigestValue");
    servidor.Resposta("padrao", kAutorizacao,
                      Envelope(kAutorizacao,
                               RetEnviNFe("nfe:", 104, "Lote processado",
                                          ProtNFe("nfe:", 100, "Autorizado o uso da NF-e", digest)),
                               kPrefixoNFe));

    // An XML declaration before the NFe is accepted. The result is the protocol's 100, not the
    // batch's 104.
    EXPECT_EQ(Envia("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nfe), 100);
    EXPECT_EQ(msg, "Autorizado o uso da NF-e");
    EXPECT_EQ(protocolo, "135260000012345");
    EXPECT_EQ(dataHora, "2026-12-01T10:16:02-03:00");
    EXPECT_EQ(
        dados.rfind("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>", 0), 0u)
        << dados;
    // The signed NFe must appear unchanged between indSinc and the closing tag.
    EXPECT_NE(dados.find("</idLote><indSinc>1</indSinc>" + nfe + "</enviNFe>"), std::string::npos);
    EXPECT_NE(Pedido(kAutorizacao).find(dados), std::string::npos);
    EXPECT_EQ(ErrosEsquema(dados, "enviNFe_v4.00.xsd"), "");
    // retorno keeps the reply's nfe: prefix and gains the declaration that was only on the
    // envelope.
    EXPECT_EQ(retorno.rfind("<nfe:retEnviNFe xmlns:nfe=", 0), 0u) << retorno;

    EXPECT_EQ(
        xmlProc.rfind("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + nfe, 0), 0u);
    EXPECT_EQ(ErrosEsquema(xmlProc, "procNFe_v4.00.xsd"), "") << xmlProc;
    EXPECT_TRUE(AssinaturaConfere(pasta, xmlProc, "infNFe"));
    EXPECT_EQ(Texto(xmlProc, "digVal"), digest);
    std::string alterado = xmlProc;
    // Replacing the 10 characters "<vNF>25.00" alters the signed total, so verification must then
    // fail.
    alterado.replace(alterado.find("<vNF>25.00"), 10, "<vNF>26.00");
    EXPECT_FALSE(AssinaturaConfere(pasta, alterado, "infNFe"));
}

// The NFC-e service's batch: versao 3.10 and an XML declaration; sent as 4.00 with its idLote and
// indSinc, answering the batch's status and the protocol's outputs.
TEST_F(Emissao, BatchGoesAsLayout400) {
    const std::string nfe = NFCeAssinada();
    servidor.Resposta("padrao", kAutorizacao,
                      Envelope(kAutorizacao, RetEnviNFe("", 104, "Lote processado",
                                                        ProtNFe("", 100, "Autorizado o uso da NF-e",
                                                                Texto(nfe, "DigestValue")))));
    const std::string corpo = "<idLote>210010000000123</idLote><indSinc>1</indSinc>" + nfe + "</enviNFe>";
    // The batch arrives as 3.10 with a declaration. dados drops the declaration and changes only
    // versao. The result is the batch status 104, while protocolo and xmlProc still come from the
    // protocol.
    EXPECT_EQ(EnviaLote("<?xml version=\"1.0\" encoding=\"utf-8\" ?><enviNFe xmlns=\"" + std::string(kNsNFe) +
                        "\" versao=\"3.10\">" + corpo),
              104);
    EXPECT_EQ(msg, "Lote processado");
    EXPECT_EQ(dados, "<enviNFe xmlns=\"" + std::string(kNsNFe) + "\" versao=\"4.00\">" + corpo);
    EXPECT_NE(Pedido(kAutorizacao).find(dados), std::string::npos);
    EXPECT_EQ(protocolo, "135260000012345");
    EXPECT_EQ(ErrosEsquema(xmlProc, "procNFe_v4.00.xsd"), "") << xmlProc;
    EXPECT_TRUE(AssinaturaConfere(pasta, xmlProc, "infNFe"));
}

// A rejection is answered as its cStat, with no nfeProc.
TEST_F(Emissao, RejectionsAnswerTheirStatusWithoutNfeProc) {
    const std::string nfe = NFCeAssinada();
    const std::string duplicidade = "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso";
    const struct {
        const char* nome;
        bool lote;
        std::string resposta;
        int status;
        std::string motivo, protocolo;
    } casos[] = {
        {"NF-e rejected", false, RetEnviNFe("", 104, "Lote processado", ProtNFe("", 539, duplicidade, "")),
         539, duplicidade, "135260000012345"},
        {"batch rejected", false, RetEnviNFe("", 225, "Rejeição: Falha no Schema XML do lote de NFe", ""),
         225, "Rejeição: Falha no Schema XML do lote de NFe", ""},
        {"batch of a rejected NF-e", true,
         RetEnviNFe("", 104, "Lote processado", ProtNFe("", 539, duplicidade, "")), 104, "Lote processado",
         "135260000012345"},
    };
    const std::string lote = "<enviNFe xmlns=\"" + std::string(kNsNFe) +
                             "\" versao=\"3.10\"><idLote>1</idLote><indSinc>1</indSinc>" + nfe + "</enviNFe>";
    for (const auto& c : casos) {
        servidor.Resposta("padrao", kAutorizacao, Envelope(kAutorizacao, c.resposta));
        // Preset, so the check proves that a rejection clears xmlProc rather than leaving it as it
        // was.
        xmlProc = "antes";
        EXPECT_EQ(c.lote ? EnviaLote(lote) : Envia(nfe), c.status) << c.nome;
        EXPECT_EQ(msg, c.motivo) << c.nome;
        EXPECT_EQ(protocolo, c.protocolo) << c.nome;
        EXPECT_EQ(xmlProc, "") << c.nome;
    }
}

// The cancellation event: a justification with markup characters and accents goes escaped, the
// event signed, and procEventoNFe is valid with the signature still verifying.
TEST_F(Emissao, CancellationGivesAValidProcEventoNFe) {
    const std::string justificativa = "Venda desfeita & devolvida <cliente> ação não concluída";
    // Event replies are filed under the access key, not under "padrao".
    servidor.Resposta(kChave, kEvento,
                      Envelope(kEvento, RetEnvEvento(128, "Lote de Evento Processado", 135,
                                                     "Evento registrado e vinculado a NF-e")));
    EXPECT_EQ(Cancela(justificativa), 135);
    EXPECT_EQ(msg, "Evento registrado e vinculado a NF-e");
    EXPECT_EQ(protocolo, "135260000012399");
    EXPECT_EQ(dataHora, "2026-12-01T10:30:00-03:00");
    // The event Id is "ID", then tpEvento 110111, the key and sequence 01. The elements that
    // follow are in schema order.
    EXPECT_NE(dados.find("<infEvento Id=\"ID110111" + kChave +
                         "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>"
                         "11222333000181</CNPJ><chNFe>" +
                         kChave + "</chNFe><dhEvento>2026-12-01T10:29:00-03:00</dhEvento><tpEvento>110111"),
              std::string::npos)
        << dados;
    // '&' and '<' are escaped in the request. Texto reads the element back unescaped, equal to the
    // input.
    EXPECT_NE(dados.find("&amp; devolvida &lt;cliente"), std::string::npos) << dados;
    EXPECT_EQ(Texto(dados, "xJust"), justificativa);
    EXPECT_EQ(ErrosEsquema(dados, "envEventoCancNFe_v1.00.xsd"), "");
    EXPECT_NE(Pedido(kEvento).find(dados), std::string::npos);

    EXPECT_EQ(ErrosEsquema(xmlProc, "procEventoCancNFe_v1.00.xsd"), "") << xmlProc;
    EXPECT_TRUE(AssinaturaConfere(pasta, xmlProc, "infEvento"));
    EXPECT_EQ(Texto(xmlProc, "xJust"), justificativa);
}

TEST_F(Emissao, CancellationNotRegistered) {
    const struct {
        const char* nome;
        std::string resposta;
        int status;
    } casos[] = {
        {"event rejected",
         RetEnvEvento(128, "Lote de Evento Processado", 573, "Rejeição: Duplicidade de Evento"), 573},
        {"batch rejected", RetEnvEvento(215, "Rejeição: Falha no schema XML", 0, ""), 215},
    };
    for (const auto& c : casos) {
        servidor.Resposta(kChave, kEvento, Envelope(kEvento, c.resposta));
        EXPECT_EQ(Cancela("Venda desfeita a pedido do cliente"), c.status) << c.nome;
        EXPECT_EQ(xmlProc, "") << c.nome;
        EXPECT_EQ(protocolo, "") << c.nome;
    }
}

// Inutilisation: the Id pads series and numbers, the elements carry them without leading zeros.
TEST_F(Emissao, InutilisationGivesAValidProcInutNFe) {
    servidor.Resposta("padrao", kInutilizacao,
                      Envelope(kInutilizacao, RetInutNFe(102, "Inutilizacao de numero homologado")));
    // Leading zeros in series and numbers are accepted. The elements carry 1, 124 and 130.
    EXPECT_EQ(Inutiliza("001", "000000124", "130"), 102);
    EXPECT_EQ(msg, "Inutilizacao de numero homologado");
    EXPECT_NE(dados.find("<infInut Id=\"" + kIdInutilizacao + "\">"), std::string::npos);
    EXPECT_NE(
        dados.find("<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>26</ano><CNPJ>11222333000181"
                   "</CNPJ><mod>65</mod><serie>1</serie><nNFIni>124</nNFIni><nNFFin>130</nNFFin>"),
        std::string::npos)
        << dados;
    EXPECT_EQ(ErrosEsquema(dados, "inutNFe_v4.00.xsd"), "");
    EXPECT_NE(Pedido(kInutilizacao).find(dados), std::string::npos);
    // The published schema names its root ProcInutNFe; the document keeps the name its readers know,
    // so its contents are checked under the schema's name.
    EXPECT_EQ(xmlProc.rfind("<procInutNFe ", 0), 0u);
    // substr drops "<procInutNFe" (12 characters) and "</procInutNFe>" (14 characters), so the
    // content can be validated under the schema's root name.
    EXPECT_EQ(ErrosEsquema("<ProcInutNFe" + xmlProc.substr(12, xmlProc.size() - 12 - 14) + "</ProcInutNFe>",
                           "procInutNFe_v4.00.xsd"),
              "")
        << xmlProc;
    EXPECT_TRUE(AssinaturaConfere(pasta, xmlProc, "infInut"));

    servidor.Resposta(
        "padrao", kInutilizacao,
        Envelope(kInutilizacao,
                 RetInutNFe(563, "Rejeição: Já existe pedido de Inutilização com a mesma faixa")));
    // A rejection returns its cStat and leaves no document.
    EXPECT_EQ(Inutiliza("1", "124", "130"), 563);
    EXPECT_EQ(xmlProc, "");
}

// Without reply files the stand-in checks each request as the authority does (schema, signatures,
// the certificate's CA) and answers with documents of its own.
TEST_F(Emissao, StandInAuthorisesCancelsAndInutilises) {
    // No reply is queued, so the server validates and answers each request itself. The steps run
    // in order on the same key.
    EXPECT_EQ(Envia(NFCeAssinada()), 100) << msg;
    EXPECT_EQ(ErrosEsquema(xmlProc, "procNFe_v4.00.xsd"), "") << xmlProc;
    EXPECT_TRUE(AssinaturaConfere(pasta, xmlProc, "infNFe"));
    EXPECT_EQ(Texto(xmlProc, "nProt"), protocolo);

    EXPECT_EQ(Cancela("Venda desfeita & devolvida ação não concluída"), 135) << msg;
    EXPECT_EQ(ErrosEsquema(xmlProc, "procEventoCancNFe_v1.00.xsd"), "") << xmlProc;
    EXPECT_TRUE(AssinaturaConfere(pasta, xmlProc, "infEvento"));
    EXPECT_FALSE(protocolo.empty());
    // After the cancellation, the query for the same key gives 101.
    EXPECT_EQ(
        componente->ConsultaNFe("SP", 2, Certificado(), "3.10", dados, retorno, msg, kChave, "", "", ""),
        101);

    EXPECT_EQ(Inutiliza("1", "124", "130"), 102) << msg;
    EXPECT_EQ(ErrosEsquema("<ProcInutNFe" + xmlProc.substr(12, xmlProc.size() - 12 - 14) + "</ProcInutNFe>",
                           "procInutNFe_v4.00.xsd"),
              "")
        << xmlProc;
    EXPECT_TRUE(AssinaturaConfere(pasta, xmlProc, "infInut"));
}

// Every failure raises with the component's code: not sent, time-out, nothing back, unreadable.
TEST_F(Emissao, FailuresCarryTheirCodes) {
    const std::string consulta = "NFeConsultaProtocolo4";
    const std::string retConsSit =
        "<retConsSitNFe xmlns=\"" + std::string(kNsNFe) +
        "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>100</cStat>"
        "<xMotivo>Autorizado o uso da NF-e</xMotivo></retConsSitNFe>";
    const std::string falha =
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
        "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
        "<soap:Reason><soap:Text xml:lang=\"pt-BR\">Servidor ocupado</soap:Text></soap:Reason>"
        "</soap:Fault></soap:Body></soap:Envelope>";
    const struct {
        const char* nome;
        std::string resposta, config, cadeia, certificado;
        int codigo;
        // An optional file written beside the reply. ".atraso" with 3 delays the answer past the
        // one-second limit, and ".http500" sends the fault with HTTP status 500.
        const char* arquivoExtra = nullptr;
        const char* conteudoExtra = nullptr;
    } casos[] = {
        {"time-out", Envelope(consulta, retConsSit), "tempo_limite_s=1\r\n", "", "",
         EComponenteFiscal::kTempoEsgotado, ".atraso", "3"},
        {"HTTP 500 with a fault", falha, "", "", "", EComponenteFiscal::kSemResposta, ".http500", ""},
        {"fault with status 200", falha, "", "", "", EComponenteFiscal::kSemResposta},
        {"empty body", "", "", "", "", EComponenteFiscal::kSemResposta},
        {"garbage", "isto não é XML <", "", "", "", EComponenteFiscal::kRespostaIlegivel},
        {"no envelope", retConsSit, "", "", "", EComponenteFiscal::kRespostaIlegivel},
        {"no result element", Envelope("NFeStatusServico4", retConsSit), "", "", "",
         EComponenteFiscal::kRespostaIlegivel},
        {"wrong root",
         Envelope(consulta, "<retConsStatServ xmlns=\"" + std::string(kNsNFe) +
                                "\" versao=\"4.00\"><cStat>107</cStat></retConsStatServ>"),
         "", "", "", EComponenteFiscal::kRespostaIlegivel},
        {"no cStat",
         Envelope(consulta, "<retConsSitNFe xmlns=\"" + std::string(kNsNFe) +
                                "\" versao=\"4.00\"><xMotivo>?</xMotivo></retConsSitNFe>"),
         "", "", "", EComponenteFiscal::kRespostaIlegivel},
        {"server of another CA", Envelope(consulta, retConsSit), "", ArquivoPki("outra-ca.pem"), "",
         EComponenteFiscal::kNaoEnviado},
        {"unreadable certificate", Envelope(consulta, retConsSit), "", "", "CERTIFICADO|@@|senha",
         EComponenteFiscal::kNaoEnviado},
    };
    int n = 0;
    for (const auto& c : casos) {
        // One key per case, so each has its own reply folder.
        const std::string chave =
            "352612112223330001816500100000" + std::to_string(1000 + n++) + "1123456783";
        servidor.Resposta(chave, consulta, c.resposta);
        if (c.arquivoExtra)
            std::ofstream(servidor.Respostas() + "/" + chave + "/" + consulta + c.arquivoExtra)
                << c.conteudoExtra;
        // An empty cadeia falls back to the test CA. Trusting "outra-ca.pem" instead makes the
        // server's certificate fail, so nothing is sent.
        Config(c.config, c.cadeia.empty() ? ArquivoPki("ca.pem") : c.cadeia);
        try {
            componente->ConsultaNFe("SP", 2, c.certificado.empty() ? Certificado() : c.certificado, "3.10",
                                    dados, retorno, msg, chave, "", "", "");
            // Reached only when ConsultaNFe returned without throwing.
            ADD_FAILURE() << c.nome << ": no error";
        } catch (const EComponenteFiscal& e) {
            EXPECT_EQ(e.Codigo(), c.codigo) << c.nome << ": " << e.what();
        }
    }
}

// The sending operations raise as the queries do when the answer is late or cannot be read.
TEST_F(Emissao, SendingRaisesOnALateOrUnreadableAnswer) {
    const std::string nfe = NFCeAssinada();
    // Without the last cStat: the protocol's when there is one.
    auto semCStat = [](std::string documento) {
        const auto p = documento.rfind("<cStat>");
        // +8 is the length of "</cStat>", so the whole element goes. The lambda returns the
        // shortened copy.
        return documento.erase(p, documento.find("</cStat>", p) + 8 - p);
    };
    const struct {
        const char* nome;
        std::string resposta;
    } casos[] = {
        {"batch without cStat",
         semCStat(RetEnviNFe("", 225, "Rejeição: Falha no Schema XML do lote de NFe", ""))},
        {"protocol without cStat",
         semCStat(RetEnviNFe("", 104, "Lote processado", ProtNFe("", 100, "Autorizado o uso da NF-e", "")))},
        {"another service's reply", RetInutNFe(102, "Inutilizacao de numero homologado")},
    };
    for (const auto& c : casos) {
        servidor.Resposta("padrao", kAutorizacao, Envelope(kAutorizacao, c.resposta));
        // FalhaDe runs the call and returns the caught code and message.
        const auto [codigo, erro] = FalhaDe([&] { Envia(nfe); });
        EXPECT_EQ(codigo, EComponenteFiscal::kRespostaIlegivel) << c.nome << ": " << erro;
        EXPECT_EQ(xmlProc, "") << c.nome;
    }
    // A delay of 3 seconds against a 1-second limit.
    Config("tempo_limite_s=1\r\n");
    servidor.Atraso("padrao", kAutorizacao, 3);
    EXPECT_EQ(FalhaDe([&] { Envia(nfe); }).first, EComponenteFiscal::kTempoEsgotado);
}

// Requests the authority would refuse are not sent: bad arguments, a request off the schema.
TEST_F(Emissao, BadRequestsAreNotSent) {
    const struct {
        const char* nome;
        std::function<void()> chamada;
    } casos[] = {
        {"key of 43 digits", [&] { Cancela("Venda desfeita a pedido do cliente", kChave.substr(1)); }},
        {"justification too short", [&] { Cancela("curta"); }},
        {"environment 3",
         [&] {
             componente->CancelaNFe("SP", 3, Certificado(), "3.10", kChave, "135260000012345",
                                    "Venda desfeita a pedido do cliente", "2026-12-01T10:29:00-03:00", dados,
                                    retorno, msg, protocolo, dataHora, xmlProc);
         }},
        {"series of four digits", [&] { Inutiliza("1000", "1", "2"); }},
        {"number zero", [&] { Inutiliza("1", "0", "2"); }},
        {"no NFe", [&] { Envia("<nfeProc/>"); }},
        {"unsigned NFe", [&] { Envia(Fixture("emissao/nfce-4.00.xml")); }},
        {"batch that is no enviNFe", [&] { EnviaLote("<consSitNFe/>"); }},
    };
    // Each call must fail with kNaoEnviado before anything is sent, and its message must not
    // contain the certificate password.
    for (const auto& c : casos) {
        try {
            c.chamada();
            ADD_FAILURE() << c.nome << ": no error";
        } catch (const EComponenteFiscal& e) {
            EXPECT_EQ(e.Codigo(), EComponenteFiscal::kNaoEnviado) << c.nome << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).find(kSenhaCertificado), std::string::npos) << c.nome;
        }
    }
    // The schema's complaint is quoted.
    EXPECT_NE(ErroDe([&] { Cancela("curta"); }).find("xJust"), std::string::npos);
    // An empty server log shows that no case reached the network.
    EXPECT_TRUE(servidor.LinhasLog().empty());
}

// Wherever the built-in table authorises NF-e, their cancellation and inutilisation have an address too.
TEST(EnderecosEmissao, EveryAuthoriserHasTheEventAndInutilisationServices) {
    PastaSefaz pasta;
    int autorizadores = 0;
    // For every built-in authorisation entry, the same authority, model and environment must
    // resolve the event and inutilisation services. More than 40 such entries are expected.
    for (const auto& e : TEnderecos::Embutidos()) {
        if (e.Servico != kAutorizacao)
            continue;
        ++autorizadores;
        for (const char* servico : {kEvento, kInutilizacao})
            EXPECT_NO_THROW(TEnderecos::Url(e.Autorizador, e.Modelo, e.Ambiente, servico))
                << e.Autorizador << " " << e.Modelo << " " << e.Ambiente << " " << servico;
    }
    EXPECT_GT(autorizadores, 40);
}

} // namespace
} // namespace trondel::test
