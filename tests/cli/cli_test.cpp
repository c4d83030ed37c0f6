/*
 * Runs the built trondel-cli binary as a separate process against a test database. It checks what
 * the binary prints, the exit codes it returns and the files it leaves when listing, exporting a
 * month's XML into a zip, mailing it, configuring the connection and rejecting bad input. Each
 * test gets a database loaded with edge-case data, a program folder holding connection.conf and
 * sistema_vek.ini, a scratch folder for captured output and a destination folder. Roda runs one
 * shell command and waits; Inicia and Espera split start from wait, so tests can signal a running
 * export or run two at once. Exit codes seen: 0 success, 1 error, 2 misuse, 3 nothing to export, 4
 * archive written without everything.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../export/ApoioExportacao.h"
#include "ServidorSefaz.h"
#include "ServidorSmtp.h"
#include "TestDatabase.h"
#include "dfe/ArmazemDfe.h"

namespace trondel::test {
namespace {

namespace fs = std::filesystem;

// Exit code of one run, with the full text of its stdout and stderr.
struct Execucao {
    int codigo;
    std::string out, err;
};

// Runs trondel-cli with the program folder given by --dir (or the environment when dir is empty).
class LinhaComando : public ::testing::Test {
protected:
    void SetUp() override {
        // Loads the shared edge-case documents; the counts the tests expect, such as 9 files and
        // DUPLA merged, come from this script.
        db.Admin().ExecuteScript(
            LeArquivo(std::string(TRONDEL_TEST_DATA) + "/export/busca-casos-limite.sql"));
        // Stores branch 3's name as a Latin-1 byte literal, so the listings show whether text is
        // converted to UTF-8.
        db.Admin().Execute("update filial set nome = _latin1 X'53E36F205061756C6F' where filial_id = 3");
        // The installation branch's NFC-e service, which every export with lookups builds first.
        db.Admin().Execute("update filial set uf = 'SP' where filial_id = 2");
        // SP gets an NF-e and NFC-e web service row, and branch 2 gets an NFC-e configuration in
        // environment 2, so building that service does not fail.
        db.Admin().Execute(
            "insert into nfe_util_uf_ws (uf, ws_emissao_nfe, ws_emissao_nfce) values ('SP', 'SP', 'SP')");
        db.Admin().Execute("insert into filial_config_nfce (filial_id, ident_ambiente) values (2, 2)");
        // connection.conf goes into the program folder that --dir and TRONDEL_DIR point at.
        db.WriteConnectionConf(programa.Caminho());
        GravaArquivo(programa.Caminho() + "sistema_vek.ini",
                     "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n");
    }
    // entrada: what stdin gives (a file, never a terminal).
    Execucao Roda(const std::string& args, const std::string& ambiente = "",
                  const std::string& entrada = "") {
        // Output goes to files, not pipes, so std::system can wait for the exit with no reader.
        // Stdin always comes from a file, even an empty one, so the CLI never sees a terminal.
        const std::string out = saida.Caminho() + "out", err = saida.Caminho() + "err",
                          in = saida.Caminho() + "in";
        GravaArquivo(in, entrada);
        // ambiente is placed before the command, so shell assignments such as VAR='x' apply to
        // this run only; paths are single-quoted for the shell.
        const std::string cmd = ambiente + " '" + std::string(TRONDEL_CLI) + "' " + args + " >'" + out +
                                "' 2>'" + err + "' <'" + in + "'";
        const int status = std::system(cmd.c_str());
        // std::system returns a wait status, which WEXITSTATUS turns into the CLI's exit code.
        return {WEXITSTATUS(status), LeArquivo(out), LeArquivo(err)};
    }
    // Ends in a space, so the command can follow it directly.
    std::string Dir() const { return "--dir '" + programa.Caminho() + "' "; }
    // The CLI's work folder inside the program folder, where a run keeps its files while
    // exporting.
    std::string W() const { return programa.Caminho() + "temp_Trondel/"; }
    std::vector<std::string> RestoDoTrabalho() const { return test::RestoDoTrabalho(W()); }
    // trondel-cli started without a shell, its output into files named after n.
    pid_t Inicia(const std::vector<std::string>& args, int n = 0) {
        const std::string out = saida.Caminho() + "out" + std::to_string(n),
                          err = saida.Caminho() + "err" + std::to_string(n);
        const pid_t pid = fork();
        // In the child: send stdout and stderr to this run's files, then replace the process with
        // the CLI. Exit 126 marks a failed redirect and 127 a failed execv.
        if (pid == 0) {
            if (!freopen(out.c_str(), "w", stdout))
                _exit(126);
            if (!freopen(err.c_str(), "w", stderr))
                _exit(126);
            // execv takes a null-terminated array of char*. The strings stay owned by args, which
            // lives on in the child because execv does not return on success.
            std::vector<char*> argv{const_cast<char*>(TRONDEL_CLI)};
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(TRONDEL_CLI, argv.data());
            _exit(127);
        }
        return pid;
    }
    // Waits for the pid and maps a death by signal to 128 plus the signal number: SIGTERM 15 gives
    // 143, SIGINT 2 gives 130, SIGKILL 9 gives 137.
    Execucao Espera(pid_t pid, int n = 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        return {WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status),
                LeArquivo(saida.Caminho() + "out" + std::to_string(n)),
                LeArquivo(saida.Caminho() + "err" + std::to_string(n))};
    }
    // Branch 2's export for May 2024 as an argument vector for Inicia, so no shell quoting is
    // needed.
    std::vector<std::string> Exportar() const {
        return {"--dir", programa.Caminho(), "exportar",  "--filial",       "2", "--de", "2024-05-01",
                "--ate", "2024-05-31",       "--destino", destino.Caminho()};
    }

    // Fresh for each test, since gtest builds a new fixture per test.
    TestDatabase db;
    PastaTemporaria programa, saida, destino;
};

TEST_F(LinhaComando, BranchListInUtf8) {
    // filiais prints "id - name" lines; branch 3's Latin-1 name must arrive as UTF-8.
    const auto r = Roda(Dir() + "filiais");
    EXPECT_EQ(r.codigo, 0) << r.err;
    EXPECT_NE(r.out.find("2 - Centro\n"), std::string::npos);
    EXPECT_NE(r.out.find("3 - São Paulo\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Escritorio"), std::string::npos);

    // The environment variable points at the program folder as well.
    const auto env = Roda("filiais", "TRONDEL_DIR='" + programa.Caminho() + "'");
    EXPECT_EQ(env.out, r.out);
}

TEST_F(LinhaComando, ListingFormatsAndOrder) {
    const std::string base =
        Dir() + "listar --filial 2 --de 2024-05-01 --ate 31/05/2024 --emissao propria --tipos nfe ";
    // 'numnota,desc' orders by number descending, so 600 comes before 101; the header lists each
    // column the CSV carries.
    const auto csv = Roda(base + "--formato csv --ordem numnota,desc");
    ASSERT_EQ(csv.codigo, 0) << csv.err;
    EXPECT_EQ(
        csv.out,
        "numnota,modelo,tipo_emissao,dtemissao,data_saida_entrada,entrada_saida,dest_razao,chave,cancelada,"
        "marcado\n"
        "600,55,Própria,21/05/2024,21/05/2024,S,Cliente,DUPLA,N,N\n"
        "101,55,Própria,10/05/2024,10/05/2024,S,José,P55AUT,N,N\n");

    // Ascending JSON: the first object must open with numnota 101, the key following the brace at
    // once.
    const auto json = Roda(base + "--formato json --ordem numnota");
    ASSERT_EQ(json.codigo, 0) << json.err;
    EXPECT_EQ(json.out.find("\"numnota\": 101"), json.out.find("{") + 1);
    EXPECT_NE(json.out.find("\"dest_razao\": \"José\""), std::string::npos);

    // Without --formato the output is a table, with a key column, the type shown as NF-e, and a
    // count line.
    const auto tabela = Roda(base);
    ASSERT_EQ(tabela.codigo, 0) << tabela.err;
    EXPECT_NE(tabela.out.find("Chave de acesso"), std::string::npos);
    EXPECT_NE(tabela.out.find("NF-e"), std::string::npos);
    EXPECT_NE(tabela.out.find("2 documento(s)"), std::string::npos);

    // A column name carrying a semicolon and more SQL is rejected as an invalid ordering column:
    // exit 2, and stderr starts with the rejected text.
    const auto ruim = Roda(base + "--ordem 'numnota;drop table filial'");
    EXPECT_EQ(ruim.codigo, 2);
    EXPECT_EQ(ruim.err.rfind("Coluna de ordenação inválida: numnota;drop table filial (use COLUNA", 0), 0u);
}

TEST_F(LinhaComando, RejectedFiltersExitTwoWithTheWindowsWarning) {
    struct Caso {
        const char* args;
        const char* aviso;
    };
    // Each bad filter must exit 2 with exactly its message on stderr and nothing on stdout. Dates
    // are checked against the calendar, so 2024-02-30 fails like 2026-13-45, and an empty
    // --emissao or --tipos list counts as no filter.
    for (const auto& c : {Caso{"--de 2024-05-01 --ate 2024-05-31", "É necessário definir a filial."},
                          Caso{"--filial abc --de 2024-05-01 --ate 2024-05-31", "Filial inválida: abc"},
                          Caso{"--filial 0 --de 2024-05-01 --ate 2024-05-31", "Filial inválida: 0"},
                          Caso{"--filial 2 --de 2024-02-30 --ate 2024-05-31",
                               "Data inválida: 2024-02-30 (use AAAA-MM-DD ou DD/MM/AAAA)"},
                          Caso{"--filial 2 --de 2026-13-45 --ate 2024-05-31",
                               "Data inválida: 2026-13-45 (use AAAA-MM-DD ou DD/MM/AAAA)"},
                          Caso{"--filial 2 --de 2024-05-01 --ate amanha",
                               "Data inválida: amanha (use AAAA-MM-DD ou DD/MM/AAAA)"},
                          Caso{"--filial 2 --de 2024-05-01", "Informe a data final (--ate)."},
                          Caso{"--filial 2 --ate 2024-05-01", "Informe a data inicial (--de)."},
                          Caso{"--filial 2 --de 2024-05-01 --ate 2024-05-31 --tipos nfe,cte",
                               "Tipo de documento inválido: cte (use nfe, nfce e sat)."},
                          Caso{"--filial 2 --de 2024-05-01 --ate 2024-05-31 --emissao propria,outra",
                               "Emissão inválida: outra (use propria e terceiro)."},
                          Caso{"--filial 2 --de 2024-05-01 --ate 2024-05-31 --saidas entrada",
                               "Valor inválido para --saidas: entrada (use emissao ou saida)."},
                          Caso{"--filial 2 --de 2024-05-31 --ate 2024-05-01",
                               "A data inicial não pode ser maior que a data final."},
                          Caso{"--filial 2 --de 2024-05-01 --ate 2024-05-31 --emissao ''",
                               "É necessário definir pelo menos um filtro para \"Emissão do documento\"."},
                          Caso{"--filial 2 --de 2024-05-01 --ate 2024-05-31 --tipos ''",
                               "É necessário definir pelo menos um filtro para \"Tipo do documento\"."}}) {
        const auto r = Roda(Dir() + "listar " + c.args);
        EXPECT_EQ(r.codigo, 2) << c.args;
        EXPECT_EQ(r.err, std::string(c.aviso) + "\n") << c.args;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(LinhaComando, EveryBranchInOneRunGoesOnWhenOneFails) {
    // A third branch with a document; branch 3's archive name is taken by a folder, so it cannot be
    // published.
    db.Admin().Execute("insert into filial (filial_id, nome, cgc, apagado, escritorio) values "
                       "(6, 'Norte', '44.444.444/0001-44', 'N', 'N')");
    // Document 60 of branch 6 in May, not cancelled, with one XML row, so branch 6 exports one
    // file.
    db.Admin().Execute(
        "insert into nota_fiscal (nota_fiscal_id, filial_id, data_emissao, data_saida_entrada, "
        "entrada_saida, num_nota, modelo, chave, razao_dest, conferida, cancelada, apagado, "
        "fornece_id) values (60, 6, '2024-05-07', '2024-05-07', 'S', 1, '55', 'NORTE1', 'x', 'S', "
        "'N', 'N', 0)");
    db.Admin().Execute("insert into xml_nfe (filial_id, nota_fiscal_id, xml, apagado) values "
                       "(6, 60, '<nfeProc/>', 'N')");
    // The name branch 3's archive would get is taken by a non-empty folder, so the copy to the
    // destination fails for that branch.
    const std::string ocupado = destino.Caminho() + "XMLs_98765432000110_01052024_31052024.zip";
    fs::create_directory(ocupado);
    GravaArquivo(ocupado + "/dentro", "x");

    // --filial todas exports every branch in one run; --sem-consulta keeps the run off SEFAZ.
    const auto r = Roda(Dir() +
                        "exportar --filial todas --de 2024-05-01 --ate 2024-05-31 --sem-consulta "
                        "--destino '" +
                        destino.Caminho() + "'");
    // Exit 1 because one branch failed, yet branches 2 and 6 were still written and their archives
    // test whole.
    EXPECT_EQ(r.codigo, 1) << r.err;
    const std::string centro = destino.Caminho() + "XMLs_12345678000195_01052024_31052024.zip";
    const std::string norte = destino.Caminho() + "XMLs_44444444000144_01052024_31052024.zip";
    EXPECT_TRUE(UnzipTesta(centro));
    EXPECT_TRUE(UnzipTesta(norte));
    // One line per branch at the end, in the list's order.
    const auto fim = r.out.find("Filial 2 - Centro: ");
    ASSERT_NE(fim, std::string::npos) << r.out;
    // For each written branch the summary gives the archive path, file count and problem count;
    // for branch 3 it says only that it failed.
    EXPECT_EQ(r.out.substr(fim), "Filial 2 - Centro: " + centro +
                                     ", 9 arquivo(s), 13 problema(s)\n"
                                     "Filial 3 - São Paulo: falhou (veja as mensagens acima)\n"
                                     "Filial 6 - Norte: " +
                                     norte + ", 1 arquivo(s), 1 problema(s)\n");
    // The reason for branch 3's failure is on stderr, earlier in the run.
    EXPECT_NE(r.err.find("Não foi possível copiar o zip para o local indicado."), std::string::npos) << r.err;

    // Keys name documents of one branch.
    const auto chaves = Roda(Dir() +
                             "exportar --filial todas --de 2024-05-01 --ate 2024-05-31 --chaves X "
                             "--destino '" +
                             destino.Caminho() + "'");
    EXPECT_EQ(chaves.codigo, 2);
}

TEST_F(LinhaComando, TheArchiveIsMailedToTheAccountantAndStaysWhenMailingFails) {
    // A local SMTP server with STARTTLS that accepts this user and password; its CA chain reaches
    // the CLI through cadeia_ca in sistema_vek.ini.
    ServidorSmtp smtp(ModoSmtp::StartTls, "loja@farmacia.test", "segredo-smtp");
    // Branch 2 gets the accountant's address and the shop's mail settings, with the test server's
    // port bound as a parameter.
    db.Admin().Execute("update filial set email_cont = 'contador@escritorio.test', nome_cont = 'Ana', "
                       "email_nfe = 'loja@farmacia.test', host_email_nfe = '127.0.0.1', porta_email_nfe = ?, "
                       "senha_email_nfe = 'segredo-smtp', utiliza_ssl_tls = 'N' where filial_id = 2",
                       {Variant(smtp.Porta())});
    GravaArquivo(programa.Caminho() + "sistema_vek.ini",
                 "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n"
                 "[email]\r\ncadeia_ca=" +
                     ArquivoPki("ca.pem") + "\r\n");
    const std::string base = Dir() +
                             "exportar --filial 2 --de 2024-05-01 --ate 2024-05-31 --sem-consulta "
                             "--enviar --destino '" +
                             destino.Caminho() + "'";
    const std::string zip = destino.Caminho() + "XMLs_12345678000195_01052024_31052024.zip";

    const auto r = Roda(base);
    EXPECT_EQ(r.codigo, 4) << r.err; // what the listing merged, as without --enviar
    // Exactly one message: to the accountant only, from the shop's address, with branch name and
    // period in the subject, the accountant's name in the body and the zip attached byte for byte.
    const auto mensagens = smtp.Mensagens();
    ASSERT_EQ(mensagens.size(), 1u) << r.err;
    EXPECT_EQ(mensagens[0].rcptTos, std::vector<std::string>{"contador@escritorio.test"});
    EXPECT_EQ(mensagens[0].mailFrom, "loja@farmacia.test");
    EXPECT_NE(mensagens[0].subject.find("Centro"), std::string::npos) << mensagens[0].subject;
    EXPECT_NE(mensagens[0].subject.find("01/05/2024 a 31/05/2024"), std::string::npos)
        << mensagens[0].subject;
    EXPECT_NE(mensagens[0].body.find("Ana"), std::string::npos);
    EXPECT_EQ(mensagens[0].anexoNome, "XMLs_12345678000195_01052024_31052024.zip");
    EXPECT_EQ(mensagens[0].anexo, LeArquivo(zip));
    EXPECT_NE(r.out.find("contador@escritorio.test"), std::string::npos) << r.out;

    // A wrong password: a clear error without it, exit 1, and the archive where it was.
    db.Admin().Execute("update filial set senha_email_nfe = 'senha-errada' where filial_id = 2");
    // The zip is removed first, so finding it afterwards proves the failed mailing run wrote it
    // again and left it in place.
    fs::remove(zip);
    const auto errada = Roda(base);
    EXPECT_EQ(errada.codigo, 1);
    EXPECT_NE(errada.err.find("recusou o usuário ou a senha"), std::string::npos) << errada.err;
    // The rejected password must not be echoed.
    EXPECT_EQ(errada.err.find("senha-errada"), std::string::npos);
    EXPECT_TRUE(UnzipTesta(zip));
    // Still one message: the failed run delivered nothing.
    EXPECT_EQ(smtp.Mensagens().size(), 1u);

    // Without an accountant e-mail the branch is reported and skipped; the export itself is fine.
    db.Admin().Execute("update filial set email_cont = '' where filial_id = 2");
    const auto sem = Roda(base);
    // Exit 4, the export's own code: the missing accountant address is reported but does not fail
    // the run.
    EXPECT_EQ(sem.codigo, 4);
    EXPECT_NE(sem.err.find("não tem e-mail do contador"), std::string::npos) << sem.err;
}

TEST_F(LinhaComando, PreviousMonthIsAWholeCalendarMonth) {
    // --mes-anterior alone picks the dates; combined with --de the run is refused with exit 2.
    const auto r = Roda(Dir() + "listar --filial 2 --mes-anterior --formato csv");
    EXPECT_EQ(r.codigo, 0) << r.err;
    const auto junto = Roda(Dir() + "listar --filial 2 --mes-anterior --de 2024-05-01");
    EXPECT_EQ(junto.codigo, 2);
    EXPECT_EQ(junto.err, "Use --mes-anterior ou --de e --ate, não os dois.\n");
}

TEST_F(LinhaComando, ExportWritesTheArchiveAndPrintsTheFinalMessage) {
    const std::string base =
        Dir() + "exportar --filial 2 --de 2024-05-01 --ate 2024-05-31 --destino '" + destino.Caminho() + "' ";
    // No --sem-consulta here, so lookups run, using the SP NFC-e service prepared in SetUp.
    const auto r = Roda(base);
    // The supplier's copy of DUPLA was merged into the own row: archive written, but not everything.
    ASSERT_EQ(r.codigo, 4) << r.err;
    const std::string zip = destino.Caminho() + "XMLs_12345678000195_01052024_31052024.zip";
    // stdout holds the file count and archive path, then the line for the document left out by the
    // merge.
    EXPECT_EQ(
        r.out,
        "Existem 9 xml exportados para o arquivo \"" + zip +
            "\"\n1 documento(s) não exportado(s) por chave de acesso repetida ou cortada na listagem.\n");
    // No progress when stderr is no terminal: what the listing merged, then what the file checks found
    // (these rows hold stand-in XML, not real documents).
    EXPECT_EQ(
        r.err.rfind(
            "1 documento(s) com a mesma chave de acesso de outro foram unidos numa só linha da listagem.\n"
            "12 problema(s) nos arquivos exportados:\n  Emissao Propria/CF-e-SAT/Autorizados/SATAUT.xml: ",
            0),
        0u)
        << r.err;
    EXPECT_TRUE(UnzipTesta(zip));
    // The SAT document SATSOCANC is filed under CF-e-SAT/Cancelados.
    EXPECT_EQ(LeZip(zip).count("Emissao Propria/CF-e-SAT/Cancelados/SATSOCANC.xml"), 1u);
    // After a finished export the work folder holds nothing.
    EXPECT_EQ(RestoDoTrabalho(), std::vector<std::string>{});

    // With --chaves only the named documents go in; an unknown key is warned about on stderr, and
    // the run still exits 0.
    const auto marcadas = Roda(base + "--chaves P55AUT,SATAUT,NAO-EXISTE");
    ASSERT_EQ(marcadas.codigo, 0) << marcadas.err;
    EXPECT_NE(marcadas.err.find("Chave fora da listagem: NAO-EXISTE\n"), std::string::npos);
    std::vector<std::string> arquivos;
    // Names ending in '/' are folder entries; only files are compared, in the zip's order.
    for (const auto& [nome, dados] : LeZip(zip))
        if (nome.back() != '/')
            arquivos.push_back(nome);
    EXPECT_EQ(arquivos, (std::vector<std::string>{"Emissao Propria/CF-e-SAT/Autorizados/SATAUT.xml",
                                                  "Emissao Propria/NFe/Autorizados/P55AUT.xml",
                                                  "Relatorio.csv", "Relatorio.html", "SHA256SUMS"}));

    const auto nenhuma = Roda(base + "--chaves NAO-EXISTE");
    // When every key is unknown, nothing is marked: exit 3.
    EXPECT_EQ(nenhuma.codigo, 3);
    EXPECT_NE(nenhuma.err.find("Não existem notas marcadas.\n"), std::string::npos);

    // January has no documents: exit 3, empty stdout and only the one stderr line.
    const auto vazio = Roda(Dir() + "exportar --filial 2 --de 2024-01-01 --ate 2024-01-31 --destino '" +
                            destino.Caminho() + "'");
    EXPECT_EQ(vazio.codigo, 3);
    EXPECT_EQ(vazio.out, "");
    EXPECT_EQ(vazio.err, "Não existem notas para gerar o arquivo zip.\n");
}

// The fetched NF-e the back office lacks go with the whole listing, not with only the keys asked for.
TEST_F(LinhaComando, ExportTakesTheFetchedNfeTheBackOfficeLacks) {
    const std::string chave = "35240599888777000166550010000000111000000115";
    const std::string xml =
        "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe "
        "Id=\"NFe" +
        chave +
        "\"><ide><dhEmi>2024-05-10T10:00:00-03:00</dhEmi></ide><emit><CNPJ>99888777000166"
        "</CNPJ><xNome>Distribuidora</xNome></emit></infNFe></NFe></nfeProc>";
    {
        SqlConnection conexao(db.Params());
        // Stores the fetched NF-e under branch 2's CNPJ, the one in its archive name.
        TArmazemDfe(conexao).Grava("12345678000195", {{1, "procNFe_v4.00.xsd", xml}}, 1, 1, 138);
    }
    const std::string base = Dir() +
                             "exportar --filial 2 --de 2024-05-01 --ate 2024-05-31 --sem-consulta "
                             "--destino '" +
                             destino.Caminho() + "' ";
    const std::string zip = destino.Caminho() + "XMLs_12345678000195_01052024_31052024.zip";
    const std::string entrada = "Emissao Terceiros/NFe (entrada fornecedor)/" + chave + ".xml";

    // With the whole listing, the fetched NF-e is counted on stdout, filed under Emissao Terceiros
    // by its key, and given a line in Relatorio.csv.
    const auto todas = Roda(base);
    ASSERT_EQ(todas.codigo, 4) << todas.err; // DUPLA is merged in the listing, as ever
    EXPECT_NE(todas.out.find("\n1 NF-e de terceiros sem registro no sistema (1 com XML no arquivo).\n"),
              std::string::npos)
        << todas.out;
    const auto arquivo = LeZip(zip);
    ASSERT_EQ(arquivo.count(entrada), 1u);
    // The archived copy is the stored XML followed by a CRLF.
    EXPECT_EQ(arquivo.at(entrada), xml + "\r\n");
    EXPECT_NE(arquivo.at("Relatorio.csv")
                  .find("\r\nNF-e sem registro no sistema;" + chave + ";55;1;11;10/05/2024;"),
              std::string::npos);

    // With --chaves the fetched NF-e is neither archived nor reported.
    const auto chaves = Roda(base + "--chaves P55AUT");
    ASSERT_EQ(chaves.codigo, 0) << chaves.err;
    EXPECT_EQ(LeZip(zip).count(entrada), 0u);
    EXPECT_EQ(chaves.out.find("sem registro"), std::string::npos);
}

// Every malformed command line exits 2 with the usage; --opcao=valor is the same as --opcao valor.
TEST_F(LinhaComando, UsageErrorsExitTwo) {
    struct Caso {
        const char* args;
        const char* mensagem;
    };
    // Each case checks that stderr starts with the message (rfind at 0 is a prefix test), that it
    // carries the usage text, and that it never echoes 'segredo', the value given to --senha.
    for (const auto& c :
         {Caso{"exportar --filial 2", "Informe a pasta de destino (--destino)."},
          Caso{"listar --nao-existe 1", "Opção desconhecida: --nao-existe"},
          Caso{"apagar", "Comando desconhecido: apagar"},
          Caso{"listar --formato xml", "--formato aceita tabela, csv ou json."},
          Caso{"sefaz", "Informe o que pedir à SEFAZ: status ou consultar CHAVE."},
          Caso{"", "Informe o comando."}, Caso{"listar --filial", "Falta o valor de --filial."},
          Caso{"exportar --sem-consulta=sim", "A opção --sem-consulta não leva valor."},
          Caso{"filiais --servidor x", "--servidor, --porta, --banco, --usuario e --senha-stdin "
                                       "só valem para configurar."},
          Caso{"configurar --senha segredo", "A senha não vai na linha de comando"}}) {
        const auto r = Roda(Dir() + c.args);
        EXPECT_EQ(r.codigo, 2) << c.args << ": " << r.err;
        EXPECT_EQ(r.err.rfind(c.mensagem, 0), 0u) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find("\nUso:\n"), std::string::npos) << c.args;
        EXPECT_EQ(r.err.find("segredo"), std::string::npos);
    }
    // The exit codes the help lists say so.
    EXPECT_NE(Roda("--help").out.find("  2  uso errado"), std::string::npos);

    // The same listing written with separate values and with --opcao=valor, --dir= included, must
    // give identical output.
    const auto separado =
        Roda(Dir() + "listar --filial 2 --de 2024-05-01 --ate 31/05/2024 --formato csv --ordem numnota");
    ASSERT_EQ(separado.codigo, 0) << separado.err;
    const auto junto =
        Roda("--dir='" + programa.Caminho() +
             "' listar --filial=2 --de=2024-05-01 --ate=31/05/2024 --formato=csv --ordem=numnota");
    EXPECT_EQ(junto.codigo, 0) << junto.err;
    EXPECT_EQ(junto.out, separado.out);
    // Day and month without their leading zeros.
    const auto curta =
        Roda(Dir() + "listar --filial 2 --de 1/5/2024 --ate 31/5/2024 --formato csv --ordem numnota");
    EXPECT_EQ(curta.codigo, 0) << curta.err;
    EXPECT_EQ(curta.out, separado.out);
    // Rejected forms: a two-digit year, a missing day, a three-digit day, a trailing slash, and
    // ISO without zero padding.
    for (const char* data : {"1/5/24", "/5/2024", "001/5/2024", "1/5/2024/", "2024-5-1"}) {
        const auto r = Roda(Dir() + "listar --filial 2 --de '" + data + "' --ate 31/5/2024");
        EXPECT_EQ(r.codigo, 2) << data;
        EXPECT_EQ(r.err, "Data inválida: " + std::string(data) + " (use AAAA-MM-DD ou DD/MM/AAAA)\n") << data;
    }
}

TEST_F(LinhaComando, ErrorsExitOne) {
    // A destination that cannot take the archive is told before anything runs, whatever the server:
    // /proc passes every permission check for root, and still takes no file.
    PastaTemporaria semServidor;
    // A plain file where a folder is expected.
    GravaArquivo(destino.Caminho() + "arquivo", "x");
    for (const auto& [pasta, problema] : std::vector<std::pair<std::string, std::string>>{
             {destino.Caminho() + "nao/existe",
              "A pasta \"" + destino.Caminho() + "nao/existe\" não existe.\n"},
             {destino.Caminho() + "arquivo", "\"" + destino.Caminho() + "arquivo\" não é uma pasta.\n"},
             {"/proc", "Não é possível gravar na pasta \"/proc\".\n"}}) {
        const auto r =
            Roda("--dir '" + semServidor.Caminho() +
                 "' exportar --filial 2 --de 2024-05-01 --ate 2024-05-31 --destino '" + pasta + "'");
        EXPECT_EQ(r.codigo, 1);
        EXPECT_EQ(r.err, problema);
    }

    // A server that does not answer: the error, then what it means, never the password.
    PastaTemporaria outro;
    // A connection.conf with hex-encoded values, as configurar writes them, that leads to no
    // reachable server.
    std::ofstream(outro.Caminho() + "connection.conf")
        << "[connection]\nDatabaseIP=3132372E302E302E31\nDatabasename=78\nSenha=7365677265646F\nPorta=31\n";
    const auto sem = Roda("--dir '" + outro.Caminho() + "' filiais");
    EXPECT_EQ(sem.codigo, 1);
    // stderr starts with the generic error and its explanation, then carries the driver's own
    // message.
    EXPECT_EQ(
        sem.err.rfind("Erro ao conectar ao banco de dados.\nO servidor do banco de dados está fora do ar", 0),
        0u)
        << sem.err;
    EXPECT_NE(sem.err.find("Can't connect"), std::string::npos) << sem.err;
    // The stored password must not be echoed.
    EXPECT_EQ(sem.err.find("segredo"), std::string::npos);

    // No settings file: named first, with the way to make it.
    const auto semArquivo = Roda("--dir '" + semServidor.Caminho() + "' filiais");
    EXPECT_EQ(semArquivo.codigo, 1);
    EXPECT_EQ(semArquivo.err, "O arquivo de configuração \"" + semServidor.Caminho() +
                                  "connection.conf\" não existe.\nCrie-o com: trondel-cli --dir '" +
                                  semServidor.Caminho() + "' configurar\n");
}

// configurar tries the login before writing anything, and keeps what else the file says.
TEST_F(LinhaComando, ConfigureWritesALoginThatWorksAndNothingElse) {
    const ConnectParams p = db.Params();
    PastaTemporaria pasta;
    GravaArquivo(pasta.Caminho() + "sistema_vek.ini", "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n");
    const std::string conf = pasta.Caminho() + "connection.conf";
    // Every setting except the password, taken from the test database's own parameters.
    const std::string opcoes = "--dir '" + pasta.Caminho() + "' configurar --servidor " + p.host +
                               " --porta " + std::to_string(p.port) + " --banco " + p.database +
                               " --usuario " + p.user;

    // A wrong password: why, and no file.
    const auto errada = Roda(opcoes + " --senha-stdin", "", "senha-errada-987\n");
    EXPECT_EQ(errada.codigo, 1);
    EXPECT_EQ(
        errada.err.rfind("Erro ao conectar ao banco de dados.\nO servidor recusou o usuário ou a senha", 0),
        0u)
        << errada.err;
    EXPECT_NE(errada.err.find("Access denied"), std::string::npos) << errada.err;
    // The error says that nothing was written, and the file must indeed not exist.
    EXPECT_NE(errada.err.find("Nada foi gravado em " + conf + "."), std::string::npos) << errada.err;
    EXPECT_EQ(errada.err.find("senha-errada-987"), std::string::npos);
    EXPECT_FALSE(fs::exists(conf));
    // No password at all, and no terminal to ask for one.
    const auto semSenha = Roda(opcoes);
    EXPECT_EQ(semSenha.codigo, 2);
    EXPECT_EQ(semSenha.err, "Informe a senha: em TRONDEL_SENHA, com --senha-stdin ou num terminal.\n");
    EXPECT_FALSE(fs::exists(conf));

    // The right one: written private, hex-encoded, and the next command uses it.
    const auto certa = Roda(opcoes, "TRONDEL_SENHA='" + p.password + "'");
    ASSERT_EQ(certa.codigo, 0) << certa.err;
    EXPECT_NE(certa.out.find("gravada em " + conf), std::string::npos) << certa.out;
    // Owner read and write only, 0600, since the file holds the password.
    EXPECT_EQ(fs::status(conf).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string escrito = LeArquivo(conf);
    // Values are stored as HexOf of their text, with CRLF line ends.
    EXPECT_NE(escrito.find("Senha=" + HexOf(p.password) + "\r\n"), std::string::npos) << escrito;
    EXPECT_NE(escrito.find("DatabaseIP=" + HexOf(p.host) + "\r\n"), std::string::npos) << escrito;
    // The next command reads the written file and reaches the server.
    const auto filiais = Roda("--dir '" + pasta.Caminho() + "' filiais");
    EXPECT_EQ(filiais.codigo, 0) << filiais.err;
    EXPECT_NE(filiais.out.find("2 - Centro\n"), std::string::npos);

    // Rewriting keeps the character set, the time-outs and the keys nobody asked about; the values it
    // does not get are the file's own.
    GravaArquivo(conf, "[connection]\r\nDatabaseIP=" + HexOf(p.host) +
                           "\r\nDatabasename=" + HexOf(p.database) + "\r\nUsuario=" + HexOf(p.user) +
                           "\r\nSenha=7A7A\r\nPorta=" + HexOf(std::to_string(p.port)) +
                           "\r\nCharset=" + HexOf("utf8mb4") + "\r\nTempoLeitura=" + HexOf("1800") +
                           "\r\nName=" + HexOf("Loja") + "\r\n");
    // Only --senha-stdin is given, so host, port, database and user must come from the file.
    const auto refeita =
        Roda("--dir '" + pasta.Caminho() + "' configurar --senha-stdin", "", p.password + "\n");
    ASSERT_EQ(refeita.codigo, 0) << refeita.err;
    const std::string reescrito = LeArquivo(conf);
    for (const std::string& linha :
         {"Charset=" + HexOf("utf8mb4"), "TempoLeitura=" + HexOf("1800"), "Name=" + HexOf("Loja"),
          "Senha=" + HexOf(p.password), "Databasename=" + HexOf(p.database)})
        EXPECT_NE(reescrito.find(linha + "\r\n"), std::string::npos) << linha << "\n" << reescrito;
    // The old password is gone.
    EXPECT_EQ(reescrito.find("7A7A"), std::string::npos) << reescrito;
    const auto depois = Roda("--dir '" + pasta.Caminho() + "' filiais");
    EXPECT_EQ(depois.codigo, 0) << depois.err;
    EXPECT_NE(depois.out.find("2 - Centro\n"), std::string::npos);
    // Nothing of the attempt is left beside it.
    for (const auto& e : fs::directory_iterator(pasta.Caminho()))
        EXPECT_EQ(e.path().filename().string().rfind(".connection.conf", 0), std::string::npos) << e.path();
}

TEST_F(LinhaComando, HelpAndVersionNeedNoServer) {
    PastaTemporaria vazia; // no connection.conf: nothing here may connect
    const std::string dir = "--dir '" + vazia.Caminho() + "' ";
    const auto versao = Roda(dir + "--version");
    EXPECT_EQ(versao.codigo, 0);
    EXPECT_EQ(versao.out.rfind("trondel-cli ", 0), 0u);
    const auto geral = Roda(dir + "--help");
    EXPECT_EQ(geral.codigo, 0);
    // The general help lists the commands, the date forms and the exit codes.
    for (const char* trecho : {"filiais", "listar", "exportar", "--destino", "AAAA-MM-DD ou DD/MM/AAAA",
                               "Códigos de saída", "  4  "})
        EXPECT_NE(geral.out.find(trecho), std::string::npos) << trecho;
    const auto listar = Roda(dir + "listar --help");
    EXPECT_EQ(listar.codigo, 0);
    // Per-command help: listar shows its ordering columns but not export's --destino, and exportar
    // -h shows --chaves.
    EXPECT_NE(listar.out.find("dest_razao"), std::string::npos); // the --ordem columns
    EXPECT_EQ(listar.out.find("--destino"), std::string::npos);
    EXPECT_NE(Roda(dir + "exportar -h").out.find("--chaves"), std::string::npos);
}

TEST_F(LinhaComando, WithoutLookupsTheMissingCancellationIsListedAndNoWaitIsWaited) {
    // Marks P55AUT cancelled without a cancellation XML, so the export has something to look up.
    db.Admin().Execute("update nota_fiscal set cancelada = 'S' where chave = 'P55AUT'");
    // A long wait that must not be waited.
    GravaArquivo(
        programa.Caminho() + "sistema_vek.ini",
        "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n[trondel]\r\nespera_cancelamento_ms=600000\r\n");
    // With a 600000 ms (ten-minute) wait configured, the test would stall that long if the wait
    // were honoured.
    const std::string exportar = Dir() +
                                 "exportar --filial 2 --de 2024-05-01 --ate 2024-05-31 --tipos nfe "
                                 "--emissao propria --destino '" +
                                 destino.Caminho() + "'";
    // Nor is the installation branch's NFC-e configuration.
    db.Admin().Execute("delete from filial_config_nfce");
    // Exit 4: the archive is written and the missing cancellation is reported.
    const auto r = Roda(exportar + " --sem-consulta");
    EXPECT_EQ(r.codigo, 4) << r.err;
    EXPECT_NE(
        r.err.find("1 nota(s) cancelada(s) exportada(s) sem o XML do cancelamento:\nNota 101, chave P55AUT: "
                   "não consultada na SEFAZ (exportação sem consulta)\n"
                   "Exporte de novo, com a consulta à SEFAZ, para buscá-los.\n"),
        std::string::npos)
        << r.err;
    // The closing message counts what the lookups brought: nothing here.
    EXPECT_NE(r.out.find("\n0 de 1 cancelamento(s) sem XML recuperado(s) da SEFAZ.\n"), std::string::npos)
        << r.out;
    // The export help lists --sem-consulta.
    EXPECT_NE(Roda(Dir() + "exportar --help").out.find("--sem-consulta"), std::string::npos);
}

TEST_F(LinhaComando, AStoppedExportLeavesNothingAndAKilledOneIsClearedByTheNext) {
    // An own cancelled NF-e without its cancellation: the export waits before the lookup.
    db.Admin().Execute("update nota_fiscal set cancelada = 'S' where chave = 'P55AUT'");
    // A 60000 ms wait keeps the run busy long enough to be signalled.
    GravaArquivo(
        programa.Caminho() + "sistema_vek.ini",
        "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n[trondel]\r\nespera_cancelamento_ms=60000\r\n");
    // Polls up to 300 times at 50 ms, 15 s in all, for the work folder to hold an entry, so the
    // signal lands while the run is exporting.
    auto esperaPastaPrivada = [&] {
        for (int i = 0; i < 300; ++i) {
            if (fs::exists(W()) && !RestoDoTrabalho().empty())
                return true;
            usleep(50 * 1000);
        }
        return false;
    };
    // Each signal paired with the exit code Espera reports for it: 128 plus the signal number.
    for (const auto& [sinal, codigo] :
         std::vector<std::pair<int, int>>{{SIGTERM, 143}, {SIGINT, 130}, {SIGKILL, 137}}) {
        const pid_t pid = Inicia(Exportar());
        ASSERT_TRUE(esperaPastaPrivada()) << sinal;
        kill(pid, sinal);
        const auto r = Espera(pid);
        EXPECT_EQ(r.codigo, codigo) << r.err;
        // SIGTERM and SIGINT can be handled, so those runs must leave the destination and work
        // folder empty; SIGKILL cannot, so its leftovers are checked below.
        if (sinal != SIGKILL) {
            EXPECT_TRUE(fs::is_empty(destino.Caminho())) << sinal;
            EXPECT_EQ(RestoDoTrabalho(), std::vector<std::string>{}) << sinal;
        }
    }
    // A killed run can leave only its hidden temporary archive in the destination, never the archive.
    for (const auto& e : fs::directory_iterator(destino.Caminho()))
        EXPECT_EQ(e.path().filename().string().rfind(".XMLs_", 0), 0u) << e.path();
    // The killed run's folder stays until the next export, which packs only its own files.
    EXPECT_EQ(RestoDoTrabalho().size(), 1u);
    // A stray file in the killed run's folder, which the next export must not pack.
    GravaArquivo(W() + RestoDoTrabalho()[0] + "/INTRUSA.xml", "x");
    // No wait now, and --sem-consulta is added, so the next run finishes at once.
    GravaArquivo(
        programa.Caminho() + "sistema_vek.ini",
        "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n[trondel]\r\nespera_cancelamento_ms=0\r\n");
    auto semConsulta = Exportar();
    semConsulta.push_back("--sem-consulta");
    const auto r = Espera(Inicia(semConsulta));
    EXPECT_EQ(r.codigo, 4) << r.err;
    const std::string zip = destino.Caminho() + "XMLs_12345678000195_01052024_31052024.zip";
    size_t arquivos = 0;
    for (const auto& [nome, dados] : LeZip(zip)) {
        EXPECT_EQ(nome.find("INTRUSA"), std::string::npos);
        arquivos += nome.back() != '/';
    }
    EXPECT_EQ(arquivos, 9u + 3); // and the report, its table and the manifest
    // The killed run's folder is gone after this export.
    EXPECT_EQ(RestoDoTrabalho(), std::vector<std::string>{});
    for (const auto& e : fs::directory_iterator(destino.Caminho()))
        EXPECT_EQ(e.path(), zip); // the killed run's temporary archive went too
}

TEST_F(LinhaComando, TwoExportsAtOnceToOneDestinationNeverReportABrokenArchive) {
    // Enough documents for the two runs to overlap.
    db.Admin().Execute(
        "insert into nota_fiscal (nota_fiscal_id, filial_id, data_emissao, data_saida_entrada, "
        "entrada_saida, "
        "num_nota, modelo, chave, razao_dest, conferida, cancelada, apagado, fornece_id) "
        "select 1000 + seq, 2, '2024-05-10', '2024-05-10', 'S', seq, '55', concat('N', seq), 'x', 'S', 'N', "
        "'N', 0 from seq_1_to_3000");
    db.Admin().Execute("insert into xml_nfe (filial_id, nota_fiscal_id, xml, apagado) "
                       "select 2, 1000 + seq, concat('<nfeProc>', repeat(md5(seq), 40), '</nfeProc>'), 'N' "
                       "from seq_1_to_3000");
    const std::string zip = destino.Caminho() + "XMLs_12345678000195_01052024_31052024.zip";
    // Two rounds: the second starts with the first round's archive already in place.
    for (int rodada = 0; rodada < 2; ++rodada) {
        // Distinct n values keep each run's output in its own files.
        const pid_t a = Inicia(Exportar(), 1), b = Inicia(Exportar(), 2);
        const auto ra = Espera(a, 1), rb = Espera(b, 2);
        int sucessos = 0;
        // Each run either exports 3009 files, the 3000 added plus the 9 from the base data, with
        // exit 4, or refuses with exit 1 saying another export is running.
        for (const auto& r : {ra, rb}) {
            if (r.codigo == 4) {
                ++sucessos;
                EXPECT_EQ(r.out.rfind("Existem 3009 xml exportados", 0), 0u) << r.out;
            } else {
                EXPECT_EQ(r.codigo, 1);
                EXPECT_NE(r.err.find("outra exportação"), std::string::npos) << r.err;
            }
        }
        // At least one run succeeds, and whatever the interleaving, the archive left in place is
        // whole.
        EXPECT_GE(sucessos, 1);
        EXPECT_TRUE(UnzipTesta(zip));
        size_t arquivos = 0;
        for (const auto& [nome, dados] : LeZip(zip))
            arquivos += nome.back() != '/';
        // The report's three files, and Problemas.csv: the month's missing cancellations outnumber
        // what the page lists.
        EXPECT_EQ(arquivos, 3009u + 4);
        for (const auto& e : fs::directory_iterator(destino.Caminho()))
            EXPECT_EQ(e.path(), zip); // no temporary left behind
    }
}

TEST_F(LinhaComando, DatabaseTextReachesTheTerminalWithoutControlCharacters) {
    // A name with ESC, BEL and byte 157; ESC ] 0 ; x BEL is a terminal sequence that sets the
    // window title.
    db.Admin().Execute(
        "update nota_fiscal set razao_dest = concat('A', char(27), ']0;x', char(7), 'B', char(157)) "
        "where chave = 'P55AUT'");
    const auto r = Roda(Dir() + "listar --filial 2 --de 2024-05-01 --ate 2024-05-31");
    ASSERT_EQ(r.codigo, 0) << r.err;
    // Each control character becomes '?', leaving A?]0;x?B?.
    EXPECT_NE(r.out.find("A?]0;x?B?"), std::string::npos) << r.out;
    // Every byte must be a newline or at least 0x20, so tabs fail too.
    for (char c : r.out)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    // The C1 control 157 must not appear in its UTF-8 form either.
    EXPECT_EQ(r.out.find("\xC2\x9D"), std::string::npos);
}

// A name that a spreadsheet would run as a formula reaches the listing's CSV as text; the number stays a
// number.
TEST_F(LinhaComando, ListingCsvNeverCarriesAFormula) {
    // One name starts with '=' and holds quotes and a comma; the other starts with '@' and ends in
    // ESC.
    db.Admin().Execute("update nota_fiscal set razao_dest = '=HYPERLINK(\"http://x\",\"y\")' where chave = "
                       "'P55AUT'");
    db.Admin().Execute(
        "update nota_fiscal set razao_dest = concat('@SUM(1)', char(27)) where chave = 'DUPLA'");
    const auto r = Roda(Dir() + "listar --filial 2 --de 2024-05-01 --ate 31/05/2024 --emissao propria "
                                "--tipos nfe --formato csv --ordem numnota");
    ASSERT_EQ(r.codigo, 0) << r.err;
    // The '=' name gets a leading apostrophe and, because of its comma and quotes, CSV quoting
    // with doubled quotes; numnota 101 stays unprefixed.
    EXPECT_NE(
        r.out.find("\n101,55,Própria,10/05/2024,10/05/2024,S,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\","
                   "P55AUT,N,N\n"),
        std::string::npos)
        << r.out;
    // '@' gets the apostrophe too; with no comma or quote the field stays unquoted, and ESC
    // becomes '?'.
    EXPECT_NE(r.out.find("\n600,55,Própria,21/05/2024,21/05/2024,S,'@SUM(1)?,DUPLA,N,N\n"), std::string::npos)
        << r.out;
}

} // namespace
} // namespace trondel::test
