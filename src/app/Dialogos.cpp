/*
 * Holds one replaceable instance each of the message boxes, the save-file dialog and the
 * connection dialog, reached through accessor functions so tests can swap them out. Each instance
 * lives in a function-local static shared pointer, created on the first call. The Define functions
 * replace it, and a null argument puts a fresh default back. The default methods raise a Qt box or
 * dialog over the active window, with an arrow cursor forced over any wait cursor.
 */
#include "app/Dialogos.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "app/DialogoConexao.h"

namespace trondel {

namespace {

// Maps the framework's icon kinds onto Qt's. None, and any value the switch does not list, falls
// through to NoIcon.
QMessageBox::Icon IconeQt(MessageIcon icone) {
    switch (icone) {
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Our texts break lines with CR LF; Qt lays out LF.
QString Linhas(QString texto) {
    return texto.replace("\r\n", "\n");
}

// A box must be usable even while a wait cursor is up.
struct CursorSeta {
    // Pushes an arrow onto Qt's override-cursor stack for the object's lifetime and pops it in the
    // destructor, so a wait cursor set earlier comes back once the box closes.
    CursorSeta() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~CursorSeta() { QApplication::restoreOverrideCursor(); }
};

// Function-local static: built on the first call, so the default exists before anything can use or
// replace it.
std::shared_ptr<TCaixasMensagem>& Caixas() {
    static std::shared_ptr<TCaixasMensagem> c = std::make_shared<TCaixasMensagem>();
    return c;
}

std::shared_ptr<TDialogoSalvar>& Dialogo() {
    static std::shared_ptr<TDialogoSalvar> d = std::make_shared<TDialogoSalvar>();
    return d;
}

std::shared_ptr<TConfiguraConexao>& Conexao() {
    static std::shared_ptr<TConfiguraConexao> d = std::make_shared<TConfiguraConexao>();
    return d;
}

} // namespace

void TCaixasMensagem::Mensagem(const QString& titulo, const QString& texto, MessageIcon icone) {
    CursorSeta seta;
    QMessageBox box(IconeQt(icone), titulo, Linhas(texto), QMessageBox::Ok, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool TCaixasMensagem::Pergunta(const QString& titulo, const QString& texto, MessageIcon icone,
                               bool simPadrao) {
    CursorSeta seta;
    QMessageBox box(IconeQt(icone), titulo, Linhas(texto), QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(simPadrao ? QMessageBox::Yes : QMessageBox::No);
    // Esc, and closing the box, answer No whatever the default button is.
    box.setEscapeButton(QMessageBox::No);
    // Any result other than Yes counts as No.
    return box.exec() == QMessageBox::Yes;
}

QString TDialogoSalvar::Escolher(QWidget* pai, const QString& pastaInicial, const QString& nomeArquivo,
                                 const QString& filtro, const QString& titulo) {
    CursorSeta seta;
    // The typed name is not used (only its folder), so there is nothing to confirm.
    return QFileDialog::getSaveFileName(pai, titulo, QDir(pastaInicial).filePath(nomeArquivo), filtro,
                                        nullptr, QFileDialog::DontConfirmOverwrite);
}

bool TConfiguraConexao::Abrir(QWidget* pai, const std::string& motivo) {
    CursorSeta seta;
    TDialogoConexao dialogo(pai, motivo);
    // The dialog lives on the stack for this call only. Cancelling or closing it yields Rejected,
    // and therefore false.
    return dialogo.exec() == QDialog::Accepted;
}

TCaixasMensagem& CaixasMensagem() {
    return *Caixas();
}

void DefineCaixasMensagem(std::shared_ptr<TCaixasMensagem> caixas) {
    // A non-null object replaces the current one. Null installs a fresh default, so CaixasMensagem
    // never dereferences an empty pointer.
    Caixas() = caixas ? std::move(caixas) : std::make_shared<TCaixasMensagem>();
}

TDialogoSalvar& DialogoSalvar() {
    return *Dialogo();
}

void DefineDialogoSalvar(std::shared_ptr<TDialogoSalvar> dialogo) {
    Dialogo() = dialogo ? std::move(dialogo) : std::make_shared<TDialogoSalvar>();
}

TConfiguraConexao& ConfiguraConexao() {
    return *Conexao();
}

void DefineConfiguraConexao(std::shared_ptr<TConfiguraConexao> dialogo) {
    Conexao() = dialogo ? std::move(dialogo) : std::make_shared<TConfiguraConexao>();
}

} // namespace trondel
