/*
 * Shows one progress window at a time through the file-scope pointer gProgresso. Exibir creates
 * the window on its first call, remembering the window that was active, and refreshes the message,
 * title and band. DefineSituacao changes only the status line. Ocultar deletes the window, and its
 * destructor hands the foreground back to the remembered window. Reorganiza restacks the labels
 * and the band and fixes the window size whenever a text changes. The band is a gradient swept by
 * a timer. The Alt+F4 flag makes both the key and close requests be swallowed.
 */
#include "app/FProgresso.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "app/TextoBanco.h"

namespace trondel {

namespace {

// The window now shown, or null. Every static operation except Exibir does nothing while this is
// null.
TFProgresso* gProgresso = nullptr;

constexpr int kLargura = 338;
constexpr int kAlturaLinha = 21;
constexpr int kAlturaFaixa = 28;
constexpr int kMargemTexto = 4;
constexpr int kLarguraGradiente = 200;
// Pixels the gradient moves on each 50 ms tick, which is 120 pixels a second.
constexpr int kPasso = 6;

QFont Arial12() {
    QFont f("Arial");
    f.setPixelSize(12);
    return f;
}

} // namespace

TFaixaEspera::TFaixaEspera(QWidget* parent) : QWidget(parent), FTimer(new QTimer(this)) {
    FTimer->setInterval(50);
    connect(FTimer, &QTimer::timeout, this, [this] {
        // The right edge of the gradient runs from 0 up to width+200 and then wraps. With the
        // 338-wide window that is 0 to 537, so the sweep restarts once the gradient has slid past
        // the right side.
        FPosicao = (FPosicao + kPasso) % (width() + kLarguraGradiente);
        update();
    });
}

void TFaixaEspera::Iniciar() {
    // Restarts the sweep from the left each time the band is shown.
    FPosicao = 0;
    FTimer->start();
}

void TFaixaEspera::Parar() {
    FTimer->stop();
}

bool TFaixaEspera::Animando() const {
    return FTimer->isActive();
}

void TFaixaEspera::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor face = palette().color(QPalette::Button);
    p.fillRect(rect(), face);
    const int direita = FPosicao;
    // The gradient ends at FPosicao and darkens toward navy at its right edge. Any part left of
    // x=0 is simply clipped.
    QLinearGradient g(direita - kLarguraGradiente, 0, direita, 0);
    g.setColorAt(0, face);
    g.setColorAt(1, QColor(0, 0, 128));
    p.fillRect(QRect(direita - kLarguraGradiente, 0, kLarguraGradiente, height()), g);
}

TFProgresso::TFProgresso()
    : QWidget(nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle("Progresso");
    setFont(Arial12());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    Label1 = new QLabel(this);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(Arial12());

    Wait = new TFaixaEspera(this);
    Wait->hide();

    Gauge1 = new QProgressBar(this);
    Gauge1->setFont(Arial12());
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);

    lblSituacao = new QLabel(this);
    lblSituacao->setAlignment(Qt::AlignCenter);
    lblSituacao->setFont(Arial12());
    // Texts longer than the window wrap, and the window grows to show them whole.
    for (QLabel* l : {Label1, lblSituacao}) {
        l->setWordWrap(true);
        l->setContentsMargins(kMargemTexto, 0, kMargemTexto, 0);
    }
    Reorganiza();

    // Centred on the primary screen once Reorganiza has given the window its size. Later growth
    // through setFixedSize keeps the top-left corner in place.
    if (QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}

void TFProgresso::Reorganiza() {
    // As designed while the texts fit in one line: message 21 high, band of 28 at 24, the situation
    // line of 21 under it.
    auto altura = [](QLabel* l) { return std::max(kAlturaLinha, l->heightForWidth(kLargura)); };
    const int mensagem = altura(Label1);
    Label1->setGeometry(0, 0, kLargura, mensagem);
    Wait->setGeometry(0, mensagem + 3, kLargura, kAlturaFaixa);
    // The gauge shares the band's place; Exibir shows only the band.
    Gauge1->setGeometry(Wait->geometry());
    const int situacao = altura(lblSituacao);
    lblSituacao->setGeometry(0, Wait->geometry().bottom() + 4, kLargura, situacao);
    setFixedSize(kLargura, lblSituacao->geometry().bottom() + 1);
}

TFProgresso::~TFProgresso() {
    FormDestroy();
}

void TFProgresso::FormDestroy() {
    try {
        // The QPointer turns null if the remembered window was destroyed in the meantime, so that
        // case is skipped. The window never hands the foreground back to itself.
        if (FJanelaAtiva && FJanelaAtiva != this) {
            FJanelaAtiva->raise();
            FJanelaAtiva->activateWindow();
        }
    } catch (...) {
    }
}

void TFProgresso::Exibir(const std::string& mensagem, const std::string& caption) {
    if (!gProgresso) {
        QWidget* ativa = QApplication::activeWindow();
        // The window that was active before the first call is remembered. Later calls, while this
        // window exists, keep that first one.
        gProgresso = new TFProgresso();
        gProgresso->FJanelaAtiva = ativa;
    }
    gProgresso->Label1->setText(TextoUtf8(mensagem));
    gProgresso->lblSituacao->clear();
    if (!caption.empty())
        gProgresso->setWindowTitle(TextoUtf8(caption));
    gProgresso->Reorganiza();
    gProgresso->Gauge1->hide();
    gProgresso->Wait->show();
    gProgresso->Wait->Iniciar();
    gProgresso->show();
    gProgresso->raise();
    // Lets the window paint now, without handling clicks or keys, even if the caller keeps working
    // without returning to the event loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFProgresso::Ocultar(bool processarMensagens) {
    try {
        if (gProgresso) {
            TFProgresso* janela = gProgresso;
            // The pointer is cleared before the delete, so anything reached during destruction
            // sees no window.
            gProgresso = nullptr;
            delete janela;
        }
        if (processarMensagens)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } catch (...) {
    }
}

void TFProgresso::DefineSituacao(const std::string& texto) {
    if (gProgresso) {
        gProgresso->lblSituacao->setText(TextoUtf8(texto));
        gProgresso->Reorganiza();
    }
}

void TFProgresso::BloqueiaAltF4() {
    if (gProgresso)
        gProgresso->FBloqueiaAltF4 = true;
}

void TFProgresso::LiberaAltF4() {
    if (gProgresso)
        gProgresso->FBloqueiaAltF4 = false;
}

TFProgresso* TFProgresso::Instancia() {
    return gProgresso;
}

void TFProgresso::keyPressEvent(QKeyEvent* event) {
    // Only Alt+F4 is swallowed, and only while blocked; every other key goes on to QWidget.
    if (FBloqueiaAltF4 && event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFProgresso::closeEvent(QCloseEvent* event) {
    // Alt+F4 reaches us as a close request from the window manager.
    if (FBloqueiaAltF4)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

} // namespace trondel
