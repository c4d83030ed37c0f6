#include <filesystem>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "ApoioExportacao.h"
#include "export/ArquivosHelper.h"

namespace trondel::test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Linhas(const std::string& texto) {
    std::set<std::string> r;
    size_t inicio = 0;
    for (size_t fim; (fim = texto.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2)
        r.insert(texto.substr(inicio, fim - inicio));
    EXPECT_EQ(inicio, texto.size()) << "every line ends with CR LF";
    return r;
}

TEST(ArquivosHelper, ListaArquivosTakesFilesOnly) {
    PastaTemporaria p;
    const std::string d = p.Caminho() + "d";
    fs::create_directories(d + "/sub");
    for (const char* nome : {"a.xml", "B.XML", "semponto", ".oculto"})
        GravaArquivo(d + "/" + nome, "x");
    EXPECT_EQ(Linhas(ListaArquivos(d, "*.*")),
              (std::set<std::string>{d + "/a.xml", d + "/B.XML", d + "/semponto"}));
    EXPECT_EQ(Linhas(ListaArquivos(d + "/", "")), Linhas(ListaArquivos(d, "*.*")));
    EXPECT_EQ(Linhas(ListaArquivos(d, "*.xml")), (std::set<std::string>{d + "/a.xml", d + "/B.XML"}));
    EXPECT_EQ(ListaArquivos("", "*.*"), "");
    EXPECT_EQ(ListaArquivos(d + "/nao-existe", "*.*"), "");
}

TEST(ArquivosHelper, ApagaPastaKeepsHiddenEntriesAndTheFoldersAboveThem) {
    PastaTemporaria p;
    const std::string d = p.Caminho() + "w/";
    fs::create_directories(d + "limpa/funda");
    fs::create_directories(d + "com-oculto");
    fs::create_directories(p.Caminho() + "fora");
    GravaArquivo(d + "um.xml", "1");
    GravaArquivo(d + "limpa/funda/dois.xml", "2");
    GravaArquivo(d + "com-oculto/.oculto", "3");
    GravaArquivo(p.Caminho() + "fora/alvo.xml", "4");
    fs::create_directory_symlink(p.Caminho() + "fora", d + "link");

    ApagaPasta(d);
    EXPECT_FALSE(fs::exists(d + "um.xml"));
    EXPECT_FALSE(fs::exists(d + "limpa"));
    EXPECT_FALSE(fs::exists(d + "link"));
    EXPECT_TRUE(fs::exists(d + "com-oculto/.oculto"));
    EXPECT_TRUE(fs::exists(p.Caminho() + "fora/alvo.xml")); // a link is removed, never followed

    fs::remove(d + "com-oculto/.oculto");
    ApagaPasta(d.substr(0, d.size() - 1));
    EXPECT_FALSE(fs::exists(d));
    ApagaPasta("");
    ApagaPasta(d); // a missing folder is no error
}

TEST(ArquivosHelper, ApagaArquivosLeavesFoldersAndHiddenFiles) {
    PastaTemporaria p;
    const std::string d = p.Caminho();
    fs::create_directories(d + "sub");
    GravaArquivo(d + "a", "1");
    GravaArquivo(d + ".b", "2");
    GravaArquivo(d + "sub/c", "3");
    ApagaArquivos(d);
    EXPECT_FALSE(fs::exists(d + "a"));
    EXPECT_TRUE(fs::exists(d + ".b"));
    EXPECT_TRUE(fs::exists(d + "sub/c"));
}

} // namespace
} // namespace trondel::test
