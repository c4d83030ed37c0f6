/*
 * Tests for the XML export. PastaDestinoXml and NomeArquivoSeguro are checked on their own. The
 * Exportacao fixture then builds a test database with branches 2 and 3 and searches branch 2 for
 * May 2024 on the export's connection. Each test fills tmp_trondel row by row with Insere and runs
 * TExportacaoXml::GeraZip through Exporta. The recorded front end answers save dialogs from its
 * respostas queue and records dialogs, progress lines, hides and re-searches, while RecordingUser
 * records messages and waits. Each test then checks the archive's entries, the returned
 * TSaidaExportacao and everything that was shown.
 */
#include <filesystem>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ApoioExportacao.h"
#include "RecordingUser.h"
#include "TestDatabase.h"
#include "export/ExportacaoXml.h"
#include "settings/ProgramDir.h"

namespace trondel::test {
namespace {

namespace fs = std::filesystem;

// The tipo_emissao value that the default Linha carries for own issuance; the QMAIUSCULO row shows
// that an upper-case form of it is accepted too.
const std::string kPropria = "Pr\xF3pria";
// The archive name the fixture's options give: the digits of branch 2's CNPJ 12.345.678/0001-95,
// then the start 01/05/2024 and the end 31/05/2024, each written as ddmmyyyy.
const std::string kNomeZip = "XMLs_12345678000195_01052024_31052024.zip";

// Only the exact exit flag "S" routes to Emissao Propria; "E", an empty flag or a lower-case "s"
// goes to the third-party NFe folder whatever the model or cancellation. For exits, 65 and 59 get
// their own folders and any other model, 57 or empty included, falls back to NFe; the cancellation
// flag picks Cancelados over Autorizados.
TEST(RoteamentoXml, FolderByExitFlagKindAndModelo) {
    struct Caso {
        bool cancelamento;
        const char* es;
        const char* modelo;
        const char* pasta;
    };
    const char* terceiros = "Emissao Terceiros/NFe (entrada fornecedor)/";
    const std::vector<Caso> casos = {
        {false, "E", "55", terceiros},
        {true, "E", "55", terceiros},
        {false, "E", "65", terceiros},
        {false, "", "59", terceiros},
        {false, "s", "55", terceiros}, // flags are compared exactly
        {false, "S", "65", "Emissao Propria/NFC-e/Autorizados/"},
        {false, "S", "59", "Emissao Propria/CF-e-SAT/Autorizados/"},
        {false, "S", "55", "Emissao Propria/NFe/Autorizados/"},
        {false, "S", "57", "Emissao Propria/NFe/Autorizados/"},
        {true, "S", "65", "Emissao Propria/NFC-e/Cancelados/"},
        {true, "S", "59", "Emissao Propria/CF-e-SAT/Cancelados/"},
        {true, "S", "55", "Emissao Propria/NFe/Cancelados/"},
        {true, "S", "", "Emissao Propria/NFe/Cancelados/"},
    };
    // The streamed fields name the failing case, which a table-driven EXPECT_EQ would not show on
    // its own.
    for (const auto& c : casos)
        EXPECT_EQ(PastaDestinoXml(c.cancelamento, c.es, c.modelo), c.pasta)
            << c.cancelamento << " " << c.es << " " << c.modelo;
}

// The accepted names are non-empty runs of letters and digits. The refusals show that any dot,
// slash, backslash, NUL, control byte, non-ASCII byte, colon, wildcard or dash is rejected. Device
// names such as CON, nul, Com1 and LPT9 are rejected in any case, and so is a 300-character name,
// while COM10 and console pass.
TEST(RoteamentoXml, OnlyKeysMadeOfLettersAndDigitsAreFileNames) {
    for (const char* ok : {"42240512345678000195550010000000011000000011",
                           "CFe42240512345678000195590001234560000011234561", "K1", "COM10", "console"})
        EXPECT_TRUE(NomeArquivoSeguro(ok)) << ok;
    for (const std::string& ruim : {std::string(""),
                                    std::string(".."),
                                    std::string("../x"),
                                    std::string("a/b"),
                                    std::string("/etc/passwd"),
                                    std::string("a\\b"),
                                    std::string("a\0b", 3),
                                    std::string("x..y"),
                                    std::string("a.b"),
                                    std::string(".oculta"),
                                    std::string("a\r\nvictim"),
                                    std::string("\x1b[31m"),
                                    std::string("nome com espa\xE7o"),
                                    std::string("c:x"),
                                    std::string("a*"),
                                    std::string("a?"),
                                    std::string("-rf"),
                                    std::string("CON"),
                                    std::string("nul"),
                                    std::string("Com1"),
                                    std::string("LPT9"),
                                    std::string(300, '1')})
        EXPECT_FALSE(NomeArquivoSeguro(ruim)) << ruim;
    EXPECT_TRUE(SoBrancos(""));
    // The explicit length 6 keeps the NUL and the 0x1f byte that come after it, which a plain
    // literal would cut off at the NUL.
    EXPECT_TRUE(SoBrancos(std::string(" \r\n\t\0\x1f", 6)));
    EXPECT_FALSE(SoBrancos(" \xA0 ")); // a latin1 no-break space is text
    EXPECT_FALSE(SoBrancos(" x "));
}

// A listing table written row by row, so each test says exactly what the export walks.
class Exportacao : public ::testing::Test {
protected:
    // The search must run before any Insere, because the rows go into the listing table that it
    // leaves on the connection the export reads.
    void SetUp() override {
        usuario = std::make_shared<RecordingUser>();
        SetUserInteraction(usuario);
        SetProgramDir(programa.Caminho());
        // Branch 3 has a null CNPJ, so the naming test can show an empty CNPJ field in the archive
        // name.
        db.Admin().Execute(
            "insert into filial (filial_id, nome, cgc) values (2, 'Centro', '12.345.678/0001-95'), "
            "(3, 'Sem CNPJ', null)");
        TFiltrosPesquisa f;
        f.filialId = 2;
        f.dataInicio = "01/05/2024";
        f.dataFim = "31/05/2024";
        pesquisa.Pesquisar(f); // an empty listing table on the export's connection
        // One dialog answer. Only its folder is used; the file name escolhido.zip never appears on
        // disk.
        frente.respostas = {destino.Caminho() + "escolhido.zip"};
        opcoes.pastaPrograma = programa.Caminho();
        // These dates, not the search filter's, go into the archive name, as
        // ArchiveNameUsesTheExportDatesAndTheCnpjDigits shows by changing only the options.
        opcoes.dataInicio = TDateTime::EncodeDate(2024, 5, 1);
        opcoes.dataFim = TDateTime::EncodeDate(2024, 5, 31);
        opcoes.semRelatorio = true; // these rows hold stand-in XML; the report has tests of its own
    }
    // Clears the global hooks so that later tests do not reach this fixture's recorder or program
    // folder.
    void TearDown() override {
        SetUserInteraction(nullptr);
        SetProgramDir("");
    }

    // One tmp_trondel row. The defaults describe an own-issued, authorised and not cancelled NF-e
    // exit with a null cancellation XML, so each test sets only the fields it checks.
    struct Linha {
        std::string chave;
        std::string modelo = "55";
        std::string es = "S";
        Variant aut = "<nfeProc/>";
        // A default Variant binds a database null; later cases use "" and whitespace to tell null,
        // empty and blank apart.
        Variant canc = Variant();
        std::string cancelada = "N";
        std::string tipo = kPropria;
        // id fills both nota_fiscal_id and numnota, which is why the messages read "Nota 1897" for
        // id 1897.
        int id = 1;
    };
    void Insere(const Linha& l) {
        // The nine bound values follow the column order; the dates and dest_razao are fixed
        // literals in every row.
        conexao.Execute(
            "insert into tmp_trondel (chave, modelo, nota_fiscal_id, numnota, dtemissao, "
            "data_saida_entrada, dest_razao, entrada_saida, xml_autorizado, xml_cancelado, cancelada, "
            "tipo_emissao) values (?, ?, ?, ?, '2024-05-10', '2024-05-10', 'x', ?, ?, ?, ?, ?)",
            {l.chave, l.modelo, l.id, l.id, l.es, l.aut, l.canc, l.cancelada, l.tipo});
    }
    // Each call builds a new job over the fixture's search, front end, lookup and options, so the
    // recorders keep adding up across repeated calls in one test.
    TSaidaExportacao Exporta(bool somenteMarcados = false) {
        TExportacaoXml job(pesquisa, frente, recupera);
        return job.GeraZip(somenteMarcados, opcoes);
    }
    // The work folder under the program folder. A finished run leaves nothing in it except a
    // folder whose lock is still held.
    std::string W() const { return programa.Caminho() + "temp_Trondel/"; }
    std::vector<std::string> RestoDoTrabalho() const { return test::RestoDoTrabalho(W()); }
    // The files (not folders) of an archive, in name order.
    static std::vector<std::string> Arquivos(const std::string& zip) {
        std::vector<std::string> r;
        // Entries ending in '/' are the folder records the archive carries for its layout.
        for (const auto& [nome, dados] : LeZip(zip))
            if (nome.back() != '/')
                r.push_back(nome);
        return r;
    }
    // Texts of shown messages with this title, in display order; waits and other kinds are
    // skipped.
    std::vector<std::string> Mensagens(const std::string& titulo) const {
        std::vector<std::string> r;
        for (const auto& s : usuario->shown)
            if (s.kind == "message" && s.title == titulo)
                r.push_back(s.text);
        return r;
    }

    // Member order matters: conexao is initialised from db and pesquisa from conexao, and members
    // initialise in declaration order.
    TestDatabase db;
    SqlConnection conexao{db.Params()};
    TPesquisaDocumentos pesquisa{conexao};
    std::shared_ptr<RecordingUser> usuario;
    PastaTemporaria programa, destino;
    FrenteGravada frente;
    // Stays empty unless a test assigns a lookup.
    std::shared_ptr<IRecuperaCancelamento> recupera;
    TExportacaoXml::Opcoes opcoes;
};

// K1 gives two files (authorised and stored cancellation) and K2 gives one, hence 3. Each file
// holds the stored bytes unchanged, outer spaces and newlines included, with a CRLF appended.
TEST_F(Exportacao, WritesStoredBytesPlusCrLfPacksThemAndCopiesTheArchive) {
    Insere({.chave = "K1",
            .aut = "  <nfeProc>\n\xE7</nfeProc>\n ",
            .canc = "<procEventoNFe/>",
            .cancelada = "S"});
    Insere({.chave = "K2", .modelo = "65", .aut = "<nfeProc/>", .id = 2});

    const auto saida = Exporta();

    ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
    EXPECT_EQ(saida.arquivos, 3);
    EXPECT_EQ(RestoDoTrabalho(), std::vector<std::string>{}); // the run's private folder is gone

    // Only the folder of the chosen file counts; the name is always the generated one.
    const std::string alvo = destino.Caminho() + kNomeZip;
    EXPECT_EQ(saida.destino, alvo);
    EXPECT_FALSE(fs::exists(destino.Caminho() + "escolhido.zip"));
    ASSERT_EQ(frente.dialogos.size(), 1u);
    EXPECT_EQ(frente.dialogos[0], std::make_pair(kNomeZip, std::string("/tmp")));

    const auto entradas = LeZip(alvo);
    EXPECT_TRUE(UnzipTesta(alvo));
    // The non-ASCII byte and the leading and trailing whitespace survive; the only change is the
    // added CRLF.
    EXPECT_EQ(entradas.at("Emissao Propria/NFe/Autorizados/K1.xml"), "  <nfeProc>\n\xE7</nfeProc>\n \r\n");
    EXPECT_EQ(entradas.at("Emissao Propria/NFe/Cancelados/K1.xml"), "<procEventoNFe/>\r\n");
    EXPECT_EQ(entradas.at("Emissao Propria/NFC-e/Autorizados/K2.xml"), "<nfeProc/>\r\n");
    std::set<std::string> pastas;
    for (const auto& [nome, dados] : entradas) {
        // Entry names use forward slashes and are relative.
        EXPECT_EQ(nome.find('\\'), std::string::npos);
        EXPECT_NE(nome.front(), '/');
        if (nome.back() == '/')
            pastas.insert(nome);
    }
    for (const auto& p : PastasLayout())
        EXPECT_TRUE(pastas.count(p)) << p; // the whole layout, empty folders too
    EXPECT_EQ(entradas.count(kNomeZip), 0u);
    // Only the three files plus the folder records: the archive never holds an entry with its own
    // name.
    EXPECT_EQ(entradas.size(), 3 + pastas.size());

    // One progress text and one hide per run.
    EXPECT_EQ(frente.progresso, std::vector<std::string>{"Em processamento... Exportando XMLs"});
    EXPECT_EQ(frente.ocultacoes, 1);
    EXPECT_EQ(Mensagens("Informação"),
              std::vector<std::string>{"Existem 3 xml exportados para o arquivo \"" + alvo + "\""});
    EXPECT_EQ(usuario->shown.size(), 1u);
    // A successful run searches the listing again once; the failing runs below expect 0.
    EXPECT_EQ(frente.pesquisas, 1);
    // Nothing left under a temporary name.
    for (const auto& e : fs::directory_iterator(destino.Caminho()))
        EXPECT_EQ(e.path().filename(), kNomeZip);
}

// A month of documents is never written out as files: the bytes go from the rows to the archive, which
// is built where it ends up when the folder is known beforehand, or moved there afterwards.
TEST_F(Exportacao, NoXmlFileIsWrittenAndTheArchiveIsBuiltWhereItEndsUp) {
    PastaTemporaria outroSistema("/dev/shm"); // tmpfs: another file system than /tmp
    struct Caso {
        const char* nome;
        std::string pasta;
        bool conhecida;
    };
    // When the folder is learned only from the dialog, the archive is built in the work folder and
    // then placed in the destination, even on another file system. When frente.pastaDestino gives
    // the folder beforehand, a partial named ".XMLs_…" must show up in the destination during the
    // walk, and no .zip may appear in the work folder.
    for (const auto& c : {Caso{"window, same file system", destino.Caminho(), false},
                          Caso{"window, another file system", outroSistema.Caminho(), false},
                          Caso{"command line, another file system", outroSistema.Caminho(), true}}) {
        SCOPED_TRACE(c.nome);
        // Searching again empties the listing, so the previous case's 300 rows are not exported a
        // second time.
        pesquisa.Pesquisar(FiltrosMaio());
        // 300 rows of 5000 bytes each, so the disk checks run many times mid-export.
        for (int i = 1; i <= 300; ++i)
            Insere({.chave = "K" + std::to_string(i), .aut = std::string(5000, 'x'), .id = i});
        frente.respostas = {c.pasta + "x.zip"};
        frente.pastaDestino = c.conhecida ? std::optional<std::string>(c.pasta) : std::nullopt;
        size_t olhadas = 0, parciaisNoDestino = 0;
        // Runs once per row while the export is under way, so it looks at the disk mid-run: no
        // .xml file may exist at any point.
        frente.aCadaLinha = [&] {
            ++olhadas;
            for (const auto& e : fs::recursive_directory_iterator(W())) {
                EXPECT_NE(e.path().extension(), ".xml") << e.path();
                if (c.conhecida) {
                    EXPECT_NE(e.path().extension(), ".zip") << e.path(); // nothing built here
                }
            }
            for (const auto& e : fs::directory_iterator(c.pasta))
                parciaisNoDestino += e.path().filename().string().rfind(".XMLs_", 0) == 0;
        };

        const auto saida = Exporta();

        ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
        EXPECT_EQ(saida.destino, c.pasta + kNomeZip);
        EXPECT_EQ(saida.arquivos, 300);
        // One callback per row: 300.
        EXPECT_EQ(olhadas, 300u);
        EXPECT_EQ(parciaisNoDestino > 0, c.conhecida);
        EXPECT_TRUE(UnzipTesta(saida.destino));
        EXPECT_EQ(LeZip(saida.destino).at("Emissao Propria/NFe/Autorizados/K300.xml"),
                  std::string(5000, 'x') + "\r\n");
        std::vector<std::string> nomes;
        for (const auto& e : fs::directory_iterator(c.pasta))
            nomes.push_back(e.path().filename().string());
        // Only the final archive is left in the destination, with no partial or dialog-named file
        // beside it.
        EXPECT_EQ(nomes, std::vector<std::string>{kNomeZip});
        EXPECT_EQ(RestoDoTrabalho(), std::vector<std::string>{});
        // Removed so that the next case's listing of the same folder starts empty.
        fs::remove(saida.destino);
    }
}

// Across a year change, 1 Dec 2023 to 9 Jan 2024 gives 01122023_09012024 whatever the search's May
// dates. Branch 3's null CNPJ leaves an empty field, giving "XMLs__".
TEST_F(Exportacao, ArchiveNameUsesTheExportDatesAndTheCnpjDigits) {
    Insere({.chave = "K1"});
    opcoes.dataInicio = TDateTime::EncodeDate(2023, 12, 1);
    opcoes.dataFim = TDateTime::EncodeDate(2024, 1, 9);
    EXPECT_EQ(Exporta().destino, destino.Caminho() + "XMLs_12345678000195_01122023_09012024.zip");

    TFiltrosPesquisa semCnpj;
    semCnpj.filialId = 3;
    semCnpj.dataInicio = semCnpj.dataFim = "01/05/2024";
    // The new search replaces the listing with branch 3's, so K1 is inserted again.
    pesquisa.Pesquisar(semCnpj);
    Insere({.chave = "K1"});
    EXPECT_EQ(Exporta().destino, destino.Caminho() + "XMLs__01122023_09012024.zip");
}

// A null answer is a cancelled dialog. The export shows the dialog again until it gets a path,
// three dialogs in all, and the earlier file at the generated name is replaced by a real archive.
TEST_F(Exportacao, CancelledDialogIsShownAgainAndAnExistingArchiveIsReplaced) {
    Insere({.chave = "K1"});
    GravaArquivo(destino.Caminho() + kNomeZip, "old archive");
    frente.respostas = {std::nullopt, std::nullopt, destino.Caminho() + "x.zip"};
    const auto saida = Exporta();
    EXPECT_EQ(frente.dialogos.size(), 3u);
    ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
    EXPECT_EQ(LeZip(saida.destino).count("Emissao Propria/NFe/Autorizados/K1.xml"), 1u);
}

// With somenteMarcados and nothing marked, the export stops before the work folder, progress or
// re-search and shows one alert. After K2 is marked, only that row is exported.
TEST_F(Exportacao, OnlyMarkedRows) {
    Insere({.chave = "K1"});
    Insere({.chave = "K2", .id = 2});
    Insere({.chave = "K3", .id = 3});

    const auto nada = Exporta(true);
    EXPECT_EQ(nada.resultado, TResultadoExportacao::SemMarcados);
    EXPECT_EQ(Mensagens("Alerta"), std::vector<std::string>{"Não existem notas marcadas."});
    EXPECT_FALSE(fs::exists(W()));
    EXPECT_TRUE(frente.progresso.empty());
    EXPECT_EQ(frente.pesquisas, 0);

    pesquisa.DefineMarca("K2", true);
    const auto saida = Exporta(true);
    ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
    EXPECT_EQ(saida.arquivos, 1);
    EXPECT_EQ(Arquivos(saida.destino), std::vector<std::string>{"Emissao Propria/NFe/Autorizados/K2.xml"});
}

// The export deletes the loose files and the unlocked folder, never packs any of them, and keeps
// only the folder that is still locked.
TEST_F(Exportacao, LeftoversOfEarlierRunsNeverReachTheArchiveAndAreRemoved) {
    // The shared layout of older versions, a killed run's folder with its partial archive, and the
    // folder of a run still going (it holds its lock).
    fs::create_directories(W() + "Emissao Propria/NFe/Autorizados");
    GravaArquivo(W() + "Emissao Propria/NFe/Autorizados/VELHA.xml", "x");
    GravaArquivo(W() + ".XMLs_1_01012024_31012024.zip.parcial", "partial");
    fs::create_directories(W() + "exportacao-morta/Emissao Propria/NFC-e/Autorizados");
    GravaArquivo(W() + "exportacao-morta/Emissao Propria/NFC-e/Autorizados/OUTRA.xml", "y");
    GravaArquivo(W() + "exportacao-morta/." + kNomeZip + ".parcial", "partial");
    fs::create_directories(W() + "exportacao-viva");
    GravaArquivo(W() + "exportacao-viva/DELA.xml", "z");
    // flock locks belong to the open file description, so the export's own lock attempt on its own
    // descriptor conflicts even inside this process.
    const int viva = open((W() + "exportacao-viva").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(viva, LOCK_EX), 0);

    Insere({.chave = "K1"});
    const auto saida = Exporta();

    EXPECT_EQ(Arquivos(saida.destino), std::vector<std::string>{"Emissao Propria/NFe/Autorizados/K1.xml"});
    EXPECT_EQ(saida.arquivos, 1);
    EXPECT_TRUE(UnzipTesta(saida.destino));
    EXPECT_EQ(RestoDoTrabalho(), std::vector<std::string>{"exportacao-viva"});
    close(viva);
    // Once nobody holds it, the next run takes it away too.
    Exporta();
    // The folder is now unlocked, so this second run removes it.
    EXPECT_EQ(RestoDoTrabalho(), std::vector<std::string>{});
}

// A regular file sits where temp_Trondel must go, so creating the folders fails. The run is
// Abandonada, with one error that quotes W() and appends the system's text, and no progress,
// dialog or re-search follows.
TEST_F(Exportacao, WorkFolderThatCannotBeCreated) {
    GravaArquivo(programa.Caminho() + "temp_Trondel", "a file where the folder must go");
    Insere({.chave = "K1"});
    const auto saida = Exporta();
    EXPECT_EQ(saida.resultado, TResultadoExportacao::Abandonada);
    const auto erros = Mensagens("Erro");
    ASSERT_EQ(erros.size(), 1u);
    const std::string inicio =
        "Não foi possível criar os diretórios de trabalho em \"" + W() + "\"\r\nErro original: ";
    EXPECT_EQ(erros[0].substr(0, inicio.size()), inicio);
    EXPECT_GT(erros[0].size(), inicio.size());
    EXPECT_EQ(usuario->shown.size(), 1u);
    EXPECT_TRUE(frente.progresso.empty());
    EXPECT_TRUE(frente.dialogos.empty());
    EXPECT_EQ(frente.pesquisas, 0);
}

// The chosen folder does not exist, so placing the archive fails. The run is Abandonada with one
// error carrying the system's text, and there is no success message and no re-search.
TEST_F(Exportacao, CopyThatFailsIsReportedAndNothingFollows) {
    Insere({.chave = "K1"});
    frente.respostas = {destino.Caminho() + "nao/existe/x.zip"};
    const auto saida = Exporta();
    EXPECT_EQ(saida.resultado, TResultadoExportacao::Abandonada);
    const auto erros = Mensagens("Erro");
    ASSERT_EQ(erros.size(), 1u);
    const std::string inicio = "Não foi possível copiar o zip para o local indicado.\r\nErro original: ";
    EXPECT_EQ(erros[0].substr(0, inicio.size()), inicio);
    EXPECT_TRUE(Mensagens("Informação").empty());
    EXPECT_EQ(frente.pesquisas, 0);
}

// Records each lookup; answers from a table by key, and "not found" (or the given reason) otherwise.
class RecuperaGravado : public IRecuperaCancelamento {
public:
    // Key to the cancellation XML the lookup returns.
    std::map<std::string, std::string> respostas;
    // Key to the reason returned when no XML is found.
    std::map<std::string, std::string> motivos;
    // Every request in call order, recorded even when the call then throws.
    std::vector<TLinhaRecuperacao> pedidos;
    // When set, every call throws after it has been recorded.
    bool falha = false;
    TRecuperacao RecuperaCancelamento(const TLinhaRecuperacao& l) override {
        pedidos.push_back(l);
        if (falha)
            throw std::runtime_error("serviço fora do ar");
        const auto it = respostas.find(l.chave);
        if (it == respostas.end())
            return {std::nullopt, motivos.count(l.chave) ? motivos[l.chave] : ""};
        return {it->second, ""};
    }
};

// A row is looked up when it carries the exact flag "S", is own-issued (in either case), is model
// 55 or 65, and has a null, empty or blank cancellation XML; a missing authorised XML does not
// prevent the lookup. SAT, third-party, model 57, lower-case "s" and rows that already store a
// cancellation are skipped.
TEST_F(Exportacao, MissingCancellationIsLookedUpAfterTheWaitForQualifyingRowsOnly) {
    auto gravado = std::make_shared<RecuperaGravado>();
    recupera = gravado;
    struct Caso {
        Linha linha;
        bool qualifica;
    };
    const std::vector<Caso> casos = {
        {{.chave = "Q55NULO", .canc = Variant(), .cancelada = "S", .id = 1}, true},
        {{.chave = "Q65VAZIO", .modelo = "65", .canc = "", .cancelada = "S", .id = 2}, true},
        {{.chave = "QBRANCOS", .canc = " \r\n\t", .cancelada = "S", .id = 3}, true},
        {{.chave = "QMAIUSCULO", .cancelada = "S", .tipo = "PR\xD3PRIA", .id = 4}, true},
        {{.chave = "QSEMAUT", .aut = Variant(), .cancelada = "S", .id = 5}, true},
        {{.chave = "NTEMCANC", .canc = "<procEventoNFe/>", .cancelada = "S", .id = 6}, false},
        {{.chave = "NSAT", .modelo = "59", .cancelada = "S", .id = 7}, false},
        {{.chave = "NTERCEIRO", .es = "E", .cancelada = "S", .tipo = "Terceiro", .id = 8}, false},
        {{.chave = "NNAOCANCELADA", .id = 9}, false},
        {{.chave = "NSMINUSCULO", .cancelada = "s", .id = 10}, false},
        {{.chave = "NMODELO57", .modelo = "57", .cancelada = "S", .id = 11}, false},
        {{.chave = "42240512345678000195650010000018971000000026",
          .modelo = "65",
          .cancelada = "S",
          .id = 1897},
         true},
    };
    std::vector<std::string> esperados;
    for (const auto& c : casos) {
        Insere(c.linha);
        if (c.qualifica)
            esperados.push_back(c.linha.chave);
    }
    // Q55NULO and Q65VAZIO are found, QBRANCOS gets only a reason, and QMAIUSCULO, QSEMAUT and the
    // long key get neither.
    gravado->respostas = {{"Q55NULO", "<retEvento>1</retEvento>"}, {"Q65VAZIO", "<retEvento>2</retEvento>"}};
    gravado->motivos = {{"QBRANCOS", "Rejeição 217: NF-e não consta na base de dados da SEFAZ"}};
    // Ordering by id makes the lookup order match the insertion order that esperados follows.
    pesquisa.OrdenaPorColuna("nota_fiscal_id");

    const auto saida = Exporta();

    std::vector<std::string> consultados;
    for (const auto& p : gravado->pedidos) {
        consultados.push_back(p.chave);
        EXPECT_EQ(p.filialId, 2);
    }
    EXPECT_EQ(consultados, esperados);
    // Each request carries the row's id and model; the second one is Q65VAZIO.
    EXPECT_EQ(gravado->pedidos[1].notaFiscalId, 2);
    EXPECT_EQ(gravado->pedidos[1].modelo, "65");
    // One 30-second wait before every lookup, found or not; none slept here.
    std::vector<int> esperas;
    for (const auto& s : usuario->shown)
        if (s.kind == "wait")
            esperas.push_back(s.ms);
    EXPECT_EQ(esperas, std::vector<int>(esperados.size(), 30000));

    const auto entradas = LeZip(saida.destino);
    EXPECT_EQ(entradas.at("Emissao Propria/NFe/Cancelados/Q55NULO.xml"), "<retEvento>1</retEvento>\r\n");
    EXPECT_EQ(entradas.at("Emissao Propria/NFC-e/Cancelados/Q65VAZIO.xml"), "<retEvento>2</retEvento>\r\n");
    // A reason-only answer adds no file.
    EXPECT_EQ(entradas.count("Emissao Propria/NFe/Cancelados/QBRANCOS.xml"), 0u);
    // 11 authorised XMLs, the stored cancellation, the two fetched ones.
    EXPECT_EQ(saida.arquivos, 14);

    // What could not be had is told after the final message, in the listing's order, and the export
    // counts as incomplete.
    ASSERT_EQ(saida.cancelamentosFaltantes.size(), 4u);
    // Missing cancellations alone make the export count as incomplete.
    EXPECT_TRUE(saida.Incompleta());
    // The reason from the lookup is quoted as given, while the three rows without one get the
    // default text. Only the long key's line names a série.
    EXPECT_EQ(Mensagens("Alerta"),
              std::vector<std::string>{
                  "4 nota(s) cancelada(s) exportada(s) sem o XML do cancelamento:\r\n"
                  "Nota 3, chave QBRANCOS: Rejeição 217: NF-e não consta na base de dados da SEFAZ\r\n"
                  "Nota 4, chave QMAIUSCULO: não encontrado na SEFAZ\r\n"
                  "Nota 5, chave QSEMAUT: não encontrado na SEFAZ\r\n"
                  "Nota 1897, série 1, chave 42240512345678000195650010000018971000000026: não encontrado na "
                  "SEFAZ"});
    EXPECT_EQ(usuario->shown.back().title, "Alerta"); // after the final message

    // The progress line says what is going on, in order.
    ASSERT_GE(frente.situacoes.size(), 8u);
    // Six lookups are numbered by the row's id and "n de 6". Writing then counts rows, not files:
    // 0 of 12 up to 12 of 12, although 14 files are written.
    EXPECT_EQ(frente.situacoes[0], "Aguardando 30 s para consultar o cancelamento da nota 1 (1 de 6)");
    EXPECT_EQ(frente.situacoes[5], "Aguardando 30 s para consultar o cancelamento da nota 1897 (6 de 6)");
    EXPECT_EQ(frente.situacoes[6], "Gravando XMLs: 0 de 12");
    EXPECT_EQ(frente.situacoes.back(), "Gravando XMLs: 12 de 12");
}

// The wait is read from sistema_vek.ini in the program folder. The second file shows that the
// section and key match in any case and that spaces around '=' are optional.
TEST_F(Exportacao, WaitComesFromTheSettings) {
    GravaArquivo(programa.Caminho() + "sistema_vek.ini", "[Trondel]\r\nEspera_Cancelamento_ms = 1500\r\n");
    // An empty RecuperaGravado, so the one cancelled row is looked up and nothing is found.
    recupera = std::make_shared<RecuperaGravado>();
    Insere({.chave = "K1", .cancelada = "S"});
    Exporta();
    ASSERT_EQ(usuario->Count("wait"), 1u);
    for (const auto& s : usuario->shown) {
        if (s.kind == "wait") {
            EXPECT_EQ(s.ms, 1500);
        }
    }
    // The progress line says the wait as set, fractions of a second included.
    EXPECT_EQ(frente.situacoes.at(0), "Aguardando 1,5 s para consultar o cancelamento da nota 1 (1 de 1)");
    for (const auto& [ms, texto] :
         std::vector<std::pair<int, std::string>>{{20, "0,02 s"}, {1050, "1,05 s"}}) {
        GravaArquivo(programa.Caminho() + "sistema_vek.ini",
                     "[trondel]\r\nespera_cancelamento_ms=" + std::to_string(ms) + "\r\n");
        frente.situacoes.clear();
        Exporta();
        EXPECT_NE(frente.situacoes.at(0).find("Aguardando " + texto + " para"), std::string::npos);
    }
}

// The lookup's exception comes out of GeraZip, but the progress window is hidden and the work
// folder emptied first, and neither the dialog nor a re-search follows.
TEST_F(Exportacao, AFailingLookupEndsTheExportWithoutArchive) {
    auto gravado = std::make_shared<RecuperaGravado>();
    gravado->falha = true;
    recupera = gravado;
    Insere({.chave = "K1", .cancelada = "S"});
    EXPECT_THROW(Exporta(), std::runtime_error);
    EXPECT_EQ(frente.ocultacoes, 1);                          // the progress window is closed all the same
    EXPECT_EQ(RestoDoTrabalho(), std::vector<std::string>{}); // nor files nor a half-made archive
    EXPECT_TRUE(frente.dialogos.empty());
    EXPECT_EQ(frente.pesquisas, 0);
}

// Each of the six keys with a slash, dots, NUL, CRLF or escape bytes is refused. It is counted in
// linhasRecusadas, listed in one error quoted with non-printable bytes written as upper-case \xNN,
// and kept out of lookups and the archive; the one good row is still exported.
TEST_F(Exportacao, AKeyThatIsNoPlainFileNameIsRefusedAndTheRestExported) {
    recupera = std::make_shared<RecuperaGravado>();
    // A file outside the work folder whose name matches one key's tail; it must still be there at
    // the end.
    GravaArquivo(programa.Caminho() + "victim.xml", "keep me");
    const std::vector<std::string> ruins = {"../../../fora",          "a/b",         "..",
                                            std::string("nul\0x", 5), "a\r\nvictim", "\x1b[2J"};
    int id = 0;
    for (const auto& chave : ruins)
        Insere({.chave = chave, .cancelada = id == 2 ? "S" : "N", .id = ++id});
    Insere({.chave = "BOA", .id = ++id});

    const auto saida = Exporta();

    ASSERT_EQ(saida.resultado, TResultadoExportacao::ArquivoGerado);
    EXPECT_EQ(saida.arquivos, 1);
    EXPECT_EQ(saida.linhasRecusadas, 6);
    EXPECT_TRUE(saida.Incompleta());
    const auto erros = Mensagens("Erro");
    ASSERT_EQ(erros.size(), 1u);
    for (const char* chave :
         {"\"../../../fora\"", "\"a/b\"", "\"..\"", "\"nul\\x00x\"", "\"a\\x0D\\x0Avictim\"", "\"\\x1B[2J\""})
        EXPECT_NE(erros[0].find(chave), std::string::npos) << chave;
    EXPECT_EQ(usuario->Count("wait"), 0u); // the refused cancelled row is not looked up either
    const auto info = Mensagens("Informação");
    ASSERT_EQ(info.size(), 1u);
    // The refused count is added on a second line of the success message.
    EXPECT_EQ(info[0], "Existem 1 xml exportados para o arquivo \"" + saida.destino +
                           "\"\r\n6 nota(s) não exportada(s) por chave de acesso inválida.");
    EXPECT_EQ(Arquivos(saida.destino), std::vector<std::string>{"Emissao Propria/NFe/Autorizados/BOA.xml"});
    // Nothing written or deleted outside the work folder, and a second run (which clears the work
    // folder) touches nothing outside it either.
    Exporta();
    std::vector<std::string> fora;
    // Gathers every regular file under the program folder that is not under W(); only the file
    // written beforehand should be found.
    for (const auto& e : fs::recursive_directory_iterator(programa.Caminho()))
        if (e.is_regular_file() && e.path().string().rfind(W(), 0) != 0)
            fora.push_back(e.path().string());
    EXPECT_EQ(fora, std::vector<std::string>{programa.Caminho() + "victim.xml"});
}

} // namespace
} // namespace trondel::test
