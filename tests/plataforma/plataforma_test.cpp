/*
 * Exercises the platform layer on real files, processes, clocks and sockets: file and folder
 * locks, atomic replacement, file modes, unique names, UTF-8 paths, masks, interruption handling,
 * environment and system folders, time conversion and name resolution. Tests that need a second
 * process start a copy of this program through test::TProcessoFilho, which plays a role of the
 * Filho test chosen by an environment variable. Parent and child coordinate only through marker
 * files in a shared folder, polled by EsperaArquivo, and every file test works in its own accented
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <future>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "plataforma/Arquivos.h"
#include "plataforma/Caminhos.h"
#include "plataforma/Pastas.h"
#include "plataforma/Processo.h"
#include "plataforma/Rede.h"
#include "plataforma/Relogio.h"
#include "processo/ProcessoFilho.h"

namespace trondel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Binary mode keeps the bytes as given, with no newline translation on Windows.
void Escreve(const std::string& caminho, const std::string& texto) {
    std::ofstream(Caminho(caminho), std::ios::binary) << texto;
}

// Reads the whole file; a file that cannot be opened gives an empty string.
std::string Le(const std::string& caminho) {
    std::ifstream in(Caminho(caminho), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The error_code overload answers false on error instead of throwing.
bool Existe(const std::string& caminho) {
    std::error_code ec;
    return fs::exists(Caminho(caminho), ec);
}

// Polls every 10 ms until the path exists; returns false once the deadline, 20 s by default, has
// passed.
bool EsperaArquivo(const std::string& caminho, std::chrono::milliseconds limite = 20s) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!Existe(caminho))
        if (std::chrono::steady_clock::now() > fim)
            return false;
        else
            std::this_thread::sleep_for(10ms);
    return true;
}

// Bare names as UTF-8, in a set so comparisons ignore listing order.
std::set<std::string> Nomes(const std::string& pasta) {
    std::set<std::string> nomes;
    for (const auto& e : fs::directory_iterator(Caminho(pasta)))
        nomes.insert(TextoCaminho(e.path().filename()));
    return nomes;
}

// The parts a copy of this program plays as a second process (test::TProcessoFilho).
TEST(Filho, DISABLED_Papel) {
    // The parent passes the role, a tab and the argument in this variable; in a normal run it is
    // absent and the test skips.
    const auto valor = VariavelAmbiente(test::kVariavelFilho);
    if (!valor)
        GTEST_SKIP() << "only run as a child process";
    // Without a tab, find gives npos and npos + 1 wraps to 0, so both parts would be the whole
    // value.
    const std::string papel = valor->substr(0, valor->find('\t')), arg = valor->substr(valor->find('\t') + 1);
    if (papel == "trava") { // holds arg/registro until arg/solta appears
        // Opens read-write and takes the lock blocking; an empty error means it is held.
        TArquivo a = TArquivo::Abre(arg + "/registro", TArquivo::EAbertura::LeituraEscrita);
        ASSERT_FALSE(a.Trava(true));
        // The marker is written only once the lock is held, so the parent can test against it at
        // once.
        Escreve(arg + "/travado", "");
        // Returns once the parent writes solta, or after 60 s.
        EsperaArquivo(arg + "/solta", 60s);
    } else if (papel == "travapasta") { // holds the folder arg/alvo until arg/solta appears
        // Held for the object's lifetime, which ends with this branch.
        const TTravaPasta trava(arg + "/alvo");
        Escreve(arg + "/travado", "");
        EsperaArquivo(arg + "/solta", 60s);
    } else if (papel == "pasta") { // makes a held folder under arg, says which, and waits to be killed
        // The six X's become a unique suffix; the object lives until the parent kills the process.
        const TPastaTravada pasta(arg + "/exportacao-XXXXXX");
        // Writing atomically keeps the parent from reading a half-written path.
        GravaAtomico(arg + "/pasta.txt", pasta.Caminho(), EModoArquivo::Comum);
        // Sleeps so that only the kill ends this role.
        std::this_thread::sleep_for(60s);
    } else if (papel == "interrupcao") { // waits for an interruption, which writes arg/limpo
        // Registered before any other thread starts; the parent later checks for limpo, so the
        // process must let the handler finish before exiting.
        TrataInterrupcoes([arg] {
            std::this_thread::sleep_for(200ms); // time the rest of the process does not cut short
            GravaAtomico(arg + "/limpo", "sim", EModoArquivo::Comum);
        });
        // Threads started later do not take the interruption away from the room's.
        std::thread([] { std::this_thread::sleep_for(60s); }).detach();
        // pronto tells the parent the handler is in place.
        GravaAtomico(arg + "/pronto", "", EModoArquivo::Comum);
        // About 60 s of calls to test::PedidoDeInterrupcao, one every 10 ms.
        for (int i = 0; i < 6000; ++i) {
            test::PedidoDeInterrupcao(arg);
            std::this_thread::sleep_for(10ms);
        }
    }
    std::exit(0); // no test report: the parent reads the exit code
}

// A scratch folder per test, under a name with accents, so every path also crosses the UTF-8
// conversions of the system's calls.
class Plataforma : public ::testing::Test {
protected:
    void SetUp() override {
        std::string base = TextoCaminho(fs::temp_directory_path());
        // Trailing slashes are dropped so joining with '/' never doubles them.
        while (!base.empty() && base.back() == '/')
            base.pop_back();
        // A random number keeps runs and tests from sharing a folder.
        FPasta = base + "/plataforma-açãé-" + std::to_string(std::random_device()());
        fs::create_directories(Caminho(FPasta));
    }
    void TearDown() override {
        std::error_code ec;
        // Errors are swallowed so clean-up never throws from TearDown.
        fs::remove_all(Caminho(FPasta), ec);
    }
    std::string FPasta;
};

TEST_F(Plataforma, FileLockKeepsOutAnotherProcessUntilItEnds) {
    const std::string p = FPasta;
    Escreve(p + "/registro", "bytes");
    // The child holds the lock until solta appears.
    test::TProcessoFilho filho("trava", p);
    ASSERT_TRUE(EsperaArquivo(p + "/travado"));

    TArquivo a = TArquivo::Abre(p + "/registro", TArquivo::EAbertura::LeituraEscrita);
    // A non-blocking try fails with resource_unavailable_try_again while another process holds the
    // lock.
    EXPECT_EQ(a.Trava(false), std::errc::resource_unavailable_try_again);
    // The lock keeps out lockers, not readers and writers of the bytes.
    EXPECT_EQ(a.LeTudo(), "bytes");
    // Puts '+' after the five bytes, with the lock held elsewhere.
    a.Posiciona(5);
    a.Escreve("+");
    // A blocking try on another thread; it must still be waiting 300 ms later.
    auto espera = std::async(std::launch::async, [&a] { return a.Trava(true); });
    EXPECT_EQ(espera.wait_for(300ms), std::future_status::timeout);
    Escreve(p + "/solta", "");
    // Writing solta ends the child, which frees the lock and lets the blocking call return an
    // empty error.
    ASSERT_EQ(espera.wait_for(20s), std::future_status::ready);
    EXPECT_FALSE(espera.get());
    // The child's exit code is 0, from std::exit in its role.
    EXPECT_EQ(filho.Espera(20000), 0);

    // Held here, it keeps out another object of this same process.
    TArquivo b = TArquivo::Abre(p + "/registro", TArquivo::EAbertura::Leitura);
    // The lock belongs to the open file, not the process: a second handle here is kept out while a
    // holds it.
    EXPECT_EQ(b.Trava(false), std::errc::resource_unavailable_try_again);
    a.Fecha();
    // Closing a releases it for b.
    EXPECT_FALSE(b.Trava(false));
    // b sees the byte written earlier through a.
    EXPECT_EQ(b.LeTudo(), "bytes+");
}

TEST_F(Plataforma, FolderOfAKilledProcessIsAbandoned) {
    test::TProcessoFilho filho("pasta", FPasta);
    ASSERT_TRUE(EsperaArquivo(FPasta + "/pasta.txt"));
    const std::string pasta = Le(FPasta + "/pasta.txt");
    // The path starts with the parent folder and the template's prefix.
    EXPECT_EQ(pasta.rfind(FPasta + "/exportacao-", 0), 0u) << pasta;
    EXPECT_TRUE(fs::is_directory(Caminho(pasta)));
    // Not abandoned while the child lives.
    EXPECT_FALSE(TPastaTravada::Abandonada(pasta));
    filho.Mata();
    filho.Espera(20000);
    // After the kill the folder stays and now reads as abandoned.
    EXPECT_TRUE(TPastaTravada::Abandonada(pasta));
    EXPECT_TRUE(EhPastaSemLink(pasta));
    // A link to it is no folder of a run, abandoned or not (where the system lets us make one).
    std::error_code semLink;
    // The error_code overload reports instead of throwing where links are not allowed.
    fs::create_directory_symlink(Caminho(pasta), Caminho(FPasta + "/link"), semLink);
    if (!semLink) {
        EXPECT_FALSE(EhPastaSemLink(FPasta + "/link"));
        EXPECT_FALSE(TPastaTravada::Abandonada(FPasta + "/link"));
    }

    // One held by this process is not abandoned either; Remove takes it away with what it holds.
    TPastaTravada nossa(FPasta + "/nossa-XXXXXX");
    EXPECT_FALSE(TPastaTravada::Abandonada(nossa.Caminho()));
    Escreve(nossa.Caminho() + "/spool", "x");
    // Remove deletes the folder with the spool file inside.
    nossa.Remove();
    EXPECT_FALSE(Existe(nossa.Caminho()));
    // A path that does not exist is not abandoned.
    EXPECT_FALSE(TPastaTravada::Abandonada(FPasta + "/nao-existe"));
}

TEST_F(Plataforma, FolderLockWaitsForAnotherProcess) {
    fs::create_directory(Caminho(FPasta + "/alvo"));
    // The child holds the lock on alvo until solta appears.
    test::TProcessoFilho filho("travapasta", FPasta);
    ASSERT_TRUE(EsperaArquivo(FPasta + "/travado"));
    // Another spelling of the same folder is the same lock.
    auto espera = std::async(std::launch::async, [this] { TTravaPasta trava(FPasta + "/alvo/."); });
    // Still blocked after 300 ms.
    EXPECT_EQ(espera.wait_for(300ms), std::future_status::timeout);
    Escreve(FPasta + "/solta", "");
    ASSERT_EQ(espera.wait_for(20s), std::future_status::ready);
    espera.get();
    EXPECT_EQ(filho.Espera(20000), 0);
    // Locking a folder that does not exist throws.
    EXPECT_THROW(TTravaPasta(FPasta + "/nao-existe"), std::system_error);
}

TEST_F(Plataforma, AtomicReplaceNeverShowsHalfAFile) {
    const std::string alvo = FPasta + "/alvo.xml";
    // 1 MiB of 'a' and 1.5 MiB of 'b' (3 << 19); the sizes differ, so any mix or cut shows.
    const std::string a(1 << 20, 'a'), b(3 << 19, 'b');
    GravaAtomico(alvo, a, EModoArquivo::Comum);
    std::atomic<bool> fim{false};
    std::atomic<int> leituras{0};
    std::string visto;
    // Reads the whole file again and again; anything other than exactly a or b is a torn read and
    // is reported through visto.
    std::thread leitor([&] {
        while (!fim) {
            try {
                const std::string t = TArquivo::Abre(alvo, TArquivo::EAbertura::Leitura).LeTudo();
                if (t != a && t != b) {
                    visto = std::to_string(t.size()) + " bytes";
                    return;
                }
                ++leituras;
                // On Windows a file open elsewhere cannot be replaced: a reader that never lets go
                // starves the writer's retries, which no real reader does.
                std::this_thread::sleep_for(5ms);
            } catch (const std::system_error& e) {
                visto = e.what();
                return;
            }
        }
    });
    std::string falha;
    // Sixty writes alternating b, a, and so on; i = 59 is odd, so the last one writes a.
    try {
        for (int i = 0; i < 60; ++i)
            GravaAtomico(alvo, i % 2 ? a : b, EModoArquivo::Comum);
    } catch (const std::exception& e) {
        falha = e.what(); // the reader is joined before the test fails
    }
    // The reader stops only after the writer, so reads overlap every replacement.
    fim = true;
    leitor.join();
    EXPECT_EQ(falha, "");
    EXPECT_EQ(visto, "");
    // At least one read happened, or the check would prove nothing.
    EXPECT_GT(leituras, 0);
    EXPECT_EQ(Le(alvo), a);
    EXPECT_EQ(Nomes(FPasta), std::set<std::string>{"alvo.xml"}); // no temporary left

    // SubstituiAtomico puts a finished file in place of one that exists.
    Escreve(FPasta + "/novo.tmp", "novo");
    SubstituiAtomico(FPasta + "/novo.tmp", alvo);
    EXPECT_EQ(Le(alvo), "novo");
    EXPECT_EQ(Nomes(FPasta), std::set<std::string>{"alvo.xml"});

    // A folder that is not there: the error names the file, and nothing is left anywhere.
    try {
        GravaAtomico(FPasta + "/nao-existe/x.xml", "x", EModoArquivo::Comum);
        ADD_FAILURE() << "gravou numa pasta que não existe";
    } catch (const std::system_error& e) {
        // The code is no_such_file_or_directory.
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        EXPECT_NE(std::string(e.what()).find(FPasta + "/nao-existe/x.xml"), std::string::npos) << e.what();
    }
    // A missing source throws, and the target keeps its content.
    EXPECT_THROW(SubstituiAtomico(FPasta + "/nao-existe.tmp", alvo), std::system_error);
    EXPECT_EQ(Le(alvo), "novo");
}

TEST_F(Plataforma, ModesOfNewFiles) {
    // Permission bits are compared only where the system uses them.
    if (!test::PermissoesPosix())
        GTEST_SKIP() << "access here is an ACL, not permission bits";
    Escreve(FPasta + "/como-o-sistema", "");
    // The mode a plain stream gets, which is what the process's creation mask allows; Comum must
    // match it.
    const fs::perms comum = fs::status(Caminho(FPasta + "/como-o-sistema")).permissions();
    GravaAtomico(FPasta + "/privado", "p", EModoArquivo::Privado);
    GravaAtomico(FPasta + "/comum", "c", EModoArquivo::Comum);
    // Privado is exactly owner read and write, 0600.
    EXPECT_EQ(fs::status(Caminho(FPasta + "/privado")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(Caminho(FPasta + "/comum")).permissions(), comum);
    // Opening read-write creates the missing file with 0600 too.
    TArquivo::Abre(FPasta + "/registro", TArquivo::EAbertura::LeituraEscrita);
    EXPECT_EQ(fs::status(Caminho(FPasta + "/registro")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    std::string modelo = FPasta + "/unico-XXXXXX";
    // CriaUnico writes the chosen name back into modelo.
    TArquivo unico = TArquivo::CriaUnico(modelo);
    EXPECT_EQ(fs::status(Caminho(modelo)).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // DefineModo widens an existing file to the common mode.
    unico.DefineModo(EModoArquivo::Comum);
    EXPECT_EQ(fs::status(Caminho(modelo)).permissions(), comum);
    const TPastaTravada pasta(FPasta + "/pasta-XXXXXX");
    // Locked folders are 0700.
    EXPECT_EQ(fs::status(Caminho(pasta.Caminho())).permissions(), fs::perms::owner_all);
    // Every level created is private, not only the last.
    CriaPastasPrivadas(FPasta + "/a/b");
    EXPECT_EQ(fs::status(Caminho(FPasta + "/a")).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(Caminho(FPasta + "/a/b")).permissions(), fs::perms::owner_all);
}

TEST_F(Plataforma, UniqueFilesAndFoldersNeverMeet) {
    std::set<std::string> nomes;
    std::vector<TArquivo> arquivos;
    std::vector<std::unique_ptr<TPastaTravada>> pastas;
    for (int i = 0; i < 40; ++i) {
        // Rebuilt on each pass because CriaUnico overwrites it.
        std::string modelo = FPasta + "/.x.parcial-XXXXXX";
        arquivos.push_back(TArquivo::CriaUnico(modelo));
        // The length is kept: '/' plus the 17-character template, the X's replaced one for one.
        EXPECT_EQ(modelo.size(), FPasta.size() + 18);
        EXPECT_EQ(modelo.find("XXXXXX"), std::string::npos);
        EXPECT_EQ(arquivos.back().Caminho(), modelo);
        nomes.insert(modelo.substr(FPasta.size() + 1));
        pastas.push_back(std::make_unique<TPastaTravada>(FPasta + "/exportacao-XXXXXX"));
        nomes.insert(pastas.back()->Caminho().substr(FPasta.size() + 1));
    }
    // 40 files and 40 folders, 80 distinct names.
    EXPECT_EQ(nomes.size(), 80u);
    // Nothing else was created in the folder.
    EXPECT_EQ(Nomes(FPasta), nomes);
    arquivos[0].Escreve("dados");
    // Flushed before reading back through another handle.
    arquivos[0].Sincroniza();
    EXPECT_EQ(Le(arquivos[0].Caminho()), "dados");
    // Identities differ between files and match a lookup by path; a missing path gives none.
    EXPECT_NE(arquivos[0].Identidade(), arquivos[1].Identidade());
    EXPECT_EQ(IdentidadeDe(arquivos[0].Caminho()), arquivos[0].Identidade());
    EXPECT_FALSE(IdentidadeDe(FPasta + "/nao-existe"));

    // The anonymous temporary file: written, read back, gone when closed.
    std::FILE* f = AbreTemporarioAnonimo();
    ASSERT_TRUE(f);
    std::fputs("temporario", f);
    // Rewinds before reading back what was just written.
    std::rewind(f);
    char lido[32] = {};
    EXPECT_TRUE(std::fgets(lido, sizeof lido, f));
    EXPECT_STREQ(lido, "temporario");
    std::fclose(f);

    // Trying a folder leaves nothing in it.
    EXPECT_FALSE(ProvaGravacao(pastas[0]->Caminho()));
    EXPECT_TRUE(Nomes(pastas[0]->Caminho()).size() <= 1u); // Windows' lock file, nothing else
    // A missing folder gives an error.
    EXPECT_TRUE(ProvaGravacao(FPasta + "/nao-existe"));
}

TEST_F(Plataforma, Utf8PathsRoundTripThroughRealFiles) {
    // Accents, a tilde, CJK, a four-byte emoji and shell-special characters.
    const std::vector<std::string> nomes = {"ação", "São Paulo", "Ñandú", "日本語", "emoji-😀", "a b+c;d"};
    for (const auto& nome : nomes) {
        const std::string pasta = FPasta + "/" + nome;
        // Converting to a path and back returns the same UTF-8.
        EXPECT_EQ(TextoCaminho(Caminho(pasta)), pasta);
        CriaPastasPrivadas(pasta + "/sub");
        ASSERT_TRUE(fs::is_directory(Caminho(pasta + "/sub"))) << nome;
        GravaAtomico(pasta + "/sub/" + nome + ".xml", nome, EModoArquivo::Comum);
        EXPECT_EQ(Le(pasta + "/sub/" + nome + ".xml"), nome);
        // Opens through C stdio with a UTF-8 name.
        std::FILE* f = AbreArquivoC(pasta + "/" + nome + ".txt", "wb");
        ASSERT_TRUE(f) << nome;
        std::fputs(nome.c_str(), f);
        std::fclose(f);
        EXPECT_EQ(TArquivo::Abre(pasta + "/" + nome + ".txt", TArquivo::EAbertura::Leitura).LeTudo(), nome);
        // Listing the folder gives the names back as written.
        EXPECT_EQ(Nomes(pasta), (std::set<std::string>{"sub", nome + ".txt"}));
        EXPECT_EQ(Nomes(pasta + "/sub"), std::set<std::string>{nome + ".xml"});
    }
    // Only the six folders, named exactly as given.
    EXPECT_EQ(Nomes(FPasta), std::set<std::string>(nomes.begin(), nomes.end()));
    EXPECT_TRUE(CaminhoAbsoluto(FPasta));
    // A relative path.
    EXPECT_FALSE(CaminhoAbsoluto("temp_Trondel/x"));
    EXPECT_EQ(NormalizaCaminho(FPasta + "/a"), FPasta + "/a");
    // Paths of the Windows back office become '/' paths on both systems.
    const std::string nfce = CaminhoDoWindows("C:\\NFCe\\Canc", [] { return std::string("/raiz"); });
    EXPECT_EQ(nfce.find('\\'), std::string::npos) << nfce;
    // "NFCe/Canc" is nine characters, the length the substr takes from the end.
    EXPECT_EQ(nfce.substr(nfce.size() - 9), "NFCe/Canc") << nfce;
}

TEST(Mascara, WindowsMasks) {
    const struct {
        const char *nome, *mascara;
        bool combina;
    } casos[] = {{"NOTA.XML", "*.xml", true},  {"nota.xml", "*.XML", true}, {"a.txt", "?.txt", true},
                 {"ab.txt", "?.txt", false},   {"nota", "*", true},         {"nota.xml.bak", "*.xml", false},
                 {"ação.xml", "ação.*", true}, {"x.xml", "*.txt", false}};
    // Matching ignores case, '?' stands for exactly one character and '*' for any run, and the
    // mask must cover the whole name, so "*.xml" misses "nota.xml.bak".
    for (const auto& c : casos)
        EXPECT_EQ(CombinaMascara(c.nome, c.mascara), c.combina) << c.nome << " " << c.mascara;
}

TEST_F(Plataforma, InterruptionRunsTheHandlerAndEndsWithItsCode) {
    for (const bool ctrlC : {true, false}) {
        // Under Wine the second kind is not delivered, so only Ctrl+C runs there.
        if (!ctrlC && test::SobWine()) {
            std::cout << "Ctrl+Break não testado: o Wine não o entrega\n";
            continue;
        }
        const std::string pasta = FPasta + (ctrlC ? "/ctrl-c" : "/termino");
        fs::create_directory(Caminho(pasta));
        // Each kind gets its own folder, so the limpo of one run cannot satisfy the other.
        test::TProcessoFilho filho("interrupcao", pasta);
        ASSERT_TRUE(EsperaArquivo(pasta + "/pronto"));
        // Sent only after pronto, when the handler is registered.
        filho.Interrompe(ctrlC);
        // Ctrl+C ends with SaidaInterrompida, the other kind with SaidaEncerrada.
        EXPECT_EQ(filho.Espera(20000), ctrlC ? SaidaInterrompida : SaidaEncerrada);
        // The handler finished its 200 ms wait and wrote limpo before the exit.
        EXPECT_EQ(Le(pasta + "/limpo"), "sim");
    }
}

TEST(Sistema, EnvironmentExecutableAndFolders) {
    const std::string nome = "TRONDEL_TESTE_PLATAFORMA", valor = "ação São";
    // A non-ASCII value must survive the round trip through the environment.
    test::DefineVariavel(nome, &valor);
    EXPECT_EQ(VariavelAmbiente(nome), valor);
    const std::string vazio;
    // Set but empty is distinct from unset.
    test::DefineVariavel(nome, &vazio);
    EXPECT_EQ(VariavelAmbiente(nome), "");
    test::DefineVariavel(nome, nullptr);
    // A null pointer removes the variable, and the lookup then tests false.
    EXPECT_FALSE(VariavelAmbiente(nome));

    const std::string exe = ArquivoExecutavel();
    EXPECT_TRUE(fs::is_regular_file(Caminho(exe))) << exe;
    // The test binary is named test_plataforma.
    EXPECT_EQ(TextoCaminho(Caminho(exe).stem()), "test_plataforma");
    EXPECT_TRUE(CaminhoAbsoluto(exe));
    for (const std::string& pasta : {PastaConfiguracaoUsuario(), PastaPessoal(), PastaAreaDeTrabalho()})
        EXPECT_TRUE(CaminhoAbsoluto(pasta)) << pasta;
    std::string ultima = TextoCaminho(Caminho(PastaConfiguracaoUsuario()).filename());
    // Lower-cases only the first letter, so "Trondel" and "trondel" both pass.
    ultima[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(ultima[0])));
    EXPECT_EQ(ultima, "trondel");
}

TEST(Sistema, LocalTimeAndUtc) {
    std::tm utc{};
    // tm_year counts from 1900 and tm_mon from 0: 2024-02-29 12:00:00 UTC.
    utc.tm_year = 124;
    utc.tm_mon = 1;
    utc.tm_mday = 29;
    utc.tm_hour = 12;
    // 19782 days from 1970 to that date give 1709164800 s, plus 43200 for noon: 1709208000.
    EXPECT_EQ(InstanteUtc(utc), 1709208000);
    // For each instant, reading its local broken-down time back as if it were UTC overshoots by
    // exactly the zone's offset at that instant.
    for (const std::time_t t : {std::time_t(0), std::time_t(1709208000), std::time_t(1761955200)})
        EXPECT_EQ(InstanteUtc(HoraLocal(t)) - t, DeslocamentoUtc(t)) << t;
}

TEST(Rede, NobodyListeningIsRefused) {
    TSocketUdp s;
    std::string erro;
    // A name under .invalid never resolves, and the error text is filled.
    EXPECT_FALSE(TSocketUdp().Resolve("nome-que-nao-existe.invalid", 123, erro));
    EXPECT_FALSE(erro.empty());
    ASSERT_TRUE(s.Resolve("127.0.0.1", 9, erro)) << erro; // discard: nobody there on a test machine
    // Abre and Conecta return an empty error on success.
    ASSERT_FALSE(s.Abre());
    ASSERT_FALSE(s.Conecta());
    std::error_code e;
    // Up to three send-and-receive rounds; a refusal may surface only on a later call, and the
    // loop stops as soon as it does.
    for (int i = 0; i < 3 && e != std::errc::connection_refused; ++i) {
        e = s.Envia("x", 1);
        char resposta[64];
        size_t recebidos = 0;
        // Receive waits at most 1000 ms.
        if (!e)
            e = s.Recebe(resposta, sizeof resposta, 1000, recebidos);
    }
    // Either way the SNTP client waits no more: Wine alone leaves it to the time-out.
    if (test::SobWine())
        EXPECT_TRUE(e == std::errc::connection_refused || e == std::errc::timed_out) << e.message();
    else
        EXPECT_EQ(e, std::errc::connection_refused) << e.message();
    // A local IPv4 address must be found.
    EXPECT_FALSE(EnderecoIPv4Local().empty());
}

// A resolver that hangs costs the caller the deadline and no more; the answer it gives later lands in
// state the thread still owns.
TEST(Rede, AHangingResolverIsGivenUpAtTheDeadline) {
    // The promises live in shared pointers the lambda captures, so the abandoned call can still
    // complete after ResolveComPrazo returns.
    auto solta = std::make_shared<std::promise<void>>();
    auto respondeu = std::make_shared<std::promise<void>>();
    std::shared_future<void> soltou = solta->get_future().share();
    // Waits for solta, at most 10 s, then reports that it ran to the end.
    const auto preso = [soltou, respondeu](const std::string&, unsigned) {
        soltou.wait_for(10s); // bounded: a call that waited for it fails instead of hanging
        respondeu->set_value();
        return TResolucao{TResolucao::TFalha::Nenhuma, {"10.0.0.1"}, {}};
    };
    const auto inicio = std::chrono::steady_clock::now();
    // Deadline 500 ms from now.
    const TResolucao r = ResolveComPrazo("servidor.exemplo", 3306, inicio + 500ms, preso);
    const auto passou = std::chrono::steady_clock::now() - inicio;
    EXPECT_EQ(r.falha, TResolucao::TFalha::PrazoEsgotado);
    EXPECT_TRUE(r.enderecos.empty());
    // Not before the deadline, and well before the resolver's 10 s.
    EXPECT_GE(passou, 500ms);
    EXPECT_LT(passou, 2500ms); // the deadline kept, not a measure of speed
    // Releasing the resolver lets the abandoned call finish and fulfil respondeu.
    solta->set_value();
    EXPECT_EQ(respondeu->get_future().wait_for(20s), std::future_status::ready);

    // One that answers in time is waited for, its answer and failures passed on as they are.
    const auto lento = [](const std::string& host, unsigned porta) {
        // Each call sleeps 200 ms, inside the 20 s deadline.
        std::this_thread::sleep_for(200ms);
        if (host == "sem-nome")
            return TResolucao{TResolucao::TFalha::NaoEncontrado, {}, "nada"};
        if (host == "quebrado")
            throw std::runtime_error("quebrou");
        // The port goes into the address to show the arguments pass through: port 7 gives
        // 10.0.0.7.
        return TResolucao{TResolucao::TFalha::Nenhuma, {"10.0.0." + std::to_string(porta)}, {}};
    };
    const auto prazo = std::chrono::steady_clock::now() + 20s;
    EXPECT_EQ(ResolveComPrazo("servidor.exemplo", 7, prazo, lento).enderecos,
              std::vector<std::string>{"10.0.0.7"});
    EXPECT_EQ(ResolveComPrazo("sem-nome", 7, prazo, lento).falha, TResolucao::TFalha::NaoEncontrado);
    // A thrown exception becomes Outra with its message as erro.
    const TResolucao quebrado = ResolveComPrazo("quebrado", 7, prazo, lento);
    EXPECT_EQ(quebrado.falha, TResolucao::TFalha::Outra);
    EXPECT_EQ(quebrado.erro, "quebrou");
}

TEST(Rede, NamesThroughTheSystemsResolver) {
    const auto prazo = [] { return std::chrono::steady_clock::now() + 20s; };
    // A numeric address is never looked up, even past the deadline.
    const auto nuncaChamado = [](const std::string& host, unsigned) {
        ADD_FAILURE() << "looked up " << host;
        return TResolucao{TResolucao::TFalha::Outra, {}, "chamado"};
    };
    for (const std::string numerico : {"127.0.0.1", "10.1.2.3", "::1", "fe80::1", "2001:db8::5"}) {
        // The deadline is already now, yet numeric IPv4 and IPv6 addresses come back unchanged
        // with no lookup.
        const TResolucao r = ResolveComPrazo(numerico, 3306, std::chrono::steady_clock::now(), nuncaChamado);
        EXPECT_EQ(r.falha, TResolucao::TFalha::Nenhuma) << numerico;
        EXPECT_EQ(r.enderecos, std::vector<std::string>{numerico});
    }
    // Names, an address of five parts, the empty string and an address with a port are not
    // numeric.
    for (const std::string nome : {"localhost", "servidor", "1.2.3.4.5", "", "10.0.0.1:3306"})
        EXPECT_FALSE(EnderecoNumerico(nome)) << nome;

    // The system's own resolver: the loopback name from the hosts file, and a name that cannot exist.
    const TResolucao local = ResolveComPrazo("localhost", 3306, prazo());
    ASSERT_EQ(local.falha, TResolucao::TFalha::Nenhuma) << local.erro;
    // Either loopback family is accepted.
    EXPECT_TRUE(std::find(local.enderecos.begin(), local.enderecos.end(), "127.0.0.1") !=
                    local.enderecos.end() ||
                std::find(local.enderecos.begin(), local.enderecos.end(), "::1") != local.enderecos.end());
    const TResolucao inexistente = ResolveComPrazo("nao-existe.invalid", 3306, prazo());
    // NaoEncontrado with a message and no addresses.
    EXPECT_EQ(inexistente.falha, TResolucao::TFalha::NaoEncontrado) << inexistente.erro;
    EXPECT_FALSE(inexistente.erro.empty());
    EXPECT_TRUE(inexistente.enderecos.empty());
}

} // namespace
} // namespace trondel
