// The search as the window runs it: what a failed search leaves behind, and what the listing lost.
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <functional>

#include "ApoioJanela.h"

namespace trondel::test {
namespace {

// Counts how often the progress window comes up (bulk marking and the export show it).
class EspiaProgresso : public QObject {
public:
    EspiaProgresso() { qApp->installEventFilter(this); }
    ~EspiaProgresso() override { qApp->removeEventFilter(this); }
    int exibido = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && qobject_cast<TFProgresso*>(o))
            ++exibido;
        return false;
    }
};

// The boxes, each with the number of grid rows at the moment it came up.
class CaixasComGrade : public CaixasGravadas {
public:
    std::function<int()> linhas;
    std::vector<int> linhasNaCaixa;
    void Mensagem(const QString& titulo, const QString& texto, MessageIcon icone) override {
        linhasNaCaixa.push_back(linhas ? linhas() : -1);
        CaixasGravadas::Mensagem(titulo, texto, icone);
    }
};

using JanelaPesquisa = JanelaTeste;

TEST_F(JanelaPesquisa, FailedSearchEmptiesTheGridAndLeavesNothingToMarkOrderOrExport) {
    Filial(2, "Centro");
    NotaPropria(2, 1, "55", 1, "2024-03-05", "K-1", "A", "<nfe/>");
    NotaPropria(2, 2, "65", 2, "2024-03-06", "K-2", "B", "<nfce/>");
    TFTrondel& j = AbreJanela();
    EscolheFilial(2);
    Periodo("01/03/2024", "31/03/2024");
    j.btnPesquisar->click();
    ASSERT_EQ(Chaves(), (std::vector<std::string>{"K-1", "K-2"}));
    Tecla(Qt::Key_F6);
    ASSERT_EQ(j.FQtdeMarcados(), 2);
    EXPECT_EQ(j.grpGrade->title(), "Documento fiscal (2 documentos, 2 marcados) ");

    // The coupon fill is the last one: the own NF-e and NFC-e are back in the new table when it fails.
    db.Admin().Execute("rename table sat_cfe_canc_xml to sat_cfe_canc_xml_fora");
    j.btnPesquisar->click();
    ASSERT_EQ(caixas->caixas.size(), 1u);
    EXPECT_EQ(caixas->caixas[0].icone, MessageIcon::Error);
    EXPECT_NE(caixas->caixas[0].texto.find("sat_cfe_canc_xml"), std::string::npos) << caixas->caixas[0].texto;
    EXPECT_TRUE(j.btnPesquisar->isEnabled());

    auto semListagem = [&](const char* depois) {
        SCOPED_TRACE(depois);
        EXPECT_FALSE(j.TemListagem());
        EXPECT_EQ(j.Modelo()->rowCount(), 0);
        EXPECT_EQ(j.FQtdeRegistros(), 0);
        EXPECT_EQ(j.FQtdeMarcados(), 0);
        EXPECT_FALSE(j.btnExportarTodos->isEnabled());
        EXPECT_FALSE(j.btnExportarSomenteMarcados->isEnabled());
        EXPECT_EQ(j.grpGrade->title(), "Documento fiscal (0 documentos, 0 marcados) ");
    };
    semListagem("the failed search");

    // Every command the user still has, the handlers also called straight (a disabled button ignores
    // its click, the handler must not rely on that).
    EspiaProgresso progresso;
    const std::pair<const char*, std::function<void()>> comandos[] = {
        {"Exportar todos", [&] { j.btnExportarTodos->click(); }},
        {"Exportar somente marcados", [&] { j.btnExportarSomenteMarcados->click(); }},
        {"Exportar todos handler", [&] { j.btnExportarTodosClick(); }},
        {"Exportar somente marcados handler", [&] { j.btnExportarSomenteMarcadosClick(); }},
        {"F5", [&] { Tecla(Qt::Key_F5); }},
        {"F6", [&] { Tecla(Qt::Key_F6); }},
        {"F7", [&] { Tecla(Qt::Key_F7); }},
        {"title click", [&] { ClicaTitulo(1); }},
        {"F5 after the title click", [&] { Tecla(Qt::Key_F5); }},
        {"F6 after the title click", [&] { Tecla(Qt::Key_F6); }},
    };
    for (const auto& [nome, comando] : comandos) {
        comando();
        semListagem(nome);
    }
    EXPECT_EQ(caixas->Textos(), std::vector<std::string>{caixas->caixas[0].texto})
        << "no box after the error";
    EXPECT_TRUE(dialogo->pedidos.empty());
    EXPECT_EQ(progresso.exibido, 0);
    EXPECT_FALSE(std::filesystem::exists(Pasta() + "temp_Trondel"));
    EXPECT_EQ(j.FOrdem(), "numnota"); // the click still chose the next listing's order

    // With the table back the next search lists again, in that order and without marks.
    db.Admin().Execute("rename table sat_cfe_canc_xml_fora to sat_cfe_canc_xml");
    j.btnPesquisar->click();
    EXPECT_EQ(caixas->caixas.size(), 1u);
    EXPECT_TRUE(j.TemListagem());
    EXPECT_EQ(Chaves(), (std::vector<std::string>{"K-1", "K-2"}));
    EXPECT_EQ(j.FQtdeRegistros(), 2);
    EXPECT_EQ(j.FQtdeMarcados(), 0);
    EXPECT_TRUE(j.btnExportarTodos->isEnabled());
    EXPECT_TRUE(j.btnExportarSomenteMarcados->isEnabled());
    Tecla(Qt::Key_F5);
    EXPECT_EQ(j.FQtdeMarcados(), 1);
    EXPECT_EQ(j.grpGrade->title(), "Documento fiscal (2 documentos, 1 marcado) ");
}

TEST_F(JanelaPesquisa, MergedKeysAreToldOnceAfterTheGridIsFilledAndNotAgainByTheExportsSearch) {
    auto gravadas = std::make_shared<CaixasComGrade>();
    gravadas->linhas = [this] { return janela ? janela->Modelo()->rowCount() : -1; };
    caixas = gravadas;
    DefineCaixasMensagem(caixas);
    Filial(2, "Centro");
    // Keys the listing table takes for one: case and trailing-space variants.
    NotaPropria(2, 1, "55", 1, "2024-03-05", "35AB ", "A", "<nfe>1</nfe>");
    NotaPropria(2, 2, "55", 2, "2024-03-06", "35ab", "B", "<nfe>2</nfe>");
    NotaPropria(2, 3, "55", 3, "2024-03-07", "35AB", "C", "<nfe>3</nfe>");
    NotaPropria(2, 4, "65", 4, "2024-03-08", "35OUTRA", "D", "<nfce>4</nfce>");
    TFTrondel& j = AbreJanela();
    EscolheFilial(2);
    Periodo("01/03/2024", "31/03/2024");
    const std::string aviso = AvisoPerdas(TPerdasListagem{2, 0});

    j.btnPesquisar->click();
    ASSERT_EQ(caixas->caixas.size(), 1u) << "the losses are told";
    EXPECT_EQ(caixas->caixas[0].titulo, "Alerta");
    EXPECT_EQ(caixas->caixas[0].icone, MessageIcon::Warning);
    EXPECT_EQ(caixas->caixas[0].texto, aviso);
    EXPECT_EQ(gravadas->linhasNaCaixa[0], 2); // the grid already shows what is left
    EXPECT_EQ(j.FQtdeRegistros(), 2);
    EXPECT_TRUE(j.btnExportarTodos->isEnabled());

    // The export ends with a search of its own: it tells the export's end, not the losses again.
    auto alertas = [&] {
        return std::count_if(caixas->caixas.begin(), caixas->caixas.end(),
                             [&](const auto& c) { return c.texto == aviso; });
    };
    dialogo->respostas = {Pasta() + "x.zip"};
    j.btnExportarTodos->click();
    EXPECT_EQ(dialogo->pedidos.size(), 1u);
    ASSERT_GT(caixas->caixas.size(), 1u);
    EXPECT_EQ(caixas->caixas[1].icone, MessageIcon::Information) << caixas->caixas[1].texto;
    EXPECT_EQ(alertas(), 1);
    EXPECT_EQ(j.FQtdeRegistros(), 2);

    // Each search the user runs tells it again.
    j.btnPesquisar->click();
    EXPECT_EQ(alertas(), 2);
    EXPECT_EQ(caixas->caixas.back().texto, aviso);
}

} // namespace
} // namespace trondel::test
