// The document grid: what the rows show, marking keys, ordering by title, row colours.
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

#include "ApoioJanela.h"

namespace trondel::test {
namespace {

// Fixture that adds a three-document setup and two header-colour helpers to JanelaTeste; the
// helpers read the model through janela, so they only make sense once a window is open.
class JanelaGrade : public JanelaTeste {
protected:
    // Three own documents of March: numbers 30, 10, 20 on the 1st, 2nd and 3rd; the second cancelled.
    TFTrondel& JanelaComTresNotas() {
        Filial(2, "Centro");
        NotaPropria(2, 1, "55", 30, "2024-03-01", "K-30", "Cliente B", "<nfe/>");
        // The extra trailing arguments give this document its cancellation; it is the one the
        // painting test expects to show the red status icon.
        NotaPropria(2, 2, "65", 10, "2024-03-02", "K-10", "Cliente C", "<nfce/>", "<canc/>", "S");
        NotaPropria(2, 3, "55", 20, "2024-03-03", "K-20", "Cliente A", "<nfe/>");
        // Branch and period are chosen after the window opens, but no search is run, so each test
        // decides when Pesquisar is pressed and what happens before it.
        TFTrondel& j = AbreJanela();
        EscolheFilial(2);
        Periodo("01/03/2024", "31/03/2024");
        return j;
    }
    // Reads every column's title colour in order, so a whole header can be compared with Destaque
    // in a single assertion.
    std::vector<QColor> CoresTitulos() const {
        std::vector<QColor> cores;
        for (int i = 0; i < janela->Modelo()->columnCount(); ++i)
            cores.push_back(janela->Modelo()->CorTitulo(i));
        return cores;
    }
    std::vector<QColor> Destaque(int coluna) const {
        // Builds the expected header: every title white except the highlighted one in yellow; for
        // column 1 of nine columns that is white, yellow, then seven whites.
        std::vector<QColor> cores(size_t(janela->Modelo()->columnCount()), Qt::white);
        cores[size_t(coluna)] = QColor(255, 255, 0);
        return cores;
    }
};

TEST_F(JanelaGrade, RowsShowDocumentKindDatesAndDatabaseTextDecoded) {
    Filial(2, "Centro");
    // The name is passed as single stored bytes, and the grid must show it decoded, as in the
    // first expected row.
    NotaPropria(2, 1, "65", 123, "2024-03-04", "35240312345678000195650010000001231000001231",
                "Jos\xE9 da Concei\xE7\xE3o", "<nfce/>");
    // A SAT coupon is given no name, so its Emitente/Destinatário cell is expected empty.
    CupomSat(2, 2, 77, "2024-03-05", "CFe35240312345678000195590000000000770000007", "<CFe/>");
    // A third-party document shows "Terceiro" and "E" where the own documents show "Própria" and
    // "S".
    NotaTerceiro(2, 3, 5555, "2024-03-06", "35240398765432000100550010000055551000055558",
                 "Distribuidora \x80 Ltda", "<nfeProc/>");
    TFTrondel& j = AbreJanela();
    EscolheFilial(2);
    Periodo("01/03/2024", "31/03/2024");
    j.btnPesquisar->click();
    ASSERT_EQ(j.Modelo()->rowCount(), 3);
    // The status column carries no text, and the stored kinds "65" and "55" are shown as NFC-e and
    // NF-e; both date columns show the same day for each document.
    const std::vector<std::vector<QString>> esperadas = {
        {"", "123", "NFC-e", "Própria", "04/03/2024", "04/03/2024", "S", "José da Conceição",
         "35240312345678000195650010000001231000001231"},
        {"", "77", "CF-e-SAT", "Própria", "05/03/2024", "05/03/2024", "S", "",
         "CFe35240312345678000195590000000000770000007"},
        {"", "5555", "NF-e", "Terceiro", "06/03/2024", "06/03/2024", "E", "Distribuidora € Ltda",
         "35240398765432000100550010000055551000055558"},
    };
    // All nine columns of all three rows are compared, and the row and column are printed with any
    // mismatch.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 9; ++c)
            EXPECT_EQ(j.Modelo()->index(r, c).data().toString(), esperadas[size_t(r)][size_t(c)])
                << r << "," << c;
    // Only the display changes: the stored kind stays.
    EXPECT_EQ(j.Modelo()->Linha(0).modelo, "65");
}

TEST_F(JanelaGrade, ColumnsFitTheirTextsAndTheNamesTakeTheRoomLeft) {
    Filial(2, "Centro");
    // The 44-character access key must fit whole, so the key column has to grow past its designed
    // width.
    const std::string chave = "CFe35240312345678000195590000000000770000007";
    NotaPropria(2, 1, "55", 1234567890, "2024-03-04", chave,
                "DROGARIA E PERFUMARIA CENTRAL DO POVO COMERCIO DE MEDICAMENTOS LTDA", "<nfe/>");
    // A second row with short texts, so each column has to fit the wider of two different values.
    NotaPropria(2, 2, "55", 2, "2024-03-05", "K2", "B", "<nfe/>");
    TFTrondel& j = AbreJanela();
    EscolheFilial(2);
    Periodo("01/03/2024", "31/03/2024");
    j.btnPesquisar->click();
    ASSERT_EQ(j.Modelo()->rowCount(), 2);
    // Cell text is measured with the grid's own font, the one its cells are drawn with.
    const QFontMetrics celulas(j.Grid->font());
    auto cabe = [&](int c, int r) {
        // Drawn 2 pixels in from each side of the cell.
        return j.Grid->columnWidth(c) >=
               celulas.horizontalAdvance(j.Modelo()->index(r, c).data().toString()) + 4;
    };
    // Column 0 holds only the status icon and is skipped; the inner condition skips every row of
    // column 7, whose names only get the room the other columns leave.
    for (int c = 1; c < 9; ++c) {
        for (int r = 0; r < 2 && c != 7; ++r) {
            EXPECT_TRUE(cabe(c, r)) << c << "," << r;
        }
    }
    // Adds the nine column widths, to compare with the viewport's width.
    auto soma = [&j] {
        int s = 0;
        for (int c = 0; c < 9; ++c)
            s += j.Grid->columnWidth(c);
        return s;
    };
    // The names take the room left, and the key stays whole; a name cut there shows whole in its tip.
    EXPECT_EQ(soma(), j.Grid->viewport()->width());
    // At the designed window width the long name does not fit its column.
    EXPECT_FALSE(cabe(7, 0));
    EXPECT_EQ(j.Modelo()->index(0, 7).data(Qt::ToolTipRole).toString(),
              "DROGARIA E PERFUMARIA CENTRAL DO POVO COMERCIO DE MEDICAMENTOS LTDA");
    // Widening the window by 300 pixels goes to the names column, so the same name now fits while
    // the columns still fill the viewport exactly.
    j.resize(j.width() + 300, j.height());
    EXPECT_TRUE(cabe(7, 0));
    EXPECT_EQ(soma(), j.Grid->viewport()->width());
}

TEST_F(JanelaGrade, MarkingKeysCountMarksOnTheServerAndDoNothingBeforeASearch) {
    TFTrondel& j = JanelaComTresNotas();
    // Before a search: nothing happens, not even the progress window.
    int progressoExibido = 0;
    QString mensagemProgresso;
    // A minimal QObject whose eventFilter forwards to a lambda, so the filter can capture this
    // test's locals.
    struct Espia : QObject {
        std::function<bool(QObject*, QEvent*)> f;
        bool eventFilter(QObject* o, QEvent* e) override { return f(o, e); }
    } espia;
    espia.f = [&](QObject* o, QEvent* e) {
        if (e->type() == QEvent::Show && qobject_cast<TFProgresso*>(o)) {
            ++progressoExibido;
            mensagemProgresso = static_cast<TFProgresso*>(o)->Label1->text();
        }
        // Returning false lets every event go on to its target, so spying changes nothing in the
        // window.
        return false;
    };
    // Installed on the application, the filter sees the Show event of a progress window that the
    // window opens itself.
    qApp->installEventFilter(&espia);
    // F5, F6 and F7 are pressed before any search, when there is no listing to mark.
    for (Qt::Key k : {Qt::Key_F5, Qt::Key_F6, Qt::Key_F7})
        Tecla(k);
    EXPECT_EQ(j.FQtdeMarcados(), 0);
    EXPECT_EQ(progressoExibido, 0);
    EXPECT_TRUE(caixas->caixas.empty());

    // Before a search the frame's title has no counts, only its trailing space.
    EXPECT_EQ(j.grpGrade->title(), "Documento fiscal ");
    j.btnPesquisar->click();
    ASSERT_EQ(j.FQtdeRegistros(), 3);
    EXPECT_EQ(j.grpGrade->title(), "Documento fiscal (3 documentos, 0 marcados) ");
    // Joins the marcado field of the three rows, so "SNN" means only the first row is marked.
    auto marcados = [&] {
        std::string m;
        for (int i = 0; i < 3; ++i)
            m += j.Modelo()->Linha(i).marcado;
        return m;
    };
    struct Passo {
        Qt::Key tecla;
        Qt::KeyboardModifiers mod;
        int linha; // current row before the key
        int qtde;
        const char* marcas;
        const char* titulo; // the grid's frame tells the counts
    };
    // Traced: F5 on row 0 marks it (1 marcado, singular); Shift+F5 unmarks it; Ctrl+F5 on row 2
    // marks that one; F6 marks all three and Alt+F6 leaves them all marked; F5 on row 1 unmarks
    // it, giving SNS; F7 clears every mark.
    const Passo passos[] = {
        {Qt::Key_F5, Qt::NoModifier, 0, 1, "SNN", "Documento fiscal (3 documentos, 1 marcado) "},
        {Qt::Key_F5, Qt::ShiftModifier, 0, 0, "NNN", "Documento fiscal (3 documentos, 0 marcados) "},
        {Qt::Key_F5, Qt::ControlModifier, 2, 1, "NNS", "Documento fiscal (3 documentos, 1 marcado) "},
        {Qt::Key_F6, Qt::NoModifier, 1, 3, "SSS", "Documento fiscal (3 documentos, 3 marcados) "},
        {Qt::Key_F6, Qt::AltModifier, 1, 3, "SSS", "Documento fiscal (3 documentos, 3 marcados) "},
        {Qt::Key_F5, Qt::NoModifier, 1, 2, "SNS", "Documento fiscal (3 documentos, 2 marcados) "},
        {Qt::Key_F7, Qt::NoModifier, 2, 0, "NNN", "Documento fiscal (3 documentos, 0 marcados) "},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(testing::Message() << "key " << p.tecla << " row " << p.linha);
        // The current row is set before each key, since F5 acts on the row the cursor is on.
        j.Grid->setCurrentIndex(j.Modelo()->index(p.linha, 1));
        Tecla(p.tecla, p.mod);
        EXPECT_EQ(j.FQtdeMarcados(), p.qtde);
        EXPECT_EQ(marcados(), p.marcas);
        EXPECT_EQ(j.grpGrade->title(), p.titulo);
        EXPECT_EQ(j.Grid->currentIndex().row(), p.linha); // bulk marking comes back to the row
    }
    // Three showings match the three bulk keys in the table above (F6, Alt+F6 and F7), while the
    // four F5 presses show none.
    EXPECT_EQ(progressoExibido, 3);
    EXPECT_EQ(mensagemProgresso, "Selecionando registros...");
    // After the last step no progress window is left open.
    EXPECT_EQ(TFProgresso::Instancia(), nullptr);
    EXPECT_TRUE(caixas->caixas.empty());
    // Removed here, so the presses below are no longer counted.
    qApp->removeEventFilter(&espia);

    // The marks live in the listing table: a new listing order reads them back from the server.
    Tecla(Qt::Key_F6);
    // Clicking a title orders the listing again, and the marks come back as they were, all three
    // marked.
    ClicaTitulo(1);
    EXPECT_EQ(marcados(), "SSS");
    // A new search starts without marks.
    j.btnPesquisar->click();
    EXPECT_EQ(j.FQtdeMarcados(), 0);
    EXPECT_EQ(j.grpGrade->title(), "Documento fiscal (3 documentos, 0 marcados) ");
    EXPECT_EQ(marcados(), "NNN");
    // Deletes every document but id 2 straight in the database, so the next search finds one row
    // and the title uses the singular "1 documento".
    db.Admin().Execute("delete from nota_fiscal where nota_fiscal_id <> 2");
    j.btnPesquisar->click();
    EXPECT_EQ(j.grpGrade->title(), "Documento fiscal (1 documento, 0 marcados) ");
}

TEST_F(JanelaGrade, TitleClicksOrderAscendingDescendingAscendingAndHighlightTheTitle) {
    TFTrondel& j = JanelaComTresNotas();
    // Before any search a click only chooses the order and the highlight.
    ClicaTitulo(1);
    // The first click on column 1 asks for ascending document number, even with no listing yet.
    EXPECT_EQ(j.FOrdem(), "numnota");
    EXPECT_EQ(CoresTitulos(), Destaque(1));
    EXPECT_EQ(j.Modelo()->rowCount(), 0);
    j.btnPesquisar->click();
    // The search uses the order already chosen, so numbers 10, 20 and 30 come in that order.
    EXPECT_EQ(Chaves(), (std::vector<std::string>{"K-10", "K-20", "K-30"}));
    EXPECT_EQ(CoresTitulos(), Destaque(1));

    struct Clique {
        int coluna;
        const char* ordem;
        std::vector<std::string> chaves;
        int destaque;
    };
    // Traced: a second click on column 1 turns the order descending and a third turns it ascending
    // again; column 7 starts ascending by name (Cliente A is K-20, B is K-30, C is K-10); column 0
    // keeps both order and highlight; column 4 orders by emission date, the 1st (K-30), the 2nd
    // (K-10) and the 3rd (K-20).
    const Clique cliques[] = {
        {1, "numnota desc", {"K-30", "K-20", "K-10"}, 1},
        {1, "numnota", {"K-10", "K-20", "K-30"}, 1},
        {7, "dest_razao", {"K-20", "K-30", "K-10"}, 7},
        {7, "dest_razao desc", {"K-10", "K-30", "K-20"}, 7},
        {0, "dest_razao desc", {"K-10", "K-30", "K-20"}, 7}, // the status column orders nothing
        {4, "dtemissao", {"K-30", "K-10", "K-20"}, 4},
    };
    for (const Clique& c : cliques) {
        SCOPED_TRACE(c.ordem);
        ClicaTitulo(c.coluna);
        EXPECT_EQ(j.FOrdem(), c.ordem);
        EXPECT_EQ(Chaves(), c.chaves);
        EXPECT_EQ(CoresTitulos(), Destaque(c.destaque));
        // Each reordering leaves the row height at 21 pixels.
        EXPECT_EQ(j.Grid->verticalHeader()->defaultSectionSize(), 21);
    }
    EXPECT_TRUE(caixas->caixas.empty());
}

TEST_F(JanelaGrade, RowsArePaintedByMarkSelectionAndStripeWithTheStatusIcon) {
    TFTrondel& j = JanelaComTresNotas();
    j.btnPesquisar->click();
    // With no order chosen, rows come by date, so row 1 holds the cancelled document.
    ASSERT_EQ(Chaves(), (std::vector<std::string>{"K-30", "K-10", "K-20"})); // K-10 is cancelled
    auto fundo = [&](int linha) {
        // Inside the centred E/S cell, away from its letter.
        const QRect r = j.Grid->visualRect(j.Modelo()->index(linha, 6));
        // The viewport is grabbed again on every call, so each sample reflects the painting after
        // the last key or cursor move.
        return j.Grid->viewport()->grab().toImage().pixelColor(r.topLeft() + QPoint(3, 3));
    };
    auto icone = [&](int linha) {
        // Samples the status cell 11 pixels right and 5 down from its corner; the checks at the
        // end expect the icon's colour there.
        const QRect r = j.Grid->visualRect(j.Modelo()->index(linha, 0));
        return j.Grid->viewport()->grab().toImage().pixelColor(r.topLeft() + QPoint(11, 5));
    };
    const QColor navy(0, 0, 128), listra(186, 211, 254), branco = TColorGrid::CorJanela();
    const QColor marcada(255, 128, 128), marcadaSelecionada(255, 85, 85);

    j.Grid->setCurrentIndex(j.Modelo()->index(0, 1));
    // The current row is navy; of the other rows, the second record keeps the window colour and
    // the third takes the stripe.
    EXPECT_EQ(fundo(0), navy);   // selected
    EXPECT_EQ(fundo(1), branco); // second record: plain
    EXPECT_EQ(fundo(2), listra); // third record: striped

    // F5 marks the current row, which then turns a stronger red than a marked row away from the
    // cursor; moving the cursor leaves row 0 light red and paints row 2 navy.
    Tecla(Qt::Key_F5); // marks the first row
    EXPECT_EQ(fundo(0), marcadaSelecionada);
    j.Grid->setCurrentIndex(j.Modelo()->index(2, 1));
    EXPECT_EQ(fundo(0), marcada);
    EXPECT_EQ(fundo(1), branco);
    EXPECT_EQ(fundo(2), navy);

    // Row 0 is authorized and row 1 cancelled: the green must beat the red by more than 60, and
    // the other way round for the cancelled row.
    const QColor verde = icone(0), vermelho = icone(1);
    EXPECT_GT(verde.green(), verde.red() + 60) << verde.name().toStdString();
    EXPECT_GT(vermelho.red(), vermelho.green() + 60) << vermelho.name().toStdString();
    EXPECT_GT(icone(2).green(), icone(2).red() + 60);
}

} // namespace
} // namespace trondel::test
