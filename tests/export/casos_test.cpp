/*
 * Runs every export fixture end to end: each folder with a rows.sql gets its own database, a
 * search of branch 2 for May 2024 and an export into a temporary folder, and the archive's file
 * entries are compared with the sorted names in esperado.txt. An empty esperado.txt stands for a
 * month with no notes, which must end with one message and before any save dialog.
 */
#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "ApoioExportacao.h"
#include "RecordingUser.h"
#include "TestDatabase.h"
#include "export/ExportacaoXml.h"

namespace trondel::test {
namespace {

namespace fs = std::filesystem;

// Each folder under fixtures/export/casos is one export: its rows, and the archive it must give.
TEST(CasosExportacao, EachCaseFolderGivesItsArchive) {
    const fs::path raiz = fs::path(TRONDEL_TEST_DATA) / "export" / "casos";
    int casos = 0;
    for (const auto& pasta : fs::directory_iterator(raiz)) {
        // Folders without rows.sql are not cases and are skipped without being counted.
        if (!fs::exists(pasta.path() / "rows.sql"))
            continue;
        ++casos;
        SCOPED_TRACE(pasta.path().filename().string());
        TestDatabase db;
        db.Admin().ExecuteScript(LeArquivo((pasta.path() / "rows.sql").string()));
        std::vector<std::string> esperado;
        std::istringstream linhas(LeArquivo((pasta.path() / "esperado.txt").string()));
        for (std::string l; std::getline(linhas, l);)
            if (!l.empty())
                esperado.push_back(l);
        // LeZip returns a std::map, so its names come out sorted; sorting the expected list lets
        // the two vectors be compared directly.
        std::sort(esperado.begin(), esperado.end());

        auto usuario = std::make_shared<RecordingUser>();
        SetUserInteraction(usuario);
        PastaTemporaria programa, destino;
        SqlConnection conexao(db.Params());
        TPesquisaDocumentos pesquisa(conexao);
        TFiltrosPesquisa f;
        f.filialId = 2;
        f.dataInicio = "01/05/2024";
        f.dataFim = "31/05/2024";
        pesquisa.Pesquisar(f);
        FrenteGravada frente;
        // The answered file name is not kept: the archive lands in the chosen folder under the
        // XMLs_ name checked below.
        frente.respostas = {destino.Caminho() + "qualquer.zip"};
        TExportacaoXml::Opcoes o;
        o.pastaPrograma = programa.Caminho();
        o.dataInicio = TDateTime::EncodeDate(2024, 5, 1);
        o.dataFim = TDateTime::EncodeDate(2024, 5, 31);
        o.esperaCancelamentoMs = 30000;
        o.semRelatorio = true; // the cases are about the folders; the report has tests of its own
        const auto saida = TExportacaoXml(pesquisa, frente).GeraZip(false, o);
        // The search is run again once after the export, whichever way it ended.
        EXPECT_EQ(frente.pesquisas, 1);

        if (esperado.empty()) {
            EXPECT_EQ(saida.resultado, TResultadoExportacao::SemNotas);
            ASSERT_EQ(usuario->Count("message"), 1u);
            EXPECT_EQ(usuario->shown.back().text, "Não existem notas para gerar o arquivo zip.");
            EXPECT_TRUE(frente.dialogos.empty());
            continue;
        }
        ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
        EXPECT_EQ(saida.arquivos, static_cast<int64_t>(esperado.size()));
        const std::string zip = destino.Caminho() + "XMLs_12345678000195_01052024_31052024.zip";
        EXPECT_EQ(saida.destino, zip);
        EXPECT_TRUE(UnzipTesta(zip));
        std::vector<std::string> arquivos;
        for (const auto& [nome, dados] : LeZip(zip)) {
            // Folder entries end in '/' and carry no data, so only files are compared.
            if (nome.back() == '/')
                continue;
            arquivos.push_back(nome);
            // Every file must be longer than its CR LF and end with it.
            ASSERT_GT(dados.size(), 2u) << nome;
            EXPECT_EQ(dados.substr(dados.size() - 2), "\r\n") << nome;
        }
        EXPECT_EQ(arquivos, esperado);
    }
    // Fails when the fixture folder holds no case, which would otherwise pass with nothing
    // checked.
    EXPECT_GE(casos, 1);
    SetUserInteraction(nullptr);
}

} // namespace
} // namespace trondel::test
