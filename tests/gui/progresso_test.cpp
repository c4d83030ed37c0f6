// The progress window, the boxes and waits of the window's user interaction, the real dialogs.
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "ApoioJanela.h"

namespace trondel::test {
namespace {

// Fixture whose TearDown clears the static state that TFProgresso and the installed boxes and
// interaction keep between tests, so a failing test leaves no open window, no blocked Alt+F4 and
// no recorded boxes for the next one.
class Progresso : public ::testing::Test {
protected:
    void SetUp() override { Aplicacao(); }
    void TearDown() override {
        TFProgresso::LiberaAltF4();
        TFProgresso::Ocultar(false);
        DefineCaixasMensagem(nullptr);
        SetUserInteraction(nullptr);
    }
};

// With no window shown, every static call must return quietly and must not create a window as a
// side effect, so Instancia stays null.
TEST_F(Progresso, WithoutAWindowHideAndAltF4CallsDoNothing) {
    TFProgresso::Ocultar(false);
    TFProgresso::Ocultar(true);
    TFProgresso::BloqueiaAltF4();
    TFProgresso::LiberaAltF4();
    EXPECT_EQ(TFProgresso::Instancia(), nullptr);
}

// Exibir reuses the single instance, and each call resets the message and clears the situation
// line.
TEST_F(Progresso, ShowsMessageKeepsOneWindowAndChangesCaptionOnlyWhenGiven) {
    TFProgresso::Exibir("Em processamento... Exportando XMLs", "");
    TFProgresso* p = TFProgresso::Instancia();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->windowTitle(), "Progresso"); // the screen code is no word for the user
    EXPECT_EQ(p->property("CodTela").toInt(), 484);
    EXPECT_EQ(p->size(), QSize(338, 76)); // the designed 338 x 52 and the situation line
    EXPECT_TRUE(p->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(p->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(p->isModal());
    EXPECT_EQ(p->Label1->text(), "Em processamento... Exportando XMLs");
    EXPECT_EQ(p->Label1->geometry(), QRect(0, 0, 338, 21));
    EXPECT_EQ(p->Label1->alignment(), Qt::AlignCenter);
    EXPECT_EQ(p->Label1->font().pixelSize(), 12);
    EXPECT_TRUE(p->Wait->isVisible());
    EXPECT_TRUE(p->Wait->Animando());
    EXPECT_EQ(p->Wait->geometry(), QRect(0, 24, 338, 28));
    EXPECT_FALSE(p->Gauge1->isVisible());
    EXPECT_EQ(p->Gauge1->value(), 0);
    EXPECT_EQ(p->lblSituacao->geometry(), QRect(0, 55, 338, 21)); // under the band
    EXPECT_TRUE(p->lblSituacao->isVisible());
    EXPECT_EQ(p->lblSituacao->text(), "");
    // DefineSituacao writes only into lblSituacao; the main message in Label1 is left as it was.
    TFProgresso::DefineSituacao("Gravando XMLs: 12 000 de 41 200");
    EXPECT_EQ(p->lblSituacao->text(), "Gravando XMLs: 12 000 de 41 200");

    // The order matters: the first call sets the title to "Exportação", and the second, with an
    // empty caption, must keep it, which is why both iterations expect the same title.
    const std::pair<const char*, const char*> chamadas[] = {
        {"Outra mensagem", "Exportação"}, // a caption replaces the title
        {"Terceira", ""},                 // an empty one keeps it
    };
    for (const auto& [mensagem, caption] : chamadas) {
        TFProgresso::Exibir(mensagem, caption);
        EXPECT_EQ(TFProgresso::Instancia(), p);
        EXPECT_EQ(p->Label1->text(), QString::fromUtf8(mensagem));
        EXPECT_EQ(p->windowTitle(), "Exportação");
        EXPECT_EQ(p->lblSituacao->text(), ""); // a new message, no old situation
    }
    // Counting top-level TFProgresso widgets after three Exibir calls proves that no second window
    // was created and left behind.
    const auto janelas = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(janelas.begin(), janelas.end(),
                            [](QWidget* w) { return qobject_cast<TFProgresso*>(w) != nullptr; }),
              1);
    // Ocultar(true) leaves Instancia null, and DefineSituacao afterwards must not bring a window
    // back.
    TFProgresso::Ocultar(true);
    EXPECT_EQ(TFProgresso::Instancia(), nullptr);
    TFProgresso::DefineSituacao("sem janela"); // nothing to write on
    EXPECT_EQ(TFProgresso::Instancia(), nullptr);
}

// A situation wider than 338 pixels wraps; the label grows to at least its heightForWidth, and the
// window grows with it while keeping its width.
TEST_F(Progresso, ALongSituationWrapsAndTheWindowGrowsToShowItWhole) {
    TFProgresso::Exibir("Em processamento... Exportando XMLs");
    TFProgresso* p = TFProgresso::Instancia();
    const QString longa = "Aguardando 30 s para consultar o cancelamento da nota 1897 (1 de 2)";
    TFProgresso::DefineSituacao(longa.toStdString());
    EXPECT_EQ(p->lblSituacao->text(), longa);
    EXPECT_GE(p->lblSituacao->height(), p->lblSituacao->heightForWidth(p->lblSituacao->width()));
    EXPECT_GT(p->lblSituacao->height(), 21); // more than one line
    // QRect::bottom() is top + height - 1, so the window ends exactly under the label; with the
    // designed label at y 55 and height 21, bottom() is 75 and the height is 76.
    EXPECT_EQ(p->height(), p->lblSituacao->geometry().bottom() + 1);
    EXPECT_EQ(p->width(), 338);
    EXPECT_EQ(p->Wait->geometry(), QRect(0, 24, 338, 28)); // the band stays where it was
    // A short one again: the designed size.
    TFProgresso::DefineSituacao("Gravando XMLs: 12 000 de 41 200");
    EXPECT_EQ(p->size(), QSize(338, 76));
}

// Blocking must swallow both the Alt+F4 key and the close request; QWidget::close returns false
// when the close is refused.
TEST_F(Progresso, AltF4IsSwallowedOnlyWhileBlocked) {
    TFProgresso::Exibir("Selecionando registros...");
    TFProgresso* p = TFProgresso::Instancia();
    TFProgresso::BloqueiaAltF4();
    QTest::keyClick(p, Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(p->close()); // a window manager's Alt+F4 arrives as a close request
    EXPECT_TRUE(p->isVisible());
    TFProgresso::LiberaAltF4();
    EXPECT_TRUE(p->close());
    EXPECT_FALSE(p->isVisible());
}

// The free message functions are checked through the recording box wrapper, and the answers list
// is consumed in order by the two Confirma calls.
TEST_F(Progresso, SharedBoxesReachTheBoxWrapperWithTitleAndIcon) {
    auto caixas = std::make_shared<CaixasGravadas>();
    DefineCaixasMensagem(caixas);
    SetUserInteraction(std::make_shared<TInteracaoQt>());
    caixas->respostas = {true, false};
    MensagemErro("e");
    MensagemInformacao("i");
    MensagemAlerta("a");
    ExibeErro("x");
    EXPECT_TRUE(Confirma("Continuar?", true, "Confirmação..."));
    EXPECT_FALSE(Confirma("Apagar?", false, "Pergunta"));
    // A server's message may carry the database's 8-bit text.
    MensagemErro("Table 'a\xE7\xE3o' doesn't exist");
    struct Esperada {
        const char* titulo;
        const char* texto;
        MessageIcon icone;
        bool pergunta, simPadrao;
    };
    const Esperada esperadas[] = {
        {"Erro", "e", MessageIcon::Error, false, false},
        {"Informação", "i", MessageIcon::Information, false, false},
        {"Alerta", "a", MessageIcon::Warning, false, false},
        {"Erro...", "x", MessageIcon::Error, false, false},
        {"Confirmação...", "Continuar?", MessageIcon::Question, true, true},
        {"Pergunta", "Apagar?", MessageIcon::Question, true, false},
        {"Erro", "Table 'ação' doesn't exist", MessageIcon::Error, false, false},
    };
    // The size is asserted before the loop, so indexing caixas[i] never goes past what was
    // recorded.
    ASSERT_EQ(caixas->caixas.size(), std::size(esperadas));
    for (size_t i = 0; i < std::size(esperadas); ++i) {
        const auto& c = caixas->caixas[i];
        EXPECT_EQ(c.titulo, esperadas[i].titulo);
        EXPECT_EQ(c.texto, esperadas[i].texto);
        EXPECT_EQ(c.icone, esperadas[i].icone);
        EXPECT_EQ(c.pergunta, esperadas[i].pergunta);
        EXPECT_EQ(c.simPadrao, esperadas[i].simPadrao);
    }
}

// The handler given to NoDialogo reads the box as it appears and clicks its default button, so
// each answer must equal simPadrao; the "\r\n" in the text must reach the box as "\n".
TEST_F(Progresso, RealBoxesShowTitleIconLinesAndTheDefaultButton) {
    TCaixasMensagem reais;
    for (bool simPadrao : {true, false}) {
        QString titulo, texto;
        QMessageBox::Icon icone{};
        QMessageBox::StandardButton padrao{};
        NoDialogo([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            titulo = box->windowTitle(), texto = box->text(), icone = box->icon();
            padrao = box->standardButton(box->defaultButton());
            box->defaultButton()->click(); // Enter answers the default
        });
        const bool sim =
            reais.Pergunta("Erro", "Falhou.\r\nDeseja tentar novamente?", MessageIcon::Error, simPadrao);
        EXPECT_EQ(sim, simPadrao);
        EXPECT_EQ(titulo, "Erro");
        EXPECT_EQ(texto, "Falhou.\nDeseja tentar novamente?");
        EXPECT_EQ(icone, QMessageBox::Critical);
        EXPECT_EQ(padrao, simPadrao ? QMessageBox::Yes : QMessageBox::No);
    }
    // A plain message is answered with accept() so that Mensagem returns, and only its icon is
    // checked.
    QMessageBox::Icon icone{};
    NoDialogo([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        icone = box->icon();
        box->accept();
    });
    reais.Mensagem("Alerta", "Não existem notas marcadas.", MessageIcon::Warning);
    EXPECT_EQ(icone, QMessageBox::Warning);
}

// The handler rejects the dialog, so Escolher must return an empty path; QList::value(0) yields an
// empty string if no file was preselected.
TEST_F(Progresso, RealSaveDialogStartsInTheFolderWithTheSuggestedNameAndCancelGivesNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows shows its own save dialog, which is not a Qt widget to drive";
#endif
    TDialogoSalvar real;
    const QString pasta = QDir::tempPath();
    QString nome, filtro, diretorio;
    NoDialogo([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        diretorio = d->directory().absolutePath();
        nome = d->selectedFiles().value(0);
        filtro = d->selectedNameFilter();
        d->reject();
    });
    EXPECT_TRUE(
        real.Escolher(nullptr, pasta, "XMLs_1_01032024_31032024.zip", "Arquivos ZIP (*.zip)").isEmpty());
    EXPECT_EQ(diretorio, QDir(pasta).absolutePath());
    EXPECT_EQ(nome, QDir(pasta).filePath("XMLs_1_01032024_31032024.zip"));
    EXPECT_EQ(filtro, "Arquivos ZIP (*.zip)");
}

// Wait must keep processing events, so the band repaints while the wait runs and not only after it
// ends.
TEST_F(Progresso, WaitKeepsTheBandAnimatingForTheWholeTime) {
    TInteracaoQt interacao;
    TFProgresso::Exibir("Aguardando...");
    int pinturas = 0;
    struct Espia : QObject {
        int* n;
        bool eventFilter(QObject*, QEvent* e) override {
            *n += e->type() == QEvent::Paint;
            return false;
        }
    } espia;
    espia.n = &pinturas;
    TFProgresso::Instancia()->Wait->installEventFilter(&espia);
    QElapsedTimer relogio;
    relogio.start();
    interacao.Wait(300);
    EXPECT_GE(relogio.elapsed(), 300);
    // At least two paints over 300 ms show that the animation advanced during the wait.
    EXPECT_GE(pinturas, 2);
}

} // namespace
} // namespace trondel::test
