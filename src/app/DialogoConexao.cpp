/*
 * A dialog that edits the login kept in the connection file. The constructor keeps the file's
 * current text in FAtual and fills the fields from the hex-decoded [connection] values. Testa
 * applies the fields to FAtual with TextoComLogin, reads the result back and opens a SqlConnection
 * with it. It answers the new text only when that login works. Grava writes only text that Testa
 * answered, then closes the dialog as accepted.
 */
#include "app/DialogoConexao.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "mysql/SqlConnection.h"
#include "settings/ConnectionInfo.h"
#include "settings/IniFile.h"

namespace trondel {

namespace {

QString Texto(const std::string& t) {
    // Windows line breaks in messages become single newlines for the labels.
    return QString::fromUtf8(t).replace("\r\n", "\n");
}

std::string Apara(const QString& t) {
    return t.trimmed().toStdString();
}

} // namespace

TDialogoConexao::TDialogoConexao(QWidget* pai, const std::string& motivo)
    : QDialog(pai), FArquivo(TConnectionInfo::ConfFileName()) {
    setWindowTitle(QString::fromUtf8("Configurar conexão"));
    auto* layout = new QVBoxLayout(this);
    if (!motivo.empty()) {
        auto* aviso = new QLabel(Texto(motivo), this);
        aviso->setWordWrap(true);
        layout->addWidget(aviso);
    }
    auto* campos = new QFormLayout;
    edtServidor = new QLineEdit(this);
    edtPorta = new QSpinBox(this);
    // The port is kept to 1..65535; 3306 stays when the file gives no usable port.
    edtPorta->setRange(1, 65535);
    edtPorta->setValue(3306);
    edtBanco = new QLineEdit(this);
    edtUsuario = new QLineEdit(this);
    edtSenha = new QLineEdit(this);
    edtSenha->setEchoMode(QLineEdit::Password);
    campos->addRow(QString("&Servidor:"), edtServidor);
    campos->addRow(QString("&Porta:"), edtPorta);
    campos->addRow(QString("&Banco de dados:"), edtBanco);
    campos->addRow(QString::fromUtf8("&Usuário:"), edtUsuario);
    campos->addRow(QString("S&enha:"), edtSenha);
    layout->addLayout(campos);
    lblResultado = new QLabel(this);
    lblResultado->setWordWrap(true);
    lblResultado->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblResultado);
    auto* botoes = new QDialogButtonBox(this);
    btnTestar = botoes->addButton(QString("&Testar"), QDialogButtonBox::ActionRole);
    btnGravar = botoes->addButton(QString("&Gravar"), QDialogButtonBox::AcceptRole);
    btnCancelar = botoes->addButton(QString("Cancelar"), QDialogButtonBox::RejectRole);
    layout->addWidget(botoes);
    // The text Testa answers is discarded here; only Grava uses it.
    connect(btnTestar, &QPushButton::clicked, this, [this] { Testa(); });
    connect(btnGravar, &QPushButton::clicked, this, &TDialogoConexao::Grava);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(420);

    // The current file's values to start from, even when some other value of it is unusable.
    try {
        // When this raises, FAtual stays empty, the fields start blank (port 3306) and the error
        // shows in the result label.
        FAtual = TConnectionInfo::TextoAtual(FArquivo);
    } catch (const std::exception& e) {
        lblResultado->setText(Texto(e.what()));
    }
    const TIniFile ini(FArquivo, FAtual);
    auto atual = [&](const char* chave) {
        return QString::fromUtf8(TConnectionInfo::HexDecode(ini.ReadString("connection", chave, "")));
    };
    edtServidor->setText(atual("DatabaseIP"));
    bool ok = false;
    // toInt fails on empty or non-numeric text, so "abc" keeps 3306, and so does "70000", which is
    // out of range.
    const int porta = atual("Porta").toInt(&ok);
    if (ok && porta >= 1 && porta <= 65535)
        edtPorta->setValue(porta);
    edtBanco->setText(atual("Databasename"));
    edtUsuario->setText(atual("Usuario"));
    // Only the presence of a stored password is tracked; its value is never put in the field.
    FTemSenha = ini.ValueExists("connection", "Senha");
    if (FTemSenha)
        edtSenha->setPlaceholderText(QString::fromUtf8("(a senha gravada; em branco, fica a mesma)"));
}

std::string TDialogoConexao::Testa() {
    TConnectionInfo::TLogin login;
    login.servidor = Apara(edtServidor->text());
    login.porta = static_cast<unsigned>(edtPorta->value());
    login.banco = Apara(edtBanco->text());
    login.usuario = Apara(edtUsuario->text());
    // Unlike the other fields, the password is not trimmed, so its spaces count.
    login.senha = edtSenha->text().toStdString();
    // An empty field with a stored password reuses the stored one, decoded again from FAtual.
    if (login.senha.empty() && FTemSenha)
        login.senha =
            TConnectionInfo::HexDecode(TIniFile(FArquivo, FAtual).ReadString("connection", "Senha", ""));
    // Answering empty here makes Grava write nothing.
    if (login.servidor.empty() || login.banco.empty() || login.usuario.empty()) {
        lblResultado->setText(
            QString::fromUtf8("Servidor, banco de dados e usuário não podem ficar vazios."));
        return {};
    }
    lblResultado->setText(
        QString::fromUtf8("Conectando a %1:%2…").arg(Texto(login.servidor)).arg(login.porta));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the label and the wait cursor repaint before the blocking login.
    QApplication::processEvents(); // the text above shows while the login waits
    // The new text is built on FAtual, the text read when the dialog opened, not on the file as it
    // is now.
    std::string texto = TConnectionInfo::TextoComLogin(FAtual, login);
    QString resultado;
    try {
        // Read back as the program will read it, then logged in as the program will.
        const auto novo = TConnectionInfo::FromText(FArquivo, texto);
        // The connection exists only for the check: a failed login raises and takes the catch, and
        // the connection closes at the end of this block.
        SqlConnection conexao(novo->ParamsModuloDados());
        resultado = QString::fromUtf8("Conexão com %1:%2/%3 conferida.")
                        .arg(Texto(login.servidor))
                        .arg(login.porta)
                        .arg(Texto(login.banco));
    } catch (const std::exception& e) {
        resultado = QString::fromUtf8("Falha ao conectar.\n") + Texto(e.what());
        // The cleared text is what marks the failure for Grava.
        texto.clear();
    }
    QApplication::restoreOverrideCursor();
    lblResultado->setText(resultado);
    return texto;
}

void TDialogoConexao::Grava() {
    // Every save tests again, so only a login that has just connected is written.
    const std::string texto = Testa();
    if (texto.empty())
        return;
    try {
        // A failed write keeps the dialog open with the error shown.
        TConnectionInfo::Grava(FArquivo, texto);
    } catch (const std::exception& e) {
        lblResultado->setText(Texto(e.what()));
        return;
    }
    // The dialog closes only after the file has been written.
    accept();
}

} // namespace trondel
