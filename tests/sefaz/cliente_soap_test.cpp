/*
 * Pins how TClienteSoap::ConteudoResultado cuts the service's reply document out of a SOAP
 * response text. The document must come back as the bytes received, with any namespace
 * declarations it borrowed from the envelope added to its root. It is converted to UTF-8 from the
 * encoding given by the XML declaration or by the HTTP content type. Faults, missing results and
 * replies that cannot be read faithfully raise EComponenteFiscal, with kSemResposta or
 * kRespostaIlegivel and the URL in the message; FalhaDe catches these. Reply samples come from the
 * test data folder through Fixture.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "ApoioSefaz.h"
#include "sefaz/ClienteSoap.h"

namespace trondel::test {
namespace {

// The service name; the nfeResultMsg to take is the one whose namespace ends in this name.
const char* const kConsulta = "NFeConsultaProtocolo4";
// Every error message must contain this URL.
const char* const kUrl = "https://127.0.0.1:1/ws/teste.asmx";

// The namespace of the document's root, from the document alone.
std::string NamespaceDaRaiz(const std::string& documento) {
    // Looks up the declaration for the root's own prefix on the root element itself, so
    // "nfe:retConsSitNFe" needs xmlns:nfe right there. A declaration left on an ancestor would
    // give an empty string.
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(documento.data(), documento.size())) << documento;
    const std::string nome = doc.document_element().name();
    const auto doisPontos = nome.find(':');
    const std::string atributo =
        doisPontos == std::string::npos ? "xmlns" : "xmlns:" + nome.substr(0, doisPontos);
    return doc.document_element().attribute(atributo.c_str()).value();
}

// The reply document comes back as the bytes received, made to stand alone where it borrowed
// namespace declarations from the envelope.
TEST(ClienteSoap, ReplyDocumentIsTheBytesReceived) {
    for (const char* caso :
         {"consSit-env-ns2-aspas-simples", "consSit-ns-padrao-no-envelope", "consSit-prefixo-no-body"}) {
        const std::string resposta = Fixture(std::string("sefaz/") + caso + ".xml");
        const std::string documento = TClienteSoap::ConteudoResultado(resposta, kConsulta, kUrl);
        EXPECT_EQ(documento, Fixture(std::string("sefaz/") + caso + ".esperado.xml")) << caso;
        // Passes only if the cut document declares its root's namespace on its own root.
        EXPECT_EQ(NamespaceDaRaiz(documento), "http://www.portalfiscal.inf.br/nfe") << caso;
        // Some servers put a byte order mark first.
        EXPECT_EQ(TClienteSoap::ConteudoResultado("\xEF\xBB\xBF" + resposta, kConsulta, kUrl), documento)
            << caso;
    }
}

// Real replies: a signed event inside keeps every byte, its own prefix declarations included.
TEST(ClienteSoap, RealRepliesKeepEveryByte) {
    std::string consulta = Fixture("documentos/retConsSitNFe-cancelada-1.xml");
    // Trailing line endings are stripped because the envelope puts CRLF around the document, and
    // that whitespace must not end up in the cut.
    while (!consulta.empty() && (consulta.back() == '\n' || consulta.back() == '\r'))
        consulta.pop_back();
    // An empty nfeResultMsg with another namespace comes first, so the result must be picked by
    // the service's namespace, not by position.
    const std::string envelope =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
        "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
        "xmlns=\"http://www.portalfiscal.inf.br/wsdl/none\"/><nfeResultMsg "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\">\r\n" +
        consulta + "\r\n</nfeResultMsg></soap:Body></soap:Envelope>";
    EXPECT_EQ(TClienteSoap::ConteudoResultado(envelope, kConsulta, kUrl), consulta);

    const std::string autorizacao = Fixture("documentos/soap-retEnviNFe-sincrono-autorizada-RS-nfce.xml");
    const auto inicio = autorizacao.find("<retEnviNFe");
    const std::string fim = "</retEnviNFe>";
    // The expected cut runs from the opening tag to the first closing tag, byte for byte.
    EXPECT_EQ(TClienteSoap::ConteudoResultado(autorizacao, "NFeAutorizacao4", kUrl),
              autorizacao.substr(inicio, autorizacao.find(fim) + fim.size() - inicio));
}

// The cut ends where the parser says the element ends, whatever comments and instructions hold:
// "<!-->" opens a comment (it does not close one) and "<?>" cannot close the instruction it opens.
TEST(ClienteSoap, TheCutEndsWhereTheParserEndsTheElement) {
    const std::string ns = "http://www.portalfiscal.inf.br/nfe";
    // Each middle would fool a plain search for the closing tag text: a comment opened by "<!-->",
    // an empty comment, an instruction, and CDATA that holds the closing tag.
    for (const std::string& meio : {std::string("<!-->x</retConsSitNFe>-->"), std::string("<!---->"),
                                    std::string("<?a ?>"), std::string("<![CDATA[</retConsSitNFe>]]>")}) {
        const std::string documento = "<retConsSitNFe xmlns=\"" + ns + "\"><cStat>101</cStat>" + meio +
                                      "<xMotivo>m</xMotivo></retConsSitNFe>";
        const std::string envelope =
            "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
            "<soap:Body><nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
            "NFeConsultaProtocolo4\">" +
            documento + "</nfeResultMsg></soap:Body></soap:Envelope>";
        EXPECT_EQ(TClienteSoap::ConteudoResultado(envelope, kConsulta, kUrl), documento) << meio;
    }
}

TEST(ClienteSoap, RepliesWithoutAResultAreErrors) {
    // Each sample's expected message fragment and code. A SOAP fault gives kSemResposta; an empty
    // result, another service's result, a truncated reply and a bare document without an envelope
    // give kRespostaIlegivel.
    const struct {
        const char* resposta;
        const char* mensagem;
        int codigo;
    } casos[] = {
        {"fault-servidor-sobrecarregado.xml",
         "falha SOAP (https://127.0.0.1:1/ws/teste.asmx): Servidor sobrecarregado",
         EComponenteFiscal::kSemResposta},
        {"consSit-resultado-vazio.xml", "não trouxe o retorno do serviço NFeConsultaProtocolo4",
         EComponenteFiscal::kRespostaIlegivel},
        {"consSit-servico-trocado.xml", "não trouxe o retorno do serviço NFeConsultaProtocolo4",
         EComponenteFiscal::kRespostaIlegivel},
        {"consSit-cortada.xml", "não é XML válido", EComponenteFiscal::kRespostaIlegivel},
        {"consSit-env-ns2-aspas-simples.esperado.xml", "não é um envelope SOAP",
         EComponenteFiscal::kRespostaIlegivel},
    };
    for (const auto& c : casos) {
        const std::string resposta = Fixture(std::string("sefaz/") + c.resposta);
        const auto [codigo, erro] =
            FalhaDe([&] { TClienteSoap::ConteudoResultado(resposta, kConsulta, kUrl); });
        EXPECT_NE(erro.find(c.mensagem), std::string::npos) << c.resposta << ": " << erro;
        EXPECT_EQ(codigo, c.codigo) << c.resposta;
        EXPECT_NE(erro.find(kUrl), std::string::npos) << erro;
    }
}

// A consultation reply whose retConsSitNFe holds corpo, in an envelope declared with declaracao.
std::string Envelope(const std::string& corpo, const std::string& declaracao = "<?xml version=\"1.0\"?>") {
    // Passing an empty declaracao leaves the HTTP charset as the only hint of the encoding. The
    // text in corpo goes into xMotivo unescaped.
    return declaracao +
           "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\"><retConsSitNFe "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><cStat>217</cStat><xMotivo>" +
           corpo + "</xMotivo></retConsSitNFe></nfeResultMsg></soap:Body></soap:Envelope>";
}

// The text of xMotivo in a reply document, read as UTF-8.
std::string Motivo(const std::string& documento) {
    pugi::xml_document doc;
    // Parsing is forced to UTF-8 whatever the document declares, so the check shows whether the
    // bytes really are UTF-8.
    EXPECT_TRUE(doc.load_buffer(documento.data(), documento.size(), pugi::parse_default, pugi::encoding_utf8))
        << documento;
    return doc.document_element().child_value("xMotivo");
}

// Whatever a reply was written in, the document comes back in UTF-8, so an event cut out of it as
// bytes under a UTF-8 declaration reads as the authority wrote it.
TEST(ClienteSoap, ReplyInASingleByteEncodingComesBackInUtf8) {
    const std::string latin1 = Fixture("sefaz/consSit-latin1-comercio.xml");
    const std::string documento = TClienteSoap::ConteudoResultado(latin1, kConsulta, kUrl);
    EXPECT_EQ(Motivo(documento), "Cancelamento de NF-e homologado - Com\xC3\xA9rcio S\xC3\xA3o Jo\xC3\xA3o");
    // The raw high byte of the source must be gone, which shows the text was converted rather than
    // relabelled.
    EXPECT_EQ(documento.find('\xE9'), std::string::npos);

    const struct {
        // The rows cover a windows-1252 declaration in single quotes, a quoted ISO-8859-1 charset
        // among other HTTP parameters with no declaration, a UTF-8 declaration that wins over a
        // conflicting HTTP charset, and plain US-ASCII.
        const char* nome;
        std::string resposta, tipoConteudo, motivo;
    } casos[] = {
        {"windows-1252 declared",
         Envelope("\x93"
                  "Com\xE9rcio\x94",
                  "<?xml version='1.0' encoding='windows-1252'?>"),
         "",
         "\xE2\x80\x9C"
         "Com\xC3\xA9rcio\xE2\x80\x9D"},
        {"latin1 by the HTTP charset", Envelope("Com\xE9rcio", ""),
         "application/soap+xml; charset=\"ISO-8859-1\"; action=x", "Com\xC3\xA9rcio"},
        {"declaration before the HTTP charset",
         Envelope("Com\xC3\xA9rcio", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
         "text/xml; charset=iso-8859-1", "Com\xC3\xA9rcio"},
        {"US-ASCII", Envelope("Comercio", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>"), "", "Comercio"},
    };
    // The content type is the optional fourth argument; the other tests leave it out.
    for (const auto& c : casos)
        EXPECT_EQ(Motivo(TClienteSoap::ConteudoResultado(c.resposta, kConsulta, kUrl, c.tipoConteudo)),
                  c.motivo)
            << c.nome;
}

// What cannot be read as the authority wrote it, or could not be cut out as bytes and still mean
// the same, is refused as unreadable; nesting without end too, without exhausting the stack.
TEST(ClienteSoap, RepliesThatCannotBeReadFaithfullyAreRefused) {
    std::string abre, fecha;
    // 100000 levels, far past the 200-level limit the messages name, so the reply must be refused
    // without the process exhausting its stack.
    for (int i = 0; i < 100000; ++i) {
        abre += "<a>";
        fecha += "</a>";
    }
    const struct {
        const char* nome;
        // The rows given with an explicit length keep their NUL bytes, where a plain literal would
        // stop. The other rows cover bytes invalid in their declared encoding, an encoding that is
        // not accepted, and a DOCTYPE even though its entity is harmless.
        std::string resposta, mensagem;
    } casos[] = {
        {"invalid UTF-8", Envelope("Com\xE9rcio"), "não é UTF-8 válido (byte "},
        {"overlong UTF-8", Envelope("\xC0\xBC"), "não é UTF-8 válido"},
        {"UTF-8 with NUL", Envelope(std::string("a\0b", 3)), "não é UTF-8 válido"},
        {"high byte in US-ASCII", Envelope("Com\xE9rcio", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>"),
         "byte que não é US-ASCII"},
        {"byte windows-1252 leaves undefined",
         Envelope("\x81", "<?xml version=\"1.0\" encoding=\"cp1252\"?>"), "byte que não é cp1252"},
        {"another encoding", Envelope("x", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"),
         "codificação Shift_JIS, que não é aceita"},
        {"UTF-16", std::string("\xFF\xFE<\0?\0", 6), "codificação UTF-16"},
        {"DOCTYPE with an entity",
         Envelope("&empresa;",
                  "<?xml version=\"1.0\"?><!DOCTYPE soap:Envelope [<!ENTITY empresa \"Comércio\">]>"),
         "DOCTYPE"},
        {"deep nesting inside the reply document", Envelope(abre + fecha), "mais de 200 níveis"},
        {"deep nesting inside nfeResultMsg",
         "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
         "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\">" +
             abre + fecha + "</nfeResultMsg></soap:Body></soap:Envelope>",
         "mais de 200 níveis"},
    };
    for (const auto& c : casos) {
        const auto [codigo, erro] =
            FalhaDe([&] { TClienteSoap::ConteudoResultado(c.resposta, kConsulta, kUrl); });
        // Every refusal counts as an unreadable reply, whatever its cause.
        EXPECT_EQ(codigo, EComponenteFiscal::kRespostaIlegivel) << c.nome << ": " << erro;
        EXPECT_NE(erro.find(c.mensagem), std::string::npos) << c.nome << ": " << erro;
        EXPECT_NE(erro.find(kUrl), std::string::npos) << c.nome << ": " << erro;
    }
    // Deep but within reason, and namespaces borrowed from far above, still cut out whole.
    std::string fundo = "<r:retConsSitNFe xmlns:r=\"http://www.portalfiscal.inf.br/nfe\">", fimFundo;
    // 95 rounds add 190 levels under the root, which stays within the limit the refused rows
    // exceed.
    for (int i = 0; i < 95; ++i) {
        // The w prefix is declared only on the Envelope, so the cut must bring that declaration
        // down to its own root.
        fundo += "<x:a xmlns:x=\"urn:x\"><w:b>";
        fimFundo += "</w:b></x:a>";
    }
    fundo += fimFundo + "</r:retConsSitNFe>";
    const std::string envelope = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
                                 "xmlns:w=\"urn:w\"><soap:Body><nfeResultMsg "
                                 "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\">" +
                                 fundo + "</nfeResultMsg></soap:Body></soap:Envelope>";
    // "<r:retConsSitNFe" is 16 characters long, so the expected text places xmlns:w right after
    // the root's name, ahead of the root's own declaration. The soap declaration, unused inside
    // the document, is not added.
    EXPECT_EQ(TClienteSoap::ConteudoResultado(envelope, kConsulta, kUrl),
              "<r:retConsSitNFe xmlns:w=\"urn:w\"" + fundo.substr(16));
}

} // namespace
} // namespace trondel::test
