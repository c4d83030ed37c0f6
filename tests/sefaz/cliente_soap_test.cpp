#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "ApoioSefaz.h"
#include "sefaz/ClienteSoap.h"

namespace trondel::test {
namespace {

const char* const kConsulta = "NFeConsultaProtocolo4";
const char* const kUrl = "https://127.0.0.1:1/ws/teste.asmx";

// The namespace of the document's root, from the document alone.
std::string NamespaceDaRaiz(const std::string& documento) {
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
        EXPECT_EQ(NamespaceDaRaiz(documento), "http://www.portalfiscal.inf.br/nfe") << caso;
        // Some servers put a byte order mark first.
        EXPECT_EQ(TClienteSoap::ConteudoResultado("\xEF\xBB\xBF" + resposta, kConsulta, kUrl), documento)
            << caso;
    }
}

// Real replies: a signed event inside keeps every byte, its own prefix declarations included.
TEST(ClienteSoap, RealRepliesKeepEveryByte) {
    std::string consulta = Fixture("documentos/retConsSitNFe-cancelada-1.xml");
    while (!consulta.empty() && (consulta.back() == '\n' || consulta.back() == '\r'))
        consulta.pop_back();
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
    EXPECT_EQ(TClienteSoap::ConteudoResultado(autorizacao, "NFeAutorizacao4", kUrl),
              autorizacao.substr(inicio, autorizacao.find(fim) + fim.size() - inicio));
}

TEST(ClienteSoap, RepliesWithoutAResultAreErrors) {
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

} // namespace
} // namespace trondel::test
