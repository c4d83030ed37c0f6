/*
 * Tests the file helpers of the export: listing files as CR LF separated paths, emptying and
 * removing folders, publishing a finished copy over a target, and naming why a folder cannot be
 * written. Each test builds its own tree inside a PastaTemporaria, so the helpers only touch
 * throwaway folders, and Linhas turns a listing into a set so the order the folder is read in does
 * not matter.
 */
#include <filesystem>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ApoioExportacao.h"
#include "export/ArquivosHelper.h"

namespace trondel::test {
namespace {

namespace fs = std::filesystem;

// Splits a CR LF list into a set and fails unless the text ends on CR LF: "a\r\nb\r\n" gives {a,
// b} with inicio reaching 6, the size, while "a\r\nb" stops at 3 and reports the lost tail; an
// empty text gives an empty set.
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
    // The hidden file and the sub folder must stay out of every listing; "semponto" shows "*.*"
    // needs no dot in the name.
    for (const char* nome : {"a.xml", "B.XML", "semponto", ".oculto"})
        GravaArquivo(d + "/" + nome, "x");
    EXPECT_EQ(Linhas(ListaArquivos(d, "*.*")),
              (std::set<std::string>{d + "/a.xml", d + "/B.XML", d + "/semponto"}));
    // A trailing slash and an empty mask give the same list as "*.*".
    EXPECT_EQ(Linhas(ListaArquivos(d + "/", "")), Linhas(ListaArquivos(d, "*.*")));
    // The mask ignores case, so B.XML counts.
    EXPECT_EQ(Linhas(ListaArquivos(d, "*.xml")), (std::set<std::string>{d + "/a.xml", d + "/B.XML"}));
    // An empty or missing folder lists nothing rather than throwing.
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
    // The link points outside the folder being emptied, to show it is removed as a link while its
    // target survives.
    fs::create_directory_symlink(p.Caminho() + "fora", d + "link");

    // A hidden file below com-oculto keeps that folder and w itself, while empty branches such as
    // limpa/funda go entirely.
    ApagaPasta(d);
    EXPECT_FALSE(fs::exists(d + "um.xml"));
    EXPECT_FALSE(fs::exists(d + "limpa"));
    EXPECT_FALSE(fs::exists(d + "link"));
    EXPECT_TRUE(fs::exists(d + "com-oculto/.oculto"));
    EXPECT_TRUE(fs::exists(p.Caminho() + "fora/alvo.xml")); // a link is removed, never followed

    fs::remove(d + "com-oculto/.oculto");
    // Once the hidden file is gone, the same call without the trailing slash removes the folder
    // itself.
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
    // Only plain, non-hidden files directly in the folder go; sub and its contents stay.
    ApagaArquivos(d);
    EXPECT_FALSE(fs::exists(d + "a"));
    EXPECT_TRUE(fs::exists(d + ".b"));
    EXPECT_TRUE(fs::exists(d + "sub/c"));
}

TEST(ArquivosHelper, ANameWithALineBreakIsDeletedItselfAndNothingElse) {
    PastaTemporaria p;
    const std::string d = p.Caminho() + "w/";
    fs::create_directories(d);
    // The name holds CR LF followed by the full path of another file, so a CR LF listing would
    // read it as two entries; only this file may be deleted.
    GravaArquivo(d + "a\r\n" + p.Caminho() + "victim", "1");
    GravaArquivo(p.Caminho() + "victim", "keep");
    ApagaPasta(d);
    EXPECT_FALSE(fs::exists(d));
    EXPECT_TRUE(fs::exists(p.Caminho() + "victim"));
}

TEST(ArquivosHelper, PublicaCopiaReplacesTheTargetAndLeavesNoTemporary) {
    PastaTemporaria p;
    const std::string origem = p.Caminho() + "origem.zip", alvo = p.Caminho() + "destino/A.zip";
    fs::create_directories(p.Caminho() + "destino");
    GravaArquivo(origem, std::string(3 << 20, 'z'));
    GravaArquivo(alvo, "old");
    // A temporary copy of a killed run goes; one still held by a running copy stays.
    GravaArquivo(p.Caminho() + "destino/.A.zip.parcial-morto", "x");
    GravaArquivo(p.Caminho() + "destino/.A.zip.parcial-vivo", "x");
    // An exclusive flock marks the temporary of a copy still running, which must stay, while the
    // unlocked one of a dead run is cleared.
    const int viva = open((p.Caminho() + "destino/.A.zip.parcial-vivo").c_str(), O_RDONLY);
    ASSERT_EQ(flock(viva, LOCK_EX), 0);

    PublicaCopia(origem, alvo);

    EXPECT_EQ(LeArquivo(alvo), LeArquivo(origem));
    std::set<std::string> nomes;
    for (const auto& e : fs::directory_iterator(p.Caminho() + "destino"))
        nomes.insert(e.path().filename().string());
    EXPECT_EQ(nomes, (std::set<std::string>{"A.zip", ".A.zip.parcial-vivo"}));
    close(viva);

    // A missing target folder or source throws, and the target keeps what the last good publish
    // wrote.
    EXPECT_THROW(PublicaCopia(origem, p.Caminho() + "nao/existe/A.zip"), std::runtime_error);
    EXPECT_THROW(PublicaCopia(p.Caminho() + "nao-existe.zip", alvo), std::runtime_error);
    EXPECT_EQ(LeArquivo(alvo), LeArquivo(origem));
}

TEST(ArquivosHelper, ProblemaPastaGravavelNamesWhatIsWrong) {
    PastaTemporaria p;
    GravaArquivo(p.Caminho() + "arquivo", "x");
    fs::create_directories(p.Caminho() + "somente-leitura");
    fs::permissions(p.Caminho() + "somente-leitura", fs::perms::owner_read | fs::perms::owner_exec);
    // nullopt means writable; the other answers are the sentences shown to the user, naming the
    // path.
    EXPECT_EQ(ProblemaPastaGravavel(p.Caminho()), std::nullopt);
    EXPECT_EQ(ProblemaPastaGravavel(p.Caminho() + "nada"), "A pasta \"" + p.Caminho() + "nada\" não existe.");
    EXPECT_EQ(ProblemaPastaGravavel(p.Caminho() + "arquivo"),
              "\"" + p.Caminho() + "arquivo\" não é uma pasta.");
    // root writes anywhere; the check follows what the system allows.
    EXPECT_EQ(ProblemaPastaGravavel(p.Caminho() + "somente-leitura").has_value(), geteuid() != 0);
    fs::permissions(p.Caminho() + "somente-leitura", fs::perms::owner_all);
}

} // namespace
} // namespace trondel::test
