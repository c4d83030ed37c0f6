// The texts the service builds and reads: the batch, the procInutNFe, a situation reply, the time
// of a sending, the QR code's failures and the offline contingency.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ApoioServicosNFCe.h"

namespace trondel::test {
namespace {

using Textos = ServicosNFCeTest;

const std::string kCabecalhoLote =
    std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?><enviNFe xmlns=\"") + kNs + "\" versao=\"3.10\">";

// The batch is the document from its first "<NFe" on; what is sent is kept as sent, refused or not.
TEST_F(Textos, LoteComIdLotePorModeloSerieENumero) {
    const auto servico = Servico();
    const std::string nfce = Fixture("emissao/nfce-4.00.xml"), nfe = Fixture("emissao/nfe-4.00.xml");
    const std::string envi = std::string("<enviNFe xmlns=\"") + kNs +
                             "\" versao=\"4.00\"><idLote>7</idLote><indSinc>0</indSinc>" +
                             nfce.substr(nfce.find("<NFe")) + "</enviNFe>\n";
    struct Caso {
        std::string documento, esperado;
    };
    for (const auto& c : {
             Caso{nfce, kCabecalhoLote + "<idLote>21001000000123</idLote><indSinc>1</indSinc>" +
                            nfce.substr(nfce.find("<NFe")) + "</enviNFe>"},
             Caso{nfe, kCabecalhoLote + "<idLote>11001000000456</idLote><indSinc>1</indSinc>" +
                           nfe.substr(nfe.find("<NFe")) + "</enviNFe>"},
             // A document already in a batch: its closing tag goes, the batch's own replaces it.
             Caso{envi, kCabecalhoLote + "<idLote>21001000000123</idLote><indSinc>1</indSinc>" +
                            nfce.substr(nfce.find("<NFe")) + "\n</enviNFe>"},
         }) {
        const auto r = servico->EnviarLoteNFCe(c.documento);
        EXPECT_EQ(r->GetXmlEnviado(), c.esperado);
        // Unsigned: refused before it leaves.
        EXPECT_EQ(r->GetCodigo(), EComponenteFiscal::kNaoEnviado) << r->GetMensagem();
    }
    EXPECT_TRUE(servidor.LinhasLog().empty());
}

TEST_F(Textos, ProcInutNFeComAsDuasPartesOuSoAResposta) {
    const std::string pedido = std::string("<inutNFe xmlns=\"") + kNs +
                               "\" versao=\"4.00\"><infInut Id=\"ID1\"><tpAmb>2</tpAmb></infInut></inutNFe>";
    const std::string retorno = std::string("<retInutNFe xmlns=\"") + kNs +
                                "\" versao=\"4.00\"><infInut><cStat>563</cStat></infInut></retInutNFe>";
    struct Caso {
        std::string pedido, resposta, esperado;
    };
    for (const auto& c : {
             Caso{pedido, retorno,
                  std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procInutNFe xmlns=\"") + kNs +
                      "\" versao=\"3.10\">" + pedido + retorno + "</procInutNFe>"},
             // The reply's declaration does not go inside.
             Caso{"<?xml version=\"1.0\"?>" + pedido + "\n",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n" + retorno,
                  std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procInutNFe xmlns=\"") + kNs +
                      "\" versao=\"3.10\">" + pedido + retorno + "</procInutNFe>"},
             Caso{"", retorno, retorno},
             Caso{"<inutNFeX/>", retorno, retorno},
             Caso{pedido, "", ""},
         })
        EXPECT_EQ(ProcInutNFe(c.pedido, c.resposta), c.esperado);
}

// 563, a range voided before: its record is made of the request as sent (signed) and the reply.
TEST_F(Textos, InutilizacaoJaFeitaMontaProcInutNFe) {
    // The stand-in files replies of an inutilisation under its Id: state, year, CNPJ, model, series(3),
    // first and last number (9 each).
    const std::string id = "ID35261122233300018165001000000200000000210";
    const std::string retInut =
        std::string("<retInutNFe xmlns=\"") + kNs +
        "\" versao=\"4.00\"><infInut><tpAmb>2</tpAmb><verAplic>SP_NFCE</verAplic><cStat>563"
        "</cStat><xMotivo>Rejeição: Já existe pedido de inutilização com a mesma faixa de "
        "inutilização</xMotivo><cUF>35</cUF><dhRecbto>2026-12-13T10:00:00-03:00</dhRecbto>"
        "<nProt>135260000000777</nProt></infInut></retInutNFe>";
    servidor.Resposta(id, kInutilizacao, EnvelopeServico(kInutilizacao, retInut));
    const auto r = Servico()->InutilizarNumeracao(PedidoInutilizacao(200, 210));
    ASSERT_EQ(r->GetCodigo(), 563) << r->GetMensagem();
    EXPECT_EQ(r->GetTipoRetorno(), treSucesso);
    const std::string enviado = servidor.UltimoPedido(id, kInutilizacao);
    const size_t ini = enviado.find("<inutNFe"), fim = enviado.find("</inutNFe>");
    ASSERT_NE(fim, std::string::npos) << enviado;
    const std::string inutNFe = enviado.substr(ini, fim + 10 - ini);
    EXPECT_NE(inutNFe.find("<Signature"), std::string::npos);
    EXPECT_EQ(r->GetRetorno(),
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procInutNFe xmlns=\"") + kNs +
                  "\" versao=\"3.10\">" + inutNFe + retInut + "</procInutNFe>");
    EXPECT_EQ(r->GetProtocolo(), "135260000000777");
    EXPECT_EQ(r->GetDataHoraRecebimento(), "2026-12-13T10:00:00-03:00");
}

// The cancellation as the export reads it: the event's own registration, and only what the reply
// proves of the key and environment asked.
TEST(SituacaoNFe, CancelamentoComprovadoPelaResposta) {
    const std::string chave = "31220807400075000109550090000001391343361946";
    const std::string cancelada = RespostaSefaz("retConsSitNFe-cancelada-1.xml");
    TSituacaoNFe s;
    ASSERT_TRUE(LerSituacaoNFe(cancelada, chave, 2, s));
    EXPECT_EQ(s.Status, 101);
    EXPECT_TRUE(s.Cancelada);
    EXPECT_EQ(s.Protocolo, "131220146814780");
    EXPECT_EQ(s.DataHora, "2022-08-24T16:30:54-03:00");
    EXPECT_EQ(s.DigestValue, "omdJGK7L7mqQ75jRUZEQKeS7JhE=");
    EXPECT_EQ(s.Recusa, "");

    // A correction letter first: the cancellation after it counts, with its own registration.
    const std::string evento = ElementoProcEvento(cancelada);
    const std::string cce = Trocar(cancelada, evento, ProcEventoCartaCorrecao() + evento);
    ASSERT_TRUE(LerSituacaoNFe(cce, chave, 2, s));
    EXPECT_TRUE(s.Cancelada);
    EXPECT_EQ(s.Protocolo, "131220146814780");
    EXPECT_EQ(s.DataHora, "2022-08-24T16:30:54-03:00");

    // The same event under cStat 100: the authority does not hold the document cancelled.
    ASSERT_TRUE(LerSituacaoNFe(Trocar(cce, "<cStat>101</cStat>", "<cStat>100</cStat>"), chave, 2, s));
    EXPECT_FALSE(s.Cancelada);
    EXPECT_EQ(s.Protocolo, "131220146814773");
    EXPECT_EQ(s.DataHora, "2022-08-24T16:30:25-03:00");
    EXPECT_EQ(s.Recusa, "a SEFAZ não dá a nota como cancelada");

    // Authorised and nothing more is a plain answer; a cancellation without its event is not.
    const std::string semEvento = Trocar(cancelada, evento, "");
    ASSERT_TRUE(LerSituacaoNFe(Trocar(semEvento, "<cStat>101</cStat>", "<cStat>100</cStat>"), chave, 2, s));
    EXPECT_FALSE(s.Cancelada);
    EXPECT_EQ(s.Recusa, "");
    ASSERT_TRUE(LerSituacaoNFe(semEvento, chave, 2, s));
    EXPECT_FALSE(s.Cancelada);
    EXPECT_EQ(s.Recusa, "sem evento de cancelamento");

    // Another key's reply, or another environment's.
    ASSERT_TRUE(LerSituacaoNFe(cancelada, "31220907400075000109650000000005981136581160", 2, s));
    EXPECT_FALSE(s.Cancelada);
    EXPECT_EQ(s.Recusa, "resposta de outra chave");
    ASSERT_TRUE(LerSituacaoNFe(cancelada, chave, 1, s));
    EXPECT_FALSE(s.Cancelada);
    EXPECT_EQ(s.Recusa, "ambiente de homologação");

    EXPECT_FALSE(LerSituacaoNFe("<retConsStatServ><cStat>107</cStat></retConsStatServ>", chave, 2, s));
    EXPECT_FALSE(LerSituacaoNFe("não é XML", chave, 2, s));
}

// A sending's real duration, never below 1; a clock set back gives no negative time.
TEST(TempoEnvio, NuncaMenosDeUm) {
    using namespace std::chrono;
    const steady_clock::time_point t0{seconds(1000)};
    struct Caso {
        milliseconds fimMenosInicio;
        int64_t esperado;
    };
    for (const auto& c : {Caso{milliseconds(0), 1}, Caso{milliseconds(1), 1}, Caso{milliseconds(250), 250},
                          Caso{milliseconds(-10), 1}, Caso{milliseconds(-5000), 1}})
        EXPECT_EQ(TempoEnvio(t0, t0 + c.fimMenosInicio), c.esperado) << c.fimMenosInicio.count();
}

// The NFC-e's QR code; the CSC is a secret: a refused one raises with the component's message,
// never quoting it.
TEST_F(Textos, TextoComToken) {
    const std::string csc = "CSC-SECRETO-0123456789";
    const auto servico = Servico();
    const std::string qrCode = servico->GerarTextoComToken(
        Assinada(servico), 1, csc, "2", "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode", true);
    EXPECT_NE(qrCode.find("<infNFeSupl"), std::string::npos) << qrCode;
    EXPECT_NE(qrCode.find(kChaveFixture), std::string::npos) << qrCode;
    EXPECT_EQ(qrCode.find(csc), std::string::npos);
    try {
        servico->GerarTextoComToken("<nada/>", 1, csc, "2", "", true);
        ADD_FAILURE() << "sem erro";
    } catch (const std::exception& e) {
        EXPECT_STRNE(e.what(), "");
        EXPECT_EQ(std::string(e.what()).find(csc), std::string::npos) << e.what();
    }
}

// Before the technical note 2015.002 the offline NFC-e is signed; from it on it goes unsigned.
TEST_F(Textos, ContingenciaOffLineAssinadaAteANotaTecnica) {
    const std::string xml = NFCe();
    for (const bool vigente : {false, true}) {
        SCOPED_TRACE(vigente ? "vigente" : "antes");
        Ini("", std::string("[nfe]\r\ndata_nt_2015_002=") + (vigente ? "01/01/2000" : "31/12/2999") + "\r\n");
        const auto r = Servico()->EmitirContingenciaOffLine(xml);
        EXPECT_EQ(r->GetCodigo(), 100) << r->GetMensagem();
        EXPECT_EQ(r->GetTipoRetorno(), treSucesso);
        EXPECT_EQ(r->GetXmlEntrada(), xml);
        if (vigente) {
            EXPECT_EQ(r->GetXmlAssinado(), xml);
            EXPECT_EQ(r->GetDigestValue(), "");
        } else {
            EXPECT_NE(r->GetXmlAssinado().find("<Signature"), std::string::npos);
            EXPECT_TRUE(AssinaturaConfere(r->GetXmlAssinado(), "infNFe"));
            EXPECT_EQ(r->GetDigestValue(), DigestValue(r->GetXmlAssinado()));
        }
    }
    // Signing that fails keeps its own code and no signed document.
    Ini("", "[nfe]\r\ndata_nt_2015_002=31/12/2999\r\n");
    const auto falha = Servico()->EmitirContingenciaOffLine("<NFe/>");
    EXPECT_NE(falha->GetCodigo(), 100);
    EXPECT_EQ(falha->GetXmlAssinado(), "");
}

} // namespace
} // namespace trondel::test
