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

namespace trondel::test {
namespace {

namespace fs = std::filesystem;

struct Execucao {
    int codigo;
    std::string out, err;
};

// Runs trondel-cli with the program folder given by --dir (or the environment when dir is empty).
class LinhaComando : public ::testing::Test {
protected:
    void SetUp() override {
        db.Admin().ExecuteScript(
            LeArquivo(std::string(TRONDEL_TEST_DATA) + "/export/busca-casos-limite.sql"));
        db.Admin().Execute("update filial set nome = _latin1 X'53E36F205061756C6F' where filial_id = 3");
        // The installation branch's NFC-e service, which every export with lookups builds first.
        db.Admin().Execute("update filial set uf = 'SP' where filial_id = 2");
        db.Admin().Execute(
            "insert into nfe_util_uf_ws (uf, ws_emissao_nfe, ws_emissao_nfce) values ('SP', 'SP', 'SP')");
        db.Admin().Execute("insert into filial_config_nfce (filial_id, ident_ambiente) values (2, 2)");
        db.WriteConnectionConf(programa.Caminho());
        GravaArquivo(programa.Caminho() + "sistema_vek.ini",
                     "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n");
    }
    Execucao Roda(const std::string& args, const std::string& ambiente = "") {
        const std::string out = saida.Caminho() + "out", err = saida.Caminho() + "err";
        const std::string cmd = ambiente + " '" + std::string(TRONDEL_CLI) + "' " + args + " >'" + out +
                                "' 2>'" + err + "' </dev/null";
        const int status = std::system(cmd.c_str());
        return {WEXITSTATUS(status), LeArquivo(out), LeArquivo(err)};
    }
    std::string Dir() const { return "--dir '" + programa.Caminho() + "' "; }
    std::string W() const { return programa.Caminho() + "temp_Trondel/"; }
    std::vector<std::string> RestoDoTrabalho() const { return test::RestoDoTrabalho(W()); }
    // trondel-cli started without a shell, its output into files named after n.
    pid_t Inicia(const std::vector<std::string>& args, int n = 0) {
        const std::string out = saida.Caminho() + "out" + std::to_string(n),
                          err = saida.Caminho() + "err" + std::to_string(n);
        const pid_t pid = fork();
        if (pid == 0) {
            freopen(out.c_str(), "w", stdout);
            freopen(err.c_str(), "w", stderr);
            std::vector<char*> argv{const_cast<char*>(TRONDEL_CLI)};
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(TRONDEL_CLI, argv.data());
            _exit(127);
        }
        return pid;
    }
    Execucao Espera(pid_t pid, int n = 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        return {WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status),
                LeArquivo(saida.Caminho() + "out" + std::to_string(n)),
                LeArquivo(saida.Caminho() + "err" + std::to_string(n))};
    }
    std::vector<std::string> Exportar() const {
        return {"--dir", programa.Caminho(), "exportar",  "--filial",       "2", "--de", "2024-05-01",
                "--ate", "2024-05-31",       "--destino", destino.Caminho()};
    }

    TestDatabase db;
    PastaTemporaria programa, saida, destino;
};

TEST_F(LinhaComando, BranchListInUtf8) {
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
    const auto csv = Roda(base + "--formato csv --ordem numnota,desc");
    ASSERT_EQ(csv.codigo, 0) << csv.err;
    EXPECT_EQ(
        csv.out,
        "numnota,modelo,tipo_emissao,dtemissao,data_saida_entrada,entrada_saida,dest_razao,chave,cancelada,"
        "marcado\n"
        "600,55,Própria,21/05/2024,21/05/2024,S,Cliente,DUPLA,N,N\n"
        "101,55,Própria,10/05/2024,10/05/2024,S,José,P55AUT,N,N\n");

    const auto json = Roda(base + "--formato json --ordem numnota");
    ASSERT_EQ(json.codigo, 0) << json.err;
    EXPECT_EQ(json.out.find("\"numnota\": 101"), json.out.find("{") + 1);
    EXPECT_NE(json.out.find("\"dest_razao\": \"José\""), std::string::npos);

    const auto tabela = Roda(base);
    ASSERT_EQ(tabela.codigo, 0) << tabela.err;
    EXPECT_NE(tabela.out.find("Chave de acesso"), std::string::npos);
    EXPECT_NE(tabela.out.find("NF-e"), std::string::npos);
    EXPECT_NE(tabela.out.find("2 documento(s)"), std::string::npos);

    const auto ruim = Roda(base + "--ordem 'numnota;drop table filial'");
    EXPECT_EQ(ruim.codigo, 2);
    EXPECT_EQ(ruim.err.rfind("Coluna de ordenação inválida: numnota;drop table filial (use COLUNA", 0), 0u);
}

TEST_F(LinhaComando, RejectedFiltersExitTwoWithTheWindowsWarning) {
    struct Caso {
        const char* args;
        const char* aviso;
    };
    for (const auto& c : {Caso{"--de 2024-05-01 --ate 2024-05-31", "É necessário definir a filial."},
                          Caso{"--filial abc --de 2024-05-01 --ate 2024-05-31", "Filial inválida: abc"},
                          Caso{"--filial 0 --de 2024-05-01 --ate 2024-05-31", "Filial inválida: 0"},
                          Caso{"--filial 2 --de 2024-02-30 --ate 2024-05-31", "Data inválida: 2024-02-30"},
                          Caso{"--filial 2 --de 2026-13-45 --ate 2024-05-31", "Data inválida: 2026-13-45"},
                          Caso{"--filial 2 --de 2024-05-01 --ate amanha", "Data inválida: amanha"},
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
    db.Admin().Execute(
        "insert into nota_fiscal (nota_fiscal_id, filial_id, data_emissao, data_saida_entrada, "
        "entrada_saida, num_nota, modelo, chave, razao_dest, conferida, cancelada, apagado, "
        "fornece_id) values (60, 6, '2024-05-07', '2024-05-07', 'S', 1, '55', 'NORTE1', 'x', 'S', "
        "'N', 'N', 0)");
    db.Admin().Execute("insert into xml_nfe (filial_id, nota_fiscal_id, xml, apagado) values "
                       "(6, 60, '<nfeProc/>', 'N')");
    const std::string ocupado = destino.Caminho() + "XMLs_98765432000110_01052024_31052024.zip";
    fs::create_directory(ocupado);
    GravaArquivo(ocupado + "/dentro", "x");

    const auto r = Roda(Dir() +
                        "exportar --filial todas --de 2024-05-01 --ate 2024-05-31 --sem-consulta "
                        "--destino '" +
                        destino.Caminho() + "'");
    EXPECT_EQ(r.codigo, 1) << r.err;
    const std::string centro = destino.Caminho() + "XMLs_12345678000195_01052024_31052024.zip";
    const std::string norte = destino.Caminho() + "XMLs_44444444000144_01052024_31052024.zip";
    EXPECT_TRUE(UnzipTesta(centro));
    EXPECT_TRUE(UnzipTesta(norte));
    // One line per branch at the end, in the list's order.
    const auto fim = r.out.find("Filial 2 - Centro: ");
    ASSERT_NE(fim, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(fim), "Filial 2 - Centro: " + centro +
                                     ", 9 arquivo(s), 13 problema(s)\n"
                                     "Filial 3 - São Paulo: falhou (veja as mensagens acima)\n"
                                     "Filial 6 - Norte: " +
                                     norte + ", 1 arquivo(s), 1 problema(s)\n");
    EXPECT_NE(r.err.find("Não foi possível copiar o zip para o local indicado."), std::string::npos) << r.err;

    // Keys name documents of one branch.
    const auto chaves = Roda(Dir() +
                             "exportar --filial todas --de 2024-05-01 --ate 2024-05-31 --chaves X "
                             "--destino '" +
                             destino.Caminho() + "'");
    EXPECT_EQ(chaves.codigo, 2);
}

TEST_F(LinhaComando, TheArchiveIsMailedToTheAccountantAndStaysWhenMailingFails) {
    ServidorSmtp smtp(ModoSmtp::StartTls, "loja@farmacia.test", "segredo-smtp");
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
    fs::remove(zip);
    const auto errada = Roda(base);
    EXPECT_EQ(errada.codigo, 1);
    EXPECT_NE(errada.err.find("recusou o usuário ou a senha"), std::string::npos) << errada.err;
    EXPECT_EQ(errada.err.find("senha-errada"), std::string::npos);
    EXPECT_TRUE(UnzipTesta(zip));
    EXPECT_EQ(smtp.Mensagens().size(), 1u);

    // Without an accountant e-mail the branch is reported and skipped; the export itself is fine.
    db.Admin().Execute("update filial set email_cont = '' where filial_id = 2");
    const auto sem = Roda(base);
    EXPECT_EQ(sem.codigo, 4);
    EXPECT_NE(sem.err.find("não tem e-mail do contador"), std::string::npos) << sem.err;
}

TEST_F(LinhaComando, PreviousMonthIsAWholeCalendarMonth) {
    const auto r = Roda(Dir() + "listar --filial 2 --mes-anterior --formato csv");
    EXPECT_EQ(r.codigo, 0) << r.err;
    const auto junto = Roda(Dir() + "listar --filial 2 --mes-anterior --de 2024-05-01");
    EXPECT_EQ(junto.codigo, 2);
    EXPECT_EQ(junto.err, "Use --mes-anterior ou --de e --ate, não os dois.\n");
}

TEST_F(LinhaComando, ExportWritesTheArchiveAndPrintsTheFinalMessage) {
    const std::string base =
        Dir() + "exportar --filial 2 --de 2024-05-01 --ate 2024-05-31 --destino '" + destino.Caminho() + "' ";
    const auto r = Roda(base);
    // The supplier's copy of DUPLA was merged into the own row: archive written, but not everything.
    ASSERT_EQ(r.codigo, 4) << r.err;
    const std::string zip = destino.Caminho() + "XMLs_12345678000195_01052024_31052024.zip";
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
    EXPECT_EQ(LeZip(zip).count("Emissao Propria/CF-e-SAT/Cancelados/SATSOCANC.xml"), 1u);
    EXPECT_EQ(RestoDoTrabalho(), std::vector<std::string>{});

    const auto marcadas = Roda(base + "--chaves P55AUT,SATAUT,NAO-EXISTE");
    ASSERT_EQ(marcadas.codigo, 0) << marcadas.err;
    EXPECT_NE(marcadas.err.find("Chave fora da listagem: NAO-EXISTE\n"), std::string::npos);
    std::vector<std::string> arquivos;
    for (const auto& [nome, dados] : LeZip(zip))
        if (nome.back() != '/')
            arquivos.push_back(nome);
    EXPECT_EQ(arquivos, (std::vector<std::string>{"Emissao Propria/CF-e-SAT/Autorizados/SATAUT.xml",
                                                  "Emissao Propria/NFe/Autorizados/P55AUT.xml",
                                                  "Relatorio.csv", "Relatorio.html", "SHA256SUMS"}));

    const auto nenhuma = Roda(base + "--chaves NAO-EXISTE");
    EXPECT_EQ(nenhuma.codigo, 3);
    EXPECT_NE(nenhuma.err.find("Não existem notas marcadas.\n"), std::string::npos);

    const auto vazio = Roda(Dir() + "exportar --filial 2 --de 2024-01-01 --ate 2024-01-31 --destino '" +
                            destino.Caminho() + "'");
    EXPECT_EQ(vazio.codigo, 3);
    EXPECT_EQ(vazio.out, "");
    EXPECT_EQ(vazio.err, "Não existem notas para gerar o arquivo zip.\n");
}

TEST_F(LinhaComando, ErrorsExitOne) {
    const auto semDestino = Roda(Dir() + "exportar --filial 2");
    EXPECT_EQ(semDestino.codigo, 1);
    EXPECT_NE(semDestino.err.find("--destino"), std::string::npos);

    EXPECT_EQ(Roda(Dir() + "listar --nao-existe 1").codigo, 1);
    EXPECT_EQ(Roda(Dir() + "apagar").codigo, 1);
    EXPECT_EQ(Roda(Dir() + "listar --formato xml").codigo, 1);

    // A destination that cannot take the archive is told before anything runs, whatever the server.
    PastaTemporaria semServidor;
    GravaArquivo(destino.Caminho() + "arquivo", "x");
    for (const auto& [pasta, problema] : std::vector<std::pair<std::string, std::string>>{
             {destino.Caminho() + "nao/existe",
              "A pasta \"" + destino.Caminho() + "nao/existe\" não existe.\n"},
             {destino.Caminho() + "arquivo", "\"" + destino.Caminho() + "arquivo\" não é uma pasta.\n"}}) {
        const auto r =
            Roda("--dir '" + semServidor.Caminho() +
                 "' exportar --filial 2 --de 2024-05-01 --ate 2024-05-31 --destino '" + pasta + "'");
        EXPECT_EQ(r.codigo, 1);
        EXPECT_EQ(r.err, problema);
    }

    // A server that does not answer: the error, never the password.
    PastaTemporaria outro;
    std::ofstream(outro.Caminho() + "connection.conf")
        << "[connection]\nDatabaseIP=3132372E302E302E31\nDatabasename=78\nSenha=7365677265646F\nPorta=31\n";
    const auto sem = Roda("--dir '" + outro.Caminho() + "' filiais");
    EXPECT_EQ(sem.codigo, 1);
    EXPECT_EQ(sem.err.rfind("Erro ao conectar ao banco de dados.\n", 0), 0u) << sem.err;
    EXPECT_EQ(sem.err.find("segredo"), std::string::npos);
}

TEST_F(LinhaComando, HelpAndVersionNeedNoServer) {
    PastaTemporaria vazia; // no connection.conf: nothing here may connect
    const std::string dir = "--dir '" + vazia.Caminho() + "' ";
    const auto versao = Roda(dir + "--version");
    EXPECT_EQ(versao.codigo, 0);
    EXPECT_EQ(versao.out.rfind("trondel-cli ", 0), 0u);
    const auto geral = Roda(dir + "--help");
    EXPECT_EQ(geral.codigo, 0);
    for (const char* trecho : {"filiais", "listar", "exportar", "--destino", "AAAA-MM-DD ou DD/MM/AAAA",
                               "Códigos de saída", "  4  "})
        EXPECT_NE(geral.out.find(trecho), std::string::npos) << trecho;
    const auto listar = Roda(dir + "listar --help");
    EXPECT_EQ(listar.codigo, 0);
    EXPECT_NE(listar.out.find("dest_razao"), std::string::npos); // the --ordem columns
    EXPECT_EQ(listar.out.find("--destino"), std::string::npos);
    EXPECT_NE(Roda(dir + "exportar -h").out.find("--chaves"), std::string::npos);
}

TEST_F(LinhaComando, WithoutLookupsTheMissingCancellationIsListedAndNoWaitIsWaited) {
    db.Admin().Execute("update nota_fiscal set cancelada = 'S' where chave = 'P55AUT'");
    // A long wait that must not be waited.
    GravaArquivo(
        programa.Caminho() + "sistema_vek.ini",
        "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n[trondel]\r\nespera_cancelamento_ms=600000\r\n");
    const std::string exportar = Dir() +
                                 "exportar --filial 2 --de 2024-05-01 --ate 2024-05-31 --tipos nfe "
                                 "--emissao propria --destino '" +
                                 destino.Caminho() + "'";
    // Nor is the installation branch's NFC-e configuration.
    db.Admin().Execute("delete from filial_config_nfce");
    const auto r = Roda(exportar + " --sem-consulta");
    EXPECT_EQ(r.codigo, 4) << r.err;
    EXPECT_NE(
        r.err.find("1 nota(s) cancelada(s) exportada(s) sem o XML do cancelamento:\nNota 101, chave P55AUT: "
                   "não consultado na SEFAZ (exportação sem consulta)\n"),
        std::string::npos)
        << r.err;
    // The closing message counts what the lookups brought: nothing here.
    EXPECT_NE(r.out.find("\n0 de 1 cancelamento(s) sem XML recuperado(s) da SEFAZ.\n"), std::string::npos)
        << r.out;
    EXPECT_NE(Roda(Dir() + "exportar --help").out.find("--sem-consulta"), std::string::npos);
}

TEST_F(LinhaComando, AStoppedExportLeavesNothingAndAKilledOneIsClearedByTheNext) {
    // An own cancelled NF-e without its cancellation: the export waits before the lookup.
    db.Admin().Execute("update nota_fiscal set cancelada = 'S' where chave = 'P55AUT'");
    GravaArquivo(
        programa.Caminho() + "sistema_vek.ini",
        "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n[trondel]\r\nespera_cancelamento_ms=60000\r\n");
    auto esperaPastaPrivada = [&] {
        for (int i = 0; i < 300; ++i) {
            if (fs::exists(W()) && !RestoDoTrabalho().empty())
                return true;
            usleep(50 * 1000);
        }
        return false;
    };
    for (const auto& [sinal, codigo] :
         std::vector<std::pair<int, int>>{{SIGTERM, 143}, {SIGINT, 130}, {SIGKILL, 137}}) {
        const pid_t pid = Inicia(Exportar());
        ASSERT_TRUE(esperaPastaPrivada()) << sinal;
        kill(pid, sinal);
        const auto r = Espera(pid);
        EXPECT_EQ(r.codigo, codigo) << r.err;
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
    GravaArquivo(W() + RestoDoTrabalho()[0] + "/INTRUSA.xml", "x");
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
    for (int rodada = 0; rodada < 2; ++rodada) {
        const pid_t a = Inicia(Exportar(), 1), b = Inicia(Exportar(), 2);
        const auto ra = Espera(a, 1), rb = Espera(b, 2);
        int sucessos = 0;
        for (const auto& r : {ra, rb}) {
            if (r.codigo == 4) {
                ++sucessos;
                EXPECT_EQ(r.out.rfind("Existem 3009 xml exportados", 0), 0u) << r.out;
            } else {
                EXPECT_EQ(r.codigo, 1);
                EXPECT_NE(r.err.find("outra exportação"), std::string::npos) << r.err;
            }
        }
        EXPECT_GE(sucessos, 1);
        EXPECT_TRUE(UnzipTesta(zip));
        size_t arquivos = 0;
        for (const auto& [nome, dados] : LeZip(zip))
            arquivos += nome.back() != '/';
        EXPECT_EQ(arquivos, 3009u + 3);
        for (const auto& e : fs::directory_iterator(destino.Caminho()))
            EXPECT_EQ(e.path(), zip); // no temporary left behind
    }
}

TEST_F(LinhaComando, DatabaseTextReachesTheTerminalWithoutControlCharacters) {
    db.Admin().Execute(
        "update nota_fiscal set razao_dest = concat('A', char(27), ']0;x', char(7), 'B', char(157)) "
        "where chave = 'P55AUT'");
    const auto r = Roda(Dir() + "listar --filial 2 --de 2024-05-01 --ate 2024-05-31");
    ASSERT_EQ(r.codigo, 0) << r.err;
    EXPECT_NE(r.out.find("A?]0;x?B?"), std::string::npos) << r.out;
    for (char c : r.out)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    EXPECT_EQ(r.out.find("\xC2\x9D"), std::string::npos);
}

} // namespace
} // namespace trondel::test
