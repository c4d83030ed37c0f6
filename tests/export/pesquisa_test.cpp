/*
 * Tests the document search behind the export against a test database loaded from an edge-case SQL
 * script. Each test builds filters, usually from the May filter helper, runs Pesquisar, and reads
 * the result back through AbreListagem. The checks cover which rows are listed, the values they
 * carry, marking, column ordering, filter validation, branch lookups, a failing fill, NULL
 * columns, key merging and the connection charset. The fixture's database, connection and search
 * object are built per test, and the search only has rows after Pesquisar has run.
 */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ApoioExportacao.h"
#include "TestDatabase.h"
#include "export/PesquisaDocumentos.h"

namespace trondel::test {
namespace {

// Kind text of own-issued rows, with the accented letter as a single latin1 byte, because the
// listing hands text back as raw bytes.
const std::string kPropria = "Pr\xF3pria";

class Pesquisa : public ::testing::Test {
protected:
    // Runs before each test, so every test starts from the script's rows; tests that alter tables
    // only affect their own database.
    void SetUp() override {
        db.Admin().ExecuteScript(
            LeArquivo(std::string(TRONDEL_TEST_DATA) + "/export/busca-casos-limite.sql"));
    }
    // Every search test starts from the same base filters and changes only what its case needs.
    static TFiltrosPesquisa Maio() { return FiltrosMaio(); }
    // "key:kind" of every listed row.
    std::set<std::string> Listados() {
        // Builds "key:kind" strings; an unexpected kind text becomes ":?", so the set comparison
        // fails visibly instead of silently dropping the row.
        std::set<std::string> r;
        for (const auto& l : pesquisa.AbreListagem())
            r.insert(l.chave + (l.tipoEmissao == "Terceiro" ? ":T"
                                : l.tipoEmissao == kPropria ? ":P"
                                                            : ":?"));
        return r;
    }

    // Declaration order is initialization order: the connection needs db's parameters and the
    // search needs the connection, so these three lines must stay in this order.
    TestDatabase db;
    SqlConnection conexao{db.Params()};
    TPesquisaDocumentos pesquisa{conexao};
};

// The same search object runs every case in turn, so each Pesquisar must replace the previous
// listing completely.
TEST_F(Pesquisa, FiltersDecideWhichRowsAreListed) {
    struct Caso {
        const char* nome;
        // A plain function pointer: only captureless lambdas convert to it, which is all the table
        // uses.
        void (*ajusta)(TFiltrosPesquisa&);
        std::set<std::string> esperado;
    };
    // The first two cases swap one row each: switching exits to exit date drops P65SAIDAJUNHO and
    // brings in P55SAIDAMAIO, while SAT rows stay because they always use the emission date. DUPLA
    // shows as ":T" only where own documents are left out, since otherwise the own copy takes the
    // key.
    const std::vector<Caso> casos = {
        {"everything by emission date",
         [](TFiltrosPesquisa&) {},
         {"P55AUT:P", "P65AUT:P", "P65SOCANC:P", "P65SAIDAJUNHO:P", "T55FORN:T", "T55ENTRADAJUNHO:T",
          "DUPLA:P", "SATAUT:P", "SATSOCANC:P"}},
        {"exits by exit date; SAT keeps the emission date",
         [](TFiltrosPesquisa& f) { f.consDatasSaida = TConsDataSaida::Saida; },
         {"P55AUT:P", "P65AUT:P", "P65SOCANC:P", "P55SAIDAMAIO:P", "T55FORN:T", "T55ENTRADAJUNHO:T",
          "DUPLA:P", "SATAUT:P", "SATSOCANC:P"}},
        {"entries by entry date",
         [](TFiltrosPesquisa& f) { f.consDatasEntrada = TConsDataEntrada::Entrada; },
         {"P55AUT:P", "P65AUT:P", "P65SOCANC:P", "P65SAIDAJUNHO:P", "T55FORN:T", "DUPLA:P", "SATAUT:P",
          "SATSOCANC:P"}},
        {"only received documents",
         [](TFiltrosPesquisa& f) {
             // With own emission off, the type boxes are cleared too, proving they have no effect
             // on received documents.
             f.emissaoPropria = false;
             f.tipoNFe = f.tipoNFCe = f.tipoSAT = false;
         },
         {"T55FORN:T", "T55ENTRADAJUNHO:T", "DUPLA:T"}},
        {"own NF-e only",
         [](TFiltrosPesquisa& f) { f.emissaoTerceiro = f.tipoNFCe = f.tipoSAT = false; },
         {"P55AUT:P", "DUPLA:P"}},
        {"type boxes never restrict received documents",
         [](TFiltrosPesquisa& f) { f.tipoNFe = f.tipoSAT = false; },
         {"P65AUT:P", "P65SOCANC:P", "P65SAIDAJUNHO:P", "T55FORN:T", "T55ENTRADAJUNHO:T", "DUPLA:T"}},
        {"CF-e-SAT only",
         [](TFiltrosPesquisa& f) { f.emissaoTerceiro = f.tipoNFe = f.tipoNFCe = false; },
         {"SATAUT:P", "SATSOCANC:P"}},
        {"one day", [](TFiltrosPesquisa& f) { f.dataInicio = f.dataFim = "10/05/2024"; }, {"P55AUT:P"}},
        {"other branch", [](TFiltrosPesquisa& f) { f.filialId = 3; }, {"P55OUTRAFILIAL:P"}},
    };
    for (const auto& caso : casos) {
        // Tags every failure below with the case name, because the loop would otherwise report
        // them all at the same place.
        SCOPED_TRACE(caso.nome);
        TFiltrosPesquisa f = Maio();
        caso.ajusta(f);
        // Three counts must agree: the value returned by Pesquisar, the rows in the listing and
        // QtdeRegistros.
        const int n = pesquisa.Pesquisar(f);
        EXPECT_EQ(Listados(), caso.esperado);
        EXPECT_EQ(n, static_cast<int>(caso.esperado.size()));
        EXPECT_EQ(pesquisa.QtdeRegistros(), n);
    }
}

TEST_F(Pesquisa, RowsCarryTheMappedValues) {
    pesquisa.Pesquisar(Maio());
    // Keys are unique in the listing (duplicates are merged), so indexing by key loses nothing.
    std::map<std::string, TLinhaListagem> porChave;
    for (auto& l : pesquisa.AbreListagem())
        porChave[l.chave] = l;

    const auto& aut = porChave.at("P55AUT");
    EXPECT_EQ(aut.destRazao, "Jos\xE9"); // latin1 bytes, untouched
    EXPECT_EQ(aut.numnota, 101);
    EXPECT_EQ(aut.dtemissao, TDateTime::EncodeDate(2024, 5, 10));
    EXPECT_TRUE(aut.temXmlAutorizado);
    EXPECT_FALSE(aut.temXmlCancelado);
    // A new search lists every row unmarked.
    EXPECT_EQ(aut.marcado, "N");

    // A document with only the cancellation XML still lists, with temXmlAutorizado false and the
    // cancelled flag set.
    const auto& soCanc = porChave.at("P65SOCANC");
    EXPECT_FALSE(soCanc.temXmlAutorizado);
    EXPECT_TRUE(soCanc.temXmlCancelado);
    EXPECT_EQ(soCanc.cancelada, "S");

    // Found by both fills: the own fill runs later and wins.
    EXPECT_EQ(porChave.at("DUPLA").notaFiscalId, 30);
    // The kind follows the winning copy as well as the id.
    EXPECT_EQ(porChave.at("DUPLA").tipoEmissao, kPropria);

    // Received documents list as model 55 and as an entry ("E"), whatever the type boxes say.
    const auto& terceiro = porChave.at("T55FORN");
    EXPECT_EQ(terceiro.modelo, "55");
    EXPECT_EQ(terceiro.entradaSaida, "E");
    EXPECT_EQ(terceiro.notaFiscalId, 20);

    // SAT coupons list as model 59 and as exits, and because coupons have no separate exit date,
    // dataSaidaEntrada repeats the emission date.
    const auto& sat = porChave.at("SATSOCANC");
    EXPECT_EQ(sat.modelo, "59");
    EXPECT_EQ(sat.entradaSaida, "S");
    EXPECT_EQ(sat.notaFiscalId, 3);
    EXPECT_EQ(sat.dataSaidaEntrada, sat.dtemissao);
    EXPECT_EQ(sat.cancelada, "S");
}

TEST_F(Pesquisa, MarksAreCountedAndANewSearchClearsThem) {
    const int n = pesquisa.Pesquisar(Maio());
    ASSERT_GT(n, 2);
    // MarcaTodos returns the number of marked rows afterwards, so calling it again returns n, not
    // 2n.
    EXPECT_EQ(pesquisa.MarcaTodos(true), n);
    EXPECT_EQ(pesquisa.MarcaTodos(true), n);
    // DefineMarca also returns the total marked count after the change: unmarking one of n gives n
    // - 1.
    EXPECT_EQ(pesquisa.DefineMarca("P55AUT", false), n - 1);
    EXPECT_EQ(pesquisa.DefineMarca("P55AUT", true), n);
    EXPECT_EQ(pesquisa.MarcaTodos(false), 0);
    EXPECT_EQ(pesquisa.DefineMarca("SATAUT", true), 1);
    // An unknown key changes no row and returns the current count, here still 1.
    EXPECT_EQ(pesquisa.DefineMarca("nao-listada", true), 1);
    for (const auto& l : pesquisa.AbreListagem())
        EXPECT_EQ(l.marcado, l.chave == "SATAUT" ? "S" : "N") << l.chave;

    // A repeated search with the same filters still clears every mark.
    pesquisa.Pesquisar(Maio());
    EXPECT_EQ(pesquisa.QtdeMarcados(), 0);
    for (const auto& l : pesquisa.AbreListagem())
        EXPECT_EQ(l.marcado, "N");
}

TEST_F(Pesquisa, OrderByTitleAscendingDescendingAscending) {
    // The order is empty until the first search, which sets the default emission-date order.
    EXPECT_EQ(pesquisa.Ordem(), "");
    pesquisa.Pesquisar(Maio());
    EXPECT_EQ(pesquisa.Ordem(), "dtemissao");
    auto numeros = [&] {
        std::vector<int64_t> r;
        for (const auto& l : pesquisa.AbreListagem())
            r.push_back(l.numnota);
        return r;
    };
    // Choosing a column cycles: first call ascending, second the same column descending, third
    // ascending again.
    pesquisa.OrdenaPorColuna("numnota");
    EXPECT_EQ(pesquisa.Ordem(), "numnota");
    const auto asc = numeros();
    EXPECT_TRUE(std::is_sorted(asc.begin(), asc.end()));
    pesquisa.OrdenaPorColuna("numnota");
    EXPECT_EQ(pesquisa.Ordem(), "numnota desc");
    const auto desc = numeros();
    // Descending is checked by testing the reversed sequence for ascending order.
    EXPECT_TRUE(std::is_sorted(desc.rbegin(), desc.rend()));
    pesquisa.OrdenaPorColuna("numnota");
    EXPECT_EQ(pesquisa.Ordem(), "numnota");

    // An order chosen before the first search is kept by it.
    TPesquisaDocumentos outra(conexao);
    // OrdenaPorColuna before any search sets an order that the first Pesquisar keeps instead of
    // replacing it with the default.
    outra.OrdenaPorColuna("chave");
    outra.Pesquisar(Maio());
    EXPECT_EQ(outra.Ordem(), "chave");

    // DefineOrdem accepts only a known column, optionally followed by exactly " desc": appended
    // statements, unknown columns, empty text, doubled or explicit suffixes, other letter case and
    // extra spaces all throw.
    for (const char* ruim : {"numnota; drop table filial", "img_status", "", "numnota desc desc",
                             "numnota asc", "NUMNOTA", "numnota  desc"})
        EXPECT_THROW(pesquisa.DefineOrdem(ruim), std::invalid_argument) << ruim;
    // Each rejected order leaves the previous order in place.
    EXPECT_EQ(pesquisa.Ordem(), "numnota");
}

// ValidaFiltros returns either nothing or one warning with its text and the field to focus; checks
// run in a fixed order and only the first failure is reported.
TEST(ValidaFiltros, WarnsInOrderAndNamesTheField) {
    struct Caso {
        const char* nome;
        void (*ajusta)(TFiltrosPesquisa&);
        std::string texto;
        TCampoFiltro campo;
    };
    // An impossible date and the date that converts to day zero both count as no date. An end
    // before the start points at the start field. With the NF-e box disabled, the type warning
    // names no field.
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
        // A valid base filter; each case breaks one thing, or two in the last case to show which
        // check comes first.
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

    // A single-day period is valid because start equal to end is not start after end.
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
    // Branch names come as "id - name"; they are sorted here because the order of MyFilial is not
    // asserted, and the deleted branch 5 must not appear.
    for (const auto& f : MyFilial(conexao))
        nomes.push_back(f.nome);
    std::sort(nomes.begin(), nomes.end());
    EXPECT_EQ(nomes, (std::vector<std::string>{"2 - Centro", "3 - Bairro"}));

    // CnpjFilial gives an empty string both for a deleted branch and for an unknown id.
    EXPECT_EQ(CnpjFilial(conexao, 2), "12345678000195");
    EXPECT_EQ(CnpjFilial(conexao, 5), "");  // deleted
    EXPECT_EQ(CnpjFilial(conexao, 99), ""); // missing

    // Known model codes map to names; any other code is returned unchanged.
    EXPECT_EQ(ModeloGetText("65"), "NFC-e");
    EXPECT_EQ(ModeloGetText("59"), "CF-e-SAT");
    EXPECT_EQ(ModeloGetText("55"), "NF-e");
    EXPECT_EQ(ModeloGetText("57"), "57");
}

TEST_F(Pesquisa, AFailingFillLeavesTheCountsAsTheyWere) {
    const int n = pesquisa.Pesquisar(Maio());
    pesquisa.MarcaTodos(true);
    // Dropping a table that the SAT fill reads makes the next search fail partway through.
    db.Admin().Execute("drop table sat_cfe_canc_xml");
    EXPECT_THROW(pesquisa.Pesquisar(Maio()), SqlError);
    // After the SqlError, QtdeRegistros still reports the previous search's count, not a partial
    // one.
    EXPECT_EQ(pesquisa.QtdeRegistros(), n);
}

// The back office's real tables allow NULL almost everywhere; the listing table does not.
TEST_F(Pesquisa, ANullInACopiedColumnIsListedAsEmptyNotFatal) {
    // Each case makes one copied column nullable, then stores a NULL in it, and expects the search
    // to still list the key shown.
    struct Caso {
        const char* coluna;
        const char* tornaNulavel;
        const char* anula;
        const char* chave; // listed afterwards
    };
    // The database is not reset between cases, so the NULLs accumulate: later cases search with
    // the earlier NULLs still in place. The key cases expect a row listed with an empty key.
    const std::vector<Caso> casos = {
        {"own number", "alter table nota_fiscal modify num_nota int null",
         "update nota_fiscal set num_nota = null where nota_fiscal_id = 1", "P55AUT"},
        {"own exit date", "alter table nota_fiscal modify data_saida_entrada date null",
         "update nota_fiscal set data_saida_entrada = null where nota_fiscal_id = 2", "P65AUT"},
        {"own name", "alter table nota_fiscal modify razao_dest varchar(100) null",
         "update nota_fiscal set razao_dest = null where nota_fiscal_id in (1, 20)", "T55FORN"},
        {"own flags", "alter table nota_fiscal modify cancelada char(1) null",
         "update nota_fiscal set cancelada = null where nota_fiscal_id = 1", "P55AUT"},
        {"coupon number", "alter table sat_cfe modify num_cfe int null",
         "update sat_cfe set num_cfe = null where sat_cfe_id = 1", "SATAUT"},
        {"coupon name", "alter table sat_cfe modify nome_dest varchar(100) null",
         "update sat_cfe set nome_dest = null where sat_cfe_id = 3", "SATSOCANC"},
        {"coupon key", "alter table sat_cfe modify chave_cfe varchar(50) null",
         "update sat_cfe set chave_cfe = null where sat_cfe_id = 1", ""},
        {"own key", "alter table nota_fiscal modify chave varchar(50) null",
         "update nota_fiscal set chave = null where nota_fiscal_id = 2", ""},
        {"supplier key", "alter table nfe_cab modify chave_nfe varchar(50) null",
         "update nfe_cab set chave_nfe = null where nfe_cab_id = 2", ""},
    };
    // The session's sql_mode is read before the searches so the final check can compare it after
    // them.
    const std::string modo = conexao.Scalar("select @@session.sql_mode").AsString();
    for (const auto& c : casos) {
        db.Admin().Execute(c.tornaNulavel);
        db.Admin().Execute(c.anula);
        ASSERT_NO_THROW(pesquisa.Pesquisar(Maio())) << c.coluna;
        std::set<std::string> chaves;
        for (const auto& l : pesquisa.AbreListagem())
            chaves.insert(l.chave);
        EXPECT_TRUE(chaves.count(c.chave)) << c.coluna;
    }
    // P55AUT had both its number (case one) and its name nulled, so it must list with 0 and an
    // empty name.
    const auto linhas = pesquisa.AbreListagem();
    const auto p55 = std::find_if(linhas.begin(), linhas.end(), [](auto& l) { return l.chave == "P55AUT"; });
    ASSERT_NE(p55, linhas.end());
    EXPECT_EQ(p55->numnota, 0);
    EXPECT_EQ(p55->destRazao, "");
    // The session's own mode is back for whatever runs next on the connection.
    EXPECT_EQ(conexao.Scalar("select @@session.sql_mode").AsString(), modo);
}

TEST_F(Pesquisa, MergedAndCutKeysAreCountedAndTold) {
    // Nine rows under the base filters, one merge already present from the script.
    EXPECT_EQ(pesquisa.Pesquisar(Maio()), 9);
    // DUPLA: the supplier's copy and the own document share a key; the own one stays.
    EXPECT_EQ(pesquisa.Perdas().unidas, 1);
    EXPECT_EQ(pesquisa.Perdas().cortadas, 0);

    // Widens the key column so that a key longer than the listing accepts can be stored.
    db.Admin().Execute("alter table nota_fiscal modify chave varchar(80) not null default ''");
    // Three extra own documents: one key differing only in letter case, one with a trailing space,
    // one 60 characters long. The first two merge with P55AUT's row (merges go from 1 to 3); the
    // long one lists but is cut (rows go from 9 to 10).
    db.Admin().Execute(
        "insert into nota_fiscal (nota_fiscal_id, filial_id, data_emissao, data_saida_entrada, "
        "entrada_saida, "
        "num_nota, modelo, chave, razao_dest, conferida, cancelada, apagado, fornece_id) values "
        "(40, 2, '2024-05-10', '2024-05-10', 'S', 140, '55', 'p55aut', 'x', 'S', 'N', 'N', 0), "
        "(41, 2, '2024-05-10', '2024-05-10', 'S', 141, '55', 'P55AUT ', 'x', 'S', 'N', 'N', 0), "
        "(42, 2, '2024-05-10', '2024-05-10', 'S', 142, '55', repeat('7', 60), 'x', 'S', 'N', 'N', 0)");
    // Gives each new document an XML row, as the listed documents in the script have.
    db.Admin().Execute("insert into xml_nfe (filial_id, nota_fiscal_id, xml, apagado) values "
                       "(2, 40, '<a/>', 'N'), (2, 41, '<b/>', 'N'), (2, 42, '<c/>', 'N')");

    EXPECT_EQ(pesquisa.Pesquisar(Maio()), 10);
    EXPECT_EQ(pesquisa.Perdas().unidas, 3);
    EXPECT_EQ(pesquisa.Perdas().cortadas, 1);
    EXPECT_EQ(
        AvisoPerdas(pesquisa.Perdas()),
        "3 documento(s) com a mesma chave de acesso de outro foram unidos numa só linha da listagem.\r\n"
        "1 chave(s) de acesso longas demais foram cortadas na listagem.");
    // No losses produce no warning text at all.
    EXPECT_EQ(AvisoPerdas({}), "");
}

// Any byte-transparent character set of the connection finds the same rows, own ones included.
TEST_F(Pesquisa, SameListingWhateverTheConnectionCharset) {
    // The fixture connection's result is the baseline that each other charset must reproduce.
    const int latin1 = pesquisa.Pesquisar(Maio());
    for (const char* charset : {"utf8mb4", "utf8"}) {
        ConnectParams p = db.Params();
        p.charset = charset;
        SqlConnection outra(p);
        TPesquisaDocumentos pesquisaOutra(outra);
        EXPECT_EQ(pesquisaOutra.Pesquisar(Maio()), latin1) << charset;
    }
}

} // namespace
} // namespace trondel::test
