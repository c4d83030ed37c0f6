#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

class QLabel;
class QProgressBar;
class QTimer;

namespace trondel {

// The animated waiting band: a 200-pixel gradient from the button face to navy sliding across.
class TFaixaEspera : public QWidget {
    Q_OBJECT
public:
    explicit TFaixaEspera(QWidget* parent = nullptr);
    void Iniciar();
    void Parar();
    bool Animando() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* FTimer;
    int FPosicao = 0;
};

// The small progress window shown during bulk marking and the export. At most one exists; the
// class-level operations create, update and destroy it.
class TFProgresso : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int CodTela READ CodTela CONSTANT)
public:
    static constexpr int kCodTela = 484;

    static void Exibir(const std::string& mensagem, const std::string& caption = "");
    static void Ocultar(bool processarMensagens);
    // What is happening now, in words and numbers, on the line under the band (UTF-8). A new
    // message from Exibir clears it.
    static void DefineSituacao(const std::string& texto);
    static void BloqueiaAltF4();
    static void LiberaAltF4();
    // The window now shown, or null.
    static TFProgresso* Instancia();

    int CodTela() const { return kCodTela; }
    bool AltF4Bloqueado() const { return FBloqueiaAltF4; }

    QLabel* Label1;
    TFaixaEspera* Wait;
    QProgressBar* Gauge1;
    QLabel* lblSituacao;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TFProgresso();
    ~TFProgresso() override;
    // Places the lines and the band for the texts now shown, and sizes the window to them.
    void Reorganiza();
    void FormDestroy();

    bool FBloqueiaAltF4 = false;
    QPointer<QWidget> FJanelaAtiva; // given the foreground back when this window goes
};

} // namespace trondel
