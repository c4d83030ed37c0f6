// The back-office schema: the listing fills run on it as they stand, the keys that behaviour depends on,
// the columns every table carries, and the demo generator's data as the default search sees it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestDatabase.h"
#include "mysql/SqlConnection.h"

namespace trondel {
namespace {

using test::TestDatabase;

// The listing table and its fills, text as the search window runs them (ENGINE for TYPE).
std::vector<std::string> Pesquisa(int filial, const std::string& de, const std::string& ate) {
    // Target column order for every fill; each SELECT below must give its columns in this order,
    // whatever it names them.
    const std::string colunas =
        "replace into tmp_trondel (chave, modelo, nota_fiscal_id, numnota, dtemissao, data_saida_entrada, "
        "entrada_saida, dest_razao, xml_autorizado, xml_cancelado, cancelada, tipo_emissao)";
    // The dates are spliced in as quoted text exactly as the caller gives them, e.g. "20240501",
    // and the server compares them against the date columns.
    const std::string periodo = " between \"" + de + "\" and \"" + ate + "\"";
    const std::string f = std::to_string(filial);
    // Own-issued notes of one branch and period: not deleted, verified, output flag S, and holding
    // an authorized or a cancellation XML. The same query is run twice below, each time with a
    // model filter appended.
    const std::string propria =
        colunas +
        " select distinct   nf.chave,   nf.modelo,   nf.nota_fiscal_id,   nf.num_nota as numnota,   "
        "nf.data_emissao "
        "as dtemissao,   nf.data_saida_entrada,   nf.entrada_saida,   nf.razao_dest,   xml_env.xml as "
        "xml_autorizado,   xml_canc.xml_canc as xml_cancelado,   nf.cancelada,   \"Pr\xF3pria\" as "
        "tipo_emissao"
        " from   nota_fiscal nf"
        " left join   xml_nfe xml_env on(xml_env.filial_id = nf.filial_id                      and "
        "xml_env.nota_fiscal_id = nf.nota_fiscal_id                      and xml_env.apagado = \"N\")"
        " left join   xml_nfe_canc xml_canc on(xml_canc.filial_id = nf.filial_id                            "
        "and "
        "xml_canc.nota_fiscal_id = nf.nota_fiscal_id                            and xml_canc.apagado = \"N\")"
        " where   nf.filial_id = " +
        f + "  and nf.data_emissao" + periodo +
        "  and nf.apagado = \"N\"   and nf.conferida = \"S\"   and nf.entrada_saida = \"S\"   and "
        "((coalesce(xml_env.xml,\"\") <> \"\") or (coalesce(xml_canc.xml_canc,\"\") <> \"\")) ";
    // The order is: drop any old listing table, recreate it, then third-party notes, own notes of
    // model 55, own notes of model 65, and finally SAT coupons under model "59". The key is chave
    // and every fill uses replace, so a later fill overwrites an earlier row with the same key.
    return {
        "drop table if exists tmp_trondel",
        "CREATE temporary TABLE tmp_trondel (   chave varchar(50),   modelo char(3),   nota_fiscal_id "
        "int(11) NOT "
        "NULL,   numnota bigint(20) NOT NULL,   dtemissao date NOT NULL,   data_saida_entrada date NOT NULL, "
        "  "
        "dest_razao varchar(100) NOT NULL,   entrada_saida char(1),   xml_autorizado longtext,   "
        "xml_cancelado "
        "longtext,   marcado char(1) default \"N\",   cancelada char (1) default \"N\",   tipo_emissao "
        "varchar(10),  "
        " PRIMARY KEY  (chave) ) ENGINE=MyISAM",
        colunas +
            " select distinct   xml_env.chave_nfe as chave,   nf.modelo,   nf.nota_fiscal_id,   nf.num_nota, "
            "  "
            "nf.data_emissao,   nf.data_saida_entrada,   nf.entrada_saida,   nf.razao_dest,   "
            "nfe_cab_xml.imagem_nfe "
            "as xml_autorizado,   \"\" as xml_cancelado,   nf.cancelada,   \"Terceiro\" as tipo_emissao"
            " from   nota_fiscal nf"
            " left join   nfe_cab xml_env on (xml_env.fillogica_id = nf.filial_id                       and "
            "xml_env.fornece_id = nf.fornece_id                       and xml_env.numnota = nf.num_nota      "
            "     "
            "            and xml_env.apagado = \"N\")"
            " left join   nfe_cab_xml on (xml_env.filfisica_id = nfe_cab_xml.filfisica_id                   "
            "and "
            "xml_env.nfe_cab_id = nfe_cab_xml.nfe_cab_id                   and nfe_cab_xml.apagado = \"N\")"
            " where   nf.filial_id = " +
            f + "  and nf.data_emissao" + periodo +
            "  and nf.apagado = \"N\"   and nf.conferida = \"S\"   and "
            "(coalesce(nfe_cab_xml.imagem_nfe,\"\") <> "
            "\"\") ",
        propria + "  and nf.modelo = \"55\" ",
        propria + "  and nf.modelo = \"65\" ",
        colunas +
            " select distinct   sat.chave_cfe as chave,   \"59\" as modelo,   sat.sat_cfe_id as "
            "nota_fiscal_id,   "
            "sat.num_cfe as numnota,   sat.dt_emissao as dtemissao,   sat.dt_emissao as data_saida_entrada,  "
            " \"S\" "
            "as entrada_saida,   sat.nome_dest as razao_dest,   xml_env.arquivo_cfe as xml_autorizado,   "
            "xml_canc.arquivo_cfe_canc as xml_cancelado,   sat.cancelado as cancelada,   \"Pr\xF3pria\" as "
            "tipo_emissao"
            " from   sat_cfe sat"
            " left join   sat_cfe_xml xml_env on(xml_env.sat_cfe_id = sat.sat_cfe_id                         "
            " and "
            "xml_env.apagado = \"N\")"
            " left join   sat_cfe_canc sat_canc on (sat_canc.sat_cfe_id = sat.sat_cfe_id                     "
            "        "
            "and sat_canc.apagado = \"N\")"
            " left join   sat_cfe_canc_xml xml_canc on(xml_canc.sat_cfe_canc_id = sat_canc.sat_cfe_canc_id   "
            "       "
            "                      and xml_canc.apagado = \"N\")"
            " where   sat.filial_id = " +
            f + "  and sat.dt_emissao" + periodo +
            "  and sat.apagado = \"N\"   and ((coalesce(xml_env.arquivo_cfe,\"\") <> \"\") or "
            "(coalesce(xml_canc.arquivo_cfe_canc,\"\") <> \"\"))",
    };
}

// Runs the fills in order on cx and returns how many rows the listing holds. The table is
// temporary, so the count must come from the same connection.
int64_t Lista(SqlConnection& cx, int filial, const std::string& de, const std::string& ate) {
    for (const std::string& sql : Pesquisa(filial, de, ate))
        cx.Execute(sql);
    return cx.Scalar("select count(*) from tmp_trondel").AsInt64();
}

class Schema : public ::testing::Test {
protected:
    TestDatabase db;
    // A reference to the database's admin connection; db is declared first, so it exists when this
    // is bound.
    SqlConnection& cx = db.Admin();
};

// Rows written with only their keys and dates: the defaults keep the strict server from refusing the
// fills, which copy into NOT NULL columns of the listing table. A coupon on the last day counts whole.
TEST_F(Schema, FillsRunOverRowsWithOnlyKeysAndDates) {
    // ExecuteScript runs the inserts one at a time. Only note 1 has output flag S, model 55 and an
    // XML. Note 2 leaves entrada_saida at its default, which keeps it out of the own-notes fills.
    // The third-party XML row points at nfe_cab_id 1.
    cx.ExecuteScript(
        "insert into nota_fiscal (filial_id, nota_fiscal_id, data_emissao, data_saida_entrada, "
        "entrada_saida, "
        "conferida, modelo, chave) values (2, 1, '2024-05-10', '2024-05-10', 'S', 'S', '55', 'K55');"
        "insert into nota_fiscal (filial_id, nota_fiscal_id, data_emissao, data_saida_entrada, conferida) "
        "values (2, 2, '2024-05-11', '2024-05-11', 'S');"
        "insert into xml_nfe (filial_id, nota_fiscal_id, xml) values (2, 1, '<a/>');"
        "insert into nfe_cab (filfisica_id, fillogica_id, chave_nfe) values (2, 2, 'KT');"
        "insert into nfe_cab_xml (filfisica_id, nfe_cab_id, imagem_nfe) values (2, 1, '<b/>');"
        "insert into sat_cfe (filial_id, chave_cfe, dt_emissao, hr_emissao) values (2, 'K59', '2024-05-31', "
        "'23:59:59');"
        "insert into sat_cfe_xml (sat_cfe_id, arquivo_cfe) values (1, '<c/>');");
    // Three keys: K55 from the own-notes fill, KT from the third-party fill and K59 from the SAT
    // fill. The coupon dated 2024-05-31 falls inside the period, because the filter reads
    // dt_emissao, which was given only a date, while the time went to hr_emissao.
    EXPECT_EQ(Lista(cx, 2, "20240501", "20240531"), 3);
    auto rows =
        cx.Query("select chave, modelo, numnota, dest_razao, tipo_emissao from tmp_trondel order by chave");
    // Ordered by chave, the rows come as K55, K59, KT.
    ASSERT_EQ(rows->RecordCount(), 3u);
    EXPECT_EQ(rows->FieldByName("chave").AsString(), "K55");
    rows->Next();
    EXPECT_EQ(rows->FieldByName("chave").AsString(), "K59");
    // The SAT fill takes numnota from num_cfe, which was never set, so 0 reaches the NOT NULL
    // column.
    EXPECT_EQ(rows->FieldByName("numnota").AsInt64(), 0);
    rows->Next();
    EXPECT_EQ(rows->FieldByName("tipo_emissao").AsString(), "Terceiro");
    // KT comes from the third-party fill, with an empty recipient because razao_dest was left
    // unset.
    EXPECT_EQ(rows->FieldByName("dest_razao").AsString(), "");
}

// Keys the cancellation records depend on: a replace overwrites (2 rows affected), a second daily total
// or mirror row of the same key is refused as a duplicate.
TEST_F(Schema, KeysOfTheCancellationRecords) {
    struct Caso {
        const char* nome;
        const char* primeiro;
        const char* segundo;
        int64_t linhasDoSegundo; // -1: refused with "Duplicate entry"
    };
    // Branch 3 instead of 2, or another tipo_documento, makes a new key, so the second write adds
    // one row. The esp tables refuse a second row that shares only filial_id and the total's id,
    // so their unique key lies within those two.
    const Caso casos[] = {
        {"xml_nfe_canc", "replace into xml_nfe_canc (nota_fiscal_id, filial_id, xml_canc) values (7, 2, 'a')",
         "replace into xml_nfe_canc (nota_fiscal_id, filial_id, xml_canc) values (7, 2, 'b')", 2},
        {"xml_nfe_canc other branch",
         "replace into xml_nfe_canc (nota_fiscal_id, filial_id, xml_canc) values (8, 2, 'a')",
         "replace into xml_nfe_canc (nota_fiscal_id, filial_id, xml_canc) values (8, 3, 'a')", 1},
        {"volmera_doc_fiscal",
         "replace into volmera_doc_fiscal (filial_id, nota_fiscal_id, situacao_envio) values (2, 7, 5)",
         "replace into volmera_doc_fiscal (filial_id, nota_fiscal_id, situacao_envio) values (2, 7, 2)", 2},
        {"esp_paf_nota_fiscal",
         "replace into esp_paf_nota_fiscal (nota_fiscal_id, filial_id, md5sign) values (7, 2, 'x')",
         "replace into esp_paf_nota_fiscal (nota_fiscal_id, filial_id, md5sign) values (7, 2, 'y')", 2},
        {"total_diario_pagamento",
         "insert into total_diario_pagamento (filial_id, data_mov, meio_pagamento, tipo_documento, "
         "valor_total) "
         "values (2, '2024-05-10', 'Dinheiro', 3, 10)",
         "insert into total_diario_pagamento (filial_id, data_mov, meio_pagamento, tipo_documento, "
         "valor_total) "
         "values (2, '2024-05-10', 'Dinheiro', 3, 5)",
         -1},
        {"total_diario_pagamento other kind",
         "insert into total_diario_pagamento (filial_id, data_mov, meio_pagamento, tipo_documento) "
         "values (2, '2024-05-11', 'Dinheiro', 3)",
         "insert into total_diario_pagamento (filial_id, data_mov, meio_pagamento, tipo_documento) "
         "values (2, '2024-05-11', 'Dinheiro', 1)",
         1},
        {"esp_total_diario_pagamento",
         "insert into esp_total_diario_pagamento (filial_id, total_diario_pagamento_id, data_mov, "
         "meio_pagamento, "
         "tipo_documento) values (2, 25, '2024-05-10', 'Dinheiro', 3)",
         "insert into esp_total_diario_pagamento (filial_id, total_diario_pagamento_id, data_mov, "
         "meio_pagamento, "
         "tipo_documento) values (2, 25, '2024-05-12', 'PIX', 3)",
         -1},
        {"total_diario_pagamento_ecf",
         "insert into total_diario_pagamento_ecf (filial_id, impressoras_id, data_mov, meio_pagamento, "
         "tipo_documento) values (2, 1, '2024-05-10', 'Dinheiro', 1)",
         "insert into total_diario_pagamento_ecf (filial_id, impressoras_id, data_mov, meio_pagamento, "
         "tipo_documento) values (2, 1, '2024-05-10', 'Dinheiro', 1)",
         -1},
        {"esp_total_diario_pagamento_ecf",
         "insert into esp_total_diario_pagamento_ecf (filial_id, total_diario_pagamento_ecf_id, "
         "impressoras_id, "
         "data_mov, meio_pagamento, tipo_documento) values (2, 4, 1, '2024-05-10', 'Dinheiro', 1)",
         "insert into esp_total_diario_pagamento_ecf (filial_id, total_diario_pagamento_ecf_id, "
         "impressoras_id, "
         "data_mov, meio_pagamento, tipo_documento) values (2, 4, 2, '2024-05-11', 'Dinheiro', 2)",
         -1},
    };
    // All cases write to the same database, so no case may reuse a key that an earlier case stored
    // in the same table.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The first write of each key adds exactly one row.
        EXPECT_EQ(cx.Execute(c.primeiro), 1);
        if (c.linhasDoSegundo < 0) {
            try {
                cx.Execute(c.segundo);
                ADD_FAILURE() << "second insert accepted";
            } catch (const SqlError& e) {
                EXPECT_NE(std::string(e.what()).find("Duplicate entry"), std::string::npos) << e.what();
            }
        } else {
            EXPECT_EQ(cx.Execute(c.segundo), c.linhasDoSegundo);
        }
    }
    // For branch 2, note 7, the 'b' replace overwrote the 'a' row.
    EXPECT_EQ(
        cx.Scalar("select xml_canc from xml_nfe_canc where filial_id = 2 and nota_fiscal_id = 7").AsString(),
        "b");
    // volmera_doc_fiscal holds a single row after its replace, now carrying situacao_envio 2.
    EXPECT_EQ(cx.Scalar("select situacao_envio from volmera_doc_fiscal").AsInt64(), 2);
}

// Every table is latin1, can be soft-deleted (apagado "N" unless told) and carries the read marker;
// flags compare exactly, so "s" is no "S" in SQL either.
TEST_F(Schema, EveryTableHasTheBackOfficeColumns) {
    // One row per table of the current schema, with the apagado and lojas_leram column details
    // left-joined. A table missing either column gets nulls there and fails the checks below.
    auto tabelas = cx.Query(
        "select t.table_name, t.table_collation, a.column_default, a.is_nullable, l.column_name as lojas "
        "from information_schema.tables t "
        "left join information_schema.columns a on a.table_schema = t.table_schema and a.table_name = "
        "t.table_name "
        "  and a.column_name = 'apagado' "
        "left join information_schema.columns l on l.table_schema = t.table_schema and l.table_name = "
        "t.table_name "
        "  and l.column_name = 'lojas_leram' "
        "where t.table_schema = database()");
    // Requiring more than 40 tables catches a schema that did not load, which would otherwise
    // leave the loop nothing to check.
    ASSERT_GT(tabelas->RecordCount(), 40u);
    for (; !tabelas->Eof(); tabelas->Next()) {
        SCOPED_TRACE(tabelas->FieldByName("table_name").AsString());
        EXPECT_EQ(tabelas->FieldByName("table_collation").AsString().substr(0, 7), "latin1_");
        // The default is compared as the quoted literal 'N'.
        EXPECT_EQ(tabelas->FieldByName("column_default").AsString(), "'N'");
        EXPECT_EQ(tabelas->FieldByName("is_nullable").AsString(), "NO");
        EXPECT_FALSE(tabelas->FieldByName("lojas").IsNull());
    }
    // apagado takes its default N. Branch 3's 's' and branch 6's 'N' both differ from "S", which
    // gives 2; a case-insensitive comparison would give 1.
    cx.Execute("insert into filial (filial_id, nome, escritorio) values (2, 'a', 'S'), (3, 'b', 's'), (6, "
               "'c', 'N')");
    EXPECT_EQ(
        cx.Scalar("select count(*) from filial where apagado <> \"S\" and escritorio <> \"S\"").AsInt64(), 2);
}

std::string ProgramaDemo() {
    // The generator is built beside the tests: <build>/tools/trondel-demo.
    char caminho[4096];
    // readlink writes no terminating NUL, so one byte is kept free for it. On failure an empty
    // path is returned, which the exists check in the caller then rejects.
    ssize_t n = readlink("/proc/self/exe", caminho, sizeof caminho - 1);
    if (n <= 0)
        return "";
    caminho[n] = 0;
    // The first parent_path drops the file name and the other two climb two directories, so the
    // test binary is expected two levels below the build directory.
    return (std::filesystem::path(caminho).parent_path().parent_path().parent_path() / "tools" /
            "trondel-demo")
        .string();
}

// The demo's edge cases (deleted, unverified, entries, other branch and month...) are left out by the
// default search exactly as the generator reports, and every access key carries its check digit.
TEST_F(Schema, DemoDatabaseListsWhatTheGeneratorReports) {
    const std::string programa = ProgramaDemo();
    ASSERT_TRUE(std::filesystem::exists(programa)) << programa << " missing: build the trondel-demo target";
    const ConnectParams p = db.Params();
    // The output file name includes the process id, so runs at the same time do not share it.
    const std::string saida = ::testing::TempDir() + "demo-" + std::to_string(getpid()) + ".txt";
    // The password goes in through the environment rather than the arguments, and both stdout and
    // stderr land in saida.
    const std::string cmd = "TRONDEL_DB_PASSWORD='" + p.password + "' '" + programa + "' --host " + p.host +
                            " --port " + std::to_string(p.port) + " --user " + p.user + " --database " +
                            p.database + " --filial 3 --mes 2024-02 --docs 150 > '" + saida + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::FILE* f = std::fopen(saida.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Reads at most 16 KiB of the report; the resize trims the buffer to what fread returned.
    std::string texto(1 << 14, '\0');
    texto.resize(std::fread(texto.data(), 1, texto.size(), f));
    std::fclose(f);
    std::remove(saida.c_str());
    // The report must not echo the password.
    EXPECT_EQ(texto.find(p.password), std::string::npos);

    const std::string marca = "lista ";
    auto pos = texto.find(marca);
    ASSERT_NE(pos, std::string::npos) << texto;
    // stoll reads the digits after "lista " and stops at the first non-digit.
    const int64_t esperado = std::stoll(texto.substr(pos + marca.size()));
    // Of the 150 generated documents, some edge cases are left out, so the listed count falls
    // strictly between 100 and 150.
    EXPECT_GT(esperado, 100);
    EXPECT_LT(esperado, 150);
    // February 2024 has 29 days, hence the end date.
    EXPECT_EQ(Lista(cx, 3, "20240201", "20240229"), esperado) << texto;
    // Exactly two listed documents are cancelled but carry no cancellation XML.
    EXPECT_EQ(
        cx.Scalar(
              "select count(*) from tmp_trondel where cancelada = 'S' and coalesce(xml_cancelado, '') = ''")
            .AsInt64(),
        2);

    // Access keys from both the listing and the SAT cancellations.
    auto chaves = cx.Query("select chave from tmp_trondel union all select chave_cfe_canc from sat_cfe_canc");
    for (; !chaves->Eof(); chaves->Next()) {
        const std::string k = chaves->Field(0).AsString();
        ASSERT_EQ(k.size(), 44u) << k;
        // Modulus 11: weights 2 to 9, repeating, run leftwards from the rightmost of the first 43
        // digits.
        int soma = 0, peso = 2;
        for (int i = 42; i >= 0; --i) {
            soma += (k[static_cast<size_t>(i)] - '0') * peso;
            peso = peso == 9 ? 2 : peso + 1;
        }
        // A remainder below 2 gives 0, otherwise 11 minus the remainder: for example, a remainder
        // of 5 gives check digit 6.
        EXPECT_EQ(k[43] - '0', soma % 11 < 2 ? 0 : 11 - soma % 11) << k;
    }
    // A second run refuses to mix its data into a filled database.
    EXPECT_NE(std::system(cmd.c_str()), 0);
}

} // namespace
} // namespace trondel
