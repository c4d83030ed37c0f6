// What Qt draws itself speaks Brazilian Portuguese although the tests run under C.UTF-8.
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "ApoioJanela.h"

namespace trondel::test {
namespace {

// Removes the accelerator marks, so "&Sim" compares as "Sim"; the text is taken by value and
// changed in that copy.
QString SemAtalho(QString texto) {
    return texto.remove('&');
}

// Each test starts by calling Aplicacao, so what it checks is the state that call leaves behind.
class Idioma : public ::testing::Test {
protected:
    void SetUp() override { Aplicacao(); }
};

TEST_F(Idioma, TheEnvironmentIsNotPortugueseButTheDisplayIs) {
    // The process environment stays C.UTF-8, yet the default locale is pt_BR, and 41200 is written
    // with a dot between the thousands.
    EXPECT_EQ(qgetenv("LC_ALL"), "C.UTF-8");
    EXPECT_EQ(QLocale().name(), "pt_BR");
    EXPECT_EQ(QLocale().toString(41200), "41.200");
}

TEST_F(Idioma, QuestionBoxAnswersSimOrNao) {
    QString sim, nao;
    // The callback gets the box once it is shown, reads both labels, then answers No, so Pergunta
    // returns false.
    NoDialogo([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        sim = SemAtalho(box->button(QMessageBox::Yes)->text());
        nao = SemAtalho(box->button(QMessageBox::No)->text());
        box->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(TCaixasMensagem().Pergunta("Pergunta", "Continuar?", MessageIcon::Question, true));
    EXPECT_EQ(sim, "Sim");
    EXPECT_EQ(nao, "Não");
}

TEST_F(Idioma, QtsOwnSaveDialogOffersSalvarAndCancelar) {
#ifdef _WIN32
    // The check needs Qt's own dialog, so it is skipped where the system dialog is used.
    GTEST_SKIP() << "Windows shows its own save dialog, in the system's language";
#endif
    QStringList botoes;
    bool proprio = false;
    NoDialogo([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        proprio = true;
        // If the dialog has no button box, botoes stays empty and the comparison below fails.
        if (auto* caixa = d->findChild<QDialogButtonBox*>())
            for (QAbstractButton* b : caixa->buttons())
                botoes << SemAtalho(b->text());
        d->reject();
    });
    TDialogoSalvar().Escolher(nullptr, QDir::tempPath(), "XMLs.zip", "Arquivos ZIP (*.zip)");
    ASSERT_TRUE(proprio);
    // Sorted, so the order the platform places the buttons in does not matter.
    botoes.sort();
    EXPECT_EQ(botoes, (QStringList{"Cancelar", "Salvar"}));
}

TEST_F(Idioma, CalendarShowsPortugueseMonthAndDayNames) {
    // The text given here becomes the calendar window's title, checked below.
    TCampoData campo("Selecione a data \"De:\"");
    campo.DefineTexto("15/11/2026");
    QString mes, titulo;
    QStringList dias;
    NoDialogo([&](QWidget* w) {
        titulo = w->windowTitle();
        auto* calendario = w->findChild<QCalendarWidget*>();
        ASSERT_NE(calendario, nullptr);
        // These object names are the ones Qt gives the calendar's inner month button and day
        // table.
        if (auto* botao = calendario->findChild<QToolButton*>("qt_calendar_monthbutton"))
            mes = botao->text();
        if (auto* tabela = calendario->findChild<QAbstractItemView*>("qt_calendar_calendarview"))
            for (int c = 0; c < tabela->model()->columnCount(); ++c)
                if (const QString dia = tabela->model()->index(0, c).data().toString().trimmed();
                    !dia.isEmpty())
                    dias << dia; // the first column is the week number's
        // Rejecting the dialog cancels the choice, so the field keeps 15/11/2026.
        qobject_cast<QDialog*>(w)->reject();
    });
    campo.AbreCalendario();
    EXPECT_EQ(titulo, "Selecione a data \"De:\"");
    EXPECT_EQ(mes.toLower(), "novembro");
    // Day names are compared in lower case, from Sunday to Saturday.
    EXPECT_EQ(dias.join(' ').toLower(), "dom. seg. ter. qua. qui. sex. sáb.");
    EXPECT_EQ(campo.Texto(), "15/11/2026"); // cancelled: the date stays
}

} // namespace
} // namespace trondel::test
