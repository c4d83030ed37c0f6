#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "../export/ApoioExportacao.h"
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
        "101,55,Própria,10/05/2024,10/05/2024,S,José,P55-AUT,N,N\n");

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
    EXPECT_EQ(ruim.codigo, 1);
    EXPECT_NE(ruim.err.find("Coluna de ordenação inválida"), std::string::npos);
}

TEST_F(LinhaComando, RejectedFiltersExitTwoWithTheWindowsWarning) {
    struct Caso {
        const char* args;
        const char* aviso;
    };
    for (const auto& c :
         {Caso{"--de 2024-05-01 --ate 2024-05-31", "É necessário definir a filial."},
          Caso{"--filial x --de 2024-05-01 --ate 2024-05-31", "É necessário definir a filial."},
          Caso{"--filial 2 --de 2024-02-30 --ate 2024-05-31", "Informe a data inicial."},
          Caso{"--filial 2 --de 2024-05-01 --ate amanha", "Informe a data final."},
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

TEST_F(LinhaComando, ExportWritesTheArchiveAndPrintsTheFinalMessage) {
    const std::string base =
        Dir() + "exportar --filial 2 --de 2024-05-01 --ate 2024-05-31 --destino '" + destino.Caminho() + "' ";
    const auto r = Roda(base);
    ASSERT_EQ(r.codigo, 0) << r.err;
    const std::string zip = destino.Caminho() + "XMLs_12345678000195_01052024_31052024.zip";
    EXPECT_EQ(r.out, "Existem 9 xml exportados para o arquivo \"" + zip + "\"\n");
    EXPECT_TRUE(r.err.empty()) << r.err; // no progress when stderr is no terminal
    EXPECT_TRUE(UnzipTesta(zip));
    EXPECT_TRUE(
        fs::exists(programa.Caminho() + "temp_Trondel/Emissao Propria/CF-e-SAT/Cancelados/SAT-SO-CANC.xml"));

    const auto marcadas = Roda(base + "--chaves P55-AUT,SAT-AUT,NAO-EXISTE");
    ASSERT_EQ(marcadas.codigo, 0) << marcadas.err;
    EXPECT_EQ(marcadas.err, "Chave fora da listagem: NAO-EXISTE\n");
    std::vector<std::string> arquivos;
    for (const auto& [nome, dados] : LeZip(zip))
        if (nome.back() != '/')
            arquivos.push_back(nome);
    EXPECT_EQ(arquivos, (std::vector<std::string>{"Emissao Propria/CF-e-SAT/Autorizados/SAT-AUT.xml",
                                                  "Emissao Propria/NFe/Autorizados/P55-AUT.xml"}));

    const auto nenhuma = Roda(base + "--chaves NAO-EXISTE");
    EXPECT_EQ(nenhuma.codigo, 3);
    EXPECT_NE(nenhuma.err.find("Não existem notas marcadas.\n"), std::string::npos);

    const auto vazio = Roda(Dir() + "exportar --filial 2 --de 2024-01-01 --ate 2024-01-31 --destino '" +
                            destino.Caminho() + "'");
    EXPECT_EQ(vazio.codigo, 3);
    EXPECT_EQ(vazio.out, "Não existem notas para gerar o arquivo zip.\n");
}

TEST_F(LinhaComando, ErrorsExitOne) {
    const auto semDestino = Roda(Dir() + "exportar --filial 2");
    EXPECT_EQ(semDestino.codigo, 1);
    EXPECT_NE(semDestino.err.find("--destino"), std::string::npos);

    EXPECT_EQ(Roda(Dir() + "listar --nao-existe 1").codigo, 1);
    EXPECT_EQ(Roda(Dir() + "apagar").codigo, 1);
    EXPECT_EQ(Roda(Dir() + "listar --formato xml").codigo, 1);

    const auto copia = Roda(Dir() + "exportar --filial 2 --de 2024-05-01 --ate 2024-05-31 --destino '" +
                            destino.Caminho() + "nao/existe'");
    EXPECT_EQ(copia.codigo, 1);
    EXPECT_NE(copia.err.find("Não foi possível copiar o zip para o local indicado.\nErro original: "),
              std::string::npos);

    // A server that does not answer: the error, never the password.
    PastaTemporaria outro;
    std::ofstream(outro.Caminho() + "connection.conf")
        << "[connection]\nDatabaseIP=3132372E302E302E31\nDatabasename=78\nSenha=7365677265646F\nPorta=31\n";
    const auto sem = Roda("--dir '" + outro.Caminho() + "' filiais");
    EXPECT_EQ(sem.codigo, 1);
    EXPECT_EQ(sem.err.rfind("Erro ao conectar ao banco de dados.\n", 0), 0u) << sem.err;
    EXPECT_EQ(sem.err.find("segredo"), std::string::npos);
}

} // namespace
} // namespace trondel::test
