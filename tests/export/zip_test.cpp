/*
 * Exercises the zip writer end to end and reads each archive back with LeZip and with the external
 * check UnzipTesta. The first test adds every entry twice in both plain and forced zip64 mode:
 * once precompressed by TCompressor, and once under "fluxo/" as a TEntradaDiferida spool filled in
 * pieces. Other tests push 70000 entries through TCompactadorParalelo and check that an error on
 * its worker thread reaches Termina. The last checks that CompactaPastaZip packs a folder tree
 * into an archive that sits inside it. In the first two tests the writer is closed and destroyed
 * in an inner scope before the file is read.
 */
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ApoioExportacao.h"
#include "zip/EscritorZip.h"

namespace trondel::test {
namespace {

namespace fs = std::filesystem;

// Gives n pseudo-random bytes from a seeded mt19937, so a seed yields the same bytes on every run.
// The low eight bits of each draw become one char, and zero bytes can occur.
std::string Aleatorio(size_t n, unsigned semente) {
    std::mt19937 g(semente);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(g() & 0xFF);
    return s;
}

TEST(EscritorZip, EntriesReadBackWithLibzipAndUnzip) {
    struct Caso {
        const char* nome;
        bool zip64;
    };
    // The whole check runs once without and once with forced zip64 records, so the readers must
    // accept both layouts. SCOPED_TRACE labels any failure with the case name.
    for (const auto& caso : {Caso{"plain", false}, Caso{"zip64 records", true}}) {
        SCOPED_TRACE(caso.nome);
        PastaTemporaria pasta;
        const std::string arquivo = pasta.Caminho() + "a.zip";
        // The entries cover a nested path, an empty file, 300000 random bytes and a 2000000-byte
        // run of one letter. std::map keeps them sorted by name, and both loops below walk that
        // same order.
        const std::map<std::string, std::string> conteudo = {
            {"Emissao Propria/NFe/Autorizados/K1.xml", "<nfeProc>\xE7\xE3o</nfeProc>\r\n"},
            {"vazio.txt", ""},
            {"binario.bin", Aleatorio(300000, 7)}, // does not compress
            {"repetido.xml", std::string(2000000, 'x')},
        };
        {
            TEscritorZip zip(arquivo);
            zip.ForcaZip64(caso.zip64);
            // This is a folder entry with time 0. It is read back as an empty string under its
            // trailing-slash name.
            zip.AdicionaPasta("Emissao Propria/", 0);
            TCompressor c;
            for (const auto& [nome, dados] : conteudo)
                zip.Adiciona(nome, c.Comprime(dados), std::time(nullptr));
            // The same again as deferred entries: fed in odd pieces, then copied in (the spools are
            // filled before the first of them is written, as the export's are).
            std::vector<std::unique_ptr<TEntradaDiferida>> diferidas;
            for (const auto& [nome, dados] : conteudo) {
                // Each spool file in the temporary folder is named by its index, from 0 to 3.
                diferidas.push_back(
                    std::make_unique<TEntradaDiferida>(pasta.Caminho() + std::to_string(diferidas.size())));
                // substr clips the last piece, so 300000 bytes give 38 pieces of 7777 plus one of
                // 4474. The empty entry gets no call at all.
                for (size_t i = 0; i < dados.size(); i += 7777)
                    diferidas.back()->Acrescenta(std::string_view(dados).substr(i, 7777));
            }
            // This counter follows the map order of the filling loop, so diferidas[i] is the spool
            // of item.
            size_t i = 0;
            for (const auto& item : conteudo)
                zip.AdicionaDiferida("fluxo/" + item.first, *diferidas[i++], std::time(nullptr));
            // A spool that has already been copied into the archive must refuse further data with
            // std::logic_error.
            EXPECT_THROW(diferidas[0]->Acrescenta("x"), std::logic_error);
            zip.Fecha();
        }
        auto lido = LeZip(arquivo);
        EXPECT_EQ(lido.at("Emissao Propria/"), "");
        lido.erase("Emissao Propria/");
        for (const auto& [nome, dados] : conteudo) {
            EXPECT_EQ(lido["fluxo/" + nome], dados) << nome;
            lido.erase("fluxo/" + nome);
        }
        // After the folder and the "fluxo/" copies are erased, what remains must equal the direct
        // entries exactly, with nothing extra or missing.
        EXPECT_EQ(lido, conteudo);
        EXPECT_TRUE(UnzipTesta(arquivo));
    }
}

TEST(EscritorZip, MoreThan65535EntriesFromTheWorkerThread) {
    PastaTemporaria pasta;
    const std::string arquivo = pasta.Caminho() + "muitos.zip";
    // 70000 is above 65535, the most entries the classic end record can count. ForcaZip64 is not
    // called here, so the writer must handle the count by itself.
    const int n = 70000;
    {
        TEscritorZip zip(arquivo);
        // The limit is 65536.
        TCompactadorParalelo paralelo(zip, 1 << 16); // a small limit makes the producer wait
        for (int i = 0; i < n; ++i)
            paralelo.Envia("d/" + std::to_string(i) + ".xml", "<x>" + std::to_string(i) + "</x>\r\n", 0);
        // Termina is called before Fecha, so every queued entry has been handled before the
        // archive is closed.
        paralelo.Termina();
        zip.Fecha();
    }
    const auto lido = LeZip(arquivo);
    ASSERT_EQ(lido.size(), static_cast<size_t>(n));
    EXPECT_EQ(lido.at("d/69999.xml"), "<x>69999</x>\r\n");
    EXPECT_EQ(lido.at("d/0.xml"), "<x>0</x>\r\n");
    EXPECT_TRUE(UnzipTesta(arquivo));
}

TEST(EscritorZip, WorkerFailureReachesTheProducer) {
    PastaTemporaria pasta;
    TEscritorZip zip(pasta.Caminho() + "a.zip");
    TCompactadorParalelo paralelo(zip);
    // 70000 bytes is more than the 16-bit name length field of a zip entry can hold. The failure
    // happens on the worker, and the producer must see it as std::runtime_error from Termina.
    paralelo.Envia(std::string(70000, 'n'), "x", 0); // a name the format cannot hold
    EXPECT_THROW(paralelo.Termina(), std::runtime_error);
}

TEST(CompactaPastaZip, EveryFileAndFolderUnderTheFolderButTheArchive) {
    PastaTemporaria pasta;
    const std::string raiz = pasta.Caminho() + "w/";
    // The tree holds nested folders, an empty folder, two files, a stale archive and a symlink.
    fs::create_directories(raiz + "a/b");
    fs::create_directories(raiz + "vazia");
    GravaArquivo(raiz + "a/b/um.xml", "1");
    GravaArquivo(raiz + "dois.xml", "22");
    GravaArquivo(raiz + "XMLs.zip", "old"); // the archive itself: replaced, never packed
    fs::create_symlink("/etc/hostname", raiz + "link");
    // The archive is written inside the very folder it packs.
    CompactaPastaZip(raiz, raiz + "XMLs.zip");
    const auto lido = LeZip(raiz + "XMLs.zip");
    EXPECT_EQ(lido, (std::map<std::string, std::string>{
                        {"a/", ""}, {"a/b/", ""}, {"a/b/um.xml", "1"}, {"dois.xml", "22"}, {"vazia/", ""}}));
    // The ".parcial" file that sits beside the archive must not remain afterwards.
    EXPECT_FALSE(fs::exists(raiz + "XMLs.zip.parcial"));
}

} // namespace
} // namespace trondel::test
