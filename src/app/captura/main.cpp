// Draws the main window with a listing into a PNG (the README's screenshot). Runs the real window
// against the configured database: chooses the branch and period, searches, marks a few rows.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <iostream>
#include <memory>

#include "app/CampoData.h"
#include "app/Dialogos.h"
#include "app/FTrondel.h"
#include "app/GradeNotas.h"
#include "app/InteracaoQt.h"
#include "app/Programa.h"
#include "db/DmGerente.h"
#include "settings/ProgramDir.h"

namespace {

// Nobody is there to answer: boxes go to the terminal.
class CaixasNoTerminal : public trondel::TCaixasMensagem {
public:
    void Mensagem(const QString& titulo, const QString& texto, trondel::MessageIcon) override {
        std::cerr << titulo.toStdString() << ": " << texto.toStdString() << "\n";
        ++erros;
    }
    bool Pergunta(const QString& titulo, const QString& texto, trondel::MessageIcon, bool) override {
        Mensagem(titulo, texto, trondel::MessageIcon::Question);
        return false;
    }
    int erros = 0;
};

std::string Valor(const std::vector<std::string>& args, const std::string& nome, const std::string& padrao) {
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i] == nome)
            return args[i + 1];
    return padrao;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const trondel::TArgumentos args = trondel::LeArgumentos(argc, argv);
    if (!args.pasta.empty())
        trondel::SetProgramDir(args.pasta);
    const int filial = std::stoi(Valor(args.resto, "--filial", "0"));
    const QString de = QString::fromStdString(Valor(args.resto, "--de", ""));
    const QString ate = QString::fromStdString(Valor(args.resto, "--ate", ""));
    const QString saida = QString::fromStdString(Valor(args.resto, "--saida", "screenshot.png"));

    auto caixas = std::make_shared<CaixasNoTerminal>();
    trondel::DefineCaixasMensagem(caixas);
    trondel::SetUserInteraction(std::make_shared<trondel::TInteracaoQt>());
    trondel::CriarDmGerente();

    int resultado = 1;
    {
        trondel::TFTrondel janela;
        if (janela.FormCreate()) {
            janela.show();
            if (QTest::qWaitForWindowExposed(&janela)) {
                janela.DBFilial->setCurrentIndex(janela.DBFilial->findData(filial));
                janela.dtInicio->DefineTexto(de);
                janela.dtFim->DefineTexto(ate);
                janela.btnPesquisar->click();
                // A few marked rows and a selected one, so every row colour shows.
                for (int linha : {1, 4, 5}) {
                    if (linha < janela.Modelo()->rowCount()) {
                        janela.Grid->setCurrentIndex(janela.Modelo()->index(linha, 1));
                        janela.Grid->setFocus();
                        QTest::keyClick(janela.Grid, Qt::Key_F5);
                    }
                }
                janela.Grid->setCurrentIndex(janela.Modelo()->index(2, 1));
                QTest::qWait(200);
                if (caixas->erros == 0 && janela.grab().save(saida)) {
                    std::cout << saida.toStdString() << " (" << janela.Modelo()->rowCount() << " linhas)\n";
                    resultado = 0;
                }
            }
        }
    }
    trondel::DestruirDmGerente();
    trondel::SetUserInteraction(nullptr);
    return resultado;
}
