// The main window as the program starts it: look, controls, branch list, start-up failure.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "ApoioJanela.h"
#include "app/CampoData.h"
#include "app/GradeNotas.h"

namespace trondel::test {
namespace {

using JanelaInicio = JanelaTeste;

TEST_F(JanelaInicio, ControlsHaveTheirTextsPlacesAndStartValues) {
    Filial(2, "Centro");
    TFTrondel& j = AbreJanela();
    EXPECT_EQ(j.windowTitle(), "Trondel");
    // The size checks below confirm the window opens at its designed size, can grow but never
    // shrink below it.
    EXPECT_EQ(j.size(), QSize(940, 522)); // 930 x 512 inside a border of 5
    EXPECT_EQ(j.minimumSize(), j.size()); // and never smaller
    EXPECT_GT(j.maximumWidth(), j.width());
    EXPECT_GT(j.maximumHeight(), j.height());
    EXPECT_TRUE(j.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(j.font().family(), "Arial");
    EXPECT_EQ(j.font().pixelSize(), 11);

    struct Caso {
        QWidget* w;
        QRect lugar;
        QString texto;
    };
    auto titulo = [](QGroupBox* g) { return g->title(); };
    // Positions are relative to each widget's parent; the text is only printed to name a failing
    // widget.
    const Caso casos[] = {
        {j.grbFilial, {0, 70, 817, 58}, titulo(j.grbFilial)},
        {j.DBFilial, {8, 23, 802, 21}, ""},
        {j.rdgConsDatasEntrada, {0, 130, 140, 58}, titulo(j.rdgConsDatasEntrada)},
        {j.rdgConsDatasSaida, {144, 130, 140, 58}, titulo(j.rdgConsDatasSaida)},
        {j.grbPeriodo, {289, 130, 205, 58}, titulo(j.grbPeriodo)},
        {j.dtInicio, {11, 30, 90, 22}, ""},
        {j.dtFim, {106, 30, 90, 22}, ""},
        {j.grbTipoEmissao, {499, 130, 140, 58}, titulo(j.grbTipoEmissao)},
        {j.chkEmissaoPropria, {13, 18, 84, 17}, j.chkEmissaoPropria->text()},
        {j.chkEmissaoTerceiro, {13, 35, 84, 17}, j.chkEmissaoTerceiro->text()},
        {j.grbTipoDoc, {644, 130, 173, 58}, titulo(j.grbTipoDoc)},
        {j.chkTipoDocNFe, {13, 18, 56, 17}, j.chkTipoDocNFe->text()},
        {j.chkTipoDocNFCe, {13, 35, 56, 17}, j.chkTipoDocNFCe->text()},
        {j.chkTipoDocSAT, {92, 18, 65, 17}, j.chkTipoDocSAT->text()},
        {j.grbOpcoes, {822, 70, 107, 118}, titulo(j.grbOpcoes)},
        {j.btnPesquisar, {7, 49, 91, 25}, j.btnPesquisar->text()},
        {j.grpGrade, {0, 190, 930, 291}, titulo(j.grpGrade)},
        {j.Grid, {8, 21, 914, 262}, ""},
        {j.pnlLegenda, {688, 0, 241, 69}, titulo(j.pnlLegenda)},
        {j.ImageAutorizada, {13, 18, 20, 20}, ""},
        {j.ImageCancelada, {13, 42, 20, 20}, ""},
        {j.btnExportarTodos, {0, 486, 145, 25}, j.btnExportarTodos->text()},
        {j.btnExportarSomenteMarcados, {152, 486, 145, 25}, j.btnExportarSomenteMarcados->text()},
        {j.btnFechar, {835, 486, 95, 25}, j.btnFechar->text()},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(c.w->geometry(), c.lugar) << c.texto.toStdString();

    // Group titles keep their padding spaces, and the buttons keep their & accelerator marks.
    const std::pair<QString, QString> textos[] = {
        {titulo(j.grbFilial), " Selecione a filial desejada:  "},
        {titulo(j.rdgConsDatasEntrada), " Considerar nas entradas "},
        {titulo(j.rdgConsDatasSaida), " Considerar nas saídas "},
        {titulo(j.grbPeriodo), " Período "},
        {titulo(j.grbTipoEmissao), " Emissão do documento "},
        {titulo(j.grbTipoDoc), " Tipo do documento "},
        {titulo(j.grpGrade), "Documento fiscal "},
        {titulo(j.pnlLegenda), " Legenda "},
        {titulo(j.grbOpcoes), ""},
        {j.Label4->text(), "Trondel"},
        {j.rdgConsDatasEntradaEmissao->text(), "Data da emissão"},
        {j.rdgConsDatasEntradaEntrada->text(), "Data da entrada"},
        {j.rdgConsDatasSaidaEmissao->text(), "Data da emissão"},
        {j.rdgConsDatasSaidaSaida->text(), "Data da saída"},
        {j.chkEmissaoPropria->text(), "Própria"},
        {j.chkEmissaoTerceiro->text(), "Terceiro"},
        {j.chkTipoDocNFe->text(), "NF-e"},
        {j.chkTipoDocNFCe->text(), "NFC-e"},
        {j.chkTipoDocSAT->text(), "CF-e-SAT"},
        {j.btnPesquisar->text(), "&Pesquisar"},
        {j.btnExportarTodos->text(), "Exportar &todos"},
        {j.btnExportarSomenteMarcados->text(), "Exportar somente &marcados"},
        {j.btnFechar->text(), "Fechar (Esc)"},
        {j.DBFilial->placeholderText(), "<<Selecione a Filial>>"},
        {j.dtInicio->TituloCalendario(), "Selecione a data \"De:\""},
        {j.dtFim->TituloCalendario(), "Selecione a data \"Até:\""},
    };
    for (const auto& [atual, esperado] : textos)
        EXPECT_EQ(atual, esperado);

    // Only labels with text are collected, so the two image labels are left out.
    std::vector<QString> legenda;
    for (QLabel* l : j.pnlLegenda->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            legenda.push_back(l->text());
    EXPECT_EQ(legenda, (std::vector<QString>{"Autorizada", "Cancelada", "F5 - Marca/Desmarca",
                                             "F6 - Marca todos", "F7 - Desmarca todos"}));
    EXPECT_EQ(j.ImageAutorizada->pixmap().size(), QSize(20, 20));
    EXPECT_EQ(j.ImageCancelada->pixmap().size(), QSize(20, 20));
    EXPECT_EQ(j.Label4->font().pixelSize(), 19);
    EXPECT_TRUE(j.Label4->font().bold());

    const QString hoje = QDate::currentDate().toString("dd/MM/yyyy");
    EXPECT_EQ(j.dtInicio->Texto(), hoje);
    EXPECT_EQ(j.dtFim->Texto(), hoje);
    // Every kind and emission filter starts checked, and both date options start on the emission
    // date.
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(j.chkEmissaoPropria),
          static_cast<QAbstractButton*>(j.chkEmissaoTerceiro), static_cast<QAbstractButton*>(j.chkTipoDocNFe),
          static_cast<QAbstractButton*>(j.chkTipoDocNFCe), static_cast<QAbstractButton*>(j.chkTipoDocSAT),
          static_cast<QAbstractButton*>(j.rdgConsDatasEntradaEmissao),
          static_cast<QAbstractButton*>(j.rdgConsDatasSaidaEmissao)})
        EXPECT_TRUE(b->isChecked()) << b->text().toStdString();
    // Export stays disabled until there is a listing; no branch is chosen although branch 2
    // exists.
    EXPECT_FALSE(j.btnExportarTodos->isEnabled());
    EXPECT_FALSE(j.btnExportarSomenteMarcados->isEnabled());
    EXPECT_EQ(j.DBFilial->currentIndex(), -1);
    EXPECT_EQ(j.DBFilial->maxVisibleItems(), 8);
    EXPECT_EQ(j.FFilialId(), 0);
    EXPECT_EQ(j.FQtdeMarcados(), 0);
    EXPECT_EQ(j.FQtdeRegistros(), 0);
    EXPECT_EQ(j.FOrdem(), "");
}

TEST_F(JanelaInicio, GridHasNineColumnsWithTitlesWidthsAndAlignment) {
    TFTrondel& j = AbreJanela();
    struct Coluna {
        const char* titulo;
        int largura;
        Qt::Alignment alinhamento;
    };
    const Qt::Alignment esq = Qt::AlignLeft, centro = Qt::AlignHCenter;
    // Designed widths are minimums: a column may be wider when its contents need it.
    const Coluna esperadas[] = {{" ", 23, esq},
                                {"Número doc.", 80, esq},
                                {"Tipo de doc.", 67, esq},
                                {"Tipo emissão", 67, esq},
                                {"Data emissão", 75, centro},
                                {"Data Ent/Sai", 75, centro},
                                {"E/S", 30, centro},
                                {"Emitente/Destinatário", 173, esq},
                                {"Chave de acesso", 277, esq}};
    QAbstractItemModel* m = j.Grid->model();
    ASSERT_EQ(m->columnCount(), 9);
    const QFontMetrics titulos(j.Grid->horizontalHeader()->font());
    for (int i = 0; i < 9; ++i) {
        const QString titulo = m->headerData(i, Qt::Horizontal).toString();
        EXPECT_EQ(titulo, QString::fromUtf8(esperadas[i].titulo));
        // At least as designed, and wide enough for the title (drawn 3 pixels in from each side).
        EXPECT_GE(j.Grid->columnWidth(i), esperadas[i].largura) << i;
        // Column 0's title is a single space, so its width is not measured against the title.
        if (i > 0) {
            EXPECT_GE(j.Grid->columnWidth(i), titulos.horizontalAdvance(titulo) + 6) << i;
        }
        const auto alinhamento =
            Qt::Alignment(m->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
        // Only the horizontal alignment bits are compared; the vertical ones are left to the
        // model.
        EXPECT_EQ(alinhamento & Qt::AlignHorizontal_Mask, esperadas[i].alinhamento) << i;
    }
    // The status column's title is written in the fixed cells' colour, so it cannot be seen.
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(0, 64, 128));
    EXPECT_EQ(j.Grid->horizontalHeader()->height(), 21);
    EXPECT_EQ(j.Grid->verticalHeader()->defaultSectionSize(), 21);
    EXPECT_EQ(j.Grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(j.Grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_FALSE(j.Grid->tabKeyNavigation());
}

TEST_F(JanelaInicio, ALargerWindowGivesTheRoomToTheGridAndTheControlsFollowTheirEdges) {
    TFTrondel& j = AbreJanela();
    auto larguras = [&j] {
        std::vector<int> w;
        for (int i = 0; i < 9; ++i)
            w.push_back(j.Grid->columnWidth(i));
        return w;
    };
    auto somaColunas = [&j] {
        int soma = 0;
        for (int i = 0; i < 9; ++i)
            soma += j.Grid->columnWidth(i);
        return soma;
    };
    const std::vector<int> antes = larguras();
    EXPECT_EQ(somaColunas(), j.Grid->viewport()->width()) << "the names fill the grid";

    // dx is 416 and dy is 208, the growth from 940 x 522 to 1356 x 730.
    const int dx = 1356 - 940, dy = 730 - 522; // a maximised window on a 1366 x 768 screen
    struct Caso {
        QWidget* w;
        QRect projeto, maior;
    };
    // The grid and its frame grow both ways; the branch row grows only in width; the options and
    // legend move right by dx; the bottom buttons move down by dy; Fechar moves both ways; the
    // period and document-kind boxes stay put.
    const Caso casos[] = {
        {j.Grid, {8, 21, 914, 262}, {8, 21, 914 + dx, 262 + dy}},
        {j.grpGrade, {0, 190, 930, 291}, {0, 190, 930 + dx, 291 + dy}},
        {j.grbFilial, {0, 70, 817, 58}, {0, 70, 817 + dx, 58}},
        {j.DBFilial, {8, 23, 802, 21}, {8, 23, 802 + dx, 21}},
        {j.grbOpcoes, {822, 70, 107, 118}, {822 + dx, 70, 107, 118}},
        {j.pnlLegenda, {688, 0, 241, 69}, {688 + dx, 0, 241, 69}},
        {j.btnExportarTodos, {0, 486, 145, 25}, {0, 486 + dy, 145, 25}},
        {j.btnExportarSomenteMarcados, {152, 486, 145, 25}, {152, 486 + dy, 145, 25}},
        {j.chkSemConsulta, {305, 490, 190, 17}, {305, 490 + dy, 190, 17}},
        {j.btnFechar, {835, 486, 95, 25}, {835 + dx, 486 + dy, 95, 25}},
        {j.grbPeriodo, {289, 130, 205, 58}, {289, 130, 205, 58}},
        {j.grbTipoDoc, {644, 130, 173, 58}, {644, 130, 173, 58}},
    };
    j.resize(940 + dx, 522 + dy);
    for (const Caso& c : casos)
        EXPECT_EQ(c.w->geometry(), c.maior) << c.w->metaObject()->className();
    // The room goes to the names, not to the key.
    const std::vector<int> depois = larguras();
    // Only the names column widens, by exactly dx, that is 416 pixels.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(depois[size_t(i)], antes[size_t(i)] + (i == 7 ? dx : 0)) << i;
    EXPECT_EQ(somaColunas(), j.Grid->viewport()->width());

    // Back to the designed size, and no smaller.
    j.resize(800, 400);
    EXPECT_EQ(j.size(), QSize(940, 522));
    for (const Caso& c : casos)
        EXPECT_EQ(c.w->geometry(), c.projeto) << c.w->metaObject()->className();
    EXPECT_EQ(larguras(), antes);
}

TEST_F(JanelaInicio, TabWalksTheControlsInOrderSkippingDisabledOnes) {
    TFTrondel& j = AbreJanela();
    j.DBFilial->setFocus();
    std::vector<QWidget*> visitados{QApplication::focusWidget()};
    // Fifteen Tab presses from the branch list make a full round of the sixteen entries below,
    // ending on the list again.
    for (int i = 0; i < 15; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visitados.push_back(QApplication::focusWidget());
    }
    // The export buttons are disabled and do not appear; each date field is reached through what
    // Alvo returns for it.
    const std::vector<QWidget*> esperados = {j.DBFilial,
                                             j.rdgConsDatasEntradaEmissao,
                                             j.rdgConsDatasSaidaEmissao,
                                             Alvo(j.dtInicio),
                                             Alvo(j.dtFim),
                                             j.chkEmissaoPropria,
                                             j.chkEmissaoTerceiro,
                                             j.chkTipoDocNFe,
                                             j.chkTipoDocNFCe,
                                             j.chkTipoDocSAT,
                                             j.btnPesquisar,
                                             j.btnConexao,
                                             j.Grid,
                                             j.chkSemConsulta,
                                             j.btnFechar,
                                             j.DBFilial};
    EXPECT_EQ(visitados, esperados);
}

TEST_F(JanelaInicio, BranchListShowsIdAndNameOfEveryBranchButOfficesDeletedAndBranchOne) {
    Filial(1, "Matriz");
    Filial(2, "Farm\xE1"
              "cia S\xE3o Jo\xE3o"); // latin1 bytes, as the back office stores them
    // The extra arguments on branches 3 and 4 are what keep them, and branch 1, out of the list.
    Filial(3, "Escrit\xF3rio", "", "N", "S");
    Filial(4, "Fechada", "", "S");
    Filial(7, "Filial Sul");
    TFTrondel& j = AbreJanela();
    // Only branches 2 and 7 are listed, in id order, each item's data holding the id.
    ASSERT_EQ(j.DBFilial->count(), 2);
    EXPECT_EQ(j.DBFilial->itemText(0), "2 - Farmácia São João");
    EXPECT_EQ(j.DBFilial->itemData(0).toInt(), 2);
    EXPECT_EQ(j.DBFilial->itemText(1), "7 - Filial Sul");
    EXPECT_EQ(j.DBFilial->itemData(1).toInt(), 7);
}

TEST_F(JanelaInicio, UnreachableServerOffersRetryThenReportsAndRefusesToStart) {
    const std::string senha = "segredo-de-teste-42";
    // Writes each byte as two uppercase hex digits, high half first; for example "1", byte 0x31,
    // becomes "31".
    auto hex = [](const std::string& s) {
        std::string h;
        for (unsigned char c : s)
            h += "0123456789ABCDEF"[c >> 4], h += "0123456789ABCDEF"[c & 15];
        return h;
    };
    // Port 1 on the loopback: nobody listens there.
    Grava("connection.conf", "[connection]\r\nDatabaseIP=" + hex("127.0.0.1") +
                                 "\r\nDatabasename=" + hex("x") + "\r\nUsuario=" + hex("root") +
                                 "\r\nSenha=" + hex(senha) + "\r\nPorta=" + hex("1") + "\r\n");
    // The first question is answered yes, asking for a retry, and the second no.
    caixas->respostas = {true, false}; // retry once, then give up
    TFTrondel j;
    // FormCreate returns false: the window refuses to start.
    EXPECT_FALSE(j.FormCreate());
    // Two questions, one for each connection attempt, then the error box.
    ASSERT_EQ(caixas->caixas.size(), 3u);
    EXPECT_TRUE(caixas->caixas[0].pergunta);
    EXPECT_TRUE(caixas->caixas[1].pergunta);
    const auto& erro = caixas->caixas[2];
    EXPECT_FALSE(erro.pergunta);
    EXPECT_EQ(erro.titulo, "Erro");
    EXPECT_EQ(erro.icone, MessageIcon::Error);
    // rfind at position 0 checks that the text starts with the prefix, and the next check that
    // more follows it.
    EXPECT_EQ(erro.texto.rfind("Erro ao conectar ao banco de dados.\r\n", 0), 0u) << erro.texto;
    EXPECT_GT(erro.texto.size(), std::string("Erro ao conectar ao banco de dados.\r\n").size());
    // No box shows the password from the configuration file.
    for (const auto& c : caixas->caixas)
        EXPECT_EQ(c.texto.find(senha), std::string::npos) << c.texto;
    // With no connection the branch list stays empty.
    EXPECT_EQ(j.DBFilial->count(), 0);
}

TEST_F(JanelaInicio, EscClosesTheWindowFromAnyControl) {
    TFTrondel& j = AbreJanela();
    j.dtFim->setFocus();
    // Esc is sent to the end date field, not to the window, and still closes it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(j.isVisible());
}

} // namespace
} // namespace trondel::test
