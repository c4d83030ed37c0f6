// trondel-cli sefaz status | consultar CHAVE against the stand-in authority.

#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "../cancelamento/ApoioCancelamento.h"
#include "../export/ApoioExportacao.h"
#include "../filial/CifraTeste.h"
#include "ServidorSefaz.h"
#include "TestDatabase.h"

namespace trondel::test {
namespace {

// Service names used two ways: as the per-service key when the test server stores replies and
// requests, and as the last part of the wsdl namespace in each reply envelope.
const std::string kConsulta = "NFeConsultaProtocolo4";
const std::string kStatus = "NFeStatusServico4";
// The two access keys under which replies are registered and requests looked up; the bad-key case
// further down keeps the first 43 characters of kChaveNFCe and puts "1" in the last place.
const std::string kChaveNFe = "31220807400075000109550090000001391343361946";
const std::string kChaveNFCe = "31220907400075000109650000000005981136581160";

// Wraps a reply document in a SOAP 1.2 envelope whose nfeResultMsg namespace ends in the service
// name. The document is taken by value because trailing CR/LF are trimmed in place, so a reply
// file ending in a newline puts no whitespace before the closing tag; an empty document gives an
// empty body.
std::string Envelope(const std::string& servico, std::string documento) {
    while (!documento.empty() && (documento.back() == '\n' || documento.back() == '\r'))
        documento.pop_back();
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" +
           servico + "\">" + documento + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// Builds a retConsStatServ reply with tpAmb fixed at 2 and only cStat and xMotivo varying: "107"
// is expected to end in exit 0 and "108" in exit 5.
std::string StatusServico(const std::string& cStat, const std::string& xMotivo) {
    return Envelope(kStatus, "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                             "<tpAmb>2</tpAmb><verAplic>SP_NFCE</verAplic><cStat>" +
                                 cStat + "</cStat><xMotivo>" + xMotivo +
                                 "</xMotivo><cUF>35</cUF></retConsStatServ>");
}

// Exit status of one CLI run plus the full contents of what it wrote to stdout and stderr.
struct Execucao {
    int codigo;
    std::string out, err;
};

// Branch 2 of the installation in SP, homologation for both models, with the stand-in's client
// certificate stored enciphered and the stand-in answering SP.
class Sefaz : public ::testing::Test {
protected:
    // Seeds branch 2 with NF-e and NFC-e environment 2 and SP as authorizer for both models. The
    // certificate password is enciphered with the same "chave-cli" written under [cifra] in
    // sistema_vek.ini, which the CLI needs in order to open the certificate.
    void SetUp() override {
        db.Admin().ExecuteScript(
            "INSERT INTO filial (filial_id, nome, uf, cgc) VALUES (2, 'Centro', 'SP', '11.222.333/0001-81');"
            "INSERT INTO filial_config_nfe (filial_id, ambiente_nfe, versao_nfe, qtd_dias_aviso_venc_certif)"
            " VALUES (2, 2, '3.10', 30);"
            "INSERT INTO filial_config_nfce (filial_id, ident_ambiente) VALUES (2, 2);"
            "INSERT INTO nfe_util_uf_ws (uf, ws_emissao_nfe, ws_emissao_nfce) VALUES ('SP', 'SP', 'SP');"
            "INSERT INTO filial_cert (filial_id, cert_base64, cert_pw) VALUES (2, '" +
            Base64DeArquivo(CertificadoCliente(365)) + "', '" + Cifrar(kSenhaCertificado, "chave-cli", 5) +
            "')");
        // The CLI gets --dir pointing at this folder, so connection.conf, the address table and
        // sistema_vek.ini must all be written here.
        db.WriteConnectionConf(programa.Caminho());
        std::string tabela;
        // Eight tab-separated lines: each service for models 55 and 65 with both 1 and 2 in the
        // third column. Whatever environment a test switches to therefore still finds the test
        // server's URL for that service.
        for (const std::string& servico : {kConsulta, kStatus})
            for (const char* linha : {"SP\t55\t1\t", "SP\t55\t2\t", "SP\t65\t1\t", "SP\t65\t2\t"})
                tabela += linha + servico + "\t" + servidor.Url(servico) + "\n";
        // Written relative to the program folder, matching the bare file name given in enderecos=
        // below.
        GravaArquivo(programa.Caminho() + "enderecos.tsv", tabela);
        // CodLogica=2 makes branch 2 the installation branch whose rows were seeded above;
        // cadeia_ca names the CA file used on the TLS connection to the test server. Lines end in
        // CRLF, as in the other ini files the tests write.
        GravaArquivo(
            programa.Caminho() + "sistema_vek.ini",
            "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n[cifra]\r\nchave=chave-cli\r\n[sefaz]\r\n"
            "cadeia_ca=" +
                ArquivoPki("ca.pem") + "\r\nenderecos=enderecos.tsv\r\n");
    }
    // Runs the CLI through the shell with output redirected to files in saida and stdin from
    // /dev/null, so nothing can wait on input. args is pasted unquoted, so "sefaz consultar KEY"
    // reaches the program as separate arguments; each run is a new process and reads its settings
    // anew.
    Execucao Roda(const std::string& args) {
        const std::string out = saida.Caminho() + "out", err = saida.Caminho() + "err";
        const std::string cmd = "'" + std::string(TRONDEL_CLI) + "' --dir '" + programa.Caminho() + "' " +
                                args + " >'" + out + "' 2>'" + err + "' </dev/null";
        const int status = std::system(cmd.c_str());
        return {WEXITSTATUS(status), LeArquivo(out), LeArquivo(err)};
    }
    // Returns the single character after the first <tpAmb> in the last request the server received
    // for that key and service, or "" when there was no request or no such tag.
    std::string AmbientePedido(const std::string& chave, const std::string& servico) {
        const std::string pedido = servidor.UltimoPedido(chave, servico);
        const size_t p = pedido.find("<tpAmb>");
        return p == std::string::npos ? "" : pedido.substr(p + 7, 1);
    }

    TestDatabase db;
    // programa holds the CLI's own files (settings, address table, query log); saida only the
    // captured output, so the two never mix.
    PastaTemporaria programa, saida;
    ServidorSefaz servidor;
};

TEST_F(Sefaz, StatusDoServico) {
    // Status replies are registered under "status", while the request check below looks them up
    // under "-".
    servidor.Resposta("status", kStatus, StatusServico("107", "Servico em Operacao"));
    const auto ok = Roda("sefaz status");
    EXPECT_EQ(ok.codigo, 0) << ok.err;
    // The environment line comes from the branch's configuration, here 2.
    EXPECT_EQ(ok.out, "Autorizador: SP\n"
                      "Ambiente:    2 (homologação)\n"
                      "cStat:       107\n"
                      "xMotivo:     Servico em Operacao\n");
    EXPECT_EQ(AmbientePedido("-", kStatus), "2");

    // A later Resposta for the same key and service replaces the earlier one; the next run, a
    // fresh process, gets the new reply.
    servidor.Resposta("status", kStatus,
                      StatusServico("108", "Servico Paralisado Momentaneamente (curto prazo)"));
    const auto parado = Roda("sefaz status");
    // A reply other than 107 still prints its fields but ends in exit 5.
    EXPECT_EQ(parado.codigo, 5) << parado.err;
    EXPECT_NE(parado.out.find("cStat:       108\n"), std::string::npos) << parado.out;

    // An HTTP 500 carrying a SOAP fault body: exit 1, one line on stderr with the fixed prefix,
    // nothing on stdout.
    servidor.Http500("status", kStatus,
                     LeArquivo(TRONDEL_TEST_DATA "/sefaz/fault-servidor-sobrecarregado.xml"));
    const auto falha = Roda("sefaz status");
    EXPECT_EQ(falha.codigo, 1);
    EXPECT_EQ(falha.err.rfind("Sem resposta da SEFAZ (5105): ", 0), 0u) << falha.err;
    EXPECT_EQ(falha.out, "");
    // Even on failure the certificate password must appear in neither stream.
    EXPECT_EQ((falha.out + falha.err).find(kSenhaCertificado), std::string::npos);
}

// NFC-e through the branch's NFC-e service, NF-e the way of the export's NF-e lookup; both in the
// configured environment, which here differ.
TEST_F(Sefaz, SituacaoDoDocumento) {
    // Only the NF-e configuration moves to 1; the NFC-e row keeps ident_ambiente 2, so the two
    // models now ask in different environments.
    db.Admin().Execute("UPDATE filial_config_nfe SET ambiente_nfe = 1");
    // Kept so that a changed copy of the same reply can be built further down.
    const std::string nfce = RespostaSefaz("retConsSitNFe-cancelada-2-nfce.xml");
    servidor.Resposta(kChaveNFCe, kConsulta, Envelope(kConsulta, nfce));
    servidor.Resposta(kChaveNFe, kConsulta,
                      Envelope(kConsulta, RespostaSefaz("retConsSitNFe-cancelada-1.xml")));

    const auto canceladaNFCe = Roda("sefaz consultar " + kChaveNFCe);
    EXPECT_EQ(canceladaNFCe.codigo, 0) << canceladaNFCe.err;
    EXPECT_EQ(canceladaNFCe.out, "Chave:       " + kChaveNFCe +
                                     "\n"
                                     "Modelo:      65 (NFC-e)\n"
                                     "Autorizador: SP\n"
                                     "Ambiente:    2 (homologação)\n"
                                     "cStat:       101\n"
                                     "xMotivo:     Cancelamento de NF-e homologado\n"
                                     "Situação:    Cancelada\n"
                                     "Protocolo:   131220027126910\n"
                                     "Data:        29/09/2022 10:28\n");
    // The NFC-e request carried the NFC-e configuration's environment, 2, not the NF-e's 1.
    EXPECT_EQ(AmbientePedido(kChaveNFCe, kConsulta), "2");

    // The NF-e's reply, of homologation, does not hold for the production asked.
    const auto homologacao = Roda("sefaz consultar " + kChaveNFe);
    // The reply's tpAmb 2 does not match the 1 that was asked, so the run ends in exit 5. The
    // reason is printed as the situation, and no Protocolo line is given.
    EXPECT_EQ(homologacao.codigo, 5) << homologacao.err;
    EXPECT_NE(homologacao.out.find("Modelo:      55 (NF-e)\nAutorizador: SP\n"), std::string::npos)
        << homologacao.out;
    EXPECT_NE(homologacao.out.find("Ambiente:    1 (produção)\n"), std::string::npos);
    EXPECT_NE(homologacao.out.find("Situação:    Resposta não confere: ambiente de homologação\n"),
              std::string::npos)
        << homologacao.out;
    EXPECT_EQ(homologacao.out.find("Protocolo:"), std::string::npos);
    EXPECT_EQ(AmbientePedido(kChaveNFe, kConsulta), "1");

    // With the NF-e configuration back at 2, the same reply now holds, and the cancellation event
    // supplies the protocol and date.
    db.Admin().Execute("UPDATE filial_config_nfe SET ambiente_nfe = 2");
    const auto canceladaNFe = Roda("sefaz consultar " + kChaveNFe);
    EXPECT_EQ(canceladaNFe.codigo, 0) << canceladaNFe.err;
    EXPECT_NE(canceladaNFe.out.find("Situação:    Cancelada\nProtocolo:   131220146814780\n"
                                    "Data:        24/08/2022 16:30\n"),
              std::string::npos)
        << canceladaNFe.out;

    // Without the event the authorisation is told; a key the authority does not know is a refusal.
    servidor.Resposta(kChaveNFCe, kConsulta,
                      Envelope(kConsulta, Trocar(Trocar(nfce, ElementoProcEvento(nfce), ""),
                                                 "<cStat>101</cStat>", "<cStat>100</cStat>")));
    // The reply has no event element and cStat is changed from 101 to 100. It is shown as
    // authorized, with the authorization's protocol.
    const auto autorizada = Roda("sefaz consultar " + kChaveNFCe);
    EXPECT_EQ(autorizada.codigo, 0) << autorizada.err;
    EXPECT_NE(autorizada.out.find("cStat:       100\n"), std::string::npos) << autorizada.out;
    EXPECT_NE(autorizada.out.find("Situação:    Autorizada\nProtocolo:   "), std::string::npos)
        << autorizada.out;

    // A hand-written rejection with cStat 217 and no protocol element. It is expected to end in
    // exit 5 and "Sem autorização na SEFAZ".
    servidor.Resposta(
        kChaveNFe, kConsulta,
        Envelope(kConsulta, "<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                            "<tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>217</cStat><xMotivo>Rejeição: "
                            "NF-e não consta na base de dados da SEFAZ</xMotivo><cUF>31</cUF>"
                            "<chNFe>" +
                                kChaveNFe + "</chNFe></retConsSitNFe>"));
    const auto desconhecida = Roda("sefaz consultar " + kChaveNFe);
    EXPECT_EQ(desconhecida.codigo, 5) << desconhecida.err;
    EXPECT_NE(desconhecida.out.find("xMotivo:     Rejeição: NF-e não consta na base de dados da SEFAZ\n"
                                    "Situação:    Sem autorização na SEFAZ\n"),
              std::string::npos)
        << desconhecida.out;
    EXPECT_EQ(desconhecida.out.find("Protocolo:"), std::string::npos);
}

// A cancelled document is shown as the export records it: the cancellation's own protocol and
// registration time, also when another event comes first; a reply that does not prove what it
// says is shown with the reason.
TEST_F(Sefaz, CanceladaComoAExportacaoGrava) {
    const std::string nfe = RespostaSefaz("retConsSitNFe-cancelada-1.xml");
    // The cancellation event element taken out of the reply; the next call puts a
    // correction-letter event in front of it, so the cancellation is no longer the first event.
    const std::string evento = ElementoProcEvento(nfe);
    servidor.Resposta(kChaveNFe, kConsulta,
                      Envelope(kConsulta, Trocar(nfe, evento, ProcEventoCartaCorrecao() + evento)));
    const auto cce = Roda("sefaz consultar " + kChaveNFe);
    EXPECT_EQ(cce.codigo, 0) << cce.err;
    // Protocol and date are still the cancellation's, not those of the event that now comes first.
    EXPECT_NE(cce.out.find("Situação:    Cancelada\n"
                           "Protocolo:   131220146814780\n"
                           "Data:        24/08/2022 16:30\n"),
              std::string::npos)
        << cce.out;

    // Reply file, the key it is registered under, and the reason expected after "Resposta não
    // confere: ".
    struct Caso {
        const char* arquivo;
        std::string chave, situacao;
    };
    for (const auto& c : {
             Caso{"retConsSitNFe-cancelada-evento-rejeitado-573.xml", kChaveNFe, "evento rejeitado (573)"},
             Caso{"retConsSitNFe-evento-de-outra-chave.xml", kChaveNFe, "evento de outra chave"},
             Caso{"retConsSitNFe-nfce-autorizada-evento-rejeitado-580.xml", kChaveNFCe,
                  "evento rejeitado (580)"},
             Caso{"retConsSitNFe-nfce-resposta-de-outra-chave.xml", kChaveNFCe, "resposta de outra chave"},
         }) {
        // Names the reply file in any failure inside this iteration.
        SCOPED_TRACE(c.arquivo);
        // Each case overwrites the reply for its key, so the NF-e and NFC-e cases do not depend on
        // one another's order.
        servidor.Resposta(c.chave, kConsulta, Envelope(kConsulta, RespostaSefaz(c.arquivo)));
        const auto r = Roda("sefaz consultar " + c.chave);
        // Every one of these replies ends in exit 5 with no protocol line, whatever cStat it
        // carries.
        EXPECT_EQ(r.codigo, 5) << r.err;
        EXPECT_NE(r.out.find("Situação:    Resposta não confere: " + c.situacao + "\n"), std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("Protocolo:"), std::string::npos) << r.out;
    }
}

// An outcome forced in the settings does not stand for what happened on the wire.
TEST_F(Sefaz, ResultadoForcadoNaoEscondeAFalha) {
    // Appends a [venda] section that forces the outcome of the NFC-e lookup to SUCESSO.
    GravaArquivo(programa.Caminho() + "sistema_vek.ini", LeArquivo(programa.Caminho() + "sistema_vek.ini") +
                                                             "[venda]\r\nretornoconsultanfce=SUCESSO\r\n");
    servidor.Http500(kChaveNFCe, kConsulta,
                     LeArquivo(TRONDEL_TEST_DATA "/sefaz/fault-servidor-sobrecarregado.xml"));
    const auto falha = Roda("sefaz consultar " + kChaveNFCe);
    // The forced setting does not turn a missing reply into success: still exit 1 and the same
    // stderr prefix.
    EXPECT_EQ(falha.codigo, 1) << falha.out;
    EXPECT_EQ(falha.err.rfind("Sem resposta da SEFAZ (5105): ", 0), 0u) << falha.err;
    EXPECT_EQ(falha.out, "");

    // Nor for what the authority answered.
    std::filesystem::remove(servidor.Respostas() + "/" + kChaveNFCe + "/" + kConsulta + ".http500");
    // The HTTP 500 was stored by the server as a .http500 file in that key's reply folder. It is
    // removed first, so the next run gets this reply instead.
    servidor.Resposta(
        kChaveNFCe, kConsulta,
        Envelope(kConsulta, RespostaSefaz("retConsSitNFe-nfce-autorizada-evento-rejeitado-580.xml")));
    const auto rejeitada = Roda("sefaz consultar " + kChaveNFCe);
    // The reply says 100 but its event was rejected: exit 5 despite the forced SUCESSO, with the
    // reply's own cStat and xMotivo still printed.
    EXPECT_EQ(rejeitada.codigo, 5) << rejeitada.err;
    EXPECT_NE(rejeitada.out.find("cStat:       100\nxMotivo:     Autorizado o uso da NF-e\n"),
              std::string::npos)
        << rejeitada.out;
}

// A bad key (here a wrong check digit) never reaches the authority, nor a key queried ten times within the
// hour.
TEST_F(Sefaz, ChaveRecusadaOuConsultaAdiada) {
    // Arguments after --dir, the exit code expected, and a prefix that stderr must start with.
    struct Caso {
        std::string args;
        int codigo;
        std::string erro;
    };
    for (const auto& c : {
             // Every case is a usage error, exit 2, and none of them sends a request; the empty
             // server log checked at the end covers these runs as well.
             Caso{"sefaz consultar 123", 2, "Chave de acesso inválida: 123 ("},
             Caso{"sefaz consultar " + kChaveNFCe.substr(0, 43) + "1", 2, "Chave de acesso inválida: "},
             Caso{"sefaz consultar", 2, "Informe a chave de acesso"},
             Caso{"sefaz", 2, "Informe o que pedir à SEFAZ"},
             Caso{"sefaz parar", 2, "Subcomando desconhecido: sefaz parar"},
             Caso{"sefaz status " + kChaveNFCe, 2, "Argumento a mais: " + kChaveNFCe},
         }) {
        const auto r = Roda(c.args);
        EXPECT_EQ(r.codigo, c.codigo) << c.args;
        // rfind(prefix, 0) == 0 is a starts-with test on stderr.
        EXPECT_EQ(r.err.rfind(c.erro, 0), 0u) << c.args << ": " << r.err;
    }

    const auto ajuda = Roda("sefaz --help");
    EXPECT_EQ(ajuda.codigo, 0);
    // Besides the usage line, the help must list the exit codes 5 and 6 for the sefaz commands.
    for (const char* trecho : {"sefaz consultar CHAVE", "  5  sefaz:", "  6  sefaz consultar:"})
        EXPECT_NE(ajuda.out.find(trecho), std::string::npos) << trecho;

    // Ten log lines of key, Unix time and cStat, each one minute old, so ten queries of this key
    // fall within the last hour. The next query is postponed with exit 6, and the log checked
    // below shows the server got no request.
    std::string registro;
    for (int i = 0; i < 10; ++i)
        registro += kChaveNFCe + "\t" + std::to_string(std::time(nullptr) - 60) + "\t100\n";
    GravaArquivo(programa.Caminho() + "consultas_sefaz.log", registro);
    const auto adiada = Roda("sefaz consultar " + kChaveNFCe);
    EXPECT_EQ(adiada.codigo, 6) << adiada.err;
    EXPECT_EQ(adiada.err, "Consulta adiada: consulta adiada: limite da SEFAZ\n");
    EXPECT_TRUE(servidor.LinhasLog().empty());
}

} // namespace
} // namespace trondel::test
