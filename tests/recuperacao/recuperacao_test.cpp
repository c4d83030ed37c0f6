// The export's recovery of missing cancellations through the real export job, the real database, the
// stand-in tax authority over HTTPS and the authority's real replies.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "ApoioRecuperacao.h"
#include "sefaz/LimiteConsultas.h"

namespace trondel::test {
namespace {

namespace fs = std::filesystem;

// The document authorised and nothing more: no event under the root.
std::string RespostaAutorizada() {
    // Read as raw bytes and served as the whole reply body, with no EnvelopeConsulta wrapping,
    // unlike the other replies in this file.
    return LerArquivoBinario(std::string(TRONDEL_TEST_DATA) + "/sefaz/consSit-env-ns2-aspas-simples.xml");
}
std::string Resposta656() {
    return Trocar(RespostaAutorizada(), "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>",
                  "<cStat>656</cStat><xMotivo>Rejeicao: Consumo Indevido</xMotivo>");
}
// A key of the NF-e reply's issuer with another number.
std::string ChaveNFe(int numero) {
    // The number is left-padded to nine digits between the issuer's fixed prefix and suffix, taken
    // from kChaveNFe: ChaveNFe(7) gives "...55009" + "000000007" + "1343361946", and ChaveNFe(139)
    // rebuilds kChaveNFe exactly, 44 characters in all.
    std::string n = std::to_string(numero);
    return "3122080740007500010955009" + std::string(9 - n.size(), '0') + n + "1" + "34336194" + "6";
}

// Full path for both models: query, record in the database, back-up copy on disk, entry in the
// archive, and reuse on a second export.
TEST_F(Recuperacao, CancelledNFeAndNFCeAreRecoveredRecordedCopiedAndExported) {
    Documento(1, "55", kChaveNFe, 139);
    Documento(2, "65", kChaveNFCe, 598);
    // The NFC-e carries 150 in cash and 150 by card; the day's cash total starts at 200 and no
    // card total exists yet.
    PagamentosNFCe(2);
    const std::string respostaNFe = RespostaSefaz("retConsSitNFe-cancelada-1.xml");
    const std::string respostaNFCe = RespostaSefaz("retConsSitNFe-cancelada-2-nfce.xml");
    servidor.Resposta(kChaveNFe, kServico, EnvelopeConsulta(respostaNFe));
    servidor.Resposta(kChaveNFCe, kServico, EnvelopeConsulta(respostaNFCe));
    // The expected event XML is pulled from each reply by the same helper the program uses, so the
    // checks below compare bytes, not a hand-written copy.
    const std::string eventoNFe = EventoDe(respostaNFe, kChaveNFe),
                      eventoNFCe = EventoDe(respostaNFCe, kChaveNFCe);

    // Both models, real lookups (semConsulta false).
    const auto saida = Exporta();

    ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
    EXPECT_EQ(saida.Recuperados(), 2);
    EXPECT_TRUE(saida.cancelamentosFaltantes.empty());
    EXPECT_EQ(servidor.LinhasLog().size(), 2u);
    // Each sent query costs one wait; later tests show that postponed or unsent lookups add none.
    EXPECT_EQ(user->Count("wait"), 2u);
    // The fetched events as the authority sent them, beside the authorised XMLs.
    const auto entradas = LeZip(Zip());
    // Each archive entry is stored with a trailing CRLF after the XML as fetched.
    EXPECT_EQ(entradas.at("Emissao Propria/NFe/Cancelados/" + kChaveNFe + ".xml"), eventoNFe + "\r\n");
    EXPECT_EQ(entradas.at("Emissao Propria/NFC-e/Cancelados/" + kChaveNFCe + ".xml"), eventoNFCe + "\r\n");
    EXPECT_EQ(entradas.at("Emissao Propria/NFC-e/Autorizados/" + kChaveNFCe + ".xml"),
              "<nfeProc>2</nfeProc>\r\n");
    // Two authorised XMLs plus two recovered cancellations.
    EXPECT_EQ(saida.arquivos, 4);

    // Recorded: protocol, day of the event, the event XML; the NFC-e's payments out of the day's totals.
    EXPECT_EQ(
        Linha("SELECT CONCAT(cancelada, '|', proto_canc_nfe, '|', DATE(data_cancelamento)) FROM nota_fiscal "
              "WHERE nota_fiscal_id = 1"),
        "S|131220146814780|2022-08-24");
    // The protocol and date come from the event in the real reply, not from the export's March
    // 2024 range.
    EXPECT_EQ(
        Linha("SELECT CONCAT(cancelada, '|', proto_canc_nfe, '|', DATE(data_cancelamento)) FROM nota_fiscal "
              "WHERE nota_fiscal_id = 2"),
        "S|131220027126910|2022-09-29");
    EXPECT_EQ(Linha("SELECT xml_canc FROM xml_nfe_canc WHERE nota_fiscal_id = 1"), eventoNFe);
    EXPECT_EQ(Linha("SELECT xml_canc FROM xml_nfe_canc WHERE nota_fiscal_id = 2"), eventoNFCe);
    // Cash 200 - 150 = 50; the card had no total row, so one is created at 0 - 150 = -150. Ordered
    // by meio_pagamento, CARTAO sorts before DINHEIRO.
    EXPECT_EQ(Totais(), "CARTAO CREDITO=-150;DINHEIRO=50;");
    // The backup copies: the NFC-e's under the branch's backup folder, the NF-e's under the printing folder.
    EXPECT_TRUE(fs::exists(folder / "C/NFCe/Canc" / ("NFCe_598_" + kChaveNFCe + "_Canc.xml")));
    // NF-e and NFC-e copies go to different folder trees under the drive root set by raiz_drives.
    EXPECT_TRUE(fs::exists(folder / "C/NFe/Impressa/Canc" / ("NFe_139_" + kChaveNFe + "_Canc.xml")));

    // Recorded means found next time: the export asks nothing more.
    frente.respostas = {destino.Caminho() + "y.zip"};
    // A second run to a new file: the rows written above now count as present cancellations.
    const auto outra = Exporta();
    // No document needed recovery, so nothing was listed and the log below stays at two.
    EXPECT_TRUE(outra.recuperacoes.empty());
    EXPECT_EQ(outra.arquivos, 4);
    EXPECT_EQ(servidor.LinhasLog().size(), 2u);
}

// The authority answers, but with a correction-letter event where the cancellation event was.
TEST_F(Recuperacao, AReplyWithoutACancellationLeavesTheRowAsItWasAndTheExportGoesOn) {
    Documento(1, "55", kChaveNFe, 139);
    Documento(2, "65", kChaveNFCe, 598);
    const std::string cancelada = RespostaSefaz("retConsSitNFe-cancelada-1.xml");
    // "padrao" answers any key that has no reply of its own, so both documents get this reply.
    servidor.Resposta(
        "padrao", kServico,
        EnvelopeConsulta(Trocar(cancelada, ElementoProcEvento(cancelada), ProcEventoCartaCorrecao())));

    const auto saida = Exporta();

    ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
    // Only the two authorised XMLs; no cancellation entry is invented.
    EXPECT_EQ(saida.arquivos, 2);
    ASSERT_EQ(saida.recuperacoes.size(), 2u);
    for (const auto& r : saida.recuperacoes) {
        EXPECT_EQ(r.desfecho, TDesfechoRecuperacao::NaoEncontrada) << r.chave;
        // rfind(prefix, 0) == 0 is a starts-with check on the reason text.
        EXPECT_EQ(r.motivo.rfind("não encontrado na SEFAZ (101", 0), 0u) << r.motivo;
    }
    EXPECT_EQ(saida.cancelamentosFaltantes.size(), 2u);
    // Neither the event table nor the protocol column was touched: COALESCE shows both protocols
    // still NULL.
    EXPECT_EQ(Linha("SELECT COUNT(*) FROM xml_nfe_canc"), "0");
    EXPECT_EQ(Linha("SELECT GROUP_CONCAT(COALESCE(proto_canc_nfe, '-')) FROM nota_fiscal"), "-,-");
    EXPECT_EQ(LeZip(Zip()).count("Emissao Propria/NFe/Cancelados/" + kChaveNFe + ".xml"), 0u);
}

// The NF-e lookup answers false and the export goes on. On the NFC-e path an error after the request
// went out ends the export and names the document; one before it went out leaves that NFC-e unqueried.
// Both give the real cause.
TEST_F(Recuperacao, AFailedLookupIsToldForTheNFeAndEndsTheExportForTheNFCeOnlyOnceSent) {
    // Each case breaks the lookup one way; the NF-e export is run first, then the NFC-e export
    // alone.
    Documento(1, "55", kChaveNFe, 139);
    Documento(2, "65", kChaveNFCe, 598);
    const std::string fault =
        LerArquivoBinario(std::string(TRONDEL_TEST_DATA) + "/sefaz/fault-servidor-sobrecarregado.xml");
    const std::string autorizada = EnvelopeConsulta(RespostaSefaz("retConsSitNFe-cancelada-1.xml"));
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        const char* erro;    // of the NFC-e's
        // Defaults to true; only the TLS failures below, which stop the call before any request is
        // sent, set it to false.
        bool enviada = true; // whether the query may have reached the authority
    };
    const Caso casos[] = {
        {"the server refuses the client certificate",
         [&] { CertificadoNoBanco(Base64DeArquivo(ArquivoPki("cliente-outra-ca.p12")), kSenhaCertificado); },
         "recusou", false},
        {"server certificate of another CA", [&] { Configura(ArquivoPki("outra-ca.pem")); },
         "não é confiável", false},
        {"time-out",
         [&] {
             // A 3-second delay against a 1-second limit makes the client give up after the
             // request is out.
             servidor.Resposta("padrao", kServico, autorizada);
             servidor.Atraso("padrao", kServico, 3);
             Configura(ArquivoPki("ca.pem"), "tempo_limite_s=1\r\n");
         },
         "Tempo esgotado"},
        {"SOAP fault", [&] { servidor.Http500("padrao", kServico, fault); }, "HTTP 500"},
        {"malformed reply",
         [&] {
             servidor.Resposta(
                 "padrao", kServico,
                 LerArquivoBinario(std::string(TRONDEL_TEST_DATA) + "/sefaz/consSit-cortada.xml"));
         },
         "não é XML válido"},
    };
    // Every case first undoes the previous one: the default reply, the configuration and the
    // client certificate are all restored before its own change is applied.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        fs::remove_all(servidor.Respostas() + "/padrao");
        Configura();
        CertificadoNoBanco(Base64DeArquivo(CertificadoCliente(365)), kSenhaCertificado);
        c.prepara();

        // NF-e only: a failed lookup here must never stop the export.
        const auto nfe = Exporta(true, false);
        ASSERT_EQ(nfe.resultado, TResultadoExportacao::ArquivoGerado);
        ASSERT_EQ(nfe.recuperacoes.size(), 1u);
        const auto& r = nfe.recuperacoes[0];
        // Sent but failed is Falhou; refused before sending is NaoConsultada, and the reason's
        // prefix follows the same split.
        EXPECT_EQ(r.desfecho, c.enviada ? TDesfechoRecuperacao::Falhou : TDesfechoRecuperacao::NaoConsultada);
        EXPECT_EQ(r.motivo.rfind(c.enviada ? "a consulta à SEFAZ falhou: " : "não consultada na SEFAZ: ", 0),
                  0u)
            << r.motivo;
        EXPECT_NE(r.motivo.find(c.erro), std::string::npos) << r.motivo;
        // The authorised XML is still archived whatever happened to the lookup.
        EXPECT_EQ(LeZip(Zip()).count("Emissao Propria/NFe/Autorizados/" + kChaveNFe + ".xml"), 1u);
        // The archive name depends only on branch and dates, so it is removed before the next
        // export writes the same path.
        fs::remove(Zip());

        // Not sent: the NFC-e is left unqueried like the NF-e and the archive is still written.
        if (!c.enviada) {
            const auto nfce = Exporta(false, true);
            ASSERT_EQ(nfce.resultado, TResultadoExportacao::ArquivoGerado);
            ASSERT_EQ(nfce.recuperacoes.size(), 1u);
            EXPECT_EQ(nfce.recuperacoes[0].desfecho, TDesfechoRecuperacao::NaoConsultada);
            EXPECT_NE(nfce.recuperacoes[0].motivo.find(c.erro), std::string::npos)
                << nfce.recuperacoes[0].motivo;
            fs::remove(Zip());
            continue;
        }
        // Sent: the NFC-e path must throw instead of returning.
        try {
            Exporta(false, true);
            ADD_FAILURE() << "the NFC-e lookup's error did not end the export";
        } catch (const std::exception& e) {
            const std::string texto = e.what();
            // The error names the document by number and key and still carries the underlying
            // cause.
            EXPECT_NE(texto.find("NFC-e 598 (chave " + kChaveNFCe + ")"), std::string::npos) << texto;
            EXPECT_NE(texto.find(c.erro), std::string::npos) << texto;
            // The certificate password must never appear in the error text.
            EXPECT_EQ(texto.find(kSenhaCertificado), std::string::npos) << texto;
        }
        // The ending export left no archive behind; the NF-e archive was already removed above.
        EXPECT_TRUE(fs::is_empty(destino.Caminho()));
    }
    // No case, sent or not, recorded any cancellation.
    EXPECT_EQ(Linha("SELECT COUNT(*) FROM xml_nfe_canc"), "0");
}

TEST_F(Recuperacao, After656NothingElseIsQueriedInThatExportAndTheReportNamesEveryDocument) {
    // Ten documents dated 1 to 10 March; the zero pad gives "2024-03-03" for 3 and "2024-03-10"
    // for 10.
    for (int i = 1; i <= 10; ++i)
        Documento(100 + i, "55", ChaveNFe(i), i,
                  "2024-03-" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    // Keys 1 and 2 get the authorised reply with no event; every other key falls to the 656
    // default.
    servidor.Resposta("padrao", kServico, Resposta656());
    for (int i : {1, 2})
        servidor.Resposta(ChaveNFe(i), kServico, RespostaAutorizada());

    const auto saida = Exporta();

    EXPECT_EQ(servidor.LinhasLog().size(), 3u); // the first three, nothing after the 656
    EXPECT_EQ(user->Count("wait"), 3u);
    ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
    ASSERT_EQ(saida.recuperacoes.size(), 10u);
    // The report follows the documents' order: key 2 answered without a cancellation, key 3 got
    // the 656 itself.
    EXPECT_EQ(saida.recuperacoes[1].desfecho, TDesfechoRecuperacao::NaoEncontrada);
    EXPECT_EQ(saida.recuperacoes[2].desfecho, TDesfechoRecuperacao::Adiada);
    EXPECT_NE(saida.recuperacoes[2].motivo.find("656"), std::string::npos);
    for (size_t i = 3; i < 10; ++i) {
        // Documents 4 to 10 are postponed with the shared block reason, not a reason of their own.
        EXPECT_EQ(saida.recuperacoes[i].numero, int64_t(i + 1));
        EXPECT_EQ(saida.recuperacoes[i].desfecho, TDesfechoRecuperacao::Adiada);
        EXPECT_EQ(saida.recuperacoes[i].motivo, TLimiteConsultas::MotivoBloqueio);
    }
    // The warning after the final message names all ten.
    const std::string aviso = user->shown.back().text;
    EXPECT_EQ(aviso, AvisoCancelamentosFaltantes(saida.cancelamentosFaltantes));
    for (int i = 1; i <= 10; ++i)
        EXPECT_NE(aviso.find("chave " + ChaveNFe(i)), std::string::npos) << i;

    // The next export starts afresh.
    frente.respostas = {destino.Caminho() + "y.zip"};
    // Starting a new export clears the block, so keys 1 to 3 are queried again and the 656 stops
    // the run once more: 3 + 3 = 6.
    Exporta();
    EXPECT_EQ(servidor.LinhasLog().size(), 6u);
}

// The key is logged as queried ten times in this hour before the export starts.
TEST_F(Recuperacao, AKeyQueriedTenTimesWithinTheHourIsNotQueriedAgain) {
    Documento(1, "55", kChaveNFe, 139);
    servidor.Resposta(kChaveNFe, kServico, EnvelopeConsulta(RespostaSefaz("retConsSitNFe-cancelada-1.xml")));
    for (int i = 0; i < TLimiteConsultas::MaximoPorHora; ++i)
        TLimiteConsultas::Registra(kChaveNFe, 100);

    const auto saida = Exporta();

    // Postponed before sending: no request, no wait, and the archive is still produced.
    EXPECT_TRUE(servidor.LinhasLog().empty());
    EXPECT_EQ(user->Count("wait"), 0u); // a postponed lookup costs no wait
    ASSERT_EQ(saida.recuperacoes.size(), 1u);
    EXPECT_EQ(saida.recuperacoes[0].desfecho, TDesfechoRecuperacao::Adiada);
    EXPECT_EQ(saida.recuperacoes[0].motivo, "consulta adiada: limite da SEFAZ");
    EXPECT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);

    // An hour later the same log lets it through.
    std::istringstream registro(LeArquivo(TLimiteConsultas::CaminhoRegistro()));
    std::string antigo;
    const std::string hora = std::to_string(std::time(nullptr) - 3601);
    for (std::string l; std::getline(registro, l);)
        antigo += l.substr(0, l.find('\t') + 1) + hora + l.substr(l.rfind('\t')) + "\n";
    GravaArquivo(TLimiteConsultas::CaminhoRegistro(), antigo);
    frente.respostas = {destino.Caminho() + "y.zip"};
    // The key is let through once more and the recovery succeeds.
    EXPECT_EQ(Exporta().Recuperados(), 1);
    EXPECT_EQ(servidor.LinhasLog().size(), 1u);
}

// semConsulta set: the export lists what is missing without contacting the authority.
TEST_F(Recuperacao, WithoutLookupsTheExportAsksNothingAndListsTheMissingOnes) {
    Documento(1, "55", kChaveNFe, 139);
    Documento(2, "65", kChaveNFCe, 598);
    servidor.Resposta("padrao", kServico, EnvelopeConsulta(RespostaSefaz("retConsSitNFe-cancelada-1.xml")));

    const auto saida = Exporta(true, true, true);

    EXPECT_TRUE(servidor.LinhasLog().empty());
    EXPECT_EQ(user->Count("wait"), 0u);
    ASSERT_EQ(saida.recuperacoes.size(), 2u);
    for (const auto& r : saida.recuperacoes)
        EXPECT_EQ(r.desfecho, TDesfechoRecuperacao::SemConsulta);
    EXPECT_EQ(saida.cancelamentosFaltantes.size(), 2u);
    // Only the authorised XMLs are archived.
    EXPECT_EQ(saida.arquivos, 2);
    EXPECT_EQ(Linha("SELECT COUNT(*) FROM xml_nfe_canc"), "0");
}

// What our own checks refuse before anything is sent leaves that NFC-e unqueried, with the reason; the
// export goes on with the other documents and the archive is written.
TEST_F(Recuperacao, AnNFCeRefusedBeforeSendingIsLeftUnqueriedAndTheExportGoesOn) {
    // Each case breaks only the NFC-e, so the NF-e beside it must still be recovered.
    struct Caso {
        const char* nome;
        const char* sql;
        const char* motivo;
    };
    const Caso casos[] = {
        {"no environment", "UPDATE nota_fiscal SET ambiente_nfe = NULL WHERE nota_fiscal_id = 2",
         "Ambiente da SEFAZ inválido: 0"},
        {"a key of 43 digits", "UPDATE nota_fiscal SET chave = LEFT(chave, 43) WHERE nota_fiscal_id = 2",
         "Chave de acesso inválida"},
        {"no model-65 address for the authority", "UPDATE nfe_util_uf_ws SET ws_emissao_nfce = 'XX'",
         "Nenhum endereço de web service"},
    };
    // The tables and the model-65 address are reset per case, since the third case changes the
    // address for every state.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.Admin().Execute("DELETE FROM nota_fiscal");
        db.Admin().Execute("DELETE FROM xml_nfe");
        db.Admin().Execute("DELETE FROM xml_nfe_canc");
        db.Admin().Execute("UPDATE nfe_util_uf_ws SET ws_emissao_nfce = 'SP'");
        Documento(1, "55", kChaveNFe, 139);
        Documento(2, "65", kChaveNFCe, 598);
        db.Admin().Execute("UPDATE nota_fiscal SET ambiente_nfe = 2");
        servidor.Resposta(kChaveNFe, kServico,
                          EnvelopeConsulta(RespostaSefaz("retConsSitNFe-cancelada-1.xml")));
        db.Admin().Execute(c.sql);
        // Removed so the archive checked below is this case's own.
        fs::remove(Zip());

        const auto saida = Exporta();

        ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
        ASSERT_EQ(saida.recuperacoes.size(), 2u);
        // The report's order is not assumed; each outcome is picked by its model.
        const auto& nfce =
            saida.recuperacoes[0].modelo == "65" ? saida.recuperacoes[0] : saida.recuperacoes[1];
        const auto& nfe =
            saida.recuperacoes[0].modelo == "65" ? saida.recuperacoes[1] : saida.recuperacoes[0];
        EXPECT_EQ(nfce.desfecho, TDesfechoRecuperacao::NaoConsultada);
        EXPECT_EQ(nfce.motivo.rfind("não consultada na SEFAZ: ", 0), 0u) << nfce.motivo;
        EXPECT_NE(nfce.motivo.find(c.motivo), std::string::npos) << nfce.motivo;
        EXPECT_EQ(nfe.desfecho, TDesfechoRecuperacao::Recuperada) << nfe.motivo;
        // A document still missing marks the export incomplete although the archive was written.
        EXPECT_TRUE(saida.Incompleta());
        EXPECT_EQ(Linha("SELECT COUNT(*) FROM xml_nfe_canc WHERE nota_fiscal_id = 2"), "0");
        EXPECT_EQ(LeZip(Zip()).count("Emissao Propria/NFe/Cancelados/" + kChaveNFe + ".xml"), 1u);
    }
    // Nothing reached the authority for the NFC-e, so nothing counts against its key.
    int status = 0;
    // The refused NFC-e never reached the log, so its hourly count stays at zero.
    EXPECT_EQ(TLimiteConsultas::Consultas(kChaveNFCe, status), 0);
}

// A service that cannot be built (the installation's branch issues no NFC-e) costs the NF-e nothing.
TEST_F(Recuperacao, WithoutTheNFCeServiceOnlyTheNFCeGoesUnqueried) {
    Documento(1, "55", kChaveNFe, 139);
    Documento(2, "65", kChaveNFCe, 598);
    db.Admin().Execute("UPDATE nota_fiscal SET ambiente_nfe = 2");
    db.Admin().Execute("DELETE FROM filial_config_nfce");
    servidor.Resposta(kChaveNFe, kServico, EnvelopeConsulta(RespostaSefaz("retConsSitNFe-cancelada-1.xml")));
    int criados = 0;
    // A factory is handed in instead of ready services, so the test can count how often they are
    // built; with filial_config_nfce emptied, building them fails.
    auto recupera = std::make_shared<TRecuperaCancelamentoSefaz>([&] {
        ++criados;
        const IFilialNFCePtr filialNFCe = TFilialNFCeDao::GetFilialNFCe(12);
        return TServicoNFCe{TServicosEmissaoDigitalFactory::CriarServicos(filialNFCe), filialNFCe};
    });
    TPesquisaDocumentos pesquisa(dmGerente().BancodeDados());
    TFiltrosPesquisa f;
    f.filialId = 12;
    f.dataInicio = "01/03/2024";
    f.dataFim = "31/03/2024";
    pesquisa.Pesquisar(f);
    TExportacaoXml::Opcoes o;
    o.pastaPrograma = folder.string();
    o.dataInicio = TDateTime::EncodeDate(2024, 3, 1);
    o.dataFim = TDateTime::EncodeDate(2024, 3, 31);

    const auto saida = TExportacaoXml(pesquisa, frente, recupera).GeraZip(false, o);

    ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
    // One build attempt serves the whole export.
    EXPECT_EQ(criados, 1);
    ASSERT_EQ(saida.recuperacoes.size(), 2u);
    for (const auto& r : saida.recuperacoes) {
        if (r.modelo == "65") {
            EXPECT_EQ(r.desfecho, TDesfechoRecuperacao::NaoConsultada);
            EXPECT_NE(r.motivo.find("NFC-e"), std::string::npos) << r.motivo;
        } else {
            EXPECT_EQ(r.desfecho, TDesfechoRecuperacao::Recuperada) << r.motivo;
        }
    }
    // Not queried costs no wait.
    EXPECT_EQ(user->Count("wait"), 1u);
    EXPECT_EQ(servidor.UltimoPedido(kChaveNFCe, kServico), "");
}

// A payment whose type is gone stays in the day's totals; the export says so, in its warning and report.
TEST_F(Recuperacao, APaymentWithoutItsTypeIsLeftCountedAndNamed) {
    Documento(2, "65", kChaveNFCe, 598);
    PagamentosNFCe(2);
    // The card payment's type row is gone, so that payment cannot be matched to a day's total.
    Sql("DELETE FROM tipospgto_nfe WHERE tipospgto_nfe_id = 3");
    servidor.Resposta(kChaveNFCe, kServico,
                      EnvelopeConsulta(RespostaSefaz("retConsSitNFe-cancelada-2-nfce.xml")));

    const auto saida = Exporta(false, true);

    ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
    EXPECT_EQ(saida.Recuperados(), 1);
    // One pending update, prefixed with the document's number and key.
    ASSERT_EQ(saida.pendencias.size(), 1u);
    EXPECT_EQ(saida.pendencias[0].rfind("Nota 598, chave " + kChaveNFCe + ": ", 0), 0u)
        << saida.pendencias[0];
    // Cash is lowered to 50 as before, but no card row is created at -150.
    EXPECT_EQ(Totais(), "DINHEIRO=50;");
    // The cash payment is taken out of the totals (N); the card payment stays counted (S).
    EXPECT_EQ(Linha("SELECT GROUP_CONCAT(compoe_total_diario ORDER BY nota_fiscal_pgtos_id) FROM "
                    "nota_fiscal_pgtos"),
              "N,S");
    std::string alerta;
    // Every message titled "Alerta" is joined, so the check holds wherever the pending update was
    // reported.
    for (const auto& m : user->shown)
        if (m.title == "Alerta")
            alerta += m.text;
    EXPECT_NE(
        alerta.find("1 cancelamento(s) gravado(s) com atualizações pendentes:\r\n" + saida.pendencias[0]),
        std::string::npos)
        << alerta;
    // The same pending update is written into the report stored in the archive.
    EXPECT_NE(LeZip(Zip()).at("Relatorio.html").find("Nota 598, chave " + kChaveNFCe), std::string::npos);
}

} // namespace
} // namespace trondel::test
