// Draws the main window with a listing into a PNG (the README's screenshot). Runs the real window
// against the configured database: chooses the branch and period, searches, marks a few rows. Also
// draws Qt's own save dialog, the calendar and the progress box, to show they speak Portuguese.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>

#include "app/CampoData.h"
#include "app/Dialogos.h"
#include "app/FProgresso.h"
#include "app/FTrondel.h"
#include "app/GradeNotas.h"
#include "app/Idioma.h"
#include "app/InteracaoQt.h"
#include "app/Programa.h"
#include "db/DmGerente.h"
#include "export/PesquisaDocumentos.h"
#include "fiscal/RegistroFiscal.h"
#include "sefaz/RegistroSefaz.h"
#include "settings/ProgramDir.h"

namespace {

// Nobody is there to answer: boxes go to the terminal.
class CaixasNoTerminal : public trondel::TCaixasMensagem {
public:
    // Every box counts as an error, questions included. The screenshot is saved only while erros
    // is still zero, so any message raised during the run makes the program exit 1.
    void Mensagem(const QString& titulo, const QString& texto, trondel::MessageIcon) override {
        std::cerr << titulo.toStdString() << ": " << texto.toStdString() << "\n";
        ++erros;
    }
    // Answers "no" to every question after printing it, so no code path waits on a yes.
    bool Pergunta(const QString& titulo, const QString& texto, trondel::MessageIcon, bool) override {
        Mensagem(titulo, texto, trondel::MessageIcon::Question);
        return false;
    }
    int erros = 0;
};

// Pairs are looked at only from index 1, so args[0] is never taken as an option name. A name given
// as the last argument has no value and gives padrao. For example, {x, "--saida", "a.png"} gives
// "a.png".
std::string Valor(const std::vector<std::string>& args, const std::string& nome, const std::string& padrao) {
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i] == nome)
            return args[i + 1];
    return padrao;
}

// Opens a modal dialog through abre and draws it into arquivo once it is on screen.
bool CapturaDialogo(const std::function<void()>& abre, const QString& arquivo) {
    // The timer polls every 20 ms because abre() blocks inside the dialog's own modal loop. The
    // timer still fires in that loop, finds the modal widget, stops itself and grabs the widget
    // once it is exposed.
    bool salvo = false;
    QTimer espera;
    espera.setInterval(20);
    QObject::connect(&espera, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        espera.stop();
        if (QTest::qWaitForWindowExposed(w)) {
            QTest::qWait(200);
            salvo = w->grab().save(arquivo);
        }
        // Closing the dialog is what lets abre() return. If no modal widget ever appears, abre
        // returns on its own and salvo stays false.
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    });
    espera.start();
    abre();
    return salvo;
}

} // namespace

int main(int argc, char** argv) {
    // The application object must exist before IniciaIdioma and before any widget is made.
    QApplication app(argc, argv);
    trondel::IniciaIdioma();
    const trondel::TArgumentos args = trondel::LeArgumentos(argc, argv);
    if (!args.pasta.empty())
        trondel::SetProgramDir(args.pasta);
    const trondel::TLeituraSelecao leitura = trondel::LeSelecaoInicial(args);
    // A bad branch or period option stops here with exit 2, before the data module or the window
    // is created.
    if (!leitura.aviso.empty()) {
        std::cerr << leitura.aviso << "\n";
        return 2;
    }
    const QString saida = QString::fromStdString(Valor(args.resto, "--saida", "screenshot.png"));
    const QString salvar = QString::fromStdString(Valor(args.resto, "--salvar", ""));
    const QString calendario = QString::fromStdString(Valor(args.resto, "--calendario", ""));
    const QString progresso = QString::fromStdString(Valor(args.resto, "--progresso", ""));

    // The terminal boxes are installed before TInteracaoQt, which passes its messages and
    // questions to CaixasMensagem().
    auto caixas = std::make_shared<CaixasNoTerminal>();
    trondel::DefineCaixasMensagem(caixas);
    trondel::SetUserInteraction(std::make_shared<trondel::TInteracaoQt>());
    trondel::RegistrarEntidadesFiscais();
    trondel::RegistrarEntidadesSefaz();
    // Unlike ExecutaPrograma, PreparaInicio is never called, so no connection dialog can open. A
    // failed login shows up only as a box that fails the capture.
    trondel::CriarDmGerente();

    int resultado = 1;
    {
        // The window is destroyed when its block ends, before DestruirDmGerente runs.
        trondel::TFTrondel janela;
        if (janela.FormCreate()) {
            janela.show();
            if (QTest::qWaitForWindowExposed(&janela)) {
                janela.PesquisaInicial(leitura.selecao);
                // A few marked rows and a selected one, so every row colour shows.
                for (int linha : {1, 4, 5}) {
                    if (linha < janela.Modelo()->rowCount()) {
                        // Column 1 is chosen because column 0 carries the status icon. Rows past
                        // the end of the listing are skipped, so a short listing just marks fewer
                        // rows.
                        janela.Grid->setCurrentIndex(janela.Modelo()->index(linha, 1));
                        janela.Grid->setFocus();
                        QTest::keyClick(janela.Grid, Qt::Key_F5);
                    }
                }
                janela.Grid->setCurrentIndex(janela.Modelo()->index(2, 1));
                QTest::qWait(200);
                // The output line gives the path and row count, for example "screenshot.png (12
                // linhas)".
                if (caixas->erros == 0 && janela.grab().save(saida)) {
                    std::cout << saida.toStdString() << " (" << janela.Modelo()->rowCount() << " linhas)\n";
                    resultado = 0;
                }
                // Each extra capture runs only while every earlier step succeeded, and it sets
                // resultado to its own outcome.
                if (resultado == 0 && !salvar.isEmpty()) {
                    // The dialog as the export asks: the archive's own name, only the folder to choose.
                    auto data = [](const std::string& texto) {
                        // A date that LeData cannot read falls back to a default TDateTime instead
                        // of stopping the capture. A dd/mm/yyyy date becomes ddmmyyyy in the name.
                        return trondel::LeData(texto).value_or(trondel::TDateTime()).Format("ddmmyyyy");
                    };
                    const QString nome = QString::fromStdString(
                        "XMLs_" +
                        trondel::CnpjFilial(trondel::dmGerente().BancodeDados(), janela.FFilialId()) + "_" +
                        data(leitura.selecao.dataInicio) + "_" + data(leitura.selecao.dataFim) + ".zip");
                    const bool salvo = CapturaDialogo(
                        [&] {
                            trondel::TDialogoSalvar().Escolher(
                                &janela, QString::fromStdString(args.pasta), nome, "Arquivos ZIP (*.zip)",
                                QString::fromUtf8("Escolha a pasta para ") + nome);
                        },
                        salvar);
                    std::cout << salvar.toStdString() << "\n";
                    resultado = salvo ? 0 : 1;
                }
                if (resultado == 0 && !progresso.isEmpty()) {
                    // The progress box as an export shows it while it waits to look a cancellation up.
                    trondel::TFProgresso::Exibir("Em processamento... Exportando XMLs");
                    trondel::TFProgresso::DefineSituacao(
                        "Aguardando 30 s para consultar o cancelamento da nota 1897 (1 de 2)");
                    trondel::TFProgresso* caixa = trondel::TFProgresso::Instancia();
                    bool salvo = false;
                    // Instancia can be null; then nothing is grabbed and the capture fails with
                    // exit 1.
                    if (caixa && QTest::qWaitForWindowExposed(caixa)) {
                        QTest::qWait(200);
                        salvo = caixa->grab().save(progresso);
                    }
                    // The box is hidden before the calendar capture, so it cannot cover a later
                    // dialog.
                    trondel::TFProgresso::Ocultar(true);
                    std::cout << progresso.toStdString() << "\n";
                    resultado = salvo ? 0 : 1;
                }
                if (resultado == 0 && !calendario.isEmpty()) {
                    const bool salvo = CapturaDialogo([&] { janela.dtInicio->AbreCalendario(); }, calendario);
                    std::cout << calendario.toStdString() << "\n";
                    resultado = salvo ? 0 : 1;
                }
            }
        }
    }
    // Teardown mirrors the setup made here: the data module first, then the interaction is
    // removed.
    trondel::DestruirDmGerente();
    trondel::SetUserInteraction(nullptr);
    return resultado;
}
