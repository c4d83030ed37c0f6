/*
 * Tests the cancellation lookup for NF-e (TCancelamentoNFe::ConsultarCancelamento) and NFC-e
 * (ConsultarCancelamentoNFCe), plus the NFC-e status query, against the ServidorSefaz test server.
 * Each test registers a canned SOAP reply for a key (or "padrao") and a service, calls the lookup,
 * and checks the output parameters and what the server recorded through UltimoPedido and
 * LinhasLog. SetUp runs first and points every SP model and environment of both services at that
 * server. It also stores a valid certificate for branch 12. Envelope and EnvelopeConsulta wrap
 * fixture documents the way the authority answers. EventoEsperado takes the expected event XML
 * from ExtrairEventoCancelamento, so a lookup must hand back exactly what extraction yields from
 * the same reply.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ApoioCancelamento.h"
#include "ApoioServicos.h"
#include "ServidorSefaz.h"
#include "fiscal/ChaveNFe.h"
#include "fiscal/FilialNFCe.h"
#include "fiscal/NotaFiscalExDao.h"
#include "fiscal/RegistroFiscal.h"
#include "framework/Exceptions.h"
#include "framework/Factory.h"
#include "sefaz/CancelamentoNFe.h"
#include "sefaz/ComponenteFiscal.h"
#include "sefaz/NFeUtilHelper.h"
#include "sefaz/ServicosNFCe.h"
#include "sefaz/ServicosNFCeFlexDocs.h"

namespace trondel::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// The service names serve two purposes: the server stores replies under them, and each row of the
// address table names one.
const std::string kServico = "NFeConsultaProtocolo4";
const std::string kStatus = "NFeStatusServico4";
// The keys of the two fixture replies, cancelada-1 (NF-e) and cancelada-2-nfce (NFC-e). A reply
// about one key is refused when the other is asked.
const std::string kChaveNFe = "31220807400075000109550090000001391343361946";
const std::string kChaveNFCe = "31220907400075000109650000000005981136581160";

// The authority's SOAP 1.2 answer around a reply document.
std::string Envelope(const std::string& corpo) {
    std::string e = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                    "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>";
    return e.append(corpo).append("</soap:Body></soap:Envelope>");
}
std::string EnvelopeConsulta(std::string documento) {
    // Strips the fixture's trailing line breaks, so the document ends right before nfeResultMsg's
    // closing tag.
    while (!documento.empty() && (documento.back() == '\n' || documento.back() == '\r'))
        documento.pop_back();
    std::string r = "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\">";
    return Envelope(r.append(documento).append("</nfeResultMsg>"));
}
// A SOAP 1.2 fault body, served with HTTP 500 through Http500 in the failure tests.
const std::string kFalha =
    Envelope("<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
             "<soap:Reason><soap:Text xml:lang=\"pt\">Servidor sobrecarregado</soap:Text>"
             "</soap:Reason></soap:Fault>");

// Environment 2 (homologation) is the default, matching the fixtures. If extraction fails, its
// reason is attached to the test failure.
std::string EventoEsperado(const std::string& resposta, const std::string& chave, int ambiente = 2) {
    std::string xml, nProt, dh, motivo;
    EXPECT_TRUE(TNFeUtilHelper::ExtrairEventoCancelamento(resposta, chave, ambiente, xml, nProt, dh, motivo))
        << motivo;
    return xml;
}

// The stand-in serves SP's query for both models and environments; the branch has a valid
// certificate of the stand-in's CA.
class ConsultaCancelamento : public SefazDbTest {
protected:
    ServidorSefaz servidor;

    void SetUp() override {
        SefazDbTest::SetUp();
        std::string tabela;
        // Builds 8 tab-separated rows, 2 services by 4 model and environment pairs. One row is
        // "SP\t55\t2\tNFeConsultaProtocolo4\t" followed by the server's URL for that service.
        for (const std::string& servico : {kServico, kStatus})
            for (const char* linha : {"SP\t55\t1\t", "SP\t55\t2\t", "SP\t65\t1\t", "SP\t65\t2\t"})
                tabela.append(linha).append(servico).append("\t").append(servidor.Url(servico)).append("\n");
        const std::string enderecos = Gravar(folder.string(), "enderecos.tsv", tabela);
        EscreverIni("[sefaz]\r\ncadeia_ca=" + ArquivoPki("ca.pem") + "\r\nenderecos=" + enderecos + "\r\n");
        // The certificate is valid for 365 days, far beyond the 30 warning days configured for the
        // branch, so no expiry warning is shown.
        CertificadoNoBanco(Base64DeArquivo(CertificadoCliente(365)), kSenhaCertificado);
    }

    // Builds a fresh NotaFiscalEx entity for branch 12 with the given key. It is never written to
    // the database.
    INotaFiscalExPtr Documento(const std::string& chave) {
        auto nota = IntfCast<INotaFiscalEx>(TFactory::CreateEntity("NotaFiscalEx"));
        nota->SetFilial(TFilialDao::GetFilial(12));
        nota->SetChave(PreencheNFeChave(chave));
        return nota;
    }
    // Reads branch 12's NFC-e configuration when called, so a test that changes filial_config_nfce
    // must call this afterwards.
    IServicosNFCePtr ServicoNFCe() {
        return TServicosEmissaoDigitalFactory::CriarServicos(TFilialNFCeDao::GetFilialNFCe(12))
            ->GetServicosNFCe();
    }
    // Returns the single character after the first tpAmb of the last request for that key, or an
    // empty string when there is none. For example, "<tpAmb>2</tpAmb>" gives "2".
    std::string AmbientePedido(const std::string& chave) {
        const std::string pedido = servidor.UltimoPedido(chave, kServico);
        const size_t p = pedido.find("<tpAmb>");
        return p == std::string::npos ? "" : pedido.substr(p + 7, 1);
    }
};

TEST_F(ConsultaCancelamento, NFeCanceladaNaSefaz) {
    const std::string resposta = RespostaSefaz("retConsSitNFe-cancelada-1.xml");
    servidor.Resposta(kChaveNFe, kServico, EnvelopeConsulta(resposta));
    std::string protocolo, dataHora, xml, retorno;
    int status = 0;
    ASSERT_TRUE(TCancelamentoNFe::ConsultarCancelamento(Documento(kChaveNFe), protocolo, dataHora, xml,
                                                        status, retorno));
    EXPECT_EQ(protocolo, "131220146814780");
    EXPECT_EQ(dataHora, "2022-08-24T16:30:54-03:00");
    EXPECT_EQ(status, 101);
    EXPECT_EQ(retorno, "Cancelamento de NF-e homologado");
    EXPECT_EQ(xml, EventoEsperado(resposta, kChaveNFe));
    // The NF-e request uses the branch's ambiente_nfe, which SetUp sets to 2.
    EXPECT_EQ(AmbientePedido(kChaveNFe), "2");
}

// The NFC-e is asked in the document's own environment, whatever the branch's configuration says;
// the authority answers in that environment.
TEST_F(ConsultaCancelamento, NFCeCanceladaNoAmbienteDoDocumento) {
    for (const int configurado : {1, 2}) {
        Sql("UPDATE filial_config_nfce SET ident_ambiente = " + std::to_string(configurado));
        const auto servico = ServicoNFCe();
        for (const uint8_t ambiente : {uint8_t(1), uint8_t(2)}) {
            SCOPED_TRACE(std::to_string(configurado) + " configurado, documento em " +
                         std::to_string(ambiente));
            std::string resposta = RespostaSefaz("retConsSitNFe-cancelada-2-nfce.xml");
            // For environment 1, rewrites every "<tpAmb>2</tpAmb>" (16 characters) so the reply
            // agrees with the environment asked. Left as 2, extraction would reject it as a
            // homologation reply.
            for (size_t p; ambiente == 1 && (p = resposta.find("<tpAmb>2</tpAmb>")) != std::string::npos;)
                resposta.replace(p, 16, "<tpAmb>1</tpAmb>");
            servidor.Resposta(kChaveNFCe, kServico, EnvelopeConsulta(resposta));
            std::string protocolo, dataHora, xml, retorno;
            int status = 0;
            ASSERT_TRUE(servico->ConsultarCancelamentoNFCe(ambiente, kChaveNFCe, protocolo, dataHora, xml,
                                                           status, retorno));
            EXPECT_EQ(AmbientePedido(kChaveNFCe), std::to_string(ambiente));
            EXPECT_EQ(protocolo, "131220027126910");
            EXPECT_EQ(dataHora, "2022-09-29T10:28:09-03:00");
            EXPECT_EQ(status, 101);
            // The expected event is extracted with the same environment the document was asked in.
            EXPECT_EQ(xml, EventoEsperado(resposta, kChaveNFCe, ambiente));
        }
    }
}

// A reply without a cancellation (only a correction letter) is no error on either path: the
// reply's status and the reason come back, the protocol and date stay as they were.
TEST_F(ConsultaCancelamento, SemEventoDeCancelamento) {
    const std::string cancelada = RespostaSefaz("retConsSitNFe-cancelada-1.xml");
    // Registered under "padrao", this reply answers both keys' queries. It is the real reply with
    // its cancellation swapped for a correction letter.
    servidor.Resposta(
        "padrao", kServico,
        EnvelopeConsulta(Trocar(cancelada, ElementoProcEvento(cancelada), ProcEventoCartaCorrecao())));
    // "antes" marks each output, so the test can tell which ones the lookup wrote.
    std::string protocolo = "antes", dataHora = "antes", xml = "antes", retorno = "antes";
    int status = -1;
    EXPECT_FALSE(TCancelamentoNFe::ConsultarCancelamento(Documento(kChaveNFe), protocolo, dataHora, xml,
                                                         status, retorno));
    EXPECT_EQ(xml, "");
    EXPECT_EQ(status, 101);
    EXPECT_EQ(retorno, "sem evento de cancelamento");

    // protocolo and dataHora keep "antes" on purpose, to show the NFC-e path leaves them
    // untouched.
    xml = "antes", retorno = "antes", status = -1;
    EXPECT_FALSE(
        ServicoNFCe()->ConsultarCancelamentoNFCe(2, kChaveNFCe, protocolo, dataHora, xml, status, retorno));
    EXPECT_EQ(xml, "");
    EXPECT_EQ(status, 101);
    // The NFC-e path reads the reply's key first, so it gives a different reason from the NF-e
    // path for the same reply.
    EXPECT_EQ(retorno, "resposta de outra chave"); // the reply is the NF-e's
    EXPECT_EQ(protocolo, "antes");
    EXPECT_EQ(dataHora, "antes");
}

// A server fault leaves the NF-e lookup empty-handed, with the fault's own message and no status,
// and nothing is shown; it reaches the NFC-e caller as the component's error.
TEST_F(ConsultaCancelamento, FalhaDoServidor) {
    // The server answers every query for this service with the fault and HTTP status 500.
    servidor.Http500("padrao", kServico, kFalha);
    std::string protocolo = "antes", dataHora = "antes", xml = "antes", retorno = "antes";
    int status = -1;
    EXPECT_FALSE(TCancelamentoNFe::ConsultarCancelamento(Documento(kChaveNFe), protocolo, dataHora, xml,
                                                         status, retorno));
    EXPECT_EQ(xml, "");
    EXPECT_EQ(protocolo, "antes");
    // The NF-e path writes status 0 when the reply carries no cStat.
    EXPECT_EQ(status, 0);
    EXPECT_NE(retorno.find("HTTP 500"), std::string::npos) << retorno;
    EXPECT_TRUE(user->shown.empty());

    xml = "antes";
    // The same fault does not come back as false on the NFC-e path. It is thrown as
    // EComponenteFiscal, with the HTTP status in its message.
    EXPECT_THAT(
        [&] {
            ServicoNFCe()->ConsultarCancelamentoNFCe(2, kChaveNFCe, protocolo, dataHora, xml, status,
                                                     retorno);
        },
        ThrowsMessage<EComponenteFiscal>(HasSubstr("HTTP 500")));
}

// A document whose branch row is gone (deleted since it was issued) is no crash: false, naming the
// branch, and nothing is asked.
TEST_F(ConsultaCancelamento, NotaDeFilialApagada) {
    // Registers the fiscal entities so TNotaFiscalExDao can load the stored note.
    RegistrarEntidadesFiscais();
    // The note names branch 7, which has no filial row; SetUp inserts only branch 12.
    Sql("INSERT INTO nota_fiscal (nota_fiscal_id, filial_id, data_emissao, data_saida_entrada, tipo_nota, "
        "modelo, entrada_saida, cancelada, chave, num_nota) VALUES (5, 7, '2022-08-24', '2022-08-24', 'V', "
        "'55', 'S', 'S', '" +
        kChaveNFe + "', 139)");
    const INotaFiscalExPtr nota = TNotaFiscalExDao::GetNotaFiscal(5, 7);
    ASSERT_TRUE(nota);
    ASSERT_FALSE(nota->GetFilial());
    std::string protocolo = "antes", dataHora = "antes", xml = "antes", retorno;
    int status = -1;
    EXPECT_FALSE(TCancelamentoNFe::ConsultarCancelamento(nota, protocolo, dataHora, xml, status, retorno));
    EXPECT_EQ(xml, "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(retorno, "a filial 7 da nota não está cadastrada");
    EXPECT_EQ(protocolo, "antes");
    // An empty server log shows that no request was sent for the orphaned note.
    EXPECT_TRUE(servidor.LinhasLog().empty());
}

// What stops the NF-e lookup before the query is raised: no web-service row for the state.
TEST_F(ConsultaCancelamento, UfSemWebServiceLevantaErro) {
    // With no web-service row for SP, the lookup throws before building any request.
    Sql("DELETE FROM nfe_util_uf_ws");
    std::string protocolo, dataHora, xml, retorno;
    int status = 0;
    EXPECT_THAT(
        [&] {
            TCancelamentoNFe::ConsultarCancelamento(Documento(kChaveNFe), protocolo, dataHora, xml, status,
                                                    retorno);
        },
        ThrowsMessage<Exception>(
            StrEq("Não há web services cadastrados para a UF \"SP\" (nfe_util_uf_ws).")));
    EXPECT_TRUE(servidor.LinhasLog().empty());
}

// One status query at a time; a failed one frees the way for the next.
TEST_F(ConsultaCancelamento, StatusDoServicoNFCe) {
    // ConsultarStatusServico is reached through the TServicosNFCeFlexDocs type, so the interface
    // is cast down to it.
    auto servico = std::dynamic_pointer_cast<TServicosNFCeFlexDocs>(ServicoNFCe());
    ASSERT_TRUE(servico);
    // The status query has no key, so its replies are registered under "status".
    servidor.Http500("status", kStatus, kFalha);
    const auto falha = servico->ConsultarStatusServico();
    // An HTTP 500 comes back as a result object carrying kSemResposta, not as an exception. The
    // next call then succeeds, which shows the failure released the one-at-a-time hold.
    EXPECT_EQ(falha->GetCodigo(), EComponenteFiscal::kSemResposta);
    EXPECT_EQ(falha->GetTipoRetorno(), treProblemaNaResposta);
    std::string status =
        "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
        "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
        "<tpAmb>2</tpAmb><verAplic>SP_NFCE</verAplic><cStat>107</cStat>"
        "<xMotivo>Servico em Operacao</xMotivo><cUF>35</cUF></retConsStatServ></nfeResultMsg>";
    // Removes the HTTP 500 reply file stored for "status", so the success reply registered next is
    // what gets served.
    std::filesystem::remove(servidor.Respostas() + "/status/" + kStatus + ".http500");
    servidor.Resposta("status", kStatus, Envelope(status));
    const auto status107 = servico->ConsultarStatusServico();
    EXPECT_EQ(status107->GetCodigo(), 107);
    EXPECT_EQ(status107->GetTipoRetorno(), treSucesso);
    EXPECT_EQ(status107->GetMensagem(), "Servico em Operacao");
    EXPECT_EQ(status107->GetRetorno(), "Servico em Operacao");
    // The last status request, recorded under "-", must carry cUF 35, the same code the reply
    // carries.
    EXPECT_NE(servidor.UltimoPedido("-", kStatus).find("<cUF>35</cUF>"), std::string::npos);
}

} // namespace
} // namespace trondel::test
