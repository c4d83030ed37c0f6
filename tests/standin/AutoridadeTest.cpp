// The services that check what they receive: authorisation, event, inutilisation, and the query
// that remembers them, over real TLS with documents signed by the test PKI.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Assinador.h"
#include "Cliente.h"
#include "ServidorSefaz.h"
#include "sefaz/esquemas/ValidacaoXml.h"

using namespace trondel;
using namespace trondel::test;

namespace {

// Namespace put on each fiscal root element the helpers below build.
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";
// the key of tests/fixtures/emissao/nfce-4.00.xml
const std::string kChave = "35261211222333000181650010000001231123456783";

// Wraps a document in a SOAP 1.2 envelope whose nfeDadosMsg namespace ends in the service name,
// e.g. .../wsdl/NFeAutorizacao4.
std::string Soap(const std::string& servico, const std::string& documento) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
           "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap12:Body><nfeDadosMsg "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" +
           servico + "\">" + documento + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

// The fixture is read unsigned; each test signs it itself, so it can alter the text before or
// after signing.
std::string NFCe() {
    return LerArquivoBinario(TRONDEL_TEST_DATA "/emissao/nfce-4.00.xml");
}

// indSinc defaults to "1" for a synchronous reply carrying protNFe; the asynchronous test passes
// "0".
std::string Lote(const std::string& nfe, const std::string& indSinc = "1") {
    return "<enviNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><idLote>1</idLote><indSinc>" + indSinc +
           "</indSinc>" + nfe + "</enviNFe>";
}

// The Id is "ID" + tpEvento + the 44-digit key + "01". Only infEvento is signed, and the signed
// event is then placed in an envEvento batch with idLote 7.
std::string Evento(const std::string& tpEvento, const std::string& detEvento, const std::string& p12) {
    std::string evento =
        "<evento xmlns=\"" + kNs + "\" versao=\"1.00\"><infEvento Id=\"ID" + tpEvento + kChave +
        "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + kChave +
        "</chNFe><dhEvento>2026-12-01T11:00:00-03:00</dhEvento><tpEvento>" + tpEvento +
        "</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">" +
        detEvento + "</detEvento></infEvento></evento>";
    return "<envEvento xmlns=\"" + kNs + "\" versao=\"1.00\"><idLote>7</idLote>" +
           Assinar(evento, "infEvento", p12) + "</envEvento>";
}

// The default is the test PKI's client certificate; another p12 changes only the certificate in
// KeyInfo, not the signing key.
std::string Cancelamento(const std::string& nProt, const std::string& p12 = ArquivoPki("cliente.p12")) {
    return Evento("110111",
                  "<descEvento>Cancelamento</descEvento><nProt>" + nProt +
                      "</nProt><xJust>Venda desfeita a pedido do cliente</xJust>",
                  p12);
}

// tpAmb is a parameter so that a production request can be signed as such; changing it after
// signing would break the digest instead.
std::string Inutilizacao(const std::string& tpAmb = "2") {
    std::string inut =
        "<inutNFe xmlns=\"" + kNs +
        "\" versao=\"4.00\"><infInut Id=\"ID35261122233300018165001000000010000000010\"><tpAmb>" + tpAmb +
        "</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>26</ano><CNPJ>11222333000181</CNPJ>"
        "<mod>65</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>10</nNFFin>"
        "<xJust>Numeracao pulada por falha do sistema</xJust></infInut></inutNFe>";
    return Assinar(inut, "infInut", ArquivoPki("cliente.p12"));
}

// Posts and gives the reply's document (`raiz`), after checking it against its schema.
std::string Pedir(const ServidorSefaz& s, const std::string& servico, const std::string& documento,
                  const std::string& raiz, const std::string& esquema) {
    // Uses Post with the default Envio, so no client certificate is sent.
    Resposta r = Post(s.Url(servico), Soap(servico, documento));
    EXPECT_EQ(r.codigo, CURLE_OK) << curl_easy_strerror(r.codigo);
    EXPECT_EQ(r.status, 200) << r.corpo;
    // Pulls the reply's root out of the SOAP body; if it is missing the result is empty, and the
    // schema check below still runs on it and reports.
    std::string ret = Elemento(r.corpo, raiz, true);
    EXPECT_NE(ret, "") << r.corpo;
    // ErrosEsquema returns an empty string when the document is valid.
    EXPECT_EQ(ErrosEsquema(ret, esquema), "") << ret;
    return ret;
}

// Queries the fixture's key in homologation, so the answer reflects every authorisation and
// cancellation already made on s.
std::string Consultar(const ServidorSefaz& s) {
    std::string cons = "<consSitNFe xmlns=\"" + kNs +
                       "\" versao=\"4.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + kChave +
                       "</chNFe></consSitNFe>";
    return Pedir(s, "NFeConsultaProtocolo4", cons, "retConsSitNFe", "retConsSitNFe_v4.00.xsd");
}

} // namespace

// Authorise, query, cancel, query: each reply valid against its schema, the query telling the truth.
TEST(Autoridade, AuthorisedThenCancelledAsTheQueriesTell) {
    ServidorSefaz s;
    // A fresh server knows nothing of the key, so the query answers 217 before any authorisation.
    EXPECT_EQ(Elemento(Consultar(s), "cStat"), "217");

    std::string nfe = Assinar(NFCe(), "infNFe", ArquivoPki("cliente.p12"));
    std::string ret = Pedir(s, "NFeAutorizacao4", Lote(nfe), "retEnviNFe", "retEnviNFe_v4.00.xsd");
    EXPECT_EQ(Elemento(ret, "cStat"), "104");
    std::string prot = Elemento(ret, "protNFe", true);
    EXPECT_EQ(Elemento(prot, "cStat"), "100");
    EXPECT_EQ(Elemento(prot, "xMotivo"), "Autorizado o uso da NF-e");
    EXPECT_EQ(Elemento(prot, "chNFe"), kChave);
    // The protocol's digVal must equal the DigestValue in the signature of the document that was
    // sent.
    EXPECT_EQ(Elemento(prot, "digVal"), Elemento(nfe, "DigestValue"));
    const std::string nProt = Elemento(prot, "nProt");
    // ASSERT stops the test here because the cancellation below needs this protocol number.
    ASSERT_EQ(nProt.size(), 15u) << prot;
    // The protocol's own Id is "ID" followed by nProt.
    EXPECT_NE(prot.find("Id=\"ID" + nProt + "\""), std::string::npos) << prot;
    // the authorised document and its protocol make a valid nfeProc
    EXPECT_EQ(ErrosEsquema("<nfeProc xmlns=\"" + kNs + "\" versao=\"4.00\">" + nfe + prot + "</nfeProc>",
                           "procNFe_v4.00.xsd"),
              "");

    std::string cons = Consultar(s);
    EXPECT_EQ(Elemento(cons, "cStat"), "100");
    // The query returns the same protNFe byte for byte as the authorisation did.
    EXPECT_EQ(Elemento(cons, "protNFe", true), prot);

    std::string ev =
        Pedir(s, "NFeRecepcaoEvento4", Cancelamento(nProt), "retEnvEvento", "retEnvEvento_v1.00.xsd");
    EXPECT_EQ(Elemento(ev, "cStat"), "128");
    std::string retEvento = Elemento(ev, "retEvento", true);
    EXPECT_EQ(Elemento(retEvento, "cStat"), "135");
    EXPECT_EQ(Elemento(retEvento, "xMotivo"), "Evento registrado e vinculado a NF-e");
    EXPECT_EQ(Elemento(retEvento, "tpEvento"), "110111");
    EXPECT_EQ(Elemento(retEvento, "nProt").size(), 15u);

    cons = Consultar(s);
    EXPECT_EQ(Elemento(cons, "cStat"), "101");
    EXPECT_EQ(Elemento(cons, "xMotivo"), "Cancelamento de NF-e homologado");
    EXPECT_EQ(Elemento(cons, "protNFe", true), prot);
    std::string proc = Elemento(cons, "procEventoNFe", true);
    EXPECT_EQ(Elemento(proc, "retEvento", true), retEvento);
    // the event as it was signed: it still validates as a cancellation's procEventoNFe
    EXPECT_EQ(ErrosEsquema(Trocar(proc, "<procEventoNFe ", "<procEventoNFe xmlns=\"" + kNs + "\" "),
                           "procEventoCancNFe_v1.00.xsd"),
              "");

    // Five entries, in order: query, authorisation, query, cancellation, query; entries 1 and 3
    // carry the service and the key as tab-separated fields.
    auto log = s.LinhasLog();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_NE(log[1].find("\tNFeAutorizacao4\t" + kChave + "\t"), std::string::npos) << log[1];
    EXPECT_NE(log[3].find("\tNFeRecepcaoEvento4\t" + kChave + "\t"), std::string::npos) << log[3];
    // UltimoPedido gives back the raw SOAP request last received for a key and service.
    EXPECT_EQ(s.UltimoPedido(kChave, "NFeAutorizacao4"), Soap("NFeAutorizacao4", Lote(nfe)));
}

TEST(Autoridade, AuthorisationRejections) {
    ServidorSefaz s;
    // Signed once and reused, both as the good document and as the base for the tampered variant.
    const std::string assinada = Assinar(NFCe(), "infNFe", ArquivoPki("cliente.p12"));
    struct Caso {
        std::string nome, lote, cStatLote, cStatNota;
    } casos[] = {
        {"unsigned", Lote(Elemento(NFCe(), "NFe", true)), "225", ""},
        {"no batch", "<consStatServ/>", "225", ""},
        {"tampered", Lote(Trocar(assinada, "<vNF>25.00</vNF>", "<vNF>2.50</vNF>")), "104", "297"},
        {"signed by another CA's certificate",
         Lote(Assinar(NFCe(), "infNFe", ArquivoPki("cliente-outra-ca.p12"))), "104", "293"},
        {"expired certificate", Lote(Assinar(NFCe(), "infNFe", CertificadoCliente(-1))), "104", "291"},
        {"reference to another element",
         Lote(Trocar(assinada, "URI=\"#NFe" + kChave + "\"", "URI=\"#outro\"")), "104", "298"},
        {"production document",
         Lote(Assinar(Trocar(NFCe(), "<tpAmb>2", "<tpAmb>1"), "infNFe", ArquivoPki("cliente.p12"))), "104",
         "252"},
        {"two documents at once",
         Lote(assinada + Assinar(Trocar(NFCe(), kChave, kChave.substr(0, 43) + "4"), "infNFe",
                                 ArquivoPki("cliente.p12"))),
         "452", ""},
    };
    // All cases go to the same server; a rejection, whether of the batch or of the document, must
    // never carry a protocol number.
    for (const auto& c : casos) {
        std::string ret = Pedir(s, "NFeAutorizacao4", c.lote, "retEnviNFe", "retEnviNFe_v4.00.xsd");
        EXPECT_EQ(Elemento(ret, "cStat"), c.cStatLote) << c.nome << ": " << ret;
        std::string prot = Elemento(ret, "protNFe", true);
        EXPECT_EQ(Elemento(prot, "cStat"), c.cStatNota) << c.nome << ": " << ret;
        EXPECT_EQ(Elemento(prot, "nProt"), "") << c.nome;
    }
    // The unsigned batch is also rejected with this exact reason text.
    EXPECT_EQ(Elemento(Pedir(s, "NFeAutorizacao4", Lote(Elemento(NFCe(), "NFe", true)), "retEnviNFe",
                             "retEnviNFe_v4.00.xsd"),
                       "xMotivo"),
              "Rejeição: Falha no Schema XML do lote de NFe");
    // nothing of the above was authorised
    EXPECT_EQ(Elemento(Consultar(s), "cStat"), "217");
}

TEST(Autoridade, AsynchronousBatchIsReceivedAndAuthorisedAllTheSame) {
    ServidorSefaz s;
    std::string ret =
        Pedir(s, "NFeAutorizacao4", Lote(Assinar(NFCe(), "infNFe", ArquivoPki("cliente.p12")), "0"),
              "retEnviNFe", "retEnviNFe_v4.00.xsd");
    // With indSinc "0" the reply is a receipt (a 15-character nRec) without protNFe, yet the query
    // right after shows the document authorised.
    EXPECT_EQ(Elemento(ret, "cStat"), "103");
    EXPECT_EQ(Elemento(ret, "nRec").size(), 15u);
    EXPECT_EQ(Elemento(ret, "protNFe"), "");
    EXPECT_EQ(Elemento(Consultar(s), "cStat"), "100");
}

TEST(Autoridade, EventRejections) {
    ServidorSefaz s;
    // Built once and altered per case: changing tpAmb to 5 fails the schema before any signature
    // check, while changing nSeqEvento after signing breaks only the digest.
    std::string bom = Cancelamento("135260000000001");
    struct Caso {
        std::string nome, envio, cStatLote, cStatEvento;
    } casos[] = {
        {"schema", Trocar(bom, "<tpAmb>2", "<tpAmb>5"), "215", ""},
        {"tampered", Trocar(bom, "<nSeqEvento>1", "<nSeqEvento>2"), "128", "297"},
        {"another CA", Cancelamento("135260000000001", ArquivoPki("cliente-outra-ca.p12")), "128", "293"},
    };
    for (const auto& c : casos) {
        std::string ret = Pedir(s, "NFeRecepcaoEvento4", c.envio, "retEnvEvento", "retEnvEvento_v1.00.xsd");
        EXPECT_EQ(Elemento(ret, "cStat"), c.cStatLote) << c.nome << ": " << ret;
        EXPECT_EQ(Elemento(Elemento(ret, "retEvento", true), "cStat"), c.cStatEvento)
            << c.nome << ": " << ret;
    }
    // None of the rejected events cancels anything, so the query still answers 217.
    EXPECT_EQ(Elemento(Consultar(s), "cStat"), "217");
}

// Other events pass the general event schema and are registered; only a cancellation changes what a
// query answers.
TEST(Autoridade, OtherEventRegisteredWithoutCancelling) {
    ServidorSefaz s;
    // tpEvento 110110 with its own detEvento fields; it is signed and batched the same way as a
    // cancellation.
    std::string cce = Evento("110110",
                             "<descEvento>Carta de Correcao</descEvento><xCorrecao>Endereco do destinatario "
                             "corrigido</xCorrecao><xCondUso>A Carta de Correcao e disciplinada</xCondUso>",
                             ArquivoPki("cliente.p12"));
    std::string ret = Pedir(s, "NFeRecepcaoEvento4", cce, "retEnvEvento", "retEnvEvento_v1.00.xsd");
    EXPECT_EQ(Elemento(ret, "cStat"), "128");
    EXPECT_EQ(Elemento(Elemento(ret, "retEvento", true), "cStat"), "135") << ret;
    // xEvento is searched anywhere inside ret, so it is found within retEvento.
    EXPECT_EQ(Elemento(ret, "xEvento"), "Carta de Correcao");
    EXPECT_EQ(Elemento(Consultar(s), "cStat"), "217");
}

TEST(Autoridade, InutilisationHomologatedOrRejected) {
    ServidorSefaz s;
    std::string ret = Pedir(s, "NFeInutilizacao4", Inutilizacao(), "retInutNFe", "retInutNFe_v4.00.xsd");
    EXPECT_EQ(Elemento(ret, "cStat"), "102");
    EXPECT_EQ(Elemento(ret, "xMotivo"), "Inutilizacao de numero homologado");
    // The reply echoes the request's year, CNPJ, model, series and number range.
    for (const char* campo : {"ano", "CNPJ", "mod", "serie", "nNFIni", "nNFFin"})
        EXPECT_EQ(Elemento(ret, campo), Elemento(Inutilizacao(), campo)) << campo;
    EXPECT_EQ(Elemento(ret, "nProt").size(), 15u);
    // the request and its reply make the document that is kept (the schema spells its root so)
    EXPECT_EQ(ErrosEsquema("<ProcInutNFe xmlns=\"" + kNs + "\" versao=\"4.00\">" + Inutilizacao() + ret +
                               "</ProcInutNFe>",
                           "procInutNFe_v4.00.xsd"),
              "");
    // Inutilisation requests are kept under the infInut Id rather than under a document key.
    EXPECT_NE(s.UltimoPedido("ID35261122233300018165001000000010000000010", "NFeInutilizacao4"), "");

    struct Caso {
        std::string nome, envio, cStat;
    } casos[] = {
        {"schema", Trocar(Inutilizacao(), "<nNFFin>10", "<nNFFin>x"), "225"},
        {"tampered", Trocar(Inutilizacao(), "<nNFFin>10", "<nNFFin>11"), "297"},
        {"production", Inutilizacao("1"), "252"},
    };
    // Same server as the homologated request above: "tampered" changes nNFFin after signing, while
    // "production" is properly signed with tpAmb 1.
    for (const auto& c : casos)
        EXPECT_EQ(
            Elemento(Pedir(s, "NFeInutilizacao4", c.envio, "retInutNFe", "retInutNFe_v4.00.xsd"), "cStat"),
            c.cStat)
            << c.nome;
}

// A reply file is served as it is, before any check: tests force denials and quirks with it.
TEST(Autoridade, ReplyFileWinsOverTheChecks) {
    ServidorSefaz s;
    // A reply file for a key answers that key's requests; "padrao" answers any request to the
    // service, even the <lixo/> body below.
    s.Resposta(kChave, "NFeAutorizacao4", "<denegada/>");
    s.Resposta("padrao", "NFeInutilizacao4", "<inutilizada/>");
    // Without the reply file this unsigned batch would be rejected.
    EXPECT_EQ(
        Post(s.Url("NFeAutorizacao4"), Soap("NFeAutorizacao4", Lote(Elemento(NFCe(), "NFe", true)))).corpo,
        "<denegada/>");
    EXPECT_EQ(Post(s.Url("NFeInutilizacao4"), Soap("NFeInutilizacao4", "<lixo/>")).corpo, "<inutilizada/>");
    // A served reply file changes no state: the query still answers 217.
    EXPECT_EQ(Elemento(Consultar(s), "cStat"), "217");
}
