/*
 * A date field made of a line edit and a button that opens a modal calendar. The calendar starts
 * on the field's date when LeData can read the text, and on today otherwise. Choosing a day writes
 * it back as dd/MM/yyyy through DefineData. The widget hands its focus to the editor and filters
 * the editor's events, so that Saiu is emitted when the focus goes anywhere other than a popup or
 * a window activation.
 */
#include "app/CampoData.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/TextoBanco.h"
#include "export/PesquisaDocumentos.h"

namespace trondel {

namespace {
constexpr int kLarguraBotao = 20;
}

TCampoData::TCampoData(const QString& tituloCalendario, QWidget* parent)
    : QWidget(parent), FEditor(new QLineEdit(this)), FBotao(new QToolButton(this)),
      FTituloCalendario(tituloCalendario) {
    // Ten characters is exactly the length of "dd/MM/yyyy", the format Formata writes.
    FEditor->setMaxLength(10);
    FBotao->setText(QString::fromUtf8("\u2026"));
    FBotao->setFocusPolicy(Qt::NoFocus);
    FBotao->setToolTip(tituloCalendario);
    // With the editor as focus proxy, tabbing into the widget or focusing it lands the cursor in
    // the line edit.
    setFocusProxy(FEditor);
    setFocusPolicy(Qt::StrongFocus);
    FEditor->installEventFilter(this);
    connect(FBotao, &QToolButton::clicked, this, &TCampoData::AbreCalendario);
}

QString TCampoData::Texto() const {
    return FEditor->text();
}

void TCampoData::DefineTexto(const QString& texto) {
    FEditor->setText(texto);
}

void TCampoData::DefineData(const QDate& data) {
    FEditor->setText(Formata(data));
}

QString TCampoData::Formata(const QDate& data) {
    return data.toString("dd/MM/yyyy");
}

void TCampoData::AbreCalendario() {
    QDialog dialogo(window());
    dialogo.setWindowTitle(FTituloCalendario);
    auto* calendario = new QCalendarWidget(&dialogo);
    calendario->setGridVisible(true);
    // Empty or unreadable text (e.g. "31/02") falls through to today's date; otherwise the decoded
    // year, month and day build the QDate.
    if (auto lida = LeData(Utf8(Texto()))) {
        const auto p = lida->Decode();
        calendario->setSelectedDate(QDate(p.year, p.month, p.day));
    } else {
        calendario->setSelectedDate(QDate::currentDate());
    }
    auto* layout = new QVBoxLayout(&dialogo);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(calendario);
    // Both signals accept, so a single click picks the day as well as a double-click or Enter.
    connect(calendario, &QCalendarWidget::activated, &dialogo, &QDialog::accept);
    connect(calendario, &QCalendarWidget::clicked, &dialogo, &QDialog::accept);
    if (dialogo.exec() == QDialog::Accepted)
        DefineData(calendario->selectedDate());
    // The focus goes back to the editor whether the dialog was accepted or cancelled.
    FEditor->setFocus();
}

bool TCampoData::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FEditor && event->type() == QEvent::FocusOut) {
        // Opening our own calendar or a popup is not leaving the field.
        const auto motivo = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost by a tab, a mouse click or any other reason emits Saiu.
        if (motivo != Qt::PopupFocusReason && motivo != Qt::ActiveWindowFocusReason)
            emit Saiu();
    }
    // The event is passed on and never consumed, so the editor still handles its own focus change.
    return QWidget::eventFilter(watched, event);
}

} // namespace trondel
