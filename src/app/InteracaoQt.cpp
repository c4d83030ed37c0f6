#include "app/InteracaoQt.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringDecoder>
#include <QTimer>
#include <QWidget>

#include "app/Dialogos.h"
#include "app/TextoBanco.h"

namespace trondel {

namespace {

// Our texts are UTF-8; a server's error text may carry the database's 8-bit bytes.
QString TextoMensagem(const std::string& texto) {
    QStringDecoder utf8(QStringConverter::Utf8);
    QString s = utf8(QByteArrayView(texto.data(), qsizetype(texto.size())));
    return utf8.hasError() ? TextoBanco(texto) : s;
}

} // namespace

void TInteracaoQt::ShowMessage(const std::string& title, const std::string& text, MessageIcon icon) {
    CaixasMensagem().Mensagem(TextoUtf8(title), TextoMensagem(text), icon);
}

bool TInteracaoQt::AskYesNo(const std::string& title, const std::string& text, MessageIcon icon,
                            bool yesIsDefault) {
    return CaixasMensagem().Pergunta(TextoUtf8(title), TextoMensagem(text), icon, yesIsDefault);
}

void TInteracaoQt::Wait(int ms) {
    if (ms <= 0)
        return;
    // A local loop sleeps until the timer fires, painting and animating meanwhile; user input stays
    // queued, so the windows take none during the wait.
    QEventLoop laco;
    QTimer::singleShot(ms, Qt::PreciseTimer, &laco, &QEventLoop::quit);
    laco.exec(QEventLoop::ExcludeUserInputEvents);
}

void TInteracaoQt::ProcessEvents() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TInteracaoQt::ReleaseInput() {
    if (QWidget* w = QWidget::mouseGrabber())
        w->releaseMouse();
    if (QWidget* w = QWidget::keyboardGrabber())
        w->releaseKeyboard();
}

void ErroGeral(const std::exception& erro) {
    UserInteraction().ReleaseInput();
    UserInteraction().ShowMessage("Trondel", erro.what(), MessageIcon::Error);
}

} // namespace trondel
