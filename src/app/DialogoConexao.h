#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace trondel {

// "Configurar conexão": server, port, database, user and password of connection.conf. "Testar" logs in
// as the program will and names what failed; "Gravar" writes the file (hex-encoded) only after such a
// login succeeded. The stored password is never shown: left empty, the field keeps it.
class TDialogoConexao : public QDialog {
public:
    // motivo: why the dialog opens by itself (the failure at start), shown above the fields.
    explicit TDialogoConexao(QWidget* pai = nullptr, const std::string& motivo = {});

    QLineEdit* edtServidor;
    QSpinBox* edtPorta;
    QLineEdit* edtBanco;
    QLineEdit* edtUsuario;
    QLineEdit* edtSenha;
    QLabel* lblResultado;
    QPushButton* btnTestar;
    QPushButton* btnGravar;
    QPushButton* btnCancelar;

    // The login tried; the outcome goes to lblResultado. The text to write when it succeeded, else empty.
    std::string Testa();
    // Testa, then the file written and the dialog accepted; a failure keeps it open and says why.
    void Grava();

private:
    std::string FArquivo, FAtual;
    bool FTemSenha = false;
};

} // namespace trondel
