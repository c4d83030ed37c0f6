/*
 * Tests the branch reader TFilialDao and the helpers it relies on: the state table TUf,
 * RemoverAcentos and TCidadeIBGEDao. GetFilial loads a live filial row and removes angle brackets
 * from its texts. It links a city by the stored cidade_id when that is set. Otherwise it finds the
 * branch's city name in cidades, by municipality and then by district, finds that code in cidade,
 * and writes the id it found back. A linked city's state replaces the stored one. Some tests
 * reconnect under other character sets to check accented names, and they reach properties outside
 * IFilial through the object's published property list.
 */
#include <gtest/gtest.h>

#include <string>

#include "ApoioFiscal.h"
#include "fiscal/CidadeIBGE.h"
#include "fiscal/FilialIntf.h"
#include "fiscal/FilialMapeamento.h"
#include "fiscal/Uf.h"

namespace trondel::test {
namespace {

TEST(TUf, ExactLettersAndCodes) {
    // Only the exact two upper-case letters match. Lower case, an empty string or a trailing space
    // all give -1.
    EXPECT_EQ(TUf::GetCodigo("SP"), 35);
    EXPECT_EQ(TUf::GetCodigo("RO"), 11);
    EXPECT_EQ(TUf::GetCodigo("DF"), 53);
    EXPECT_EQ(TUf::GetCodigo("sp"), -1);
    EXPECT_EQ(TUf::GetCodigo(""), -1);
    EXPECT_EQ(TUf::GetCodigo("SP "), -1);
    EXPECT_EQ(TUf::GetSigla(43), "RS");
    // A code outside the table, 0 included, gives an empty string.
    EXPECT_EQ(TUf::GetSigla(99), "");
    EXPECT_EQ(TUf::GetSigla(0), "");
    EXPECT_TRUE(TUf::IsValida("MG"));
    EXPECT_FALSE(TUf::IsValida("XX"));
}

TEST(RemoverAcentos, PortugueseLettersOnly) {
    // Single-byte accented letters map to plain letters, as the expected text shows, and every
    // other byte is kept.
    EXPECT_EQ(RemoverAcentos("S\xE3o Jo\xE3o d'Ali\xE7"
                             "a \xC0\xC1\xC2\xC3\xC4 \xC7 \xC8\xC9\xCA\xCB \xCC\xCD\xCE\xCF "
                             "\xD1 \xD2\xD3\xD4\xD5\xD6 \xD9\xDA\xDB\xDC \xE0\xE8\xEC\xF1\xF2\xF9\xFC"),
              "Sao Joao d'Alica AAAAA C EEEE IIII N OOOOO UUUU aeinouu");
    EXPECT_EQ(RemoverAcentos("\xC5\xD8\xDF\xFF"), "\xC5\xD8\xDF\xFF");
}

// A published property that IFilial does not carry.
int64_t NumeroProp(const IFilialPtr& f, const std::string& nome) {
    // Looks the property up by name in the entity's published list. std::get throws
    // std::bad_variant_access if the value is not held as int64_t.
    const TBaseClass& o = ObjetoDaEntidade(f);
    return std::get<int64_t>(o.GetProperties().Find(nome)->Get(o));
}
std::string TextoProp(const IFilialPtr& f, const std::string& nome) {
    const TBaseClass& o = ObjetoDaEntidade(f);
    return std::get<std::string>(o.GetProperties().Find(nome)->Get(o));
}

class FilialDaoTest : public FiscalDbTest {
protected:
    void SetUp() override {
        FiscalDbTest::SetUp();
        // Cities 7 and 8 are live and in different states, while city 9 is deleted.
        Sql("INSERT INTO cidade (cidade_id, nome_cidade, cod_cidade_ibge, uf) VALUES "
            "(7, 'Ribeir\xE3o Preto', '3543402', 'SP'), (8, 'Uberaba', '3170107', 'MG'),"
            "(9, 'Apagada', '3500000', 'SP');"
            "UPDATE cidade SET apagado = 'S' WHERE cidade_id = 9;");
    }
    // Parses the single value a query returns.
    int Inteiro(const std::string& sql) { return std::stoi(Texto(sql)); }
};

TEST_F(FilialDaoTest, ReadsTheRowWithoutAngleBracketsAndLinksItsCity) {
    // Most texts are wrapped in or contain angle brackets, some of them doubled.
    Sql("INSERT INTO filial (filial_id, nome, ender, numero, bairro, cidade, uf, cep, cgc, inscr, telefone, "
        "fax,"
        " cidade_id, nfe_tp_amb, versao_nfe, nfe_amb_conting, aguardar_ret_nfe, cod_regime_tribut, aliq_pis,"
        " aliq_cofins, psi_nomest, utiliza_ssl_tls, financeiro, ext_juros, nome_cont, senha_email_nfe) VALUES"
        " (3, '<Farm\xE1"
        "cia> <<Trondel>>', 'Rua <A>', 120, '<Centro>', '<Ribeir\xE3o Preto>', 'SP', '14010-000',"
        " '12.345.678/0001-95', '123', '16 3333', '16 4444', 7, 2, '4.00', 'N', 'S', 3, 1.6500, 7.6000,"
        " 'TRONDEL <LTDA>', 'S', 's', ' ', 'Contador', 'pw')");
    auto f = TFilialDao::GetFilial(3);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetFilialId(), 3);
    // Only the brackets go, and the text between them stays, even for doubled brackets.
    EXPECT_EQ(f->GetNome(), "Farm\xE1"
                            "cia Trondel");
    EXPECT_EQ(f->GetEnder(), "Rua A");
    EXPECT_EQ(f->GetBairro(), "Centro");
    EXPECT_EQ(f->GetCidade(), "Ribeir\xE3o Preto");
    EXPECT_EQ(f->GetPsiNomEst(), "TRONDEL LTDA");
    EXPECT_EQ(f->GetNumero(), 120);
    EXPECT_EQ(f->GetCep(), "14010-000");
    EXPECT_EQ(f->GetCgc(), "12.345.678/0001-95");
    EXPECT_EQ(f->GetInscr(), "123");
    EXPECT_EQ(f->GetTelefone(), "16 3333");
    EXPECT_EQ(f->GetFax(), "16 4444");
    EXPECT_EQ(f->GetNFeTipoAmb(), 2);
    EXPECT_EQ(f->GetVersaoNFe(), "4.00");
    EXPECT_EQ(f->GetAguardarRetNFe(), "S");
    EXPECT_EQ(f->GetRegimeTrib(), 3);
    // Currency keeps four decimals, so 1.6500 is raw 16500 and 7.6000 is raw 76000.
    EXPECT_EQ(f->GetAliqPis().ToString(), Currency::FromRaw(16500).ToString());
    EXPECT_EQ(f->GetAliqCofins().ToString(), Currency::FromRaw(76000).ToString());
    ASSERT_TRUE(f->GetCidadeIBGE());
    EXPECT_EQ(f->GetCidadeIBGE()->GetCidadeId(), 7);
    EXPECT_EQ(f->GetCidadeIBGE()->GetCodCidadeIbge(), "3543402");
    EXPECT_EQ(f->GetUf(), "SP");
    // The rest of the row through the published properties: "S" flags exact, texts as stored.
    EXPECT_EQ(NumeroProp(f, "UtilizaSslTls"), 1);
    // Lower-case 's' and a blank both read as 0.
    EXPECT_EQ(NumeroProp(f, "Financeiro"), 0);
    EXPECT_EQ(NumeroProp(f, "ExtJuros"), 0);
    EXPECT_EQ(TextoProp(f, "NomeCont"), "Contador");
    EXPECT_EQ(TextoProp(f, "SenhaEmailNFe"), "pw");
}

TEST_F(FilialDaoTest, LinkedCityOfAnotherStateGivesTheState) {
    // City 8 is in MG while the row says SP, and the linked city's state wins.
    Sql("INSERT INTO filial (filial_id, nome, cidade, uf, cidade_id) VALUES (3, 'F', 'Uberaba', 'SP', 8)");
    auto f = TFilialDao::GetFilial(3);
    ASSERT_TRUE(f && f->GetCidadeIBGE());
    EXPECT_EQ(f->GetUf(), "MG");
}

TEST_F(FilialDaoTest, MissingOrDeletedCityLeavesNoLinkAndTheStoredState) {
    Sql("INSERT INTO filial (filial_id, nome, cidade, uf, cidade_id) VALUES (3, 'F', 'Apagada', 'SP', 9),"
        " (4, 'G', 'Nenhuma', 'RJ', 555)");
    // City 9 is deleted and 555 does not exist, so neither branch gets a link and both keep their
    // stored state.
    for (int id : {3, 4}) {
        auto f = TFilialDao::GetFilial(id);
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->GetCidadeIBGE()) << id;
    }
    EXPECT_EQ(TFilialDao::GetFilial(3)->GetUf(), "SP");
    EXPECT_EQ(TFilialDao::GetFilial(4)->GetUf(), "RJ");
    // A linked id is never looked up by name, nor rewritten.
    EXPECT_EQ(Inteiro("SELECT cidade_id FROM filial WHERE filial_id = 3"), 9);
}

TEST_F(FilialDaoTest, CityFoundByNameIsWrittenBackOnceThenLinkedDirectly) {
    // cidades stores the state as a number, and 35 is SP's code as TUf gives it.
    Sql("INSERT INTO cidades (uf, cod_mun, nome_mun, nome_distr) VALUES"
        " (31, '3543402', 'Ribeirao Preto', 'Ribeirao Preto')," // same name, another state
        " (35, '3543402', 'Ribeirao Preto', 'Ribeirao Preto');"
        "INSERT INTO filial (filial_id, nome, cidade, uf, cidade_id, lojas_leram) VALUES"
        " (3, 'F', 'Ribeir\xE3o Preto', 'SP', 0, '*23')");
    auto f = TFilialDao::GetFilial(3);
    ASSERT_TRUE(f && f->GetCidadeIBGE());
    EXPECT_EQ(f->GetCidadeIBGE()->GetCidadeId(), 7);
    // The id found by name is written back into filial.
    EXPECT_EQ(Inteiro("SELECT cidade_id FROM filial WHERE filial_id = 3"), 7);
    EXPECT_EQ(Texto("SELECT lojas_leram FROM filial WHERE filial_id = 3"), "C"); // branch 12's marker

    // The IBGE table no longer knows the name: only the stored link can give the city now.
    Sql("DELETE FROM cidades; UPDATE filial SET lojas_leram = '*' WHERE filial_id = 3");
    auto again = TFilialDao::GetFilial(3);
    ASSERT_TRUE(again && again->GetCidadeIBGE());
    EXPECT_EQ(again->GetCidadeIBGE()->GetCidadeId(), 7);
    // Linking by the stored id writes nothing, so lojas_leram keeps the '*' set above.
    EXPECT_EQ(Texto("SELECT lojas_leram FROM filial WHERE filial_id = 3"), "*");
}

TEST_F(FilialDaoTest, CityByDistrictNameWhenNoMunicipalityHasIt) {
    // The cidades row's municipality name differs from the branch's city, and only its district
    // name matches. Code 3543402 is in cidade under both id 7 and id 20.
    Sql("INSERT INTO cidade (cidade_id, nome_cidade, cod_cidade_ibge, uf) VALUES (20, 'Bonfim Paulista',"
        " '3543402', 'SP');"
        "INSERT INTO cidades (uf, cod_mun, nome_mun, nome_distr) VALUES"
        " (35, '3543402', 'Ribeirao Preto', 'Bonfim Paulista');"
        "INSERT INTO filial (filial_id, nome, cidade, uf) VALUES (3, 'F', 'Bonfim Paulista', 'SP')");
    auto f = TFilialDao::GetFilial(3);
    ASSERT_TRUE(f && f->GetCidadeIBGE());
    // cod_cidade_ibge is not unique in cidade: the first live row with the code wins.
    EXPECT_EQ(f->GetCidadeIBGE()->GetCodCidadeIbge(), "3543402");
    // Whichever id is linked is the one written back.
    EXPECT_EQ(Inteiro("SELECT cidade_id FROM filial WHERE filial_id = 3"), f->GetCidadeIBGE()->GetCidadeId());
}

// The branch's city name comes in the connection's character set; its accents go under either.
TEST_F(FilialDaoTest, AccentedCityNamesAreLinkedUnderLatin1AndUtf8) {
    Sql("INSERT INTO cidade (cidade_id, nome_cidade, cod_cidade_ibge, uf) VALUES"
        " (30, 'S\xE3o Jo\xE3o da Boa Vista', '3549102', 'SP'), (31, 'Ja\xFA', '3525300', 'SP'),"
        " (32, 'Mogi Gua\xE7u', '3530706', 'SP'), (33, '\xC1guas de Lind\xF3ia', '3500501', 'SP');"
        "INSERT INTO cidades (uf, cod_mun, nome_mun, nome_distr) VALUES"
        " (35, '3549102', 'Sao Joao da Boa Vista', NULL), (35, '3525300', 'Jau', NULL),"
        " (35, '3530706', 'Mogi Guacu', NULL), (35, '3500501', 'Aguas de Lindoia', NULL),"
        " (35, '3543402', 'Ribeirao Preto', NULL)");
    struct Caso {
        const char* cidade; // as the back office stores it: Windows-1252
        int cidadeId;
    };
    const Caso casos[] = {{"S\xE3o Jo\xE3o da Boa Vista", 30},
                          {"Ja\xFA", 31},
                          {"Mogi Gua\xE7u", 32},
                          {"\xC1guas de Lind\xF3ia", 33},
                          {"RIBEIR\xC3O PRETO", 7}};
    // "utf8" and "utf8mb4" are both tried alongside latin1.
    for (const char* charset : {"latin1", "utf8mb4", "utf8"}) {
        ReconectarCom(charset);
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(charset) + " " + std::to_string(c.cidadeId));
            // Each case recreates branch 3 with cidade_id 0, so the lookup by name runs again.
            Sql(std::string("DELETE FROM filial WHERE filial_id = 3;"
                            "INSERT INTO filial (filial_id, nome, cidade, uf, cidade_id) VALUES (3, 'F', '") +
                c.cidade + "', 'SP', 0)");
            auto f = TFilialDao::GetFilial(3);
            ASSERT_TRUE(f && f->GetCidadeIBGE());
            EXPECT_EQ(f->GetCidadeIBGE()->GetCidadeId(), c.cidadeId);
            EXPECT_EQ(Inteiro("SELECT cidade_id FROM filial WHERE filial_id = 3"), c.cidadeId);
        }
    }
}

TEST(RemoverAcentos, Utf8TextLosesTheSameAccents) {
    // With true the input is read as UTF-8. Two-byte accented letters become plain letters, while
    // other sequences and a lone trailing lead byte pass through unchanged.
    EXPECT_EQ(RemoverAcentos(
                  "S\xC3\xA3o Jo\xC3\xA3o \xC3\x81\xC3\x87\xC3\xBC \xC3\x85\xC3\x9F \xE2\x82\xAC \xC3", true),
              "Sao Joao ACu \xC3\x85\xC3\x9F \xE2\x82\xAC \xC3");
}

TEST_F(FilialDaoTest, NameNotFoundWritesNothing) {
    // The state is the lower-case "sp", which TUf does not know, so the name lookup finds nothing.
    Sql("INSERT INTO cidades (uf, cod_mun, nome_mun, nome_distr) VALUES (35, '3543402', 'Ribeirao Preto', "
        "NULL);"
        "INSERT INTO filial (filial_id, nome, cidade, uf, lojas_leram) VALUES"
        " (3, 'F', 'Ribeir\xE3o Preto', 'sp', '*')"); // letters not in the state table
    auto f = TFilialDao::GetFilial(3);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->GetCidadeIBGE());
    // Neither cidade_id nor lojas_leram is written.
    EXPECT_EQ(Inteiro("SELECT cidade_id FROM filial WHERE filial_id = 3"), 0);
    EXPECT_EQ(Texto("SELECT lojas_leram FROM filial WHERE filial_id = 3"), "*");
}

TEST_F(FilialDaoTest, DeletedOrUnknownBranchIsNone) {
    // Branch 4 uses a lower-case 's', which does not mark it deleted.
    Sql("INSERT INTO filial (filial_id, nome, apagado) VALUES (3, 'F', 'S'), (4, 'G', 's')");
    EXPECT_FALSE(TFilialDao::GetFilial(3));
    EXPECT_FALSE(TFilialDao::GetFilial(99));
    EXPECT_TRUE(TFilialDao::GetFilial(4)); // only an exact "S" deletes
}

TEST_F(FilialDaoTest, RowOfNullsLoadsWithEmptyValues) {
    // Every nullable column null; nome and cidade_id are NOT NULL in the schema.
    std::string nulos;
    // Builds the text "col = NULL, col = NULL, ..." with no comma before the first entry.
    for (const char* c :
         {"vender_lotes_recentes", "lote_manualmente", "ender", "numero", "bairro", "cidade", "uf", "cep",
          "cgc", "nfe_tp_amb", "versao_nfe", "aguardar_ret_nfe", "cod_regime_tribut", "aliq_pis",
          "aliq_cofins", "utiliza_ssl_tls", "financeiro", "psi_nomest", "viasrecibo"})
        nulos += std::string(nulos.empty() ? "" : ", ") + c + " = NULL";
    // The row is inserted first and the NULLs are set afterwards, because nome cannot be NULL.
    Sql("INSERT INTO filial (filial_id, nome) VALUES (3, '');"
        "UPDATE filial SET " +
        nulos + " WHERE filial_id = 3");
    auto f = TFilialDao::GetFilial(3);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetNome(), "");
    EXPECT_EQ(f->GetCidade(), "");
    EXPECT_EQ(f->GetUf(), "");
    EXPECT_EQ(f->GetNumero(), 0);
    EXPECT_EQ(f->GetNFeTipoAmb(), 0);
    EXPECT_EQ(f->GetVersaoNFe(), "");
    // A NULL amount equals a default-built Currency.
    EXPECT_EQ(f->GetAliqPis().ToString(), Currency().ToString());
    EXPECT_FALSE(f->GetCidadeIBGE());
    EXPECT_EQ(NumeroProp(f, "UtilizaSslTls"), 0);
    EXPECT_EQ(NumeroProp(f, "ViasRecibo"), 0);
    // A NULL text property reads as an empty string.
    EXPECT_EQ(TextoProp(f, "VenderLotes"), "");
}

TEST_F(FilialDaoTest, CityReadersSkipDeletedRows) {
    // Lookup by id returns the city's name and state.
    auto porId = TCidadeIBGEDao::GetPorId(8);
    ASSERT_TRUE(porId);
    EXPECT_EQ(porId->GetNomeCidade(), "Uberaba");
    EXPECT_EQ(porId->GetUf(), "MG");
    EXPECT_FALSE(TCidadeIBGEDao::GetPorId(9));
    // A deleted city is not found by its code either.
    EXPECT_FALSE(TCidadeIBGEDao::GetPorCodigoIbge("3500000"));
    ASSERT_TRUE(TCidadeIBGEDao::GetPorCodigoIbge("3170107"));
    EXPECT_EQ(TCidadeIBGEDao::GetPorCodigoIbge("3170107")->GetCidadeId(), 8);
    // A code that would change the statement is only a value.
    EXPECT_FALSE(TCidadeIBGEDao::GetPorCodigoIbge("x\" or \"1\" = \"1"));
}

} // namespace
} // namespace trondel::test
