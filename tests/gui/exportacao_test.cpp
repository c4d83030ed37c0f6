// The export as the window drives it: save dialog loop, dates at export time, final search.
#include <QStandardPaths>

#include <algorithm>

#include <zip.h>

#include "ApoioJanela.h"
#include "dfe/ArmazemDfe.h"

namespace trondel::test {
namespace {

// Entry names of an archive.
std::vector<std::string> Entradas(const std::string& caminho) {
    // zip_open fills the error code, but it is never read; on failure a single placeholder entry
    // naming the path is returned, so a failed EXPECT_EQ shows which archive could not be opened
    // rather than a bare empty list.
    int erro = 0;
    zip_t* z = zip_open(caminho.c_str(), ZIP_RDONLY, &erro);
    if (!z)
        return {"<cannot open " + caminho + ">"};
    std::vector<std::string> nomes;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        const std::string nome = zip_get_name(z, zip_uint64_t(i), 0);
        // Names ending in '/' are directory entries, so they are skipped and only stored files are
        // compared.
        if (nome.back() != '/')
            nomes.push_back(nome);
    }
    zip_close(z);
    // Sorting makes the result independent of the order the exporter wrote the entries in, so
    // expectations can be listed alphabetically.
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

// One entry's bytes.
std::string LeEntrada(const std::string& caminho, const char* nome) {
    int erro = 0;
    zip_t* z = zip_open(caminho.c_str(), ZIP_RDONLY, &erro);
    // An archive that cannot be opened yields an empty string, so a later find() on it fails
    // instead of crashing.
    if (!z)
        return {};
    std::string dados;
    zip_stat_t st;
    // A missing entry also leaves the result empty, because both the stat and the open must
    // succeed before anything is read.
    if (zip_stat(z, nome, 0, &st) == 0)
        if (zip_file_t* f = zip_fopen(z, nome, 0)) {
            // The buffer is first sized to the uncompressed size that zip_stat reports, and
            // zip_fread writes into it.
            dados.resize(st.size);
            // The buffer then shrinks to the count actually read; a negative zip_fread result (a
            // read error) is clamped to 0, which leaves the string empty.
            dados.resize(size_t(std::max<zip_int64_t>(0, zip_fread(f, dados.data(), st.size))));
            zip_fclose(f);
        }
    zip_close(z);
    return dados;
}

// Fixture for the export tests: branch 2 has two March 2024 documents, an NF-e keyed KNFE with
// only its authorized XML and a cancelled NFC-e keyed KNFCE with both its authorized and its
// cancellation XML, plus an empty destination folder.
class JanelaExportacao : public JanelaTeste {
protected:
    void SetUp() override {
        // The 20 ms written here reaches the export as the wait before each cancellation lookup.
        JanelaTeste::SetUp();
        // A short wait before each cancellation lookup keeps the test quick.
        Grava(
            "sistema_vek.ini",
            "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n[trondel]\r\nespera_cancelamento_ms=20\r\n");
        // The CNPJ's digits, 12345678000195, become part of every generated archive name checked
        // below.
        Filial(2, "Centro", "12.345.678/0001-95");
        NotaPropria(2, 1, "55", 1, "2024-03-01", "KNFE", "A", "<nfe>1</nfe>");
        // This is the only cancelled row ("S"), so it is the only one the export can look up a
        // cancellation for once its cancellation XML is deleted.
        NotaPropria(2, 2, "65", 2, "2024-03-02", "KNFCE", "B", "<nfce>2</nfce>", "<canc>2</canc>", "S");
        // The trailing slash lets tests append file names directly, as in destino + "x.zip".
        destino = Pasta() + "destino/";
        std::filesystem::create_directories(destino);
    }
    // Opens the window and searches branch 2 over March 2024, so the archive name carries
    // 01032024_31032024; both fixture rows must be listed.
    TFTrondel& Pesquisada() {
        TFTrondel& j = AbreJanela();
        EscolheFilial(2);
        Periodo("01/03/2024", "31/03/2024");
        j.btnPesquisar->click();
        EXPECT_EQ(j.FQtdeRegistros(), 2);
        return j;
    }
    std::string destino;
};

// Fake recovery that records each row it is asked about and answers with a fixed cancellation
// event XML, so tests can check both who was asked and that the answer lands in the archive.
class Recuperacao : public IRecuperaCancelamento {
public:
    std::vector<TLinhaRecuperacao> pedidos;
    TRecuperacao RecuperaCancelamento(const TLinhaRecuperacao& linha) override {
        pedidos.push_back(linha);
        return {std::string("<procEventoNFe/>"), ""};
    }
};

TEST_F(JanelaExportacao, MarkedRowGoesToTheChosenFolderUnderTheGeneratedNameAfterACancelledDialog) {
    TFTrondel& j = Pesquisada();
    // Row 1 is the second row of the listing, the NFC-e of 2024-03-02 (the search orders by
    // emission date).
    j.Grid->setCurrentIndex(j.Modelo()->index(1, 1));
    j.Grid->setFocus();
    QTest::keyClick(j.Grid, Qt::Key_F5); // the NFC-e with both XMLs
    ASSERT_EQ(j.FQtdeMarcados(), 1);
    // The first answer is empty, as a cancelled dialog returns, so the window must ask again; the
    // second answer's file name is ignored, and only its folder is used.
    dialogo->respostas = {"", destino + "outro-nome.zip"};
    // The user's desktop, as the XDG user folders name it (on Windows, as Windows does).
#ifdef _WIN32
    const std::string desktop = AreaDeTrabalhoWindows();
#else
    // An accented folder name makes the test also cover a non-ASCII desktop path.
    const std::string desktop = Pasta() + "Área de Trabalho";
#endif
    std::filesystem::create_directories(desktop);
    // user-dirs.dirs under XDG_CONFIG_HOME is where the XDG desktop folder is looked up, so the
    // dialog's starting folder can be checked against this path.
    Grava("user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + desktop + "\"\n");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Pasta()));

    j.btnExportarSomenteMarcados->click();
    // The variable is cleared right after the click so later tests see the normal environment.
    qunsetenv("XDG_CONFIG_HOME");

    // Generated name: "XMLs_", the CNPJ digits, then the searched start and end dates as DDMMYYYY.
    const std::string zip = "XMLs_12345678000195_01032024_31032024.zip";
    // Two requests: the cancelled one and the answered one, with the same name, folder, filter and
    // title each time.
    ASSERT_EQ(dialogo->pedidos.size(), 2u); // cancelling shows the dialog again
    for (const auto& p : dialogo->pedidos) {
        EXPECT_EQ(p.nome, zip);
        EXPECT_EQ(p.pasta, desktop);
        EXPECT_EQ(p.filtro, "Arquivos ZIP (*.zip)");
        EXPECT_EQ(p.titulo, "Escolha a pasta para " + zip); // the name is not the user's to choose
    }
    // The typed name "outro-nome.zip" is never created; the archive goes to its folder under the
    // generated name instead.
    EXPECT_FALSE(std::filesystem::exists(destino + "outro-nome.zip"));
    EXPECT_EQ(Entradas(destino + zip),
              (std::vector<std::string>{"Emissao Propria/NFC-e/Autorizados/KNFCE.xml",
                                        "Emissao Propria/NFC-e/Cancelados/KNFCE.xml", "Relatorio.csv",
                                        "Relatorio.html", "SHA256SUMS"}));
    // On failure the last box's text is printed, to show what went wrong.
    ASSERT_EQ(caixas->caixas.size(), 2u) << caixas->caixas.back().texto;
    EXPECT_EQ(caixas->caixas[0].titulo, "Informação");
    // Two XMLs (authorized plus cancellation) but one document, as only the NFC-e was marked.
    EXPECT_EQ(caixas->caixas[0].texto, "Existem 2 xml exportados para o arquivo \"" + destino + zip +
                                           "\"\r\nDocumentos: 1 (1 XML autorizado e 1 XML de cancelamento).");
    // These rows hold no real documents: the checks' count follows the final message.
    EXPECT_EQ(caixas->caixas[1].titulo, "Alerta");
    EXPECT_EQ(caixas->caixas[1].texto,
              "Foram encontrados 2 problema(s) nos arquivos exportados; a lista está em "
              "Relatorio.html, dentro do arquivo zip.");
    // The search ran again: marks are gone, the buttons follow the listing, the window is free.
    EXPECT_EQ(j.FQtdeMarcados(), 0);
    // The closing search lists both rows again, which also clears the mark set with F5.
    EXPECT_EQ(j.FQtdeRegistros(), 2);
    EXPECT_TRUE(j.btnExportarTodos->isEnabled());
    EXPECT_TRUE(j.btnExportarSomenteMarcados->isEnabled());
    // A null instance means the progress window was closed once the export finished.
    EXPECT_EQ(TFProgresso::Instancia(), nullptr);
    EXPECT_TRUE(j.Grid->updatesEnabled());
    EXPECT_TRUE(j.close());
}

// With nothing marked, the export stops before the save dialog and before creating its
// temp_Trondel working folder, and the button stays usable.
TEST_F(JanelaExportacao, OnlyMarkedWithoutMarksWarnsAndWritesNothing) {
    TFTrondel& j = Pesquisada();
    j.btnExportarSomenteMarcados->click();
    ASSERT_EQ(caixas->caixas.size(), 1u);
    EXPECT_EQ(caixas->caixas[0].titulo, "Alerta");
    EXPECT_EQ(caixas->caixas[0].texto, "Não existem notas marcadas.");
    EXPECT_TRUE(dialogo->pedidos.empty());
    EXPECT_FALSE(std::filesystem::exists(Pasta() + "temp_Trondel"));
    EXPECT_TRUE(j.btnExportarSomenteMarcados->isEnabled());
}

TEST_F(JanelaExportacao, NothingToWriteSaysSoAndSearchesAgain) {
    // Authorized XMLs made whitespace-only, cancellation flags cleared and the only cancellation
    // XML a single space: every stored XML is blank, so there is nothing to write.
    db.Admin().Execute("update xml_nfe set xml = '\r\n  '");
    db.Admin().Execute("delete from xml_nfe_canc");
    db.Admin().Execute("update nota_fiscal set cancelada = 'N'");
    db.Admin().Execute("insert into xml_nfe_canc (filial_id, nota_fiscal_id, xml_canc) values (2, 2, ' ')");
    TFTrondel& j = Pesquisada();
    j.Grid->setFocus();
    // F6 marks every row; the mark count of 2 checks that before the export.
    QTest::keyClick(j.Grid, Qt::Key_F6);
    ASSERT_EQ(j.FQtdeMarcados(), 2);
    // Exporting everything still runs a closing search, which drops the marks even though no
    // archive was made.
    j.btnExportarTodos->click();
    ASSERT_EQ(caixas->caixas.size(), 1u);
    EXPECT_EQ(caixas->caixas[0].texto, "Não existem notas para gerar o arquivo zip.");
    EXPECT_TRUE(dialogo->pedidos.empty());
    EXPECT_EQ(j.FQtdeMarcados(), 0); // searched again
}

TEST_F(JanelaExportacao, MissingCancellationIsFetchedThroughTheWindowsRecoveryAfterTheWait) {
    // With its cancellation XML gone, the cancelled NFC-e needs a lookup through the recovery the
    // window is given.
    db.Admin().Execute("delete from xml_nfe_canc");
    auto recupera = std::make_shared<Recuperacao>();
    TFTrondel& j = Pesquisada();
    j.DefineRecuperaCancelamento(recupera);
    dialogo->respostas = {destino + "x.zip"};
    // A home without a desktop folder: the dialog starts at home.
    const std::string casa = Pasta() + "casa";
    std::filesystem::create_directories(casa);
    // HOME is saved and restored around the click so the fake home does not leak into later tests.
    const QByteArray homeAntes = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(casa));
    // XDG_CONFIG_HOME points at a folder with no user-dirs.dirs, so no desktop is named and the
    // dialog falls back to home.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(casa));
    j.btnExportarTodos->click();
    qputenv("HOME", homeAntes);
    qunsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(dialogo->pedidos.size(), 1u);
#ifdef _WIN32
    EXPECT_EQ(dialogo->pedidos[0].pasta, AreaDeTrabalhoWindows()); // Windows always has one
#else
    EXPECT_EQ(dialogo->pedidos[0].pasta, casa);
#endif
    ASSERT_EQ(recupera->pedidos.size(), 1u);
    // Only KNFCE is requested: the NF-e is not cancelled, so it needs no lookup.
    EXPECT_EQ(recupera->pedidos[0].chave, "KNFCE");
    EXPECT_EQ(recupera->pedidos[0].modelo, "65");
    EXPECT_EQ(recupera->pedidos[0].notaFiscalId, 2);
    EXPECT_EQ(recupera->pedidos[0].filialId, 2);
    // The recovered event is stored as the NFC-e's cancellation, next to its authorized XML.
    EXPECT_EQ(Entradas(destino + "XMLs_12345678000195_01032024_31032024.zip"),
              (std::vector<std::string>{"Emissao Propria/NFC-e/Autorizados/KNFCE.xml",
                                        "Emissao Propria/NFC-e/Cancelados/KNFCE.xml",
                                        "Emissao Propria/NFe/Autorizados/KNFE.xml", "Relatorio.csv",
                                        "Relatorio.html", "SHA256SUMS"}));
    EXPECT_TRUE(j.btnExportarTodos->isEnabled());
}

TEST_F(JanelaExportacao, ProgressWindowTellsTheWaitAndTheWritingUnderTheBand) {
    // A 100 ms wait is shown to the user as "0,1 s" in the progress text checked below.
    Grava("sistema_vek.ini",
          "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n[trondel]\r\nespera_cancelamento_ms=100\r\n");
    db.Admin().Execute("delete from xml_nfe_canc");
    // What the progress window shows while the export waits before the lookup.
    struct Espera {
        QString situacao;
        bool visivel, animando;
    };
    struct InteracaoEspiada : TInteracaoQt {
        std::vector<Espera> esperas;
        // Records what the progress window shows at the moment the export starts its wait, then
        // performs the real wait.
        void Wait(int ms) override {
            TFProgresso* p = TFProgresso::Instancia();
            esperas.push_back({p ? p->lblSituacao->text() : "<sem janela>", p && p->lblSituacao->isVisible(),
                               p && p->Wait->Animando()});
            TInteracaoQt::Wait(ms);
        }
    };
    auto interacao = std::make_shared<InteracaoEspiada>();
    SetUserInteraction(interacao);
    // Every situation text that reached the screen.
    struct Pinturas : QObject {
        QStringList textos;
        // Keeps a text only when it differs from the last one kept, so repeated paints of the same
        // text count once; returning false lets every event through.
        bool eventFilter(QObject* o, QEvent* e) override {
            TFProgresso* p = TFProgresso::Instancia();
            if (e->type() == QEvent::Paint && p && o == p->lblSituacao &&
                (textos.isEmpty() || textos.back() != p->lblSituacao->text()))
                textos << p->lblSituacao->text();
            return false;
        }
    } pinturas;
    // Installed on the whole application to see label paints, and removed right after the click
    // because the filter lives on the stack.
    qApp->installEventFilter(&pinturas);

    TFTrondel& j = Pesquisada();
    j.DefineRecuperaCancelamento(std::make_shared<Recuperacao>());
    dialogo->respostas = {destino + "x.zip"};
    j.btnExportarTodos->click();
    qApp->removeEventFilter(&pinturas);

    const QString aguardando = "Aguardando 0,1 s para consultar o cancelamento da nota 2 (1 de 1)";
    // One wait, as there is one missing cancellation ("1 de 1").
    ASSERT_EQ(interacao->esperas.size(), 1u);
    EXPECT_EQ(interacao->esperas[0].situacao, aguardando);
    EXPECT_TRUE(interacao->esperas[0].visivel);
    EXPECT_TRUE(interacao->esperas[0].animando);
    EXPECT_EQ(pinturas.textos.filter("Aguardando"), QStringList{aguardando});
    ASSERT_FALSE(pinturas.textos.isEmpty());
    // After the lookups, the last text painted is the writing step's count.
    EXPECT_EQ(pinturas.textos.back(), "Gravando XMLs: 2 de 2");
    EXPECT_EQ(TFProgresso::Instancia(), nullptr);
}

TEST_F(JanelaExportacao, CancellationNotFoundIsWarnedAfterTheFinalMessage) {
    db.Admin().Execute("delete from xml_nfe_canc");
    struct NaoEncontrada : IRecuperaCancelamento {
        TRecuperacao RecuperaCancelamento(const TLinhaRecuperacao&) override {
            // No XML and a reason: the lookup ran but found no cancellation.
            return {std::nullopt, "motivo"};
        }
    };
    TFTrondel& j = Pesquisada();
    j.DefineRecuperaCancelamento(std::make_shared<NaoEncontrada>());
    dialogo->respostas = {destino + "x.zip"};
    j.btnExportarTodos->click();
    const std::string zip = destino + "XMLs_12345678000195_01032024_31032024.zip";
    // The final message, the checks' count, then the missing cancellation.
    ASSERT_EQ(caixas->caixas.size(), 3u);
    EXPECT_EQ(caixas->caixas[0].titulo, "Informação");
    EXPECT_EQ(caixas->caixas[0].texto,
              "Existem 2 xml exportados para o arquivo \"" + zip +
                  "\"\r\nDocumentos: 2 (2 XML autorizados e 0 XML de cancelamento).");
    EXPECT_EQ(caixas->caixas[2].titulo, "Alerta");
    EXPECT_EQ(caixas->caixas[2].icone, MessageIcon::Warning);
    // The expected text is built by the same helper the window uses, from note 2, key KNFCE and
    // the reason "motivo".
    EXPECT_EQ(caixas->caixas[2].texto, AvisoCancelamentosFaltantes({{2, "", "KNFCE", "motivo"}}));
    EXPECT_EQ(Entradas(zip), (std::vector<std::string>{"Emissao Propria/NFC-e/Autorizados/KNFCE.xml",
                                                       "Emissao Propria/NFe/Autorizados/KNFE.xml",
                                                       "Relatorio.csv", "Relatorio.html", "SHA256SUMS"}));
}

TEST_F(JanelaExportacao, ErrorWhileExportingReachesTheGeneralBoxAndFreesTheWindow) {
    struct Falha : IRecuperaCancelamento {
        TRecuperacao RecuperaCancelamento(const TLinhaRecuperacao&) override {
            // Any exception from a lookup must end in the general error box.
            throw std::runtime_error("Falha na consulta ao webservice.");
        }
    };
    db.Admin().Execute("delete from xml_nfe_canc");
    TFTrondel& j = Pesquisada();
    j.DefineRecuperaCancelamento(std::make_shared<Falha>());
    j.btnExportarTodos->click();
    ASSERT_EQ(caixas->caixas.size(), 1u);
    EXPECT_EQ(caixas->caixas[0].texto, "Falha na consulta ao webservice.");
    EXPECT_EQ(caixas->caixas[0].icone, MessageIcon::Error);
    // No save dialog was shown: the lookup that failed runs before the folder is asked.
    EXPECT_TRUE(dialogo->pedidos.empty());
    EXPECT_EQ(TFProgresso::Instancia(), nullptr);
    EXPECT_TRUE(j.Grid->updatesEnabled());
    EXPECT_TRUE(j.btnExportarTodos->isEnabled());
    // With no closing search after the error, the listing the export started from is kept.
    EXPECT_EQ(j.FQtdeRegistros(), 2); // no new search after an error
    EXPECT_TRUE(j.close());
}

TEST_F(JanelaExportacao, WithoutLookupsTheExportNeitherWaitsNorAsksAndListsTheMissingOnes) {
    db.Admin().Execute("delete from xml_nfe_canc");
    auto recupera = std::make_shared<Recuperacao>();
    TFTrondel& j = Pesquisada();
    j.DefineRecuperaCancelamento(recupera);
    // The box starts unticked; ticking it skips every lookup and the wait before it.
    EXPECT_FALSE(j.chkSemConsulta->isChecked()); // off at start
    j.chkSemConsulta->setChecked(true);
    dialogo->respostas = {destino + "x.zip"};
    j.btnExportarTodos->click();
    EXPECT_TRUE(recupera->pedidos.empty());
    const std::string zip = destino + "XMLs_12345678000195_01032024_31032024.zip";
    EXPECT_EQ(Entradas(zip), (std::vector<std::string>{"Emissao Propria/NFC-e/Autorizados/KNFCE.xml",
                                                       "Emissao Propria/NFe/Autorizados/KNFE.xml",
                                                       "Relatorio.csv", "Relatorio.html", "SHA256SUMS"}));
    ASSERT_EQ(caixas->caixas.size(), 3u);
    EXPECT_EQ(caixas->caixas[0].texto,
              "Existem 2 xml exportados para o arquivo \"" + zip +
                  "\"\r\nDocumentos: 2 (2 XML autorizados e 0 XML de cancelamento).");
    EXPECT_EQ(caixas->caixas[2].titulo, "Alerta");
    // The missing cancellation is still reported, marked as not looked up at SEFAZ.
    EXPECT_NE(caixas->caixas[2].texto.find("Nota 2, chave KNFCE: não consultada na SEFAZ"), std::string::npos)
        << caixas->caixas[2].texto;
    // The choice stays for the next export, as the other boxes do.
    EXPECT_TRUE(j.chkSemConsulta->isChecked());
}

TEST_F(JanelaExportacao, ReportSettingAndTheQuestionToMailTheAccountant) {
    // A wait of 0 and sem_relatorio=1: the archive then has no Relatorio files and no SHA256SUMS
    // (see the entry list below).
    Grava("sistema_vek.ini", "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n[trondel]\r\n"
                             "espera_cancelamento_ms=0\r\nsem_relatorio=1\r\n");
    // An accountant but no mail server: nothing could be sent, so nothing is asked.
    db.Admin().Execute("update filial set email_cont = 'contador@escritorio.test' where filial_id = 2");
    TFTrondel& j = Pesquisada();
    j.chkSemConsulta->setChecked(true);
    dialogo->respostas = {destino + "x.zip"};
    j.btnExportarTodos->click();
    // The final message and the checks' box only; with no mail server set, no question is asked.
    ASSERT_EQ(caixas->caixas.size(), 2u);
    EXPECT_FALSE(caixas->caixas[1].pergunta) << caixas->caixas[1].texto;

    db.Admin().Execute(
        "update filial set email_nfe = 'loja@filial.test', host_email_nfe = 'smtp.filial.test' "
        "where filial_id = 2");
    caixas->caixas.clear();
    dialogo->respostas = {destino + "x.zip"};
    // The user declines the mail question; it being used up is checked at the end.
    caixas->respostas = {false};
    j.btnExportarTodos->click();
    const std::string zip = destino + "XMLs_12345678000195_01032024_31032024.zip";
    EXPECT_EQ(Entradas(zip), (std::vector<std::string>{"Emissao Propria/NFC-e/Autorizados/KNFCE.xml",
                                                       "Emissao Propria/NFC-e/Cancelados/KNFCE.xml",
                                                       "Emissao Propria/NFe/Autorizados/KNFE.xml"}));
    // Without the report, the checks' box lists what they found; the question comes last.
    ASSERT_EQ(caixas->caixas.size(), 3u);
    // With no report in the archive, the findings themselves appear in the checks' box.
    EXPECT_NE(caixas->caixas[1].texto.find("Emissao Propria/NFe/Autorizados/KNFE.xml: raiz nfe"),
              std::string::npos)
        << caixas->caixas[1].texto;
    EXPECT_TRUE(caixas->caixas[2].pergunta);
    EXPECT_EQ(caixas->caixas[2].texto, "Deseja enviar o arquivo para o contador (contador@escritorio.test)?");
    // An empty answer list proves the question was asked exactly once.
    EXPECT_TRUE(caixas->respostas.empty());
    EXPECT_EQ(TFProgresso::Instancia(), nullptr);
}

TEST_F(JanelaExportacao, TheArchiveAndTheReportTakeThePeriodOfTheSearchNotTheFieldsAsTheyStand) {
    TFTrondel& j = Pesquisada();
    j.chkSemConsulta->setChecked(true);
    // Changed after the search to a day that does not exist; the export must still use the period
    // that was searched.
    j.dtInicio->DefineTexto("31/02/2026"); // typed after the search, and no date at all
    dialogo->respostas = {destino + "x.zip"};
    j.btnExportarTodos->click();
    const std::string zip = destino + "XMLs_12345678000195_01032024_31032024.zip";
    ASSERT_TRUE(std::filesystem::exists(zip)) << (caixas->caixas.empty() ? "" : caixas->caixas[0].texto);
    // The report reads the searched period, as the archive name does.
    EXPECT_NE(LeEntrada(zip, "Relatorio.html").find("<strong>Período:</strong> 01/03/2024 a 31/03/2024"),
              std::string::npos);
    // The closing search repeats the fields, and says what is wrong with the one that holds no date.
    ASSERT_FALSE(caixas->caixas.empty());
    EXPECT_EQ(caixas->caixas.back().titulo, "Alerta");
    // The closing search validates the fields as they now stand and names the bad start date.
    EXPECT_EQ(caixas->caixas.back().texto, "Data inicial inválida: 31/02/2026 (use DD/MM/AAAA)");
    EXPECT_EQ(j.FQtdeRegistros(), 2); // the listing exported stays
}

TEST_F(JanelaExportacao, ACancelledDocumentWithOnlyItsCancellationIsAFinding) {
    // Note 7 has an empty authorized XML, only its cancellation, and is flagged cancelled.
    NotaPropria(2, 3, "55", 7, "2024-03-03", "KSOCANC", "C", "", "<canc>7</canc>", "S");
    TFTrondel& j = AbreJanela();
    EscolheFilial(2);
    Periodo("01/03/2024", "31/03/2024");
    j.btnPesquisar->click();
    ASSERT_EQ(j.FQtdeRegistros(), 3);
    j.chkSemConsulta->setChecked(true);
    dialogo->respostas = {destino + "x.zip"};
    j.btnExportarTodos->click();
    const std::string zip = destino + "XMLs_12345678000195_01032024_31032024.zip";
    ASSERT_TRUE(std::filesystem::exists(zip));
    const std::string achado =
        "Emissao Propria/NFe/Cancelados/KSOCANC.xml: nota 7 sem o XML autorizado; só o "
        "do cancelamento está guardado";
    EXPECT_NE(LeEntrada(zip, "Relatorio.html").find(achado), std::string::npos);
    // The final message counts it among the documents, the findings' box among the problems.
    ASSERT_GE(caixas->caixas.size(), 2u);
    // Three documents: two have authorized XMLs, and the two cancellations are the NFC-e's and
    // note 7's.
    EXPECT_NE(caixas->caixas[0].texto.find("\r\nDocumentos: 3 (2 XML autorizados e 2 XML de cancelamento)."),
              std::string::npos)
        << caixas->caixas[0].texto;
    EXPECT_EQ(caixas->caixas[1].titulo, "Alerta");
    EXPECT_NE(caixas->caixas[1].texto.find("problema(s) nos arquivos exportados"), std::string::npos);
}

// After a search the window tells how many fetched NF-e of the period the back office lacks, and the
// export of the whole listing takes them; off in sistema_vek.ini, nothing is told.
TEST_F(JanelaExportacao, TheFetchedNfeTheBackOfficeLacksAreCountedAfterTheSearchAndExported) {
    // A full NF-e stored among the fetched documents.
    const std::string inteira = "35240399888777000166550010000000111000000115";
    // A summary-only document: it is counted, but has no XML to export.
    const std::string resumo = "35240388777666000155550010000000211000000210";
    {
        SqlConnection conexao(db.Params());
        // Stores both documents for the branch's CNPJ, with emission dates inside the searched
        // March period.
        TArmazemDfe(conexao).Grava(
            "12345678000195",
            {{1, "procNFe_v4.00.xsd",
              "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe Id=\"NFe" + inteira +
                  "\"><ide><dhEmi>2024-03-10T10:00:00-03:00</dhEmi></ide></infNFe></NFe></nfeProc>"},
             {2, "resNFe_v1.01.xsd",
              "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><chNFe>" + resumo +
                  "</chNFe><dhEmi>2024-03-11T10:00:00-03:00</dhEmi><cSitNFe>1</cSitNFe></resNFe>"}},
            2, 2, 138);
    }
    TFTrondel& j = Pesquisada();
    EXPECT_TRUE(j.lblSemRegistro->isVisible());
    // Two fetched NF-e are missing from the back office; only the full one has an XML.
    EXPECT_EQ(j.lblSemRegistro->text().toStdString(), "NF-e contra a filial sem registro: 2 (1 com XML)");

    dialogo->respostas = {destino + "x.zip"};
    j.btnExportarTodos->click();
    const auto entradas = Entradas(destino + "XMLs_12345678000195_01032024_31032024.zip");
    // The full fetched NF-e is exported under the third-party folder, named by its key.
    EXPECT_NE(std::find(entradas.begin(), entradas.end(),
                        "Emissao Terceiros/NFe (entrada fornecedor)/" + inteira + ".xml"),
              entradas.end());
    EXPECT_TRUE(j.lblSemRegistro->isVisible()) << "the closing search counts again";

    // This ini turns the fetched NF-e off with exportar=0; the next search then hides the count.
    Grava("sistema_vek.ini", "[FilialMatriz]\r\nusa_fislogica=1\r\nCodLogica=2\r\n[dfe]\r\nexportar=0\r\n");
    j.btnPesquisar->click();
    EXPECT_FALSE(j.lblSemRegistro->isVisible());
}

} // namespace
} // namespace trondel::test
