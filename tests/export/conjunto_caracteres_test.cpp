// The stored XMLs are bytes: the archive of a month does not depend on the connection's character set.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "ApoioExportacao.h"
#include "RecordingUser.h"
#include "TestDatabase.h"
#include "export/ExportacaoXml.h"
#include "settings/ProgramDir.h"

namespace trondel::test {
namespace {

namespace fs = std::filesystem;

// The demo generator is built beside the tests: <build>/tools/trondel-demo.
std::string ProgramaDemo() {
    char caminho[4096];
    const ssize_t n = readlink("/proc/self/exe", caminho, sizeof caminho - 1);
    if (n <= 0)
        return "";
    caminho[n] = 0;
    return (fs::path(caminho).parent_path().parent_path().parent_path() / "tools" / "trondel-demo").string();
}

// The XML entries of the archive of May 2024 of branch 2, searched and exported on a connection of
// the given character set.
std::map<std::string, std::string> XmlsDoMes(const TestDatabase& db, const std::string& charset) {
    ConnectParams p = db.Params();
    p.charset = charset;
    SqlConnection conexao(p);
    TPesquisaDocumentos pesquisa(conexao);
    pesquisa.Pesquisar(FiltrosMaio());
    PastaTemporaria programa, destino;
    SetProgramDir(programa.Caminho());
    FrenteGravada frente;
    frente.respostas = {destino.Caminho() + "escolhido.zip"};
    TExportacaoXml::Opcoes opcoes;
    opcoes.pastaPrograma = programa.Caminho();
    opcoes.dataInicio = TDateTime::EncodeDate(2024, 5, 1);
    opcoes.dataFim = TDateTime::EncodeDate(2024, 5, 31);
    opcoes.semConsulta = true; // the missing cancellations are not what this is about
    TExportacaoXml job(pesquisa, frente);
    const auto saida = job.GeraZip(false, opcoes);
    SetProgramDir("");
    EXPECT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado) << charset;
    std::map<std::string, std::string> xmls;
    for (auto& [nome, dados] : LeZip(saida.destino))
        if (nome.size() > 4 && nome.compare(nome.size() - 4, 4, ".xml") == 0)
            xmls.emplace(nome, std::move(dados));
    return xmls;
}

TEST(ConjuntoCaracteres, TheDemoMonthArchivesTheSameXmlBytesUnderEveryCharset) {
    auto usuario = std::make_shared<RecordingUser>();
    SetUserInteraction(usuario);
    TestDatabase db;
    const std::string programa = ProgramaDemo();
    ASSERT_TRUE(fs::exists(programa)) << programa << " missing: build the trondel-demo target";
    const ConnectParams p = db.Params();
    const std::string cmd = "TRONDEL_DB_PASSWORD='" + p.password + "' '" + programa + "' --host " + p.host +
                            " --port " + std::to_string(p.port) + " --user " + p.user + " --database " +
                            p.database + " --filial 2 --mes 2024-05 --docs 120 >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    const auto latin1 = XmlsDoMes(db, "latin1");
    ASSERT_GT(latin1.size(), 100u);
    // The branch's name as the documents carry it: UTF-8, as the back office stored it.
    int comAcento = 0;
    for (const auto& [nome, dados] : latin1)
        comAcento += dados.find("Com\xC3\xA9rcio") != std::string::npos;
    EXPECT_GT(comAcento, 10);

    for (const char* charset : {"cp1252", "utf8", "utf8mb4"}) {
        const auto outro = XmlsDoMes(db, charset);
        ASSERT_EQ(outro.size(), latin1.size()) << charset;
        for (const auto& [nome, dados] : latin1)
            EXPECT_TRUE(outro.count(nome) && outro.at(nome) == dados) << charset << ": " << nome;
    }
    SetUserInteraction(nullptr);
}

} // namespace
} // namespace trondel::test
