// trondel-cli dfe baixar | ciencia | listar against the stand-in's national distribution service.

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../emissao/ApoioEmissao.h"
#include "../export/ApoioExportacao.h"
#include "../filial/CifraTeste.h"
#include "ServidorSefaz.h"
#include "TestDatabase.h"
#include "sefaz/esquemas/ValidacaoXml.h"

namespace trondel::test {
namespace {

const std::string kDistribuicao = "NFeDistribuicaoDFe";
// The branch is the recipient of tests/fixtures/emissao/nfe-4.00.xml.
const std::string kCnpj = "99999999000191";

// Replaces only the first occurrence of de; when de is absent the string comes back unchanged.
std::string Troca(std::string s, const std::string& de, const std::string& para) {
    const auto p = s.find(de);
    return p == std::string::npos ? s : s.replace(p, de.size(), para);
}

// Builds a 44-digit access key: a fixed 25-digit prefix, n zero-padded to nine digits, then a
// fixed 10-digit tail. For example, Chave(456) gives 35261211222333000181550010000004561876543211,
// the fixture's own key.
std::string Chave(int n) {
    char numero[16];
    // %09d pads to at least nine digits, so every n from 0 to 999999999 yields exactly nine.
    std::snprintf(numero, sizeof numero, "%09d", n);
    return "3526121122233300018155001" + std::string(numero) + "1876543211";
}

// Note n against the branch, issued on the 2nd of December 2026, with its protocol.
std::string NfeProc(int n) {
    // The static is initialised once per process. Each call then reuses the same note text taken
    // from the fixture.
    static const std::string nfe = [] {
        const std::string x = LerArquivoBinario(TRONDEL_TEST_DATA "/emissao/nfe-4.00.xml");
        // Keeps everything from "<NFe" on, dropping the XML declaration so the note can be
        // embedded inside nfeProc.
        std::string r = x.substr(x.find("<NFe"));
        // Trailing CR/LF would otherwise end up between </NFe> and <protNFe>.
        while (r.back() == '\n' || r.back() == '\r')
            r.pop_back();
        return r;
    }();
    // Swaps the fixture's key, number 456, for note n's key. Troca touches only the first place
    // that key appears.
    std::string nota = Troca(nfe, "35261211222333000181550010000004561876543211", Chave(n));
    const auto a = nota.find("<dhEmi>"), b = nota.find("</dhEmi>");
    // a + 7 skips the seven characters of "<dhEmi>", and b - a - 7 is the length of the old value,
    // so only the text between the tags changes.
    nota.replace(a + 7, b - a - 7, "2026-12-02T10:00:00-03:00");
    // The protocol number is "1352600000001" followed by 10 + n. For n = 1 that is
    // 135260000000111, which stays 15 digits for n up to 89.
    return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + nota +
           "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP</verAplic><chNFe>" + Chave(n) +
           "</chNFe><dhRecbto>2026-12-02T10:01:00-03:00</dhRecbto><nProt>1352600000001" +
           std::to_string(10 + n) +
           "</nProt><digVal>q1w2e3r4t5y6u7i8o9p0a1s2d3E=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso "
           "da NF-e</xMotivo></infProt></protNFe></nfeProc>";
}

// Cancellation event (tpEvento 110111) of note n together with its registration reply, cStat 135.
// The Id is "ID", then 110111, then the key, then sequence 01.
std::string Cancelamento(int n) {
    const std::string chave = Chave(n);
    return "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento "
           "versao=\"1.00\">"
           "<infEvento Id=\"ID110111" +
           chave + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + chave +
           "</chNFe><dhEvento>2026-12-03T09:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1"
           "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento"
           "</descEvento><nProt>135260000000100</nProt><xJust>Erro na digitacao dos itens</xJust></detEvento>"
           "</infEvento></evento><retEvento "
           "versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP</verAplic>"
           "<cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a "
           "NF-e</xMotivo><chNFe>" +
           chave +
           "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento><nSeqEvento>1"
           "</nSeqEvento><dhRegEvento>2026-12-03T09:00:03-03:00</dhRegEvento><nProt>135260000000900</nProt>"
           "</infEvento></retEvento></procEventoNFe>";
}

// Exit code plus the captured stdout and stderr of one CLI run.
struct Execucao {
    int codigo;
    std::string out, err;
};

// Branch 2, recipient of the notes, in homologation, with the test PKI's certificate; the national
// environment's two services point at the stand-in, which gives two documents a reply.
class Dfe : public ::testing::Test {
protected:
    void SetUp() override {
        // The branch's cgc has the digits of kCnpj. The certificate password is stored encrypted
        // under "chave-cli", the same key Ini writes under [cifra].
        db.Admin().ExecuteScript(
            "INSERT INTO filial (filial_id, nome, uf, cgc) VALUES (2, 'Centro', 'SP', '99.999.999/0001-91');"
            "INSERT INTO filial_config_nfe (filial_id, ambiente_nfe, versao_nfe) VALUES (2, 2, '3.10');"
            "INSERT INTO filial_cert (filial_id, cert_base64, cert_pw) VALUES (2, '" +
            Base64DeArquivo(CertificadoCliente(365)) + "', '" + Cifrar(kSenhaCertificado, "chave-cli", 5) +
            "')");
        db.WriteConnectionConf(programa.Caminho());
        std::string tabela;
        for (const std::string& servico : {kDistribuicao, std::string(kEvento)})
            tabela += "AN\t55\t2\t" + servico + "\t" + servidor.Url(servico) + "\n";
        GravaArquivo(programa.Caminho() + "enderecos.tsv", tabela);
        // Starts with an empty [dfe] section; a test can later call Ini again with its own
        // settings.
        Ini("");
        // With this batch size the first test's five documents come back in three replies: 2 + 2 +
        // 1.
        servidor.LoteDistribuicao(2);
    }
    // Rewrites the whole file, so a later call drops whatever an earlier call put in [dfe].
    void Ini(const std::string& dfe) {
        GravaArquivo(
            programa.Caminho() + "sistema_vek.ini",
            "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n[cifra]\r\nchave=chave-cli\r\n[sefaz]\r\n"
            "cadeia_ca=" +
                ArquivoPki("ca.pem") + "\r\nenderecos=enderecos.tsv\r\n[dfe]\r\n" + dfe);
    }
    std::string Comando(const std::string& args, const std::string& sufixo) {
        // stdin comes from /dev/null so the CLI cannot block on input. The suffix lets a
        // concurrent run write to its own out/err files.
        return "'" + std::string(TRONDEL_CLI) + "' --dir '" + programa.Caminho() + "' " + args + " >'" +
               saida.Caminho() + "out" + sufixo + "' 2>'" + saida.Caminho() + "err" + sufixo + "' </dev/null";
    }
    Execucao Roda(const std::string& args, const std::string& sufixo = "") {
        // std::system waits for the command to exit. WEXITSTATUS then extracts the CLI's exit code
        // from the shell's status.
        const int status = std::system(Comando(args, sufixo).c_str());
        return {WEXITSTATUS(status), LeArquivo(saida.Caminho() + "out" + sufixo),
                LeArquivo(saida.Caminho() + "err" + sufixo)};
    }
    // Also used for SQL comparisons, which come back as 1 when true and 0 when false.
    int64_t Conta(const std::string& sql) { return db.Admin().Scalar(sql).AsInt64(); }
    // Gives -1 when no NSU row exists, keeping "never downloaded" apart from NSU 0.
    int64_t UltNsu() { return Conta("SELECT COALESCE(MAX(ult_nsu), -1) FROM trondel_dfe_nsu"); }
    int PedidosDistribuicao() {
        int n = 0;
        // The tabs on both sides make only a whole tab-delimited field equal to the service name
        // count.
        for (const auto& linha : servidor.LinhasLog())
            n += linha.find("\t" + kDistribuicao + "\t") != std::string::npos;
        return n;
    }
    // The request's document as it left, out of its envelope.
    std::string UltimoDistDFeInt() {
        const std::string pedido = servidor.UltimoPedido("-", kDistribuicao);
        const auto a = pedido.find("<distDFeInt"), b = pedido.find("</distDFeInt>");
        // 13 is the length of "</distDFeInt>". The result is empty when either tag is missing.
        return a == std::string::npos || b == std::string::npos ? "" : pedido.substr(a, b + 13 - a);
    }

    TestDatabase db;
    PastaTemporaria programa, saida;
    ServidorSefaz servidor;
};

TEST_F(Dfe, BaixarFetchesInNsuOrderAcrossRepliesThenOnlyWhatIsNewThenWaitsAfter137) {
    // File names decide the NSU order: 01, 02, 02b, 03, 04. The cancellation of note 2 therefore
    // gets NSU 3 and shows up as resEve.
    for (int n = 1; n <= 4; ++n)
        servidor.Distribuido(kCnpj, "0" + std::to_string(n) + ".xml", NfeProc(n));
    servidor.Distribuido(kCnpj, "02b.xml", Cancelamento(2));

    const auto primeira = Roda("dfe baixar --filial 2");
    EXPECT_EQ(primeira.codigo, 0) << primeira.out << primeira.err;
    EXPECT_NE(primeira.out.find("3 resposta(s), 5 documento(s) novo(s); último NSU 000000000000005."),
              std::string::npos)
        << primeira.out;
    // Three distribution requests for five documents, matching the batch size of two.
    EXPECT_EQ(PedidosDistribuicao(), 3);
    // Only the last request sent is checked against the schema.
    EXPECT_EQ(ErrosEsquema(UltimoDistDFeInt(), "distDFeInt_v1.01.xsd"), "") << UltimoDistDFeInt();
    // The whole NSU:schema-prefix sequence is compared as one string. Downloaded notes are kept as
    // resNFe summaries, not full notes.
    EXPECT_EQ(Conta("SELECT GROUP_CONCAT(CONCAT(nsu, ':', LEFT(esquema, 6)) ORDER BY nsu) = "
                    "'1:resNFe,2:resNFe,3:resEve,4:resNFe,5:resNFe' FROM trondel_dfe_documento"),
              1);
    EXPECT_EQ(UltNsu(), 5);

    // 05.xml sorts after every earlier file, so it becomes NSU 6.
    servidor.Distribuido(kCnpj, "05.xml", NfeProc(5));
    const auto segunda = Roda("dfe baixar --filial todas");
    EXPECT_EQ(segunda.codigo, 0) << segunda.out << segunda.err;
    EXPECT_NE(segunda.out.find("1 resposta(s), 1 documento(s) novo(s); último NSU 000000000000006."),
              std::string::npos)
        << segunda.out;
    // The second run resumes from the stored NSU 5, sent as a 15-digit zero-padded number.
    EXPECT_NE(UltimoDistDFeInt().find("<ultNSU>000000000000005</ultNSU>"), std::string::npos);

    // Nothing new: the authority says 137, and for the hour after it nothing is asked.
    const auto nada = Roda("dfe baixar --filial 2");
    EXPECT_EQ(nada.codigo, 0) << nada.out << nada.err;
    EXPECT_NE(nada.out.find("Nenhum documento novo (137)"), std::string::npos) << nada.out;
    // Request count taken before the fourth run, to prove that run makes no request.
    const int pedidos = PedidosDistribuicao();
    const auto espera = Roda("dfe baixar --filial 2");
    // Exit code 6 marks the hour-long wait: the CLI stops without contacting the service, and the
    // stored NSU stays at 6.
    EXPECT_EQ(espera.codigo, 6) << espera.out << espera.err;
    EXPECT_NE(espera.out.find("não é consultada de novo para este CNPJ antes de"), std::string::npos)
        << espera.out;
    EXPECT_EQ(PedidosDistribuicao(), pedidos);
    EXPECT_EQ(UltNsu(), 6);
}

TEST_F(Dfe, A656StopsWithAMessageAndNothingIsAskedForTheHour) {
    servidor.Resposta("padrao", kDistribuicao,
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                      "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
                      "<soap:Body><nfeDistDFeInteresseResponse "
                      "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe\">"
                      "<nfeDistDFeInteresseResult><retDistDFeInt "
                      "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">"
                      "<tpAmb>2</tpAmb><verAplic>1</verAplic><cStat>656</cStat><xMotivo>Rejeicao: Consumo "
                      "Indevido</xMotivo>"
                      "<dhResp>2026-12-15T10:00:00-03:00</dhResp><ultNSU>000000000000000</"
                      "ultNSU><maxNSU>000000000000000</maxNSU>"
                      "</retDistDFeInt></nfeDistDFeInteresseResult></nfeDistDFeInteresseResponse></"
                      "soap:Body></soap:Envelope>");
    const auto recusa = Roda("dfe baixar --filial 2");
    // A 656 rejection exits with 5. The next run exits with 6 without sending anything, so only
    // one request is ever logged.
    EXPECT_EQ(recusa.codigo, 5) << recusa.out << recusa.err;
    EXPECT_NE(recusa.out.find("consumo indevido (656): Rejeicao: Consumo Indevido"), std::string::npos)
        << recusa.out;
    EXPECT_EQ(Roda("dfe baixar --filial 2").codigo, 6);
    EXPECT_EQ(PedidosDistribuicao(), 1);
}

TEST_F(Dfe, CienciaTurnsASummaryIntoTheWholeNoteAndListarTellsWhatTheBackOfficeHolds) {
    for (int n = 1; n <= 3; ++n)
        servidor.Distribuido(kCnpj, "0" + std::to_string(n) + ".xml", NfeProc(n));
    // The cancellation file 03b.xml sorts right after 03.xml, so note 3 is listed as Cancelada.
    servidor.Distribuido(kCnpj, "03b.xml", Cancelamento(3));
    ASSERT_EQ(Roda("dfe baixar --filial 2").codigo, 0);
    // A back-office record for note 2 makes listar report it as Registrada.
    db.Admin().Execute(
        "INSERT INTO nfe_cab (filfisica_id, fillogica_id, chave_nfe, apagado) VALUES (2, 2, ?, 'N')",
        {Variant(Chave(2))});

    const auto ciencia = Roda("dfe ciencia --filial 2 --chaves " + Chave(1));
    EXPECT_EQ(ciencia.codigo, 0) << ciencia.out << ciencia.err;
    // The output line has the key, two spaces, then the event's cStat 135.
    EXPECT_NE(ciencia.out.find(Chave(1) + "  135 "), std::string::npos) << ciencia.out;
    // Picks the event request sent for note 1's key.
    const std::string evento = servidor.UltimoPedido(Chave(1), kEvento);
    const auto a = evento.find("<envEvento"), b = evento.find("</envEvento>");
    ASSERT_NE(a, std::string::npos) << evento;
    // 12 is the length of "</envEvento>".
    const std::string envEvento = evento.substr(a, b + 12 - a);
    EXPECT_EQ(ErrosEsquema(envEvento, "envConfRecebto_v1.00.xsd"), "");
    PastaSefaz pasta;
    // The signature must cover the infEvento element.
    EXPECT_TRUE(AssinaturaConfere(pasta, envEvento, "infEvento"));
    EXPECT_EQ(LeArquivo(saida.Caminho() + "err"), "");
    // After ciencia the full note, a procNFe document, is stored for note 1.
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM trondel_dfe_documento WHERE esquema LIKE 'procNFe%' AND chave = '" +
                    Chave(1) + "'"),
              1);

    // Period given in ISO dates here; the table run below passes the same period as dd/mm/yyyy.
    const auto lista = Roda("dfe listar --filial 2 --de 2026-12-01 --ate 2026-12-31 --formato csv");
    EXPECT_EQ(lista.codigo, 0) << lista.err;
    // In the CSV the issuer's CNPJ follows the key.
    EXPECT_NE(lista.out.find(Chave(1) + ",11222333000181,"), std::string::npos) << lista.out;
    const auto linha = [&](int n) {
        const auto p = lista.out.find(Chave(n));
        // A last line with no newline gives npos from find, and substr then takes the rest of the
        // output.
        return p == std::string::npos ? "" : lista.out.substr(p, lista.out.find('\n', p) - p);
    };
    // The status field is quoted because it contains a comma.
    EXPECT_NE(linha(1).find(",02/12/2026,25.00,Autorizada,\"XML baixado, sem registro\""), std::string::npos)
        << linha(1);
    EXPECT_NE(linha(2).find(",Autorizada,Registrada"), std::string::npos) << linha(2);
    EXPECT_NE(linha(3).find(",Cancelada,Só resumo"), std::string::npos) << linha(3);
    const auto tabela = Roda("dfe listar --filial 2 --de 01/12/2026 --ate 31/12/2026");
    // Note 2 is registered, note 1 has its XML downloaded but no record, and note 3 has only its
    // summary.
    EXPECT_NE(tabela.out.find("3 NF-e (1 registrada(s), 1 com XML baixado sem registro, 1 só resumo)"),
              std::string::npos)
        << tabela.out;

    // Every summary still without its note: 2 and 3, not 1.
    const auto pendentes = Roda("dfe ciencia --filial 2 --pendentes");
    EXPECT_EQ(pendentes.codigo, 0) << pendentes.out << pendentes.err;
    // Note 2 counts as pending even though the back office holds it, because only its summary was
    // downloaded.
    EXPECT_EQ(pendentes.out.find(Chave(1)), std::string::npos);
    EXPECT_NE(pendentes.out.find(Chave(2)), std::string::npos) << pendentes.out;
    EXPECT_NE(pendentes.out.find(Chave(3)), std::string::npos) << pendentes.out;
}

TEST_F(Dfe, TwoRunsAtOnceStoreEachDocumentOnceAndTheNsuNeverGoesBack) {
    // Batches of one turn eight documents into many separate requests, giving the two runs room to
    // interleave.
    servidor.LoteDistribuicao(1);
    for (int n = 1; n <= 8; ++n)
        servidor.Distribuido(kCnpj, "0" + std::to_string(n) + ".xml", NfeProc(n));
    // The second run writes to the -b files. Its exit code is not checked; its output only feeds
    // the failure messages.
    std::thread outro([&] { std::system(Comando("dfe baixar --filial 2", "-b").c_str()); });
    const auto um = Roda("dfe baixar --filial 2");
    outro.join();
    const std::string outro_ = LeArquivo(saida.Caminho() + "out-b") + LeArquivo(saida.Caminho() + "err-b");
    // This run may end with 6, the wait code, instead of 0.
    EXPECT_TRUE(um.codigo == 0 || um.codigo == 6) << um.out << um.err;
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM trondel_dfe_documento"), 8) << um.out << um.err << outro_;
    // Eight distinct NSUs means no document was stored twice under different numbers.
    EXPECT_EQ(Conta("SELECT COUNT(DISTINCT nsu) FROM trondel_dfe_documento"), 8);
    EXPECT_EQ(UltNsu(), 8);
}

TEST_F(Dfe, BadCommandLinesAndTheSwitch) {
    // Every case is a usage error: exit code 2 with the message on stderr.
    const struct {
        const char* args;
        int codigo;
        const char* mensagem;
    } casos[] = {
        {"dfe", 2, "Informe o que fazer"},
        {"dfe apagar --filial 2", 2, "Subcomando desconhecido: dfe apagar"},
        {"dfe baixar", 2, "Informe a filial"},
        {"dfe listar --filial todas --de 2026-12-01 --ate 2026-12-31", 2,
         "--filial todas só vale para dfe baixar"},
        {"dfe listar --filial 2", 2, "Informe o período"},
        {"dfe listar --filial 2 --de 2026-12-31 --ate 2026-12-01", 2, "A data inicial é maior que a final"},
        {"dfe ciencia --filial 2", 2, "--chaves CHAVE,... ou --pendentes"},
        {"dfe ciencia --filial 2 --chaves 123", 2, "Chave de NF-e inválida: 123"},
    };
    for (const auto& c : casos) {
        const auto r = Roda(c.args);
        EXPECT_EQ(r.codigo, c.codigo) << c.args;
        EXPECT_NE(r.err.find(c.mensagem), std::string::npos) << c.args << ": " << r.err;
    }
    Ini("ativo=0\r\n");
    const auto desligado = Roda("dfe baixar --filial 2");
    EXPECT_EQ(desligado.codigo, 1);
    EXPECT_NE(desligado.err.find("[dfe] ativo=0"), std::string::npos) << desligado.err;
    EXPECT_EQ(PedidosDistribuicao(), 0);
}

} // namespace
} // namespace trondel::test
