// A recording of a recovered cancellation stopped between its writes (the program killed while a second
// connection holds a table it is about to write) is finished by the next export, which leaves the
// database as an uninterrupted run would.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "../cancelamento/ApoioCancelamento.h"
#include "../cancelamento/ApoioServicos.h"
#include "../export/ApoioExportacao.h"
#include "ServidorSefaz.h"
#include "TestDatabase.h"

namespace trondel::test {
namespace {

namespace fs = std::filesystem;

const std::string kServico = "NFeConsultaProtocolo4";
const std::string kChaveNFCe = "31220907400075000109650000000005981136581160";

std::string EnvelopeConsulta(std::string documento) {
    documento.erase(documento.find_last_not_of("\r\n") + 1);
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
           "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\">" +
           documento + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

bool Aguarda(const std::function<bool()>& condicao, int segundos = 30) {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
    while (std::chrono::steady_clock::now() < fim) {
        if (condicao())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Branch 12 in SP with the stand-in's certificate; its cancelled NFC-e 598 of 05/03/2024 lacks its
// cancellation XML, is kept by the document-storage add-on and the fiscal audit, and was paid in cash
// (a day's total of 200.00) and by card (no total yet). The authority answers with the cancellation
// after a second, long enough to take a table away from the program meanwhile.
class Interrupcao : public SefazDbTest {
protected:
    ServidorSefaz servidor;
    PastaTemporaria destino, saida;

    void SetUp() override {
        SefazDbTest::SetUp();
        std::string tabela;
        for (const char* linha : {"SP\t65\t1\t", "SP\t65\t2\t"})
            tabela.append(linha).append(kServico + "\t" + servidor.Url(kServico) + "\n");
        GravaArquivo(folder.string() + "/enderecos.tsv", tabela);
        EscreverIni("[sefaz]\r\ncadeia_ca=" + ArquivoPki("ca.pem") +
                    "\r\nenderecos=enderecos.tsv\r\n[trondel]\r\nespera_cancelamento_ms=0\r\n[paths]\r\n"
                    "raiz_drives=" +
                    folder.string() + "\r\n");
        CertificadoNoBanco(Base64DeArquivo(CertificadoCliente(365)), kSenhaCertificado);
        // The real reply, from homologation, as production would answer for this production document.
        std::string resposta = RespostaSefaz("retConsSitNFe-cancelada-2-nfce.xml");
        for (size_t p; (p = resposta.find("<tpAmb>2</tpAmb>")) != std::string::npos;)
            resposta.replace(p, 16, "<tpAmb>1</tpAmb>");
        servidor.Resposta(kChaveNFCe, kServico, EnvelopeConsulta(resposta));
        servidor.Atraso(kChaveNFCe, kServico, 1);
    }

    void Dados() {
        Sql("DELETE FROM nota_fiscal; DELETE FROM xml_nfe; DELETE FROM xml_nfe_canc; DELETE FROM "
            "tipospgto_nfe;"
            "DELETE FROM nota_fiscal_pgtos; DELETE FROM total_diario_pagamento;"
            "DELETE FROM esp_total_diario_pagamento; DELETE FROM volmera_doc_fiscal; DELETE FROM "
            "paf_nota_fiscal;"
            "DELETE FROM esp_paf_nota_fiscal;"
            "INSERT INTO nota_fiscal (nota_fiscal_id, filial_id, data_emissao, data_saida_entrada, tipo_nota,"
            " status_nfe, modelo, ambiente_nfe, conferida, entrada_saida, cancelada, chave, num_nota, "
            "razao_dest,"
            " apagado) VALUES (2, 12, '2024-03-05', '2024-03-05', 'F', 'P', '65', 1, 'S', 'S', 'S', '" +
            kChaveNFCe +
            "', 598, 'Cliente', 'N');"
            "INSERT INTO xml_nfe (filial_id, nota_fiscal_id, xml, apagado) VALUES (12, 2, '<nfeProc/>', 'N');"
            "INSERT INTO volmera_doc_fiscal (filial_id, nota_fiscal_id, situacao_envio, ws_codigo_retorno,"
            " apagado) VALUES (12, 2, 5, '999', 'N');"
            "INSERT INTO paf_nota_fiscal (filial_id, nota_fiscal_id, data_emissao, num_nota, "
            "ind_cancelamento,"
            " conferida, md5sign) VALUES (12, 2, '2024-03-05', 598, 'N', 'N', 'velha');"
            "INSERT INTO esp_paf_nota_fiscal (filial_id, nota_fiscal_id, data_emissao, md5sign, conferida)"
            " VALUES (12, 2, '2024-03-05', 'velha', 'N');"
            "INSERT INTO tipospgto_nfe (tipospgto_nfe_id, cod_meio_pgto, descricao) VALUES (1, '01', "
            "'DINHEIRO'),"
            " (3, '03', 'CARTAO CREDITO');"
            "INSERT INTO nota_fiscal_pgtos (nota_fiscal_pgtos_id, filial_id, nota_fiscal_id, "
            "tipospgto_nfe_id,"
            " valor, valor_pago, compoe_total_diario) VALUES (1, 12, 2, 1, 150, 150, 'S'),"
            " (2, 12, 2, 3, 150, 150, 'S');"
            "INSERT INTO total_diario_pagamento (total_diario_pagamento_id, filial_id, data_mov, "
            "meio_pagamento,"
            " tipo_documento, valor_total) VALUES (25, 12, '2024-03-05', 'DINHEIRO', 3, 200);"
            "INSERT INTO esp_total_diario_pagamento (filial_id, total_diario_pagamento_id, data_mov,"
            " meio_pagamento, tipo_documento, valor_total) VALUES (12, 25, '2024-03-05', 'DINHEIRO', 3, "
            "200)");
        fs::remove(folder / "consultas_sefaz.log"); // each case may query the key afresh
        fs::remove_all(fs::path(servidor.Respostas()).parent_path() / "pedidos");
    }

    pid_t Inicia() {
        const std::string err = saida.Caminho() + "err";
        const pid_t pid = fork();
        if (pid == 0) {
            if (!freopen((saida.Caminho() + "out").c_str(), "w", stdout))
                _exit(126);
            if (!freopen(err.c_str(), "w", stderr))
                _exit(126);
            const std::string dir = folder.string(), dest = destino.Caminho();
            execl(TRONDEL_CLI, TRONDEL_CLI, "--dir", dir.c_str(), "exportar", "--filial", "12", "--de",
                  "2024-03-01", "--ate", "2024-03-31", "--tipos", "nfce", "--destino", dest.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }
    int Espera(pid_t pid) {
        int estado = 0;
        waitpid(pid, &estado, 0);
        return WIFSIGNALED(estado) ? 128 + WTERMSIG(estado) : WEXITSTATUS(estado);
    }
    std::string Erros() { return LeArquivo(saida.Caminho() + "err"); }

    // Everything the recording and its follow-ups write, except the moments they were written.
    std::string Estado() {
        const char* consultas[] = {
            "SELECT CONCAT_WS('|', cancelada, proto_canc_nfe, DATE(data_cancelamento)) FROM nota_fiscal",
            "SELECT IFNULL(MAX(MD5(xml_canc)), '-') FROM xml_nfe_canc",
            "SELECT GROUP_CONCAT(CONCAT_WS('=', T.meio_pagamento, CAST(T.valor_total AS DOUBLE),"
            " CAST(E.valor_total AS DOUBLE), T.md5sign) ORDER BY T.meio_pagamento) FROM "
            "total_diario_pagamento T"
            " LEFT JOIN esp_total_diario_pagamento E ON E.filial_id = T.filial_id"
            " AND E.total_diario_pagamento_id = T.total_diario_pagamento_id",
            "SELECT COUNT(*) FROM esp_total_diario_pagamento",
            "SELECT GROUP_CONCAT(compoe_total_diario ORDER BY nota_fiscal_pgtos_id) FROM nota_fiscal_pgtos",
            "SELECT CONCAT_WS('|', situacao_assinatura, situacao_envio, situacao_manifestacao, tipo_chamada,"
            " ws_codigo_retorno, ws_msg_retorno, lojas_leram) FROM volmera_doc_fiscal",
            "SELECT CONCAT_WS('|', P.ind_cancelamento, P.conferida, P.alt_usuario_id, P.md5sign <> 'velha',"
            " P.md5sign = E.md5sign, E.conferida) FROM paf_nota_fiscal P JOIN esp_paf_nota_fiscal E"
            " ON E.filial_id = P.filial_id AND E.nota_fiscal_id = P.nota_fiscal_id",
            "SELECT COUNT(*) FROM trondel_pos_cancelamento",
        };
        std::string texto;
        for (const char* sql : consultas)
            texto += Texto(sql) + "\n";
        return texto;
    }
};

TEST_F(Interrupcao, KilledAtEachWriteTheNextExportLeavesWhatAnUninterruptedRunLeaves) {
    Dados();
    const int codigo = Espera(Inicia());
    ASSERT_EQ(codigo, 0) << Erros();
    const std::string esperado = Estado();
    // Recorded and followed: cash lowered to 50, card inserted at -150, both flags off, nothing open.
    EXPECT_NE(esperado.find("CARTAO CREDITO=-150=-150="), std::string::npos) << esperado;
    EXPECT_NE(esperado.find("DINHEIRO=50=50="), std::string::npos) << esperado;
    EXPECT_NE(esperado.find("\nN,N\n"), std::string::npos) << esperado;
    EXPECT_NE(esperado.find("\n1|2|-1|1|||"), std::string::npos) << esperado;
    EXPECT_NE(esperado.find("\nS|S|0|1|1|S\n"), std::string::npos) << esperado;
    EXPECT_EQ(esperado.substr(esperado.size() - 2), "0\n");

    SqlConnection outra(db.Params());
    const std::string base = db.Name();
    struct Caso {
        const char* tabela; // held while the program reaches it; nullptr: no interruption
        const char* antes;  // SQL run before the export
    };
    const Caso casos[] = {
        {"trondel_pos_cancelamento", ""},
        {"nota_fiscal", ""},
        {"xml_nfe_canc", ""},
        {"volmera_doc_fiscal", ""},
        {"paf_nota_fiscal", ""},
        {"esp_paf_nota_fiscal", ""},
        {"nota_fiscal_pgtos", ""},
        {"total_diario_pagamento", ""},
        {"esp_total_diario_pagamento", ""},
        // Older software left a blank row: it counts as missing and every follow-up runs.
        {nullptr, "INSERT INTO xml_nfe_canc (filial_id, nota_fiscal_id, xml_canc) VALUES (12, 2, '')"},
        {nullptr, "INSERT INTO xml_nfe_canc (filial_id, nota_fiscal_id, xml_canc) VALUES (12, 2, NULL)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabela ? c.tabela : c.antes);
        Dados();
        if (*c.antes)
            Sql(c.antes);
        if (c.tabela) {
            const pid_t pid = Inicia();
            // The lookup is under way: the table is taken before the answer comes back.
            ASSERT_TRUE(Aguarda([&] { return !servidor.UltimoPedido(kChaveNFCe, kServico).empty(); }))
                << Erros();
            outra.Execute(std::string("LOCK TABLES ") + c.tabela + " WRITE");
            const std::string bloqueado = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" +
                                          base + "' AND STATE LIKE 'Waiting for table%'";
            const bool parou = Aguarda([&] { return Texto(bloqueado) != "0"; });
            kill(pid, SIGKILL);
            EXPECT_EQ(Espera(pid), 137);
            outra.Execute("UNLOCK TABLES");
            ASSERT_TRUE(parou) << "the program never reached " << c.tabela << "\n" << Erros();
            // A statement the server had taken before the kill runs to its end; wait for it.
            ASSERT_TRUE(Aguarda([&] {
                return Texto("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" + base +
                             "' AND COMMAND = 'Query' AND ID <> CONNECTION_ID()") == "0";
            }));
            EXPECT_NE(Estado(), esperado); // something was left to do
        }
        // With the event stored, the next run finishes the follow-ups and says so; otherwise it records
        // the document afresh.
        const bool gravado = Texto("SELECT COUNT(*) FROM xml_nfe_canc WHERE TRIM(xml_canc) <> ''") != "0";
        EXPECT_EQ(Espera(Inicia()), 0) << Erros();
        EXPECT_EQ(Estado(), esperado);
        EXPECT_EQ(LeArquivo(saida.Caminho() + "out")
                          .find("1 cancelamento(s) gravado(s) em parte por uma "
                                "execução interrompida: atualizações concluídas.") != std::string::npos,
                  gravado);
    }
}

// Ctrl+C or a plain kill while a document is being recorded: its writes end first, then the program
// exits as it always does, with nothing left for the next export.
TEST_F(Interrupcao, SigtermOrSigintWaitsForTheDocumentsWritesThenExits) {
    Dados();
    ASSERT_EQ(Espera(Inicia()), 0) << Erros();
    const std::string esperado = Estado();

    SqlConnection outra(db.Params());
    const std::string bloqueado = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" +
                                  db.Name() + "' AND STATE LIKE 'Waiting for table%'";
    for (const auto& [sinal, codigo] : {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}}) {
        SCOPED_TRACE(sinal);
        Dados();
        for (const auto& e : fs::directory_iterator(destino.Caminho()))
            fs::remove_all(e.path());
        const pid_t pid = Inicia();
        ASSERT_TRUE(Aguarda([&] { return !servidor.UltimoPedido(kChaveNFCe, kServico).empty(); })) << Erros();
        outra.Execute("LOCK TABLES esp_total_diario_pagamento WRITE");
        ASSERT_TRUE(Aguarda([&] { return Texto(bloqueado) != "0"; })) << Erros();
        kill(pid, sinal);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int estado = 0;
        EXPECT_EQ(waitpid(pid, &estado, WNOHANG), 0); // still writing
        outra.Execute("UNLOCK TABLES");
        EXPECT_EQ(Espera(pid), codigo) << Erros();
        EXPECT_EQ(Estado(), esperado);
        EXPECT_TRUE(fs::is_empty(destino.Caminho()));
    }
}

} // namespace
} // namespace trondel::test
