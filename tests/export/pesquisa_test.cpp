#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ApoioExportacao.h"
#include "TestDatabase.h"
#include "export/PesquisaDocumentos.h"

namespace trondel::test {
namespace {

const std::string kPropria = "Pr\xF3pria";

class Pesquisa : public ::testing::Test {
protected:
    void SetUp() override {
        db.Admin().ExecuteScript(
            LeArquivo(std::string(TRONDEL_TEST_DATA) + "/export/busca-casos-limite.sql"));
    }
    static TFiltrosPesquisa Maio() {
        TFiltrosPesquisa f;
        f.filialId = 2;
        f.dataInicio = "01/05/2024";
        f.dataFim = "31/05/2024";
        return f;
    }
    // "key:kind" of every listed row.
    std::set<std::string> Listados() {
        std::set<std::string> r;
        for (const auto& l : pesquisa.AbreListagem())
            r.insert(l.chave + (l.tipoEmissao == "Terceiro" ? ":T"
                                : l.tipoEmissao == kPropria ? ":P"
                                                            : ":?"));
        return r;
    }

    TestDatabase db;
    SqlConnection conexao{db.Params()};
    TPesquisaDocumentos pesquisa{conexao};
};

TEST_F(Pesquisa, FiltersDecideWhichRowsAreListed) {
    struct Caso {
        const char* nome;
        void (*ajusta)(TFiltrosPesquisa&);
        std::set<std::string> esperado;
    };
    const std::vector<Caso> casos = {
        {"everything by emission date",
         [](TFiltrosPesquisa&) {},
         {"P55-AUT:P", "P65-AUT:P", "P65-SO-CANC:P", "P65-SAIDA-JUNHO:P", "T55-FORN:T", "T55-ENTRADA-JUNHO:T",
          "DUPLA:P", "SAT-AUT:P", "SAT-SO-CANC:P"}},
        {"exits by exit date; SAT keeps the emission date",
         [](TFiltrosPesquisa& f) { f.consDatasSaida = TConsDataSaida::Saida; },
         {"P55-AUT:P", "P65-AUT:P", "P65-SO-CANC:P", "P55-SAIDA-MAIO:P", "T55-FORN:T", "T55-ENTRADA-JUNHO:T",
          "DUPLA:P", "SAT-AUT:P", "SAT-SO-CANC:P"}},
        {"entries by entry date",
         [](TFiltrosPesquisa& f) { f.consDatasEntrada = TConsDataEntrada::Entrada; },
         {"P55-AUT:P", "P65-AUT:P", "P65-SO-CANC:P", "P65-SAIDA-JUNHO:P", "T55-FORN:T", "DUPLA:P",
          "SAT-AUT:P", "SAT-SO-CANC:P"}},
        {"only received documents",
         [](TFiltrosPesquisa& f) {
             f.emissaoPropria = false;
             f.tipoNFe = f.tipoNFCe = f.tipoSAT = false;
         },
         {"T55-FORN:T", "T55-ENTRADA-JUNHO:T", "DUPLA:T"}},
        {"own NF-e only",
         [](TFiltrosPesquisa& f) { f.emissaoTerceiro = f.tipoNFCe = f.tipoSAT = false; },
         {"P55-AUT:P", "DUPLA:P"}},
        {"type boxes never restrict received documents",
         [](TFiltrosPesquisa& f) { f.tipoNFe = f.tipoSAT = false; },
         {"P65-AUT:P", "P65-SO-CANC:P", "P65-SAIDA-JUNHO:P", "T55-FORN:T", "T55-ENTRADA-JUNHO:T", "DUPLA:T"}},
        {"CF-e-SAT only",
         [](TFiltrosPesquisa& f) { f.emissaoTerceiro = f.tipoNFe = f.tipoNFCe = false; },
         {"SAT-AUT:P", "SAT-SO-CANC:P"}},
        {"one day", [](TFiltrosPesquisa& f) { f.dataInicio = f.dataFim = "10/05/2024"; }, {"P55-AUT:P"}},
        {"other branch", [](TFiltrosPesquisa& f) { f.filialId = 3; }, {"P55-OUTRA-FILIAL:P"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TFiltrosPesquisa f = Maio();
        caso.ajusta(f);
        const int n = pesquisa.Pesquisar(f);
        EXPECT_EQ(Listados(), caso.esperado);
        EXPECT_EQ(n, static_cast<int>(caso.esperado.size()));
        EXPECT_EQ(pesquisa.QtdeRegistros(), n);
    }
}

TEST_F(Pesquisa, RowsCarryTheMappedValues) {
    pesquisa.Pesquisar(Maio());
    std::map<std::string, TLinhaListagem> porChave;
    for (auto& l : pesquisa.AbreListagem())
        porChave[l.chave] = l;

    const auto& aut = porChave.at("P55-AUT");
    EXPECT_EQ(aut.destRazao, "Jos\xE9"); // latin1 bytes, untouched
    EXPECT_EQ(aut.numnota, 101);
    EXPECT_EQ(aut.dtemissao, TDateTime::EncodeDate(2024, 5, 10));
    EXPECT_TRUE(aut.temXmlAutorizado);
    EXPECT_FALSE(aut.temXmlCancelado);
    EXPECT_EQ(aut.marcado, "N");

    const auto& soCanc = porChave.at("P65-SO-CANC");
    EXPECT_FALSE(soCanc.temXmlAutorizado);
    EXPECT_TRUE(soCanc.temXmlCancelado);
    EXPECT_EQ(soCanc.cancelada, "S");

    // Found by both fills: the own fill runs later and wins.
    EXPECT_EQ(porChave.at("DUPLA").notaFiscalId, 30);
    EXPECT_EQ(porChave.at("DUPLA").tipoEmissao, kPropria);

    const auto& terceiro = porChave.at("T55-FORN");
    EXPECT_EQ(terceiro.modelo, "55");
    EXPECT_EQ(terceiro.entradaSaida, "E");
    EXPECT_EQ(terceiro.notaFiscalId, 20);

    const auto& sat = porChave.at("SAT-SO-CANC");
    EXPECT_EQ(sat.modelo, "59");
    EXPECT_EQ(sat.entradaSaida, "S");
    EXPECT_EQ(sat.notaFiscalId, 3);
    EXPECT_EQ(sat.dataSaidaEntrada, sat.dtemissao);
    EXPECT_EQ(sat.cancelada, "S");
}

TEST_F(Pesquisa, MarksAreCountedAndANewSearchClearsThem) {
    const int n = pesquisa.Pesquisar(Maio());
    ASSERT_GT(n, 2);
    EXPECT_EQ(pesquisa.MarcaTodos(true), n);
    EXPECT_EQ(pesquisa.MarcaTodos(true), n);
    EXPECT_EQ(pesquisa.DefineMarca("P55-AUT", false), n - 1);
    EXPECT_EQ(pesquisa.DefineMarca("P55-AUT", true), n);
    EXPECT_EQ(pesquisa.MarcaTodos(false), 0);
    EXPECT_EQ(pesquisa.DefineMarca("SAT-AUT", true), 1);
    EXPECT_EQ(pesquisa.DefineMarca("nao-listada", true), 1);
    for (const auto& l : pesquisa.AbreListagem())
        EXPECT_EQ(l.marcado, l.chave == "SAT-AUT" ? "S" : "N") << l.chave;

    pesquisa.Pesquisar(Maio());
    EXPECT_EQ(pesquisa.QtdeMarcados(), 0);
    for (const auto& l : pesquisa.AbreListagem())
        EXPECT_EQ(l.marcado, "N");
}

TEST_F(Pesquisa, OrderByTitleAscendingDescendingAscending) {
    EXPECT_EQ(pesquisa.Ordem(), "");
    pesquisa.Pesquisar(Maio());
    EXPECT_EQ(pesquisa.Ordem(), "dtemissao");
    auto numeros = [&] {
        std::vector<int64_t> r;
        for (const auto& l : pesquisa.AbreListagem())
            r.push_back(l.numnota);
        return r;
    };
    pesquisa.OrdenaPorColuna("numnota");
    EXPECT_EQ(pesquisa.Ordem(), "numnota");
    const auto asc = numeros();
    EXPECT_TRUE(std::is_sorted(asc.begin(), asc.end()));
    pesquisa.OrdenaPorColuna("numnota");
    EXPECT_EQ(pesquisa.Ordem(), "numnota desc");
    const auto desc = numeros();
    EXPECT_TRUE(std::is_sorted(desc.rbegin(), desc.rend()));
    pesquisa.OrdenaPorColuna("numnota");
    EXPECT_EQ(pesquisa.Ordem(), "numnota");

    // An order chosen before the first search is kept by it.
    TPesquisaDocumentos outra(conexao);
    outra.OrdenaPorColuna("chave");
    outra.Pesquisar(Maio());
    EXPECT_EQ(outra.Ordem(), "chave");

    for (const char* ruim : {"numnota; drop table filial", "img_status", "", "numnota desc desc",
                             "numnota asc", "NUMNOTA", "numnota  desc"})
        EXPECT_THROW(pesquisa.DefineOrdem(ruim), std::invalid_argument) << ruim;
    EXPECT_EQ(pesquisa.Ordem(), "numnota");
}

TEST(ValidaFiltros, WarnsInOrderAndNamesTheField) {
    struct Caso {
        const char* nome;
        void (*ajusta)(TFiltrosPesquisa&);
        std::string texto;
        TCampoFiltro campo;
    };
    const std::vector<Caso> casos = {
        {"no branch", [](TFiltrosPesquisa& f) { f.filialId = 0; }, "É necessário definir a filial.",
         TCampoFiltro::Filial},
        {"empty start", [](TFiltrosPesquisa& f) { f.dataInicio = ""; }, "Informe a data inicial.",
         TCampoFiltro::DataInicio},
        {"malformed start", [](TFiltrosPesquisa& f) { f.dataInicio = "31/02/2024"; },
         "Informe a data inicial.", TCampoFiltro::DataInicio},
        {"day zero", [](TFiltrosPesquisa& f) { f.dataInicio = "30/12/1899"; }, "Informe a data inicial.",
         TCampoFiltro::DataInicio},
        {"bad end", [](TFiltrosPesquisa& f) { f.dataFim = "  /  /    "; }, "Informe a data final.",
         TCampoFiltro::DataFim},
        {"end before start", [](TFiltrosPesquisa& f) { f.dataFim = "30/04/2024"; },
         "A data inicial não pode ser maior que a data final.", TCampoFiltro::DataInicio},
        {"no emission box", [](TFiltrosPesquisa& f) { f.emissaoPropria = f.emissaoTerceiro = false; },
         "É necessário definir pelo menos um filtro para \"Emissão do documento\".",
         TCampoFiltro::EmissaoPropria},
        {"no type box", [](TFiltrosPesquisa& f) { f.tipoNFe = f.tipoNFCe = f.tipoSAT = false; },
         "É necessário definir pelo menos um filtro para \"Tipo do documento\".", TCampoFiltro::TipoDocNFe},
        {"no type box, NF-e disabled",
         [](TFiltrosPesquisa& f) {
             f.tipoNFe = f.tipoNFCe = f.tipoSAT = false;
             f.tipoNFeHabilitado = false;
         },
         "É necessário definir pelo menos um filtro para \"Tipo do documento\".", TCampoFiltro::Nenhum},
        {"two faults: the first wins",
         [](TFiltrosPesquisa& f) {
             f.dataFim = "";
             f.emissaoPropria = f.emissaoTerceiro = false;
         },
         "Informe a data final.", TCampoFiltro::DataFim},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TFiltrosPesquisa f;
        f.filialId = 2;
        f.dataInicio = "01/05/2024";
        f.dataFim = "31/05/2024";
        caso.ajusta(f);
        const auto aviso = ValidaFiltros(f);
        ASSERT_TRUE(aviso.has_value());
        EXPECT_EQ(aviso->texto, caso.texto);
        EXPECT_EQ(aviso->campo, caso.campo);
    }

    TFiltrosPesquisa ok;
    ok.filialId = 2;
    ok.dataInicio = ok.dataFim = "10/05/2024";
    EXPECT_FALSE(ValidaFiltros(ok).has_value());
    ok.emissaoPropria = false;
    ok.tipoNFe = ok.tipoNFCe = ok.tipoSAT = false; // only received: the type boxes do not matter
    EXPECT_FALSE(ValidaFiltros(ok).has_value());
}

TEST_F(Pesquisa, BranchListCnpjAndKindText) {
    std::vector<std::string> nomes;
    for (const auto& f : MyFilial(conexao))
        nomes.push_back(f.nome);
    std::sort(nomes.begin(), nomes.end());
    EXPECT_EQ(nomes, (std::vector<std::string>{"2 - Centro", "3 - Bairro"}));

    EXPECT_EQ(CnpjFilial(conexao, 2), "12345678000195");
    EXPECT_EQ(CnpjFilial(conexao, 5), "");  // deleted
    EXPECT_EQ(CnpjFilial(conexao, 99), ""); // missing

    EXPECT_EQ(ModeloGetText("65"), "NFC-e");
    EXPECT_EQ(ModeloGetText("59"), "CF-e-SAT");
    EXPECT_EQ(ModeloGetText("55"), "NF-e");
    EXPECT_EQ(ModeloGetText("57"), "57");
}

TEST_F(Pesquisa, AFailingFillLeavesTheCountsAsTheyWere) {
    const int n = pesquisa.Pesquisar(Maio());
    pesquisa.MarcaTodos(true);
    db.Admin().Execute("drop table sat_cfe_canc_xml");
    EXPECT_THROW(pesquisa.Pesquisar(Maio()), SqlError);
    EXPECT_EQ(pesquisa.QtdeRegistros(), n);
}

} // namespace
} // namespace trondel::test
