// The filters of the main window: warnings, the type boxes' coupling, typed dates, and what the
// search then lists.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "ApoioJanela.h"

namespace trondel::test {
namespace {

using JanelaFiltros = JanelaTeste;

// Each case starts from filters that pass, breaks one or more of them, and expects a single
// warning naming the first fault, focus on that field, no rows, export off and search still
// usable.
TEST_F(JanelaFiltros, SearchWarnsAboutTheFirstBadFilterAndFocusesIt) {
    Filial(2, "Centro");
    TFTrondel& j = AbreJanela();
    struct Caso {
        const char* nome;
        std::function<void()> estraga;
        std::string aviso;
        QWidget* foco;
    };
    // Unticking all three type boxes while "Própria" stays ticked is the "own without a type"
    // fault.
    auto semTipos = [&] {
        for (QCheckBox* c : {j.chkTipoDocNFe, j.chkTipoDocNFCe, j.chkTipoDocSAT})
            c->setChecked(false);
    };
    const Caso casos[] = {
        {"no branch, empty date too", [&] { j.DBFilial->setCurrentIndex(-1), j.dtInicio->DefineTexto(""); },
         "É necessário definir a filial.", j.DBFilial},
        {"empty start", [&] { j.dtInicio->DefineTexto(""); }, "Informe a data inicial.", Alvo(j.dtInicio)},
        {"blank start", [&] { j.dtInicio->DefineTexto("   "); }, "Informe a data inicial.", Alvo(j.dtInicio)},
        {"empty end", [&] { j.dtFim->DefineTexto(""); }, "Informe a data final.", Alvo(j.dtFim)},
        // Typed text that is no date is named, with the form the field takes.
        {"impossible start", [&] { j.dtInicio->DefineTexto("31/02/2024"); },
         "Data inicial inválida: 31/02/2024 (use DD/MM/AAAA)", Alvo(j.dtInicio)},
        {"start and end bad", [&] { Periodo("1/13/2024", "x"); },
         "Data inicial inválida: 1/13/2024 (use DD/MM/AAAA)", Alvo(j.dtInicio)},
        {"malformed end", [&] { j.dtFim->DefineTexto("01-03-2024"); },
         "Data final inválida: 01-03-2024 (use DD/MM/AAAA)", Alvo(j.dtFim)},
        {"end before start", [&] { Periodo("02/03/2024", "01/03/2024"); },
         "A data inicial não pode ser maior que a data final.", Alvo(j.dtInicio)},
        {"no emission box",
         [&] { j.chkEmissaoPropria->setChecked(false), j.chkEmissaoTerceiro->setChecked(false); },
         "É necessário definir pelo menos um filtro para \"Emissão do documento\".", j.chkEmissaoPropria},
        {"own without a type", semTipos,
         "É necessário definir pelo menos um filtro para \"Tipo do documento\".", j.chkTipoDocNFe},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A valid set of filters, then one fault (or more, the first one wins).
        EscolheFilial(2);
        Periodo("01/03/2024", "31/03/2024");
        // Every box is re-enabled and ticked because an earlier case may have left some unticked
        // or disabled.
        for (QCheckBox* b :
             {j.chkEmissaoPropria, j.chkEmissaoTerceiro, j.chkTipoDocNFe, j.chkTipoDocNFCe, j.chkTipoDocSAT})
            b->setEnabled(true), b->setChecked(true);
        c.estraga();
        // Putting focus on the button, as a real click would, makes the focus check show where the
        // warning moved it.
        j.btnPesquisar->setFocus(); // as a click on it would
        caixas->caixas.clear();
        j.btnPesquisar->click();
        ASSERT_EQ(caixas->caixas.size(), 1u);
        EXPECT_EQ(caixas->caixas[0].titulo, "Alerta");
        EXPECT_EQ(caixas->caixas[0].icone, MessageIcon::Warning);
        EXPECT_EQ(caixas->caixas[0].texto, c.aviso);
        EXPECT_EQ(QApplication::focusWidget(), c.foco);
        EXPECT_EQ(j.FQtdeRegistros(), 0);
        EXPECT_FALSE(j.btnExportarTodos->isEnabled());
        EXPECT_TRUE(j.btnPesquisar->isEnabled());
    }
}

// A one-day period includes that day's notes and leaves out the next day's.
TEST_F(JanelaFiltros, EqualDatesPassAndListThatDay) {
    Filial(2, "Centro");
    NotaPropria(2, 1, "55", 10, "2024-03-05", "K-DIA", "Cliente", "<nfe/>");
    NotaPropria(2, 2, "55", 11, "2024-03-06", "K-OUTRO-DIA", "Cliente", "<nfe/>");
    TFTrondel& j = AbreJanela();
    EscolheFilial(2);
    Periodo("05/03/2024", "05/03/2024");
    j.btnPesquisar->click();
    EXPECT_TRUE(caixas->caixas.empty());
    EXPECT_EQ(Chaves(), std::vector<std::string>{"K-DIA"});
    EXPECT_EQ(j.FFilialId(), 2);
    EXPECT_TRUE(j.btnExportarTodos->isEnabled());
    EXPECT_TRUE(j.btnExportarSomenteMarcados->isEnabled());
}

// Unticking "Própria" unticks and disables the NF-e, NFC-e and SAT boxes; ticking it again enables
// and ticks all three.
TEST_F(JanelaFiltros, OwnBoxDrivesTheThreeTypeBoxes) {
    TFTrondel& j = AbreJanela();
    const auto tipos = {j.chkTipoDocNFe, j.chkTipoDocNFCe, j.chkTipoDocSAT};
    QTest::mouseClick(j.chkEmissaoPropria, Qt::LeftButton);
    ASSERT_FALSE(j.chkEmissaoPropria->isChecked());
    for (QCheckBox* c : tipos)
        EXPECT_FALSE(c->isEnabled() || c->isChecked()) << c->text().toStdString();

    QTest::mouseClick(j.chkEmissaoPropria, Qt::LeftButton);
    for (QCheckBox* c : tipos)
        EXPECT_TRUE(c->isEnabled() && c->isChecked()) << c->text().toStdString();

    // Ticking "Própria" again re-ticks every type, whatever the user left.
    j.chkTipoDocNFCe->setChecked(false);
    j.chkTipoDocSAT->setChecked(false);
    j.chkEmissaoPropria->setFocus();
    // Two spaces untick and then re-tick the box from the keyboard, which re-ticks the types the
    // user had cleared.
    QTest::keyClick(j.chkEmissaoPropria, Qt::Key_Space);
    QTest::keyClick(j.chkEmissaoPropria, Qt::Key_Space);
    for (QCheckBox* c : tipos)
        EXPECT_TRUE(c->isEnabled() && c->isChecked()) << c->text().toStdString();
}

TEST_F(JanelaFiltros, LeavingADateFieldRewritesAValidDateAndKeepsAnythingElse) {
    TFTrondel& j = AbreJanela();
    const int ano = QDate::currentDate().year();
    // Valid dates are rewritten as zero-padded DD/MM/YYYY with surrounding spaces removed, and a
    // two-digit year becomes this century's, e.g. "7/8/25" in 2025 gives "07/08/2025"; text that
    // is not a valid date, like 29/2/2023, is kept as typed.
    const std::pair<QString, QString> casos[] = {
        {"1/2/2024", "01/02/2024"},
        {" 5/03/2023 ", "05/03/2023"},
        {"29/2/2024", "29/02/2024"},
        {QString("7/8/%1").arg(ano % 100, 2, 10, QChar('0')), QString("07/08/%1").arg(ano)},
        {"29/2/2023", "29/2/2023"}, // no such day
        {"", ""},
        {"abc", "abc"},
        {"00/00/0000", "00/00/0000"},
    };
    for (TCampoData* campo : {j.dtInicio, j.dtFim})
        for (const auto& [digitado, depois] : casos) {
            campo->setFocus();
            campo->Editor()->setText(digitado);
            // Moving focus away is what triggers the rewrite.
            j.chkEmissaoTerceiro->setFocus(); // leaves the field
            EXPECT_EQ(campo->Texto(), depois) << digitado.toStdString();
        }
}

TEST_F(JanelaFiltros, CalendarButtonOpensTheTitledCalendarOnTheFieldsDateAndWritesThePick) {
    TFTrondel& j = AbreJanela();
    j.dtInicio->DefineTexto("15/01/2024");
    QString titulo;
    QDate mostrada;
    // The calendar is modal and blocks the click, so a timer polls every 10 ms for the modal
    // widget, reads its title and shown date, picks 29/02/2024 and emits activated to accept it.
    auto* timer = new QTimer(&j);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        timer->stop();
        auto* calendario = w->findChild<QCalendarWidget*>();
        titulo = w->windowTitle();
        mostrada = calendario->selectedDate();
        calendario->setSelectedDate(QDate(2024, 2, 29));
        emit calendario->activated(calendario->selectedDate());
    });
    timer->start(10);
    // Returns only after the calendar closes, so the values the timer captured can be checked
    // here.
    QTest::mouseClick(j.dtInicio->Botao(), Qt::LeftButton);
    EXPECT_EQ(titulo, "Selecione a data \"De:\"");
    EXPECT_EQ(mostrada, QDate(2024, 1, 15));
    EXPECT_EQ(j.dtInicio->Texto(), "29/02/2024");
}

TEST_F(JanelaFiltros, BoxesAndDateChoicesDecideWhatIsListed) {
    Filial(2, "Centro");
    // Own NF-e issued in February, left the store in March.
    db.Admin().Execute(
        "insert into nota_fiscal (filial_id, nota_fiscal_id, data_emissao, data_saida_entrada, "
        "entrada_saida, num_nota, modelo, razao_dest, conferida, chave) values "
        "(2, 1, '2024-02-28', '2024-03-02', 'S', 1, '55', 'A', 'S', 'K-NFE-SAIDA-MARCO')");
    db.Admin().Execute("insert into xml_nfe (filial_id, nota_fiscal_id, xml) values (2, 1, '<nfe/>')");
    NotaPropria(2, 2, "65", 2, "2024-03-10", "K-NFCE", "B", "<nfce/>");
    NotaPropria(2, 3, "55", 3, "2024-03-11", "K-NFE", "C", "<nfe/>");
    CupomSat(2, 4, 4, "2024-03-12", "K-SAT", "<CFe/>");
    NotaTerceiro(2, 5, 5, "2024-03-13", "K-TERCEIRO", "Fornecedor", "<nfeProc/>");
    // Received document issued in February, entered in March.
    NotaTerceiro(2, 6, 6, "2024-02-27", "K-TERCEIRO-ENTRADA-MARCO", "Fornecedor", "<nfeProc/>");
    // Entered on 2024-03-01 though issued in February: listed only when entries are filtered by
    // entry date.
    db.Admin().Execute("update nota_fiscal set data_saida_entrada = '2024-03-01' where nota_fiscal_id = 6");
    TFTrondel& j = AbreJanela();
    EscolheFilial(2);
    Periodo("01/03/2024", "31/03/2024");

    struct Caso {
        const char* nome;
        std::function<void()> ajusta;
        std::vector<std::string> chaves; // by emission date, as the first search orders
    };
    const Caso casos[] = {
        {"everything ticked", [] {}, {"K-NFCE", "K-NFE", "K-SAT", "K-TERCEIRO"}},
        {"only received", [&] { QTest::mouseClick(j.chkEmissaoPropria, Qt::LeftButton); }, {"K-TERCEIRO"}},
        {"own NFC-e only",
         [&] {
             j.chkEmissaoTerceiro->setChecked(false);
             j.chkTipoDocNFe->setChecked(false);
             j.chkTipoDocSAT->setChecked(false);
         },
         {"K-NFCE"}},
        {"exits by exit date",
         [&] {
             j.rdgConsDatasSaidaSaida->setChecked(true);
             j.chkEmissaoTerceiro->setChecked(false);
         },
         {"K-NFE-SAIDA-MARCO", "K-NFCE", "K-NFE", "K-SAT"}},
        {"entries by entry date",
         [&] {
             j.rdgConsDatasEntradaEntrada->setChecked(true);
             QTest::mouseClick(j.chkEmissaoPropria, Qt::LeftButton);
         },
         {"K-TERCEIRO-ENTRADA-MARCO", "K-TERCEIRO"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        for (QCheckBox* b :
             {j.chkEmissaoPropria, j.chkEmissaoTerceiro, j.chkTipoDocNFe, j.chkTipoDocNFCe, j.chkTipoDocSAT})
            b->setEnabled(true), b->setChecked(true);
        // Both date choices are reset to emission so each case starts the same.
        j.rdgConsDatasSaidaEmissao->setChecked(true);
        j.rdgConsDatasEntradaEmissao->setChecked(true);
        c.ajusta();
        j.btnPesquisar->click();
        EXPECT_TRUE(caixas->caixas.empty()) << caixas->caixas.back().texto;
        EXPECT_EQ(Chaves(), c.chaves);
        EXPECT_EQ(j.FQtdeRegistros(), int(c.chaves.size()));
    }
}

// With no period typed, the search still runs on the date fields as they stand, lists nothing and
// leaves both export buttons off.
TEST_F(JanelaFiltros, SearchFindingNothingLeavesExportDisabled) {
    Filial(2, "Centro");
    TFTrondel& j = AbreJanela();
    EscolheFilial(2);
    j.btnPesquisar->click();
    EXPECT_TRUE(caixas->caixas.empty());
    EXPECT_EQ(j.Modelo()->rowCount(), 0);
    EXPECT_FALSE(j.btnExportarTodos->isEnabled());
    EXPECT_FALSE(j.btnExportarSomenteMarcados->isEnabled());
    // The listing's order stays on emission date.
    EXPECT_EQ(j.FOrdem(), "dtemissao");
}

} // namespace
} // namespace trondel::test
