// The NFC-e service against the stand-in authority: one document from its key to its cancellation.

#include <gtest/gtest.h>

#include <string>

#include "ApoioServicosNFCe.h"

namespace trondel::test {
namespace {

using Ciclo = ServicosNFCeTest;

// One key goes through every operation in turn. ASSERT stops the test when a step that later steps
// depend on fails, such as key generation, signing, sending or cancelling.
TEST_F(Ciclo, ChaveAssinaturaAutorizacaoCancelamentoInutilizacaoEConsultas) {
    const auto servico = Servico();

    // Model 65, series 1 and number 123 match the NFCe fixture. The date gives the year and month
    // found in the key prefix checked below.
    const auto gerada = servico->GerarChaveAcesso(65, 1, 123, 1, TDateTime::EncodeDate(2026, 12, 1));
    ASSERT_EQ(gerada->GetTipoRetorno(), treSucesso) << gerada->GetMensagem();
    EXPECT_EQ(gerada->GetCodigo(), StatusComponente::kChaveGerada);
    const std::string chave = gerada->GetChaveAcesso();
    ASSERT_EQ(chave.size(), 44u);
    // UF, year and month, the branch's CNPJ, model, series, number, emission type.
    EXPECT_EQ(chave.substr(0, 35), "35261211222333000181650010000001231");
    // The numeric code is the eight digits after the 35-digit prefix. NFCe(chave) copies those
    // digits into cNF and the last digit into cDV.
    EXPECT_EQ(gerada->GetCodigoNumerico(), std::stoi(chave.substr(35, 8)));

    const auto assinada = servico->AssinarXml(NFCe(chave));
    ASSERT_EQ(assinada->GetTipoRetorno(), treSucesso) << assinada->GetMensagem();
    EXPECT_EQ(assinada->GetCodigo(), StatusComponente::kAssinado);
    // AssinaturaConfere runs xmlsec1 against the test CA, checking the signature over the Id-named
    // infNFe.
    EXPECT_TRUE(AssinaturaConfere(assinada->GetRetorno(), "infNFe"));

    const auto envio = servico->EnviarNFCe(assinada->GetRetorno());
    ASSERT_EQ(envio->GetCodigo(), 100) << envio->GetMensagem();
    EXPECT_EQ(envio->GetTipoRetorno(), treSucesso);
    EXPECT_EQ(envio->GetMensagem(), "Autorizado o uso da NF-e");
    EXPECT_EQ(envio->GetChaveAcesso(), chave);
    // A single send transmits the signed document unchanged. The batch test below shows the
    // enviNFe wrapper.
    EXPECT_EQ(envio->GetXmlEnviado(), assinada->GetRetorno());
    EXPECT_EQ(envio->GetRetorno(), envio->GetXmlRetorno());
    // rfind with position 0 is a prefix test: the kept document starts with nfeProc.
    EXPECT_EQ(envio->GetXmlRetorno().rfind("<nfeProc", 0), 0u);
    EXPECT_EQ(ErrosEsquema(envio->GetXmlRetorno(), "procNFe_v4.00.xsd"), "");
    EXPECT_TRUE(AssinaturaConfere(envio->GetXmlRetorno(), "infNFe"));
    EXPECT_NE(envio->GetRetornoWS().find("retEnviNFe"), std::string::npos);
    EXPECT_EQ(envio->GetProtocolo().size(), 15u);
    EXPECT_FALSE(envio->GetDataHoraRecebimento().empty());
    // The digest reported after sending equals the one computed from the signed document.
    EXPECT_EQ(envio->GetDigestValue(), DigestValue(assinada->GetRetorno()));
    EXPECT_GE(envio->GetTempoEnvio(), 1);

    const auto autorizada = servico->ConsultarSituacao(PedidoConsultaSituacao(2, chave));
    EXPECT_EQ(autorizada->GetCodigo(), 100) << autorizada->GetMensagem();
    // The lookup returns the same protocol and receipt time that the authorisation returned.
    EXPECT_EQ(autorizada->GetProtocolo(), envio->GetProtocolo());
    EXPECT_EQ(autorizada->GetDataHora(), envio->GetDataHoraRecebimento());
    EXPECT_EQ(autorizada->GetDigestValue(), envio->GetDigestValue());

    const auto cancelamento = servico->CancelarNFCe(PedidoCancelamento(chave, envio->GetProtocolo()));
    ASSERT_EQ(cancelamento->GetCodigo(), 135) << cancelamento->GetMensagem();
    EXPECT_EQ(cancelamento->GetTipoRetorno(), treSucesso);
    EXPECT_EQ(ErrosEsquema(cancelamento->GetXmlEvento(), "procEventoCancNFe_v1.00.xsd"), "");
    EXPECT_TRUE(AssinaturaConfere(cancelamento->GetXmlEvento(), "infEvento"));
    EXPECT_EQ(cancelamento->GetProtocolo().size(), 15u);
    EXPECT_NE(cancelamento->GetProtocolo(), envio->GetProtocolo());
    EXPECT_FALSE(cancelamento->GetDataHoraEvento().empty());

    // The cancellation event's protocol and date replace the authorisation's.
    const auto cancelada = servico->ConsultarSituacao(PedidoConsultaSituacao(2, chave));
    EXPECT_EQ(cancelada->GetCodigo(), 101) << cancelada->GetMensagem();
    EXPECT_EQ(cancelada->GetTipoRetorno(), treSucesso);
    EXPECT_EQ(cancelada->GetChaveAcesso(), chave);
    EXPECT_EQ(cancelada->GetProtocolo(), cancelamento->GetProtocolo());
    EXPECT_EQ(cancelada->GetDataHora(), cancelamento->GetDataHoraEvento());
    EXPECT_EQ(cancelada->GetDigestValue(), envio->GetDigestValue());

    // Numbers 124 to 130 are the ones following the authorised number 123, in the same series.
    const auto inutilizacao = servico->InutilizarNumeracao(PedidoInutilizacao(124, 130));
    ASSERT_EQ(inutilizacao->GetCodigo(), 102) << inutilizacao->GetMensagem();
    EXPECT_EQ(inutilizacao->GetTipoRetorno(), treSucesso);
    // The published schema names its root ProcInutNFe; the document keeps the name its readers know.
    std::string proc = inutilizacao->GetRetorno();
    ASSERT_EQ(proc.rfind("<procInutNFe", 0), 0u) << proc;
    // This drops the leading "<p" (2 characters) and the trailing "</procInutNFe>" (14
    // characters), then rebuilds the document as ProcInutNFe so the published schema can check it.
    EXPECT_EQ(
        ErrosEsquema("<P" + proc.substr(2, proc.size() - 2 - 14) + "</ProcInutNFe>", "procInutNFe_v4.00.xsd"),
        "");
    EXPECT_TRUE(AssinaturaConfere(inutilizacao->GetRetorno(), "infInut"));
    EXPECT_EQ(inutilizacao->GetProtocolo().size(), 15u);
    EXPECT_FALSE(inutilizacao->GetDataHoraRecebimento().empty());

    // From here on, the status service answers with the fixture's cStat 107.
    servidor.RespostaDeArquivo("status", kStatusServico,
                               std::string(TRONDEL_TEST_DATA) + "/sefaz/status-em-operacao-107.xml");
    const auto status = servico->ConsultarStatusServico();
    EXPECT_EQ(status->GetCodigo(), 107) << status->GetMensagem();
    EXPECT_EQ(status->GetTipoRetorno(), treSucesso);
    // For the status query, the returned value is the authority's message itself.
    EXPECT_EQ(status->GetRetorno(), status->GetMensagem());
    // In the configured environment (homologation), for the branch's state.
    const std::string pedido = servidor.UltimoPedido("-", kStatusServico);
    EXPECT_NE(pedido.find("<tpAmb>2</tpAmb>"), std::string::npos) << pedido;
    EXPECT_NE(pedido.find("<cUF>35</cUF>"), std::string::npos) << pedido;
}

// A batch of one: enviNFe "3.10" with idLote and indSinc 1; the processed batch (104) is told by
// the document's own answer.
TEST_F(Ciclo, LoteSincronoAutorizado) {
    const auto servico = Servico();
    const auto gerada = servico->GerarChaveAcesso(65, 1, 123, 1, TDateTime::EncodeDate(2026, 12, 1));
    const std::string assinada = Assinada(servico, gerada->GetChaveAcesso());
    const auto envio = servico->EnviarLoteNFCe(assinada);
    ASSERT_EQ(envio->GetCodigo(), 100) << envio->GetMensagem();
    EXPECT_EQ(envio->GetMensagem(), "Autorizado o uso da NF-e");
    // The raw reply carries the batch's 104, while the result's code of 100 comes from the
    // document's protNFe.
    EXPECT_NE(envio->GetRetornoWS().find("<cStat>104</cStat>"), std::string::npos);
    EXPECT_EQ(envio->GetXmlEnviado(),
              std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?><enviNFe xmlns=\"") + kNs +
                  "\" versao=\"3.10\"><idLote>21001000000123</idLote>"
                  "<indSinc>1</indSinc>" +
                  assinada.substr(assinada.find("<NFe")) + "</enviNFe>");
    EXPECT_EQ(ErrosEsquema(envio->GetXmlRetorno(), "procNFe_v4.00.xsd"), "");
    EXPECT_EQ(envio->GetChaveAcesso(), gerada->GetChaveAcesso());
}

} // namespace
} // namespace trondel::test
