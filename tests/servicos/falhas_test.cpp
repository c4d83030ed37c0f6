// What the authority refuses, what never comes back, and what the caller got wrong.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "ApoioServicosNFCe.h"
#include "fiscal/FilialCert.h"
#include "framework/Exceptions.h"
#include "sefaz/LimiteConsultas.h"
#include "sefaz/NFeUtilHelper.h"

namespace trondel::test {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

using Falhas = ServicosNFCeTest;

// retEnviNFe of a processed batch whose document got cStat/xMotivo.
std::string RetornoAutorizacao(const std::string& cStat, const std::string& xMotivo) {
    // The outer cStat 104 marks the batch as processed, and the protNFe carries the given cStat.
    // Its chNFe is kChaveFixture, matching Assinada's default key.
    return EnvelopeServico(
        kAutorizacao,
        std::string("<retEnviNFe xmlns=\"") + kNs +
            "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL009_V4</verAplic><cStat>104</cStat>"
            "<xMotivo>Lote processado</xMotivo><cUF>35</cUF><dhRecbto>2026-12-13T10:00:01-03:00</dhRecbto>"
            "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL009_V4</verAplic><chNFe>" +
            kChaveFixture + "</chNFe><dhRecbto>2026-12-13T10:00:01-03:00</dhRecbto><cStat>" + cStat +
            "</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt></protNFe></retEnviNFe>");
}

// A rejection and a denial reach the caller as the document's own answer, one document or a batch.
TEST_F(Falhas, RejeicaoEDenegacao) {
    struct Caso {
        std::string cStat, xMotivo;
        TTipoRetornoEmissaoFiscal tipo;
    };
    const auto servico = Servico();
    // Signed once and reused for both cases and both sending modes.
    const std::string assinada = Assinada(servico);
    for (const auto& c :
         {Caso{"539", "Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso", treRejeicao},
          Caso{"302", "Uso Denegado: Irregularidade fiscal do destinatário", treDenegada}}) {
        // Set before the inner loop, so the single send and the batch send get the same reply.
        servidor.Resposta("padrao", kAutorizacao, RetornoAutorizacao(c.cStat, c.xMotivo));
        for (const bool lote : {false, true}) {
            SCOPED_TRACE(c.cStat + (lote ? " em lote" : ""));
            const auto r = lote ? servico->EnviarLoteNFCe(assinada) : servico->EnviarNFCe(assinada);
            // The code comes from protNFe, not from the batch's 104.
            EXPECT_EQ(r->GetCodigo(), std::stoi(c.cStat));
            EXPECT_EQ(r->GetMensagem(), c.xMotivo);
            EXPECT_EQ(r->GetTipoRetorno(), c.tipo);
            // No nfeProc: the reply is what is kept.
            EXPECT_EQ(r->GetXmlRetorno(), r->GetRetornoWS());
            EXPECT_NE(r->GetXmlRetorno().find("<cStat>" + c.cStat + "</cStat>"), std::string::npos);
        }
    }
}

// Nothing usable back is no error for the caller: the result says what went wrong.
TEST_F(Falhas, SemRespostaOuRespostaIlegivel) {
    const auto servico = Servico();
    const std::string assinada = Assinada(servico);

    // A 1-second limit against a 4-second server delay forces the timeout. The result still
    // reports what was sent and how long the attempt took.
    Ini("tempo_limite_s=1\r\n");
    servidor.Resposta("padrao", kAutorizacao, RetornoAutorizacao("100", "Autorizado o uso da NF-e"));
    servidor.Atraso("padrao", kAutorizacao, 4);
    const auto lento = servico->EnviarNFCe(assinada);
    EXPECT_EQ(lento->GetCodigo(), EComponenteFiscal::kTempoEsgotado) << lento->GetMensagem();
    EXPECT_EQ(lento->GetTipoRetorno(), treSolicitacaoSemRespostaDoProcessamento);
    EXPECT_FALSE(lento->GetMensagem().empty());
    EXPECT_EQ(lento->GetXmlEnviado(), assinada);
    EXPECT_GE(lento->GetTempoEnvio(), 1);

    Ini();
    // Ini() restores the configuration without the limit, and removing this file under the
    // server's answers folder clears the delay before the next send.
    std::filesystem::remove(servidor.Respostas() + "/padrao/" + kAutorizacao + ".atraso");
    // A reply with no cStat must come back as unreadable, not as an authorisation.
    servidor.Resposta("padrao", kAutorizacao,
                      EnvelopeServico(kAutorizacao, std::string("<retEnviNFe xmlns=\"") + kNs +
                                                        "\" versao=\"4.00\"><tpAmb>2</tpAmb></retEnviNFe>"));
    const auto ilegivel = servico->EnviarLoteNFCe(assinada);
    EXPECT_EQ(ilegivel->GetCodigo(), EComponenteFiscal::kRespostaIlegivel) << ilegivel->GetMensagem();
    EXPECT_EQ(ilegivel->GetTipoRetorno(), treFalhaNoTratamentoDaResposta);

    // The other operations that talk to the authority answer the same way.
    servidor.Http500("padrao", kEvento, Fixture("sefaz/fault-servidor-sobrecarregado.xml"));
    const auto cancelamento = servico->CancelarNFCe(PedidoCancelamento(kChaveFixture, "135260000000001"));
    EXPECT_EQ(cancelamento->GetCodigo(), EComponenteFiscal::kSemResposta) << cancelamento->GetMensagem();
    EXPECT_EQ(cancelamento->GetXmlEvento(), "");
    servidor.Http500("padrao", kInutilizacao, Fixture("sefaz/fault-servidor-sobrecarregado.xml"));
    EXPECT_EQ(servico->InutilizarNumeracao(PedidoInutilizacao(5, 6))->GetCodigo(),
              EComponenteFiscal::kSemResposta);
    // Unlike the 2 used everywhere else, a first argument of 3 is expected to leave the request
    // unsent.
    const auto consulta = servico->ConsultarSituacao(PedidoConsultaSituacao(3, kChaveFixture));
    EXPECT_EQ(consulta->GetCodigo(), EComponenteFiscal::kNaoEnviado) << consulta->GetMensagem();
    EXPECT_EQ(consulta->GetTipoRetorno(), treSolicitacaoNaoEncaminhada);
}

// A request the caller got wrong, a missing certificate and a query the limit holds back are raised,
// and nothing reaches the authority.
TEST_F(Falhas, PedidoInvalidoSemCertificadoOuConsultaAdiadaLevantam) {
    const auto servico = Servico();
    struct Caso {
        const char* nome;
        std::function<void()> chamada;
        std::string erro;
    };
    // Each call passes a document of the wrong kind or one missing a required part. The exact
    // message is matched.
    const Caso invalidos[] = {
        {"cancelamento sem envEvento",
         [&] { servico->CancelarNFCe(PedidoConsultaSituacao(2, kChaveFixture)); },
         "Pedido inválido: esperado um documento envEvento legível."},
        {"cancelamento sem infEvento",
         [&] {
             servico->CancelarNFCe(std::string("<envEvento xmlns=\"") + kNs + "\"><evento/></envEvento>");
         },
         "Pedido inválido: envEvento sem evento/infEvento."},
        {"inutilização que não é XML", [&] { servico->InutilizarNumeracao("<inutNFe><infInut>"); },
         "Pedido inválido: esperado um documento inutNFe legível."},
        {"consulta sem consSitNFe", [&] { servico->ConsultarSituacao(PedidoInutilizacao(1, 2)); },
         "Pedido inválido: esperado um documento consSitNFe legível."},
        {"lote sem série",
         [&] { servico->EnviarLoteNFCe("<NFe><infNFe><ide><nNF>1</nNF></ide></infNFe></NFe>"); },
         "Documento inválido para o lote: sem NFe com série e número legíveis."},
    };
    for (const Caso& c : invalidos)
        EXPECT_THAT(c.chamada, ThrowsMessage<Exception>(StrEq(c.erro))) << c.nome;

    // Registers MaximoPorHora lookups for the key, filling the hourly limit, so the next lookup is
    // held back with EConsultaAdiada.
    for (int i = 0; i < TLimiteConsultas::MaximoPorHora; ++i)
        TLimiteConsultas::Registra(kChaveFixture, 100);
    EXPECT_THAT([&] { servico->ConsultarSituacao(PedidoConsultaSituacao(2, kChaveFixture)); },
                ThrowsMessage<EConsultaAdiada>(StrEq("consulta adiada: limite da SEFAZ")));

    // The service is created after the certificate rows are deleted, so it starts with no
    // certificate.
    Sql("DELETE FROM filial_cert");
    const auto semCertificado = Servico();
    const std::vector<std::pair<const char*, std::function<void()>>> precisamDoCertificado = {
        {"assinatura", [&] { semCertificado->AssinarXml(NFCe()); }},
        {"envio", [&] { semCertificado->EnviarNFCe(NFCe()); }},
        {"cancelamento", [&] { semCertificado->CancelarNFCe(PedidoCancelamento(kChaveFixture, "1")); }},
        {"inutilização", [&] { semCertificado->InutilizarNumeracao(PedidoInutilizacao(1, 2)); }},
        {"status", [&] { semCertificado->ConsultarStatusServico(); }},
    };
    for (const auto& [nome, chamada] : precisamDoCertificado)
        EXPECT_THAT(chamada, ThrowsMessage<Exception>(StrEq("Certificado digital da filial não cadastrado.")))
            << nome;
    // None of the raised calls above, including the invalid and held-back ones, sent anything to
    // the server.
    EXPECT_TRUE(servidor.LinhasLog().empty());

    // The status query raised with the semaphore taken; the next one goes through.
    CertificadoNoBanco(Base64DeArquivo(CertificadoCliente(365)), kSenhaCertificado);
    // The certificate is given to the same service object, so that object is shown to recover and
    // complete a status query.
    std::dynamic_pointer_cast<TServicosNFCeFlexDocs>(semCertificado)
        ->GetConfig()
        ->SetFilialCert(TFilialCertDao::GetFilialCert(12));
    servidor.RespostaDeArquivo("status", kStatusServico,
                               std::string(TRONDEL_TEST_DATA) + "/sefaz/status-em-operacao-107.xml");
    EXPECT_EQ(semCertificado->ConsultarStatusServico()->GetCodigo(), 107);
}

// No event back (a cancellation the authority already holds): the lookup of the key tells.
TEST_F(Falhas, CancelamentoSemEventoConsultaAChave) {
    // Replies keyed by this key, not by "padrao", apply to requests for this key only.
    const std::string chave = "31220907400075000109650000000005981136581160";
    servidor.Resposta(
        chave, kEvento,
        EnvelopeServico(kEvento,
                        std::string("<retEnvEvento xmlns=\"") + kNs +
                            "\" versao=\"1.00\"><idLote>1</idLote><tpAmb>2</tpAmb><verAplic>SP</verAplic>"
                            "<cOrgao>31</cOrgao><cStat>128</cStat><xMotivo>Lote de Evento Processado"
                            "</xMotivo><retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP"
                            "</verAplic><cOrgao>31</cOrgao><cStat>573</cStat><xMotivo>Rejeição: "
                            "Duplicidade de evento</xMotivo><chNFe>" +
                            chave + "</chNFe></infEvento></retEvento></retEnvEvento>"));
    const std::string cancelada = RespostaSefaz("retConsSitNFe-cancelada-2-nfce.xml");
    // The same lookup reply with its procEvento element removed, giving a cancelled-status answer
    // that carries no event.
    const std::string semEvento = Trocar(cancelada, ElementoProcEvento(cancelada), "");
    for (const bool comEvento : {true, false}) {
        SCOPED_TRACE(comEvento ? "com evento" : "sem evento");
        servidor.Resposta(chave, kConsulta, EnvelopeServico(kConsulta, comEvento ? cancelada : semEvento));
        // A fresh service is used each round, and each cancellation is followed by a lookup of the
        // key in environment 2.
        const auto r = Servico()->CancelarNFCe(PedidoCancelamento(chave, "131220027126900"));
        EXPECT_NE(servidor.UltimoPedido(chave, kConsulta).find("<tpAmb>2</tpAmb>"), std::string::npos);
        if (comEvento) {
            std::string evento, nProt, dh, motivo;
            // The event expected in the result is the one extracted from the lookup reply.
            ASSERT_TRUE(
                TNFeUtilHelper::ExtrairEventoCancelamento(cancelada, chave, 2, evento, nProt, dh, motivo));
            EXPECT_EQ(r->GetCodigo(), 101);
            EXPECT_EQ(r->GetTipoRetorno(), treSucesso);
            EXPECT_EQ(r->GetProtocolo(), "131220027126910");
            EXPECT_EQ(r->GetDataHoraEvento(), "2022-09-29T10:28:09-03:00");
            EXPECT_EQ(r->GetXmlEvento(), evento);
        } else {
            // When the lookup carries no event, the event reply's own rejection, 573, is what the
            // caller gets.
            EXPECT_EQ(r->GetCodigo(), 573);
            EXPECT_EQ(r->GetMensagem(), "Rejeição: Duplicidade de evento");
            EXPECT_EQ(r->GetTipoRetorno(), treRejeicao);
            EXPECT_EQ(r->GetXmlEvento(), "");
        }
    }
}

// sistema_vek.ini [venda] forces an outcome whatever the authority said.
TEST_F(Falhas, ResultadoForcadoPeloIni) {
    const auto servico = Servico();
    const std::string assinada = Assinada(servico);
    // The authority rejects, yet the [venda] setting below turns the result into an authorisation.
    servidor.Resposta("padrao", kAutorizacao, RetornoAutorizacao("539", "Rejeição: Duplicidade de NF-e"));

    Ini("", "[venda]\r\nretornoenvionfce=sucesso\r\n");
    const auto envio = servico->EnviarNFCe(assinada);
    EXPECT_EQ(envio->GetCodigo(), 100);
    EXPECT_EQ(envio->GetMensagem(), "Autorizado o uso da NF-e");
    EXPECT_EQ(envio->GetTipoRetorno(), treSucesso);

    Ini("", "[venda]\r\nretornocancnfce=REJEICAO999\r\nretornoconsultanfce=Denegada\r\n");
    const auto cancelamento = servico->CancelarNFCe(PedidoCancelamento(kChaveFixture, "135260000000001"));
    // The forced values are not echoed as codes: a forced cancellation rejection yields 202, and a
    // forced denied lookup yields 110.
    EXPECT_EQ(cancelamento->GetCodigo(), 202);
    EXPECT_EQ(cancelamento->GetTipoRetorno(), treRejeicao);
    const auto consulta = servico->ConsultarSituacao(PedidoConsultaSituacao(2, kChaveFixture));
    EXPECT_EQ(consulta->GetCodigo(), 110);
    EXPECT_EQ(consulta->GetTipoRetorno(), treDenegada);
}

} // namespace
} // namespace trondel::test
