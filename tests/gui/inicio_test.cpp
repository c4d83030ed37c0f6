// The window's start-up options: branch and period taken from the command line, searched once.
#include <QComboBox>
#include <QPushButton>

#include <optional>

#include "ApoioJanela.h"
#include "app/Programa.h"

namespace trondel::test {
namespace {

// Builds an argv of pointers into the strings of args, which lives until LeArgumentos returns.
TArgumentos Le(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    return LeArgumentos(int(argv.size()), argv.data());
}

TEST(ArgumentosJanela, OptionsAreTakenOutAndTheExecutionModeStaysTheSecondArgument) {
    struct Caso {
        std::vector<std::string> argv;
        std::string pasta;
        std::optional<std::string> filial, de, ate;
        std::vector<std::string> resto;
    };
    using O = std::optional<std::string>;
    // Options come out of argv in both the "--name value" and the "--name=value" forms, wherever
    // they stand; the program name and the mode "1" stay in resto, in order.
    const Caso casos[] = {
        {{"trondel"}, "", O(), O(), O(), {"trondel"}},
        {{"trondel", "--dir", "/p", "--filial", "2", "--de", "2026-11-01", "--ate", "30/11/2026", "1"},
         "/p",
         "2",
         "2026-11-01",
         "30/11/2026",
         {"trondel", "1"}},
        {{"trondel", "1", "--filial=12", "--de=2026-11-01", "--ate=2026-11-30"},
         "",
         "12",
         "2026-11-01",
         "2026-11-30",
         {"trondel", "1"}},
        // A trailing option without its value is still given, empty, so the check names it.
        {{"trondel", "--de", "2026-11-01", "--filial"}, "", "", "2026-11-01", O(), {"trondel"}},
        // Only the exact names: a look-alike belongs to the rest.
        {{"trondel", "--filiais", "3", "--data=1"},
         "",
         O(),
         O(),
         O(),
         {"trondel", "--filiais", "3", "--data=1"}},
    };
    for (const Caso& c : casos) {
        const TArgumentos a = Le(c.argv);
        SCOPED_TRACE(testing::PrintToString(c.argv));
        EXPECT_EQ(a.pasta, c.pasta);
        EXPECT_EQ(a.filial, c.filial);
        EXPECT_EQ(a.de, c.de);
        EXPECT_EQ(a.ate, c.ate);
        EXPECT_EQ(a.resto, c.resto);
    }
}

// LeSelecaoInicial turns the branch into a number and the dates into dd/MM/yyyy; any bad value
// yields a warning and leaves the whole selection empty, with branch 0.
TEST(ArgumentosJanela, BadValuesAreNamedAndDropTheWholeSelection) {
    struct Caso {
        std::vector<std::string> argv;
        int filial;
        std::string de, ate, aviso;
    };
    // Traced: a valid branch 2 with a bad date still gives branch 0; 2024-02-29 is accepted and
    // 2025-02-29 refused; 1/3/2026 becomes 01/03/2026; 0, -2, 2x and a number past the int range
    // are all refused; two faults are joined by \r\n, the branch's first.
    const Caso casos[] = {
        {{"t"}, 0, "", "", ""},
        {{"t", "--filial", "2", "--de", "2026-11-01", "--ate", "30/11/2026"},
         2,
         "01/11/2026",
         "30/11/2026",
         ""},
        {{"t", "--de", "2024-02-29"}, 0, "29/02/2024", "", ""},
        {{"t", "--filial", "abc", "--de", "2026-11-01"}, 0, "", "", "Filial inválida: abc"},
        {{"t", "--filial", "2", "--de", "2026-13-45"},
         0,
         "",
         "",
         "Data inválida: 2026-13-45 (use AAAA-MM-DD ou DD/MM/AAAA)"},
        {{"t", "--filial", "2", "--ate", "2025-02-29"},
         0,
         "",
         "",
         "Data inválida: 2025-02-29 (use AAAA-MM-DD ou DD/MM/AAAA)"},
        {{"t", "--filial", "0"}, 0, "", "", "Filial inválida: 0"},
        {{"t", "--filial", "-2"}, 0, "", "", "Filial inválida: -2"},
        {{"t", "--filial", "2x"}, 0, "", "", "Filial inválida: 2x"},
        {{"t", "--filial", "99999999999"}, 0, "", "", "Filial inválida: 99999999999"},
        {{"t", "--filial"}, 0, "", "", "Filial inválida: "},
        {{"t", "--filial", "x", "--de", "31/2/2026", "--ate", "2026-11-30"},
         0,
         "",
         "",
         "Filial inválida: x\r\nData inválida: 31/2/2026 (use AAAA-MM-DD ou DD/MM/AAAA)"},
        {{"t", "--de", "1/3/2026"}, 0, "01/03/2026", "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.argv));
        const TLeituraSelecao l = LeSelecaoInicial(Le(c.argv));
        EXPECT_EQ(l.aviso, c.aviso);
        EXPECT_EQ(l.selecao.filialId, c.filial);
        EXPECT_EQ(l.selecao.dataInicio, c.de);
        EXPECT_EQ(l.selecao.dataFim, c.ate);
    }
}

// Two branches, and two documents of branch 2 in November and December, so a November period finds
// only K1.
class JanelaInicial : public JanelaTeste {
protected:
    void SetUp() override {
        JanelaTeste::SetUp();
        Filial(2, "Centro");
        Filial(3, "Sul");
        NotaPropria(2, 1, "55", 1, "2026-11-03", "K1", "A", "<nfe/>");
        NotaPropria(2, 2, "55", 2, "2026-12-01", "K2", "B", "<nfe/>");
    }
};

TEST_F(JanelaInicial, BranchAndPeriodAreChosenAndSearchedOnce) {
    TFTrondel& j = AbreJanela();
    // The selection read from the command line is applied in one call, which fills the controls
    // and runs the search.
    j.PesquisaInicial(
        LeSelecaoInicial(Le({"t", "--filial", "2", "--de", "2026-11-01", "--ate", "2026-11-30"})).selecao);
    EXPECT_EQ(j.DBFilial->currentData().toInt(), 2);
    EXPECT_EQ(j.dtInicio->Texto(), "01/11/2026");
    EXPECT_EQ(j.dtFim->Texto(), "30/11/2026");
    EXPECT_TRUE(j.TemListagem());
    EXPECT_EQ(Chaves(), std::vector<std::string>{"K1"});
    // The search was made for branch 2, the one chosen in the list.
    EXPECT_EQ(j.FFilialId(), 2);
    EXPECT_TRUE(caixas->caixas.empty()) << caixas->caixas.front().texto;
}

TEST_F(JanelaInicial, ABranchNotInTheListIsWarnedAboutAndNothingIsSearched) {
    TFTrondel& j = AbreJanela();
    // Branch 9 is not among the listed branches, so the window warns and searches nothing.
    j.PesquisaInicial({9, "01/11/2026", "30/11/2026"});
    ASSERT_EQ(caixas->caixas.size(), 1u);
    EXPECT_EQ(caixas->caixas[0].titulo, "Alerta");
    EXPECT_EQ(caixas->caixas[0].texto, "A filial 9 não está na lista de filiais.");
    // No branch is left chosen in the list.
    EXPECT_EQ(j.DBFilial->currentIndex(), -1);
    EXPECT_EQ(j.dtInicio->Texto(), "01/11/2026"); // the period is still the one asked for
    EXPECT_FALSE(j.TemListagem());
    EXPECT_EQ(j.grpGrade->title(), "Documento fiscal ");
}

TEST_F(JanelaInicial, DatesWithoutABranchOnlyFillThePeriod) {
    TFTrondel& j = AbreJanela();
    // Branch 0 means no branch: only the start date is filled, and the empty end date leaves
    // today's date in place.
    j.PesquisaInicial({0, "01/11/2026", ""});
    EXPECT_EQ(j.dtInicio->Texto(), "01/11/2026");
    EXPECT_EQ(j.dtFim->Texto(), QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_EQ(j.DBFilial->currentIndex(), -1);
    EXPECT_FALSE(j.TemListagem());
    EXPECT_TRUE(caixas->caixas.empty());
}

} // namespace
} // namespace trondel::test
